// A record copied from a catalogue web page pasted into the edited record:
// the page text read into the grid, the local fields kept.

#include "common/messages.h"
#include "common/settingsregistry.h"
#include "common/sitesettings.h"
#include "marc/displayitem.h"
#include "recordwindow/editor/htmlmarc.h"
#include "recordwindow/frmmarcbrowse.h"

using namespace orvelt::editor;

namespace {

QString strSetting(const QString &key) {
  return orvelt::settings().contains(key) ? orvelt::settings().text(key)
                                          : orvelt::settingDefault(key).toString();
}

}  // namespace

void frmMarcBrowse::MARC_EDIT_ShowHtmlMarc(const QString &strMarc) {
  if (m_iEditMode != 1) return;
  EditorGrid &g = editGrid();
  g.subCommitEditText();
  m_iHtmlLayout = 9999;
  HtmlMarcOptions o;
  o.delimiter = g.displayDelimiter();
  o.strNlcOpacAddress = strSiteSetting(QStringLiteral("NlcOpacAddress")).trimmed();
  o.strUnivOpacHost = strSiteSetting(QStringLiteral("UnivOpacHost")).trimmed();
  o.strFilterField = strSetting(QStringLiteral("Z3950FilterField"));
  o.intPyMode = strSetting(QStringLiteral("PyMode")).toInt();
  o.strMarcType = m_typCurMarc.strMarcType;
  const HtmlMarcResult r = htmlMarcRows(strMarc, o);
  // A text of no known layout changes nothing: no kept field is pasted a
  // second time and the record is not marked changed.
  if (!r.blnRecognised) {
    intShowMsg(QString::fromUtf8("E粘贴的文本不是能识别的网页MARC格式，记录没有改变。"));
    return;
  }
  m_iHtmlLayout = r.intLayout;

  const QString kept = strSetting(QStringLiteral("Z3950SaveField"));
  if (!kept.isEmpty()) {
    for (int row = LeaderRow; row < g.rows(); ++row) {
      const QString tag = g.varGetGridTag(row);
      if (!tag.isEmpty() && kept.contains(tag)) g.subMarkGridRow(row);
    }
  }
  const int n = MARC_EDIT_iCopyClipboard();

  vsfBM->setCurrentCell(0, 0);
  const bool row2 = r.intKeepRows == 3 && !r.rows.isEmpty();
  const int total = r.intKeepRows + int(r.rows.size()) - (row2 ? 1 : 0);
  g.model()->setRows(std::max(r.intKeepRows, 2));
  g.model()->setRows(total);
  if (r.leader) g.subSetGridData(LeaderRow, *r.leader);
  int row = row2 ? FirstFieldRow : r.intKeepRows;
  for (const HtmlMarcRow &f : r.rows) {
    g.subSetGridTag(row, f.strTag);
    if (f.blnWriteNameInd) {
      g.subSetGridName(row, strFieldName(f.strTag, m_typCurMarc));
      g.subSetGridInd(row, f.strInd);
    }
    g.subSetGridData(row, f.strData);
    ++row;
  }
  g.subSetGridColors();
  // The paste of the kept fields lays the window out, which sizes the rows.
  if (n > 0)
    MARC_EDIT_iPasteClipboard(0);
  else
    g.subAutoSizeDataCol();
  blnMARCPaste = true;
  if (m_typCurMarc.strUseFlag == QLatin1String("4")) {
    subSetEditToolState(QStringLiteral("Audit"), true);
  } else {
    subSetEditToolState(QStringLiteral("Save"), true);
    subSetEditToolState(QStringLiteral("Audit"), true);
  }
}
