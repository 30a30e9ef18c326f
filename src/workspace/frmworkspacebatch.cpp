// The work-space window's batch changes of every member record: the MARC
// information in one statement, the field and subfield deletions record by
// record under the progress window, the replacement window, and the
// withdrawal in one transaction.

#include <QApplication>
#include <QPointer>

#include <memory>

#include "aids/frminputbox.h"
#include "common/codetables.h"
#include "common/db.h"
#include "common/environment.h"
#include "common/errorreport.h"
#include "common/locations.h"
#include "common/messages.h"
#include "common/rights.h"
#include "common/u8.h"
#include "common/ui/progress.h"
#include "common/windowglobals.h"
#include "platform/ui/ogrid.h"
#include "workspace/core/batchchanges.h"
#include "workspace/core/batchjob.h"
#include "workspace/frmbatchdialogs.h"
#include "workspace/frmreplacesubfield.h"
#include "workspace/frmworkspace.h"

namespace ws = orvelt::workspace;

namespace {

// The progress window, and the lock on the work-space window, as the
// runner's host.
class ProgressHost final : public ws::BatchHost {
 public:
  ProgressHost(QString title, QWidget *lockSource) : m_title(std::move(title)), m_lock(lockSource) {}
  void begin(int total) override {
    m_bar = std::make_unique<clsProgressBar>();
    m_bar->setMax(float(total));
    m_bar->setMin(0);
    m_bar->setTitle(m_title);
    m_bar->Show();
    m_bar->SetLockSource(m_lock);
  }
  void events() override { QCoreApplication::processEvents(); }
  bool cancelled() override { return m_bar && m_bar->Interrupt(); }
  void progress(int done, int, int) override {
    int step = done - m_shown;
    while (m_bar && step > 0) {
      const short n = short(std::min(step, 30000));
      m_bar->ValueAdd(n);
      step -= n;
    }
    m_shown = done;
  }
  // The window closes and the lock goes before the closing message.
  void end() override { m_bar.reset(); }

 private:
  std::unique_ptr<clsProgressBar> m_bar;
  QString m_title;
  QPointer<QWidget> m_lock;
  int m_shown = 0;
};

}  // namespace

bool frmWorkSpace::blnFitUserLocation_Workspace(const QString &cataNo) {
  return ::blnFitUserLocation_Workspace(cataNo) == 1;
}

void frmWorkSpace::subChangeMarcInfo() {
  if (m_strCurCataNo.isEmpty()) return;
  const QString cataNo = m_strCurCataNo;
  QPointer<frmWorkSpace> self(this);
  if (!blnFitUserLocation_Workspace(cataNo) || !self) return;
  g_strDlgResult.clear();
  {
    frmChangeMarcInfoWS dialog(this);
    dialog.exec();
  }
  if (!self) return;
  const ws::MarcInfoChange change = ws::marcInfoChangeOf(g_strDlgResult);
  if (change.isEmpty()) return;
  if (ws::intChangeWorkSpaceMarcInfo(cataNo, change) < 0) {
    LIB_ReportError();
    return;
  }
  // The list shows the status and the types.
  if (self && m_strCurCataNo == cataNo) intGetCataDetl(cataNo);
}

void frmWorkSpace::subRunListJob(const QString &title, const QString &name, const QString &done,
                                 const std::function<bool(typMarcRecord &)> &change) {
  const QStringList nos = listRecordNos(false);
  if (nos.isEmpty()) return;
  const QString cataNo = m_strCurCataNo;
  QPointer<frmWorkSpace> self(this);
  ws::BatchJob job;
  job.title = title;
  job.name = name;
  job.change = change;
  // A record the change leaves as it was is not saved, nor stamped.
  job.saveUnchanged = false;
  ws::BatchResult result;
  m_bBusy = true;
  {
    ProgressHost host(title, outerWindow());
    result = ws::runBatchJob(nos, job, host);
  }
  if (!self) return;
  m_bBusy = false;
  // What was done goes to the log; its failure is no reason to hide the result.
  if (result.handled > 0 && ws::intLogBatchEdit(cataNo, done, result.saved) != 0)
    LIB_DB_ClearError();
  // A cancelled job leaves the tree and the list as they are; a finished
  // one shows the work space again, with what the job made of it.
  if (!result.cancelled) subReloadKeepingWorkSpace(cataNo);
}

void frmWorkSpace::subReloadKeepingWorkSpace(const QString &cataNo) {
  QString owner;
  for (QTreeWidgetItem *i = trvCata->currentItem(); i; i = i->parent())
    if (i->data(0, RoleKey).toString().startsWith(u'W')) owner = i->data(0, RoleKey).toString();
  subLoadCataTree();
  QTreeWidgetItem *publ = owner.isEmpty() ? nullptr : node(owner);
  if (!publ) return;
  if (publ->data(0, RoleTag).toInt() == 0) intGetCata(publ);
  publ->setExpanded(true);
  QTreeWidgetItem *cata = node(QStringLiteral("C") + cataNo);
  if (!cata) return;
  trvCata->setCurrentItem(cata);
  trvCata_NodeClick(cata);
}

void frmWorkSpace::subDeleteField() {
  if (m_strCurCataNo.isEmpty()) return;
  QPointer<frmWorkSpace> self(this);
  {
    frmUnuseMarcField dialog(this);
    dialog.exec();
  }
  const QString tag = g_strDlgResult;
  if (!self || tag.isEmpty()) return;
  subRunListJob(u8("正在删除字段，请稍候"), u8("MARC字段删除"), u8("删除字段") + tag,
                [tag](typMarcRecord &r) { return ws::blnDeleteFieldsOf(r, tag); });
}

void frmWorkSpace::subDeleteSubField() {
  if (m_strCurCataNo.isEmpty()) return;
  QPointer<frmWorkSpace> self(this);
  const QString spec = strInputBox(this, u8("MARC子字段删除"), u8("MARC子字段"), 4);
  if (!self || spec.isEmpty()) return;
  subRunListJob(u8("正在删除子字段，请稍候"), u8("MARC子字段删除"), u8("删除子字段") + spec,
                [spec](typMarcRecord &r) { return ws::blnDeleteSubFieldsOf(r, spec); });
}

void frmWorkSpace::subReplaceSubField() {
  if (m_strCurCataNo.isEmpty()) return;
  frmReplaceSubField::open(m_strCurCataNo);
}

void frmWorkSpace::subOffWorkspace() {
  if (m_strCurCataNo.isEmpty()) return;
  const QString cataNo = m_strCurCataNo;
  const WithdrawSettings set = withdrawSettings();
  if (!blnCheckRight(QStringLiteral("2003"), 0, true)) return;
  if (set.changesCopies() && !blnCheckRight(QStringLiteral("2008"), 0, true)) return;
  QPointer<frmWorkSpace> self(this);
  if (intShowMsg(u8("Q下架工作区 ") + cataNo + u8(" 中的MARC，操作不可逆，是否进行下架操作？")) != 1)
    return;
  if (!self) return;
  // Read before anything is written; their failure is reported.
  const QString date = varGetSysValue(1).toString();
  const QString time = varGetSysValue(2).toString();
  if (date.isEmpty() || time.isEmpty()) return;
  QList<ws::WithdrawnCopyLeft> leftAlone;
  if (ws::intWithdrawWorkSpace(cataNo, set, date, time, nullptr, &leftAlone) != 0) {
    LIB_ReportError();
    return;
  }
  if (!self) return;
  const int rows = spdMarcLine->rows() - 1;
  if (set.blank && m_strCurCataNo == cataNo) {
    for (int r = 1; r <= rows; ++r)
      for (int c = ColTitle; c <= ColPubYear; ++c) spdMarcLine->setTextMatrix(r, c, QString());
  }
  QString done = u8("已下架 ") + QString::number(std::max(rows, 0)) + u8(" 条MARC记录");
  if (!leftAlone.isEmpty()) {
    // Copies in locations the worker has no right to keep their location,
    // status and remark.
    constexpr int kListed = 20;
    QStringList copies;
    for (int i = 0; i < leftAlone.size() && i < kListed; ++i) {
      const QString &loc = leftAlone[i].location;
      copies << leftAlone[i].propNo + u8("（") +
                    (loc.isEmpty() ? u8("无馆藏地") : strLocationName(loc)) + u8("）");
    }
    done += u8("\n以下 %1 册复本所在馆藏地没有操作权限，未作修改：\n").arg(leftAlone.size()) +
            copies.join(u8("、"));
    if (leftAlone.size() > kListed) done += u8("……");
  }
  LIB_WriteLogFile(QStringLiteral("subOffWorkspace"), u8("工作区") + cataNo + u8("：") + done);
  intShowMsg(u8("I") + done);
}
