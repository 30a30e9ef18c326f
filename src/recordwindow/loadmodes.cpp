// Filling the record list: from a result list of record numbers (load mode
// 0), from the statements of a local search with Z39.50 targets (1), from a
// MARC stream file (2) and from one record handed over by another record
// window (3); and the OpenFile command, a MARC file in a window beside this
// one.

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMdiArea>
#include <QTimer>

#include <algorithm>
#include <iterator>
#include <memory>

#include "common/db.h"
#include "common/errorreport.h"
#include "common/messages.h"
#include "common/settingsregistry.h"
#include "common/ui/filedialog.h"
#include "common/ui/formhelpers.h"
#include "common/ui/mainwindowservices.h"
#include "common/ui/marckindchooser.h"
#include "common/ui/progress.h"
#include "common/windowglobals.h"
#include "marc/eightbitmarc.h"
#include "marc/hitlist.h"
#include "marc/hitlistnumbers.h"
#include "marc/iso2709reader.h"
#include "marc/marcstreamfile.h"
#include "marc/recordbuffer.h"
#include "recordwindow/frmmarcbrowse.h"
#include "recordwindow/open.h"
#include "recordwindow/recordwindowglobals.h"
#include "recordwindow/recordwindowhooks.h"

namespace rw = orvelt::recordwindow;

namespace {

// A local search lists at most this many catalogue records.
constexpr int kMaxLocalHits = 30000;
// How often reading a file lets pending events run, and from what size on
// it shows its progress.
constexpr qint64 kFileYieldMs = 50;
constexpr qint64 kFileProgressFrom = 4 * 1024 * 1024;
// Records read before the file's record count is estimated from its size.
constexpr int kEstimateAfter = 64;

// The hourglass while a load runs, put back however it ends and taken off
// while a message asks something.
class Hourglass {
 public:
  Hourglass() { on(); }
  ~Hourglass() { off(); }
  void on() {
    if (m_on) return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_on = true;
  }
  void off() {
    if (!m_on) return;
    QApplication::restoreOverrideCursor();
    m_on = false;
  }

 private:
  bool m_on = false;
};

// A bad record's text as one log line: what cannot be shown (control
// characters, what a wrong encoding made of bytes) written as its code, and
// no more than a line's worth of it.
QString strLogExcerpt(const QString &text) {
  constexpr int kShown = 200;
  QString out;
  for (const QChar c : text.left(kShown)) {
    if (c.isPrint() && c != QChar(0xFFFD))
      out += c;
    else
      out += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QChar(u'0'));
  }
  if (text.size() > kShown) out += QStringLiteral("…（共%1个字符）").arg(text.size());
  return out;
}

// A record of a MARC file begins with the five digits of its length: a
// first piece without them says the file is no MARC file at all.
bool blnLooksLikeMarc(const QString &text) {
  if (text.size() < 24) return false;
  for (int i = 0; i < 5; ++i)
    if (!text[i].isDigit()) return false;
  return true;
}

short askWithoutHourglass(Hourglass &wait, const QString &message) {
  wait.off();
  const short answer = intShowMsg(message);
  wait.on();
  return answer;
}

// The blanks a default entry's texts are made of, for as long as the
// process runs.
constexpr char16_t kBlanks[] = u"                                ";

// An entry as typMarcRecord() makes it, each of its texts of blanks held in
// static data: a copy then takes its texts without raising a reference
// count, so listing 30,000 entries copies bytes only. Every text reads as
// the default's; a write to one makes it an entry's own, as ever.
const typMarcRecord &blankEntry() {
  static const typMarcRecord blank = [] {
    typMarcRecord r;
    constexpr qsizetype most = std::size(kBlanks) - 1;
    for (QString *text :
         {&r.strMarcNo, &r.strMarcType, &r.strDocType, &r.strLangCode, &r.strCountryCode,
          &r.strUseFlag, &r.strCataOper, &r.strCataDate, &r.strLeader, &r.strData, &r.strCreateOper,
          &r.strCreateDate, &r.strOpacFlag, &r.strCatalogLevel}) {
      const bool blanks =
          std::all_of(text->cbegin(), text->cend(), [](QChar c) { return c == u' '; });
      if (!text->isEmpty() && text->size() <= most && blanks)
        *text = QString::fromRawData(reinterpret_cast<const QChar *>(kBlanks), text->size());
    }
    return r;
  }();
  return blank;
}

void closeWindow(frmMarcBrowse &w) {
  QPointer<QWidget> me(&w);
  subUnloadForm(me);
}

}  // namespace

bool frmMarcBrowse::subSetUpList() {
  subSetListRows(m_iMarcTotalNum);
  m_iCurMarc = 0;
  QPointer<frmMarcBrowse> self(this);
  subFillListRows();
  if (!self || m_bClosing) return false;
  GoHome();
  return self && !m_bClosing;
}

int frmMarcBrowse::intLoadListFromResult() {
  Hourglass wait;
  subSetListColumns(m_iMarcLibType == MarcKindAuthority ? 1 : 0);
  const typSelectResult &result = g_varResultList;
  m_iMarcTotalNum = std::max(0, result.lngRecordCount);
  m_arrMarc = QVector<typMarcRecord>(m_iMarcTotalNum + 1, blankEntry());
  m_arrMarcDeleted = QVector<bool>(m_iMarcTotalNum + 1, false);
  for (int i = 0; i < m_iMarcTotalNum; ++i) {
    m_arrMarc[i].strMarcNo = result.text(0, i);
    m_arrMarc[i].intKind = m_iMarcLibType;
  }
  if (!subSetUpList()) return 0;
  return m_iMarcTotalNum;
}

int frmMarcBrowse::intLoadListFromSearch() {
  if (!subYield()) return 0;
  Hourglass wait;
  m_arrMarc = QVector<typMarcRecord>(1);
  subSetListColumns(0);
  // The targets of this search are parsed when it starts them.
  m_arrZ39Target.clear();
  m_iMarcTotalNum = 0;
  m_lngLocalCount = 0;
  m_lngStoreCount = 0;

  // A statement that fails is reported and counts as no records.
  auto run = [&wait](const QString &statement, int atMost, typSelectResult &result) {
    g_strSQL = statement;
    g_intDbRet = atMost > 0 ? LIB_DB_SelectAtMost(statement, result, atMost)
                            : LIB_DB_Select(statement, result);
    if (g_intDbRet >= 0) return result.lngRecordCount;
    wait.off();
    LIB_ReportError();
    wait.on();
    return 0;
  };

  if (!m_strMainSQL.isEmpty()) {
    typSelectResult result;
    const int n = run(m_strMainSQL, kMaxLocalHits + 1, result);
    if (n > kMaxLocalHits) {
      wait.off();
      intShowMsg(QString::fromUtf8("E查询的结果集数目过多,请增加条件后再查询。"));
      return 0;
    }
    if (n > 0) {
      m_lngLocalCount = n;
      m_iMarcTotalNum += n;
      m_arrMarc = QVector<typMarcRecord>(m_iMarcTotalNum + 1, blankEntry());
      QStringList marcNos;
      marcNos.reserve(n);
      for (int i = 0; i < n; ++i) {
        m_arrMarc[i].strMarcNo = result.text(0, i);
        m_arrMarc[i].intKind = MarcKindBiblio;
        marcNos << m_arrMarc[i].strMarcNo;
      }
      subLoadHitListOf(marcNos, 0);
      subTakeHitList();
    }
  }
  if (!m_strAsordSQL.isEmpty()) {
    typSelectResult result;
    const int n = run(m_strAsordSQL, 0, result);
    if (n > 0) {
      m_lngStoreCount = n;
      m_iMarcTotalNum += n;
      m_arrMarc.resize(m_iMarcTotalNum + 1);
      for (int i = 0; i < n; ++i) {
        typMarcRecord &e = m_arrMarc[m_lngLocalCount + i];
        e.strMarcNo = result.text(0, i);
        e.intKind = MarcKindAcqPool;
      }
    }
  }
  m_arrMarcDeleted = QVector<bool>(m_arrMarc.size(), false);

  auto nothingFound = [this, &wait] {
    wait.off();
    intShowMsg(QStringLiteral("IBM001"));
    closeWindow(*this);
    return 0;
  };
  if (m_strSearchAddr.isEmpty() && m_iMarcTotalNum == 0) return nothingFound();

  if (m_iMarcTotalNum > 0) {
    if (!subSetUpList()) return 0;
  } else {
    subSetListRows(0);
  }
  subShowCaptionCount();
  MARC_Edit_ShowSrc();
  wait.off();
  m_lngZ39Added = 0;
  m_lngZ39Rejected = 0;

  if (!m_strSearchAddr.isEmpty()) {
    m_bSearching = true;
    QPointer<frmMarcBrowse> self(this);
    const bool started = rw::recordWindowHooks().startZ3950Search(*this);
    if (!self || m_bClosing) return 0;
    // Nothing to wait for: the window goes on as one without targets.
    if (!started) {
      m_bSearching = false;
      if (m_iMarcTotalNum == 0) return nothingFound();
    }
  }
  if (m_iMarcTotalNum == 0) {
    // Only the targets are searched: the toolbar comes back with their first record.
    tbBrowseWindow->hide();
    txtMarcInfo->clear();
    txtMarcInfo->setToolTip(QString());
  }
  return 1;
}

int frmMarcBrowse::intLoadListFromMarcFile() {
  Hourglass wait;
  m_iMarcTotalNum = 0;
  const QString shownName = QDir::toNativeSeparators(g_strMarcFileName);
  // A UTF-8 file read as GBK would list mojibake: it is said, and the
  // conversion offered, before anything is listed.
  if (!g_blnMarcFileUnicode && g_intMarcFileCharset == 0 &&
      orvelt::marc::blnFileLooksUtf8(g_strMarcFileName)) {
    wait.off();
    const short answer =
        intShowMsg(QString::fromUtf8("Q文件“%1”是UTF-8编码的MARC文件，按GBK编码打开会显示乱码。\r\n"
                                     "是否用“UTF8编码MARC文件转换为UTF16编码”转换后再打开？")
                       .arg(shownName));
    closeWindow(*this);
    if (answer == 1) {
      const QString file = g_strMarcFileName, kind = g_strMarcFileKind;
      QTimer::singleShot(0, qApp, [file, kind] {
        if (const auto &convert = rw::recordWindowHooks().convertUtf8File) convert(file, kind);
      });
    }
    return 0;
  }
  using Encoding = Iso2709Reader::Encoding;
  const Encoding encoding = g_intMarcFileCharset == 1   ? Encoding::Marc8
                            : g_intMarcFileCharset == 2 ? Encoding::Latin1
                            : g_blnMarcFileUnicode      ? Encoding::Utf16
                                                        : Encoding::Gbk;
  orvelt::marc::MarcStreamFile file(g_strMarcFileName, int(encoding), g_strMarcFileKind,
                                    orvelt::settingText(QStringLiteral("Z3950FilterField")));
  const int layout = orvelt::marc::intListLayoutForKind(file.kind());
  if (layout >= 0) subSetListColumns(layout);
  m_arrMarc.clear();
  m_arrMarcDeleted.clear();
  if (!file.open()) {
    wait.off();
    intShowMsg(QString::fromUtf8("E无法读取MARC文件 ") + file.errorString());
    closeWindow(*this);
    return 0;
  }

  std::unique_ptr<clsProgressBar> progress;
  const qint64 kb = std::max<qint64>(1, file.size() / 1024);
  if (file.size() >= kFileProgressFrom) {
    progress = std::make_unique<clsProgressBar>();
    progress->setTitle(QString::fromUtf8("正在读取MARC文件"));
    progress->setCountVisible(false);
    progress->setMax(float(kb));
    progress->Show();
  }
  QPointer<frmMarcBrowse> self(this);
  QElapsedTimer sinceYield;
  sinceYield.start();
  bool estimated = false;
  bool said = false;  // a message was shown about the file's records
  bool eightBitAsked = false;
  int refused = 0, unread = 0;  // records that do not parse; left unread after a stop
  bool notMarc = false;
  for (;;) {
    typMarcRecord record;
    const orvelt::marc::MarcStreamFile::Step step = file.next(record);
    if (step == orvelt::marc::MarcStreamFile::Step::End) break;
    if (step == orvelt::marc::MarcStreamFile::Step::Record) {
      // A USMARC record of MARC-8 or Latin-1 read as GBK: its letters
      // change without a byte refused. Asked once; Cancel lists nothing.
      if (!eightBitAsked && file.lookedEightBit()) {
        eightBitAsked = true;
        const short answer =
            askWithoutHourglass(wait, orvelt::marc::strEightBitQuestion(file.eightBitSample()));
        if (!self || m_bClosing) return 0;
        if (answer != 1) {
          closeWindow(*this);
          return 0;
        }
      }
      m_arrMarc.append(std::move(record));
      ++m_iMarcTotalNum;
      // One allocation for the whole file rather than a doubling array.
      if (!estimated && m_iMarcTotalNum == kEstimateAfter && file.position() > 0) {
        estimated = true;
        const double each = double(file.position()) / kEstimateAfter;
        m_arrMarc.reserve(qsizetype(double(file.size()) / each * 1.05) + kEstimateAfter);
      }
    } else if (step == orvelt::marc::MarcStreamFile::Step::BadRecord) {
      ++refused;
      LIB_WriteLogFile(QStringLiteral("frmMarcBrowse"),
                       QString::fromUtf8("MARC错误|") + strLogExcerpt(file.badText()));
      said = true;
      // Nothing read yet and no record's beginning: not asked record by
      // record, said once.
      if (m_iMarcTotalNum == 0 && refused == 1 && !blnLooksLikeMarc(file.badText())) {
        notMarc = true;
        break;
      }
      // Enter reads on: one damaged record does not cost the rest of the file.
      const short answer = askWithoutHourglass(wait, QStringLiteral("SBM003"));
      if (!self || m_bClosing) return 0;
      if (answer != 1) {
        unread = file.intCountRest();
        break;
      }
    } else {
      // What was read so far stays listed.
      said = true;
      askWithoutHourglass(
          wait, QString::fromUtf8("E读取MARC文件时出错，已读入的记录保留：") + file.errorString());
      if (!self || m_bClosing) return 0;
      break;
    }
    if (sinceYield.elapsed() >= kFileYieldMs) {
      if (progress) progress->setValue(float(file.position() / 1024));
      if (!subYield()) return 0;
      if (progress && progress->Interrupt()) break;
      sinceYield.restart();
    }
  }
  progress.reset();
  m_arrMarcDeleted = QVector<bool>(m_arrMarc.size(), false);
  if (m_iMarcTotalNum == 0) {
    wait.off();
    // A file with no record in it is said to be one, not left unanswered.
    const QString read = g_intMarcFileCharset == 1   ? QString::fromUtf8("（按MARC-8编码读取）")
                         : g_intMarcFileCharset == 2 ? QString::fromUtf8("（按Latin-1编码读取）")
                         : g_blnMarcFileUnicode      ? QString::fromUtf8("（按Unicode编码读取）")
                                                     : QString::fromUtf8("（按GBK编码读取）");
    if (notMarc)
      intShowMsg(QString::fromUtf8("E文件“%1”不是MARC文件%2：它的开头不是MARC记录，已写入日志。")
                     .arg(shownName, read));
    else if (refused > 0)
      intShowMsg(QString::fromUtf8("E文件“%1”中没有可读取的MARC记录%2：%3条格式错误的记录已写入日志。")
                     .arg(shownName, read)
                     .arg(refused));
    else if (!said)
      intShowMsg(QString::fromUtf8("E文件“%1”中没有MARC记录%2。").arg(shownName, read));
    if (self) closeWindow(*this);
    return 0;
  }
  if (!subSetUpList()) return 0;
  // The list's count alone would not say that records were refused or left unread.
  if (refused > 0) {
    wait.off();
    intShowMsg(u'I' + orvelt::marc::strFileReadSummary(m_iMarcTotalNum, refused, unread));
    if (!self || m_bClosing) return 0;
  }
  return m_iMarcTotalNum;
}

int frmMarcBrowse::intLoadListFromParent() {
  if (m_iMarcLibType == MarcKindBiblio || m_iMarcLibType == MarcKindAcqPool)
    subSetListColumns(0);
  else if (m_iMarcLibType == MarcKindAuthority)
    subSetListColumns(1);
  m_iMarcTotalNum = 1;
  m_arrMarc = QVector<typMarcRecord>{g_typMarcBuf, typMarcRecord()};
  m_arrMarcDeleted = QVector<bool>(2, false);
  if (!subSetUpList()) return 0;
  MARC_BROWSE_Edit();
  return 1;
}

void frmMarcBrowse::subOpenMarcFileWindow() {
  orvelt::ui::FileDialogRequest ask;
  ask.title = QString::fromUtf8("打开Marc文件(请注意选择适当的编码)");
  ask.filter = strMarcFileOpenFilter();
  const orvelt::ui::FileDialogAnswer chosen = orvelt::ui::runFileDialog(this, ask);
  if (chosen.fileName.isEmpty()) return;
  g_strMarcFileName = chosen.fileName;
  subChooseMarcFileCharset(chosen.filterIndex);

  switch (orvelt::settingInt(QStringLiteral("MarcFileSelType"))) {
    case 0:
      if (orvelt::ui::strChooseMarcKind(this, QString::fromUtf8("请选择MARC流文件的MARC类型"))
              .isEmpty())
        return;
      break;
    case 1:
      g_strMarcFileKind = QStringLiteral("C01");
      break;
    case 2:
      g_strMarcFileKind = QStringLiteral("U02");
      break;
    case 3:
      g_strMarcFileKind = QStringLiteral("C00");
      break;
    case 4:
      g_strMarcFileKind = QStringLiteral("U00");
      break;
    default:
      break;  // the kind last used
  }

  orvelt::ui::RecordWindowRequest request;
  request.title = QString::fromUtf8("【MARC】文件-") + g_strMarcFileName;
  request.loadMode = 2;
  request.formType = 2;
  request.marcFileName = g_strMarcFileName;
  request.marcFileKind = g_strMarcFileKind;
  request.marcFileUnicode = g_blnMarcFileUnicode;
  request.marcFileCharset = g_intMarcFileCharset;
  QPointer<frmMarcBrowse> self(this);
  QPointer<frmMarcBrowse> file = qobject_cast<frmMarcBrowse *>(rw::openRecordWindow(request));
  // The file window closed itself: it had no record.
  if (!file || !self) return;
  g_frmFileLinkWindow = file;
  g_frmFileLinkOwner = self;

  // The file window by ISBN, as a click on that header sorts it.
  if (file->metaObject()->indexOfMethod("spdMarcLine_Click(int,int)") >= 0)
    QMetaObject::invokeMethod(file, "spdMarcLine_Click", Qt::DirectConnection, Q_ARG(int, 8),
                              Q_ARG(int, 0));
  if (!self) return;
  if (QMdiArea *area = orvelt::ui::mainWindowServices().mdiArea()) {
    QWidget *main = area->window();
    if (main && main->metaObject()->indexOfMethod("mnuWindowTileVertical_Click()") >= 0)
      QMetaObject::invokeMethod(main, "mnuWindowTileVertical_Click", Qt::DirectConnection);
  }
  if (self) subSyncLinkedWindows();
}
