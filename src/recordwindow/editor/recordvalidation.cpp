// The check of the edited record and its list under the grid.

#include "recordwindow/editor/recordcheck.h"
#include "recordwindow/frmmarcbrowse.h"

namespace {

// The height a row of the check list takes when the splitter is placed
// for it, in twips.
constexpr int kCheckRowTwips = 360;

}  // namespace

int frmMarcBrowse::MARC_EDIT_bCheck(int iMode) {
  if (blnRefuseInSimpleView()) return -1;
  subCommitEditText();
  lsvCheckInfo->clear();
  const orvelt::editor::CheckResult result =
      orvelt::editor::checkRecordGrid(editGrid(), m_typCurMarc.strMarcType, m_iMarcFormat);
  for (const orvelt::editor::CheckRow &row : result.arrRows)
    subAddCheckRow(row.strTag, row.strMessage);

  // A check before a save that finds nothing leaves the lower panel alone.
  if (iMode == 0 || result.intCode < 0) {
    lsvCheckInfo->show();
    spdProject->hide();
    m_iSplitTop = outerHeightTwips() - (lsvCheckInfo->topLevelItemCount() + 1) * kCheckRowTwips;
    m_bMARC_BROWSE_ShowProject = true;
    if (auto *b = tbEditWindow->button(QStringLiteral("Project"))) b->setValue(0);
    subArrangeLayout();
  }
  return result.intCode;
}

void frmMarcBrowse::subAddCheckRow(const QString &strTag, const QString &strMessage) {
  lsvCheckInfo->addTopLevelItem(new QTreeWidgetItem(QStringList{strTag, strMessage}));
}

void frmMarcBrowse::lsvCheckInfo_ColumnClick(int column) {
  if (column != 0 && column != 1) return;
  lsvCheckInfo->hide();
  m_bMARC_BROWSE_ShowProject = false;
  subArrangeLayout();
}
