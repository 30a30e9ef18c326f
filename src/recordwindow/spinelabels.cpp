// Spine labels: the copies of the shown record from the holdings panel, or
// every copy of the listed catalogue records from the database, gathered
// into g_arrLabelText for the spine-label window.

#include "recordwindow/spinelabels.h"

#include "common/codetables.h"
#include "common/db.h"
#include "common/dbstatement.h"
#include "common/errorreport.h"
#include "common/messages.h"
#include "common/rights.h"
#include "common/ui/mainwindowservices.h"
#include "marc/displayitem.h"
#include "marc/marcload.h"
#include "platform/prompter.h"
#include "recordwindow/batchprogress.h"
#include "recordwindow/frmmarcbrowse.h"
#include "recordwindow/recordwindowglobals.h"
#include "recordwindow/recordwindowhooks.h"

namespace orvelt::recordwindow {

namespace {

QString firstValue(const typMarcRecord &record, const char *spec) {
  subResetFieldCursor();
  return strGetNextSubField(record, QString::fromLatin1(spec));
}

}  // namespace

QStringList spineLabelOfRecord(const typMarcRecord &record) {
  QStringList label(kLabelItems);
  typMarcCursor cursor;
  MarcCursorScope scope(cursor);
  if (record.strMarcType == u"U") {
    label[0] = firstValue(record, "245h");
    typMarcRecord copy = record;
    label[6] = strGetDisplayItem(copy, 8);
    label[7] = firstValue(record, "300e");
  } else {
    label[0] = firstValue(record, "200b");
    label[6] = firstValue(record, "210d");
    label[7] = firstValue(record, "215e");
  }
  return label;
}

int intAppendSpineLabels(const QString &strMarcNo, QVector<QStringList> &labels) {
  DbStatement st = DbStatement::sql(
      u"select i.call_no,i.year,i.vol_peri,i.dis_location,i.prop_no,i.bar_code "
      u"from indi_acct i, marc m where i.marc_rec_no=m.marc_rec_no and m.marc_rec_no=");
  st.text(strMarcNo).append(u" order by i.prop_no");
  typSelectResult copies;
  g_intDbRet = LIB_DB_Select(st, copies);
  if (g_intDbRet < 0) return -1;
  if (copies.lngRecordCount <= 0) return 0;
  int read = 0;
  const typMarcRecord record = GetMarcFromDB(strMarcNo, &read);
  if (read < 0) return -1;
  const QStringList base = spineLabelOfRecord(record);
  labels.reserve(labels.size() + copies.lngRecordCount);
  for (int r = 0; r < copies.lngRecordCount; ++r) {
    QStringList label = base;
    label[1] = copies.text(0, r);
    label[2] = copies.text(1, r) + u'-' + copies.text(2, r);
    label[3] = strLocationName(copies.text(3, r));
    label[4] = copies.text(4, r);
    label[5] = copies.text(5, r);
    labels << label;
  }
  return 0;
}

}  // namespace orvelt::recordwindow

namespace rw = orvelt::recordwindow;

namespace {

// The labels with their spare row, into the table the label window reads.
void subOpenLabels(frmMarcBrowse &window, QVector<QStringList> labels) {
  labels << QStringList(kLabelItems);
  g_arrLabelText = std::move(labels);
  rw::recordWindowHooks().showBookMark(window, 0);
}

}  // namespace

void frmMarcBrowse::MARC_BROWSE_PrintBookMark() {
  if (m_iCurMarc < 0 || m_iCurMarc >= m_arrMarc.size()) return;
  if (m_arrMarc[m_iCurMarc].intKind != MarcKindBiblio) return;
  if (!blnCheckRight(QStringLiteral("2012"))) return;
  // The labels are those of the copies in the copies pane: without the
  // pane, a copy in it or a copy chosen, what is needed is said.
  const auto *project = tbBrowseWindow->button(QStringLiteral("Project"));
  if (!project || !project->isEnabled()) return;
  if (project->value() == 0) {
    intShowMsg(QString::fromUtf8("I打印书标打印复本窗格中复本的书标：请先单击“复本”按钮"
                                 "（Ctrl+P）显示复本窗格。"));
    return;
  }
  // A record of a kind without copies (one of the pool) shows no pane.
  if (spdProject->isHidden()) return;
  if (spdProject->rows() < 2) {
    intShowMsg(QString::fromUtf8("I当前记录没有复本，没有书标可打印。"));
    return;
  }
  QList<int> rows;
  if (orvelt::ui::mainWindowServices().menuItemChecked(QStringLiteral("mnuViewBookMark"))) {
    for (int r = 1; r < spdProject->rows(); ++r) rows << r;
  } else {
    const int r = spdProject->row();
    if (r < 1 || r >= spdProject->rows()) {
      intShowMsg(QString::fromUtf8("I请先在复本窗格中单击要打印书标的复本。"));
      return;
    }
    rows << r;
  }
  // The record as it was loaded, not as the grid may have it now.
  const QStringList base = rw::spineLabelOfRecord(m_typCurMarc);
  QVector<QStringList> labels;
  for (int r : rows) {
    QStringList label = base;
    label[1] = spdProject->textMatrix(r, 1);
    label[2] = spdProject->textMatrix(r, 5);
    label[3] = spdProject->textMatrix(r, 4);
    label[4] = spdProject->textMatrix(r, 2);
    label[5] = spdProject->textMatrix(r, 3);
    labels << label;
  }
  subOpenLabels(*this, std::move(labels));
}

void frmMarcBrowse::subPrintBookMarksOf(bool blnSelected) {
  if (!blnCheckRight(QStringLiteral("2012"))) return;
  const QList<int> rows = listRowsOf(blnSelected ? 1 : 0);
  if (blnSelected && rows.isEmpty()) {
    orvelt::PromptRequest box;
    box.type = u'W';
    box.icon = orvelt::PromptIcon::Warning;
    box.title = windowTitle();
    box.text = QStringLiteral("请选择要打印的书目。");
    orvelt::prompter().ask(box);
    return;
  }
  QVector<QStringList> labels;
  {
    rw::BatchProgress progress(*this, QStringLiteral("正在准备书标"), int(rows.size()));
    for (int row : rows) {
      const int i = intRecordOfRow(row);
      if (i >= 0 && m_arrMarc[i].intKind == MarcKindBiblio &&
          rw::intAppendSpineLabels(m_arrMarc[i].strMarcNo, labels) < 0) {
        progress.end();
        LIB_ReportError();
        return;
      }
      if (!progress.step()) return;
    }
  }
  subOpenLabels(*this, std::move(labels));
}

void frmMarcBrowse::MARC_BROWSE_PrintBookMarksAll() {
  subPrintBookMarksOf(false);
}

void frmMarcBrowse::MARC_BROWSE_PrintBookMarksSelect() {
  subPrintBookMarksOf(true);
}
