// The main window's commands that open record windows: the searches, the
// failed uploads, a copy of the current record, a template, the fixed and
// the chosen MARC files, and the quick search. Each fills a request with the
// window's title, load mode, kind and inputs and opens it through the
// shell's neighbour.

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include "common/db.h"
#include "common/dbstatement.h"
#include "common/dbtransaction.h"
#include "common/environment.h"
#include "common/errorreport.h"
#include "common/messages.h"
#include "common/settingsregistry.h"
#include "common/strutil.h"
#include "common/ui/filedialog.h"
#include "common/ui/formhelpers.h"
#include "common/ui/marckindchooser.h"
#include "common/ui/optionsandprinting.h"
#include "common/ui/recordwindows.h"
#include "common/ui/valuebox.h"
#include "marc/hitlist.h"
#include "marc/marcrecord.h"
#include "marc/searchpath.h"
#include "platform/gbk.h"
#include "printing/core/cardparams.h"
#include "shell/forwarding.h"
#include "shell/frmmain.h"
#include "shell/quicksearch.h"
#include "shell/recordopeners.h"

namespace sh = orvelt::shell;
using orvelt::ui::RecordWindowRequest;

namespace orvelt::shell {

// A document type that starts with a digit is kept. Otherwise the MARC type decides: "C" gives
// "01", anything else "02", so an "a" under "C" becomes "01".
QString strDuplicateDocType(const QString &marcType, const QString &docType) {
  if (!docType.isEmpty() && docType[0] >= u'0' && docType[0] <= u'9') return docType;
  return marcType == QLatin1String("C") ? QStringLiteral("01") : QStringLiteral("02");
}

// The result has exactly three characters, which lets the caller take it back from the file name
// with right(3). "C" and "1" give "C1_", "C" and "a/" give "Ca_", and two empty inputs give "___".
QString strDuplicateKind(const QString &marcType, const QString &docType) {
  // The kind becomes part of a file name: letters and digits only, so no
  // document type can lead the file out of the temporary folder.
  const QString raw =
      marcType.left(1).leftJustified(1, u'_') + docType.left(2).leftJustified(2, u'_');
  QString kind;
  // The bound of 128 is needed because isLetterOrNumber also accepts Chinese characters and other
  // letters outside ASCII.
  for (const QChar c : raw) kind += (c.unicode() < 128 && c.isLetterOrNumber()) ? c : QChar(u'_');
  return kind;
}

// Only choices 3 and 4 depend on authorityUpper, which picks the case of the leading letter. A
// value outside 1 to 4 keeps the kind the caller passes in.
QString strMarcKindForSelType(int selType, bool authorityUpper, const QString &current) {
  switch (selType) {
    case 1:
      return QStringLiteral("C01");
    case 2:
      return QStringLiteral("U02");
    case 3:
      return authorityUpper ? QStringLiteral("C00") : QStringLiteral("c00");
    case 4:
      return authorityUpper ? QStringLiteral("U00") : QStringLiteral("u00");
    default:
      return current;
  }
}

// Writes one record and its line end as UTF-16 or GBK. QSaveFile puts the new file in place only
// at commit, so a failed open or a short write leaves a file already at path unchanged.
bool blnWriteMarcStreamFile(const QString &path, const QString &isoText, bool unicode) {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return false;
  const QString line = isoText + QStringLiteral("\r\n");
  QByteArray bytes;
  if (unicode) {
    // The byte order mark for little-endian UTF-16; the loop then writes the low byte of each unit
    // before the high one, so U+4E2D becomes 2D 4E.
    bytes = QByteArray("\xFF\xFE", 2);
    for (const QChar c : line) {
      bytes.append(char(c.unicode() & 0xFF));
      bytes.append(char(c.unicode() >> 8));
    }
  } else {
    bytes = gbk::encode(line);
  }
  return file.write(bytes) == bytes.size() && file.commit();
}

}  // namespace orvelt::shell

// ---------------------------------------------------------------------------
// Searches

void frmMain::subOpenSearchWindow(int kind) {
  // The window limit is tested before the search, so the user does not search for a result that
  // could not be shown. Kinds 1 and 2 are not tested here.
  if (kind == 0 && blnMaxWindowsReached()) return;
  orvelt::ui::recordWindows().showBookSearch(kind, this);
  // The search dialog hands its hits over in g_varResultList; without a hit no record window
  // opens.
  if (g_varResultList.lngRecordCount <= 0) return;
  RecordWindowRequest r;
  r.title = kind == 0   ? QStringLiteral("【MARC】书目数据")
            : kind == 2 ? QStringLiteral("【MARC】规范记录")
                        : QStringLiteral("【MARC】套录数据");
  r.loadMode = 0;
  r.kind = kind;
  r.resultList = g_varResultList;
  orvelt::ui::recordWindows().openRecordWindow(r);
}

void frmMain::mnuFileMarcSearch_Click() {
  subOpenSearchWindow(0);
}
void frmMain::mnuFileMarcAUSearch_Click() {
  subOpenSearchWindow(2);
}
void frmMain::mnuFileMarcAsordSearch_Click() {
  subOpenSearchWindow(1);
}

// ---------------------------------------------------------------------------
// Failed uploads

void frmMain::mnuInternetReUpload_Click() {
  // DISTINCT lists a record once even when its upload failed several times.
  g_strSQL = QStringLiteral("SELECT DISTINCT marc_rec_no FROM upload_err_lst WHERE wkr_no=") +
             strSqlQuote(varGetSysValue(4).toString());
  g_intDbRet = LIB_DB_Select(g_strSQL, g_varResultList);
  if (g_intDbRet < 0) {
    LIB_ReportError();
    return;
  }
  if (g_varResultList.lngRecordCount == 0) {
    intShowMsg(QStringLiteral("IBM001"));
    return;
  }
  // The summary rows are loaded with the same statement as the record numbers, so g_strSQL must
  // not change between the two calls.
  subLoadHitList(g_strSQL, 0);
  RecordWindowRequest r;
  r.title = QStringLiteral("【MARC】CALIS上载不成功记录");
  r.loadMode = 0;
  r.kind = 0;
  r.resultList = g_varResultList;
  orvelt::ui::recordWindows().openRecordWindow(r);
}

void frmMain::mnuInternetDelUpload_Click() {
  // Only the answer 2 stops the deletion; any other answer goes on.
  if (intShowMsg(QStringLiteral("Q确定删除不成功记录？")) == 2) return;
  DbTransaction tx;
  if (!tx.begun()) {
    LIB_ReportError();
    return;
  }
  DbStatement del = DbStatement::sql(u"delete  FROM upload_err_lst WHERE wkr_no=");
  del.text(varGetSysValue(4).toString());
  g_intDbRet = LIB_DB_Run(del);
  if (g_intDbRet < 0) {
    // The failed deletion is undone before the error is reported, so the transaction is not kept
    // open while the user reads a message.
    tx.rollback();
    LIB_ReportError();
    return;
  }
  // A commit that fails has deleted nothing: say so.
  g_intDbRet = tx.commit();
  if (g_intDbRet < 0) LIB_ReportError();
}

// ---------------------------------------------------------------------------
// A copy of the current record as a new record

void frmMain::mnuFileDuplicate_Click() {
  // The copy travels in steps: the active window's command builds the MARC string, the record
  // window interface hands it back as clipboard record and ISO text, and a file carries it into a
  // new window. Each step returns quietly when it has nothing to pass on.
  QWidget *record = sh::activeRecordWindow(m_mdi);
  if (!record) return;
  // g_blnUnicodeDb picks the command here, the encoding of the file below and the flag in the
  // request. The three must agree, or the new window would read the file in the wrong encoding.
  if (!sh::blnCallCommand(record, g_blnUnicodeDb ? "MARC_BROWSE_CreateMarcStringUnicode"
                                                 : "MARC_BROWSE_CreateMarcString"))
    return;
  typMarcRecord *clip = orvelt::ui::recordWindows().marcClipboard();
  const QString iso = orvelt::ui::recordWindows().marcIsoText();
  if (!clip || iso.isEmpty()) return;
  // The document type is settled before the kind is derived from it. With MARC type "C" and type
  // "a" it becomes "01", the kind "C01" and the file name ends in "复制新编.C01".
  clip->strDocType = sh::strDuplicateDocType(clip->strMarcType, clip->strDocType);
  const QString kind = sh::strDuplicateKind(clip->strMarcType, clip->strDocType);
  // The folder is joined without a separator, so the system value has to end in one. The name is
  // the same for each copy of a kind, and a later copy replaces the file.
  const QString file = varGetSysValue(13).toString() + QStringLiteral("复制新编.") + kind;
  if (!sh::blnWriteMarcStreamFile(file, iso, g_blnUnicodeDb)) return;
  g_strMarcFileName = file;
  g_strMarcFileKind = file.right(3);
  g_blnMarcFileUnicode = g_blnUnicodeDb;
  RecordWindowRequest r;
  r.title = QStringLiteral("【MARC】新编记录-复制新编");
  r.loadMode = 2;
  r.marcFileName = g_strMarcFileName;
  r.marcFileKind = g_strMarcFileKind;
  r.marcFileUnicode = g_blnMarcFileUnicode;
  orvelt::ui::recordWindows().openRecordWindow(r);
}

// ---------------------------------------------------------------------------
// A new record or a parameter file from a template

void frmMain::mnuTemplateNew_Click() {
  g_strMarcFileName.clear();
  g_strMarcFileName = orvelt::ui::optionsAndPrinting().chooseTemplateFile(this);
  if (g_strMarcFileName.isEmpty()) return;
  // The extension is upper-cased only for the comparisons below. The kind further down is taken
  // from the name as it stands, because its case can matter, as with "C00" and "c00".
  const QString ext = g_strMarcFileName.right(3).toUpper();
  // The three parameter extensions open their own dialogs and return; any other template is
  // treated as a MARC file whose extension is its kind.
  if (ext == QLatin1String("INB")) {
    orvelt::ui::optionsAndPrinting().showCardBaseParam(this);
    return;
  }
  if (ext == QLatin1String("INF")) {
    orvelt::ui::optionsAndPrinting().showCardFieldParam(this);
    return;
  }
  if (ext == QLatin1String("INI")) {
    orvelt::ui::optionsAndPrinting().showBookMarkDesign(this);
    // Printing goes on with the default template as it stands on disk,
    // whatever the designer opened or saved.
    intLoadBookMarkParam(g_strBookMarkParamFile);
    return;
  }
  g_strMarcFileKind = g_strMarcFileName.right(3);
  int start = 0;
  // Taking the template folder out of the path leaves the file name, and chop(4) then drops the
  // dot and the three-character extension: "book.C01" appears in the title as "book".
  QString name = strReplaceStr(g_strMarcFileName, varGetSysValue(19).toString(), QString(), start);
  name.chop(4);
  g_blnMarcFileUnicode = false;
  RecordWindowRequest r;
  r.title = QStringLiteral("【MARC】新编记录-") + name;
  r.loadMode = 2;
  r.marcFileName = g_strMarcFileName;
  r.marcFileKind = g_strMarcFileKind;
  r.marcFileUnicode = false;
  orvelt::ui::recordWindows().openRecordWindow(r);
}

// ---------------------------------------------------------------------------
// MARC files

void frmMain::subOpenMarcFileWindow(const QString &fileName, const QString &chooserCaption,
                                    bool authorityUpper) {
  // A setting of 0 asks for the kind each time; any other value answers without a dialog. Callers
  // must set g_blnMarcFileUnicode and g_intMarcFileCharset first, because the request below takes
  // the encoding from them.
  const int selType = orvelt::settings().integer(QStringLiteral("MarcFileSelType"));
  if (selType == 0) {
    // The chooser leaves its answer in g_strMarcFileKind, "" when cancelled.
    const QString kind = chooserCaption.isEmpty()
                             ? orvelt::ui::strChooseMarcKind(this)
                             : orvelt::ui::strChooseMarcKind(this, chooserCaption);
    if (kind.isEmpty()) return;
  } else {
    // For a setting outside 1 to 4 the kind left in g_strMarcFileKind by earlier work stays in
    // force.
    g_strMarcFileKind = sh::strMarcKindForSelType(selType, authorityUpper, g_strMarcFileKind);
  }
  RecordWindowRequest r;
  r.title = QStringLiteral("【MARC】文件-") + fileName;
  r.loadMode = 2;
  r.marcFileName = fileName;
  r.marcFileKind = g_strMarcFileKind;
  r.marcFileUnicode = g_blnMarcFileUnicode;
  r.marcFileCharset = g_intMarcFileCharset;
  orvelt::ui::recordWindows().openRecordWindow(r);
}

void frmMain::mnuFileSpecBrowse_Click() {
  const QString fixed = orvelt::settings().text(QStringLiteral("MarcFilePath"));
  // A fresh install has no fixed file yet: the file and the setting that
  // names it are said, nothing is asked for a file that is not there.
  if (!QFileInfo(fixed).isFile()) {
    intShowMsg(QString::fromUtf8("E固定文件浏览要打开的MARC文件“%1”不存在。\r\n"
                                 "请在“系统设置”的“编目设置”页用“固定文件浏览路径”选择一个MARC文件。")
                   .arg(QDir::toNativeSeparators(fixed)));
    return;
  }
  g_strMarcFileName = fixed;
  // Both encoding globals are reset, so that the choice made for a file opened earlier does not
  // apply to the fixed one.
  g_blnMarcFileUnicode = false;
  g_intMarcFileCharset = 0;
  // The empty caption selects the chooser's default one, and false gives the lower-case kinds
  // "c00" and "u00" for settings 3 and 4.
  subOpenMarcFileWindow(g_strMarcFileName, QString(), false);
}

void frmMain::mnuOpenMarcFile_Click() {
  orvelt::ui::FileDialogRequest request;
  request.title = QStringLiteral("打开MARC文件(请注意选择适当的编码)");
  request.filter = strMarcFileOpenFilter();
  const orvelt::ui::FileDialogAnswer answer = orvelt::ui::runFileDialog(this, request);
  const QString file = answer.fileName;
  // A cancelled dialog returns before any of the globals is touched.
  if (file.isEmpty()) return;
  g_strMarcFileName = file;
  // The filter chosen says the encoding, whatever the file is called.
  subChooseMarcFileCharset(answer.filterIndex);
  subOpenMarcFileWindow(file, QStringLiteral("请选择MARC流文件的MARC类型"), true);
}

void frmMain::mnuOpenHelperMarcFile_Click(const QString &strFileName, int iFileType) {
  g_strMarcFileName = strFileName;
  // Type 1 means a file that is not Unicode; any other value is taken as Unicode.
  g_blnMarcFileUnicode = iFileType != 1;
  g_intMarcFileCharset = 0;
  subOpenMarcFileWindow(strFileName, QStringLiteral("请选择MARC流文件的MARC类型"), true);
}

// ---------------------------------------------------------------------------
// Quick search

short frmMain::intQuickSearch() {
  const int i = cboQuickSearch ? cboQuickSearch->currentIndex() : -1;
  // The position in the box is used directly as an index into g_arrSearchPath, so both must keep
  // the same order. A missing box or no selection gives -1 and ends here.
  if (i < 0 || i >= g_arrSearchPath.size()) return -1;
  // The leading :: is needed: inside the class the plain name finds this member, which takes no
  // arguments and hides the free function.
  return ::intQuickSearch(g_arrSearchPath[i].strCode, varGetGridEditorText(txtQuickSearch));
}

void frmMain::subQuickSearchOpen() {
  // The trimmed text serves the test for blank input and the copy selection below; intQuickSearch
  // reads the box again itself.
  const QString typed = varGetGridEditorText(txtQuickSearch).trimmed();
  if (typed.isEmpty()) return;
  g_intDbRet = intQuickSearch();
  // The free function has already shown its message for a failed query, too many hits or
  // unsearchable text, so nothing is added here.
  if (g_intDbRet < 0) return;
  if (g_intDbRet == 0) {
    if (g_varResultList.lngRecordCount == 0) intShowMsg(QStringLiteral("IBM001"));
    return;
  }
  // A positive count means that intQuickSearch has found this index within g_arrSearchPath.
  const QString code = g_arrSearchPath[cboQuickSearch->currentIndex()].strCode;
  RecordWindowRequest r;
  r.title = sh::strQuickSearchTitle();
  r.loadMode = 0;
  r.kind = 0;
  r.resultList = g_varResultList;
  // The window selects the copy typed, as typed (not the prepared key).
  if (code == QLatin1String("92")) r.propNo = typed.toUpper();
  if (code == QLatin1String("93")) r.barCode = typed.toUpper();
  QWidget *window = orvelt::ui::recordWindows().openRecordWindow(r);
  // The automatic search runs inside the window just opened, so it needs both a window and the
  // ticked box.
  if (window && chkZ39AutoSearch->isChecked())
    sh::blnCallCommand(window, "MARC_BROWSE_Z39AutoSearch");
}
