// Load mode 5 of the record window: the theses of the thesis search's
// reply as CNMARC records built through the field map.

#include <QApplication>
#include <QPointer>

#include "common/errorreport.h"
#include "common/messages.h"
#include "common/ui/formhelpers.h"
#include "marc/marcedit.h"
#include "marc/marcfromfields.h"
#include "marc/paperfieldmap.h"
#include "recordwindow/frmmarcbrowse.h"
#include "remote/core/papersearch.h"
#include "remote/open.h"

using namespace Qt::StringLiterals;

namespace orvelt::remote {

namespace {

// The hourglass while the records are built, put back however it ends and
// taken off while a message shows.
class Hourglass {
 public:
  Hourglass() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~Hourglass() { off(); }
  void off() {
    if (!m_on) return;
    QApplication::restoreOverrideCursor();
    m_on = false;
  }

 private:
  bool m_on = true;
};

int closeWindow(frmMarcBrowse &w) {
  QPointer<QWidget> me(&w);
  subUnloadForm(me);
  return 0;
}

}  // namespace

int intLoadListFromPaperSearch(frmMarcBrowse &w) {
  Hourglass wait;
  w.m_iMarcTotalNum = 0;
  const JsonValue theses = g_objPaperReply.member(u"paperinfo"_s).member(u"paperlist"_s);
  if (!theses.isList()) {
    wait.off();
    intShowMsg(u"E学位论文检索结果中没有paperinfo.paperlist列表"_s);
    return closeWindow(w);
  }
  const JsonList &list = *theses.asList();
  QVector<typMarcRecord> records;
  records.reserve(list.count() + 1);
  for (int i = 1; i <= list.count(); ++i) {
    QVector<typSubFieldValue> fields;
    QString reason;
    if (!blnPaperItemFields(list.item(i), g_typPaperFieldMap, fields, reason)) {
      wait.off();
      intShowMsg(u"E学位论文检索结果第%1条"_s.arg(i) + reason);
      return closeWindow(w);
    }
    fields.append(typSubFieldValue());  // the spare entry the builder leaves unread
    typMarcRecord record;
    record.strMarcType = u"C"_s;
    record.strDocType = w.m_strDocType;
    if (intBuildMarcFromFields(fields, record) != 0) {
      LIB_WriteLogFile(u"frmMarcBrowse"_s,
                       u"学位论文第%1条生成MARC错误：%2"_s.arg(i).arg(strMarcLastError()));
      wait.off();
      intShowMsg(u"E生成MARC错误"_s);
      return 0;
    }
    intSortFields(record);
    record.intKind = MarcKindFile;
    records.append(std::move(record));
  }
  if (records.isEmpty()) {
    wait.off();
    return closeWindow(w);
  }
  const int n = int(records.size());
  records.append(typMarcRecord());
  w.subSetListColumns(0);
  w.m_arrMarc = std::move(records);
  w.m_arrMarcDeleted = QVector<bool>(n + 1, false);
  w.m_iMarcTotalNum = n;
  if (!w.subSetUpList()) return 0;
  return n;
}

}  // namespace orvelt::remote
