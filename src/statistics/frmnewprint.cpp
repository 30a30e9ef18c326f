/*
 * Carries one table from a loader to the printer or to a text file. A loader fills m_buf, the
 * format and alignment calls change it in place, and a print method puts its texts into m_doc and
 * ends in subFinish. That either prints at once or loops over a modal preview, where the page
 * setup button changes the paper, raises m_blnRelayout and closes the dialog so that the loop lays
 * the document out again. A loader has to run first, because fitting, hiding and exporting all
 * work on what it left in m_buf.
 */
#include "statistics/frmnewprint.h"

#include <QFileInfo>
#include <QPageSetupDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QToolButton>

#include <cmath>

#include "common/environment.h"
#include "common/messages.h"
#include "common/u8.h"
#include "common/ui/filedialog.h"
#include "marc/baseparam.h"
#include "platform/ui/printer.h"
#include "printing/core/textmeasurer.h"
#include "reports/reportpainter.h"

namespace orvelt::statistics {
frmNewPrint::frmNewPrint(QWidget *parent) : m_parent(parent) {}

void frmNewPrint::Flex2Flex(const orvelt::ui::OGrid &source, int iGroup) {
  m_buf = statistics::Flex2Flex(source);
  // The bound is inclusive: iGroup 2 merges columns 0, 1 and 2, while 0 merges none. A table with
  // fewer columns is merged up to its last one.
  if (iGroup != 0)
    for (int c = 0; c <= iGroup && c < int(m_buf.grid.cols.size()); ++c)
      m_buf.grid.cols[size_t(c)].merge = true;
}

void frmNewPrint::SpdSel2Flex(const orvelt::ui::OGrid &spdSourse, int Row1, int Row2, int Col1,
                              int Col2, int iOrder) {
  m_buf = statistics::SpdSel2Flex(spdSourse, Row1, Row2, Col1, Col2, iOrder);
}

void frmNewPrint::Spd2Flex(const orvelt::ui::OGrid &spdSrc, int iOrder) {
  m_buf = statistics::Spd2Flex(spdSrc, iOrder);
}

void frmNewPrint::Spd702Flex(const orvelt::ui::OGrid &spdSrc, int iOrder) {
  // The same spread reached another way: the same copy.
  m_buf = statistics::Spd2Flex(spdSrc, iOrder);
}

void frmNewPrint::LoadArray2Flex(const std::vector<QStringList> &PrtArray) {
  static const QtTextMeasurer measurer;
  statistics::LoadArray2Flex(m_buf, PrtArray, m_doc.font, measurer);
}

void frmNewPrint::FormatWorkList(int iBM_Mode) {
  statistics::FormatWorkList(m_buf, iBM_Mode, QChar(g_intSubIdRep));
}

void frmNewPrint::subColAlign(int iCol, int iAlign) {
  statistics::subColAlign(m_buf, iCol, iAlign);
}

void frmNewPrint::subFit() {
  subFitToWidth(m_buf, intFitWidth(m_doc));
}

void frmNewPrint::PrintSel(int row1, int col1, int row2, int col2, const QString &strHead,
                           const QString &strFoot, const QString &strDocName,
                           const QString &strAbtMsg) {
  // The columns are fitted while the whole table still counts, and only then is everything outside
  // the block hidden. PrintAll fits again only when the table's width differs from the page's.
  subFit();
  subHideOutside(m_buf, row1, col1, row2, col2);
  PrintAll(strHead, strFoot, strDocName, strAbtMsg);
}

void frmNewPrint::PrintAll(const QString &strHead, const QString &strFoot,
                           const QString &strDocName, const QString &) {
  if (m_buf.width != intFitWidth(m_doc)) subFit();
  m_strDocName = strDocName;
  m_doc.header = strHead;
  m_doc.footer = strFoot;
  // The two public texts are read here, so a caller has to set them before the print method, not
  // after it.
  m_doc.above = lblHeader;
  m_doc.below = lblFooter;
  subFinish();
}

std::shared_ptr<const orvelt::reports::ReportPages> frmNewPrint::pages() const {
  // Each call lays out the current m_buf and m_doc anew. Pages fetched earlier do not follow later
  // changes, which is why subFinish asks again on every pass.
  static const QtTextMeasurer measurer;
  return std::make_shared<orvelt::reports::ReportPages>(
      orvelt::reports::layOutReport(workDocument(m_buf, m_doc), measurer));
}

void frmNewPrint::subFinish() {
  const QString docName = m_strDocName.isEmpty() ? u8("打印预览") : m_strDocName;
  if (m_iDrtPrint != 0) {
    const auto p = pages();
    // A document without pages ends quietly, with no job started.
    if (p->count() < 1) return;
    orvelt::ui::PrintJob job(orvelt::ui::strJobPrinter(QString()), m_doc.paper, docName);
    job.setParentWidget(m_parent);
    // A cancelled job is no error and shows nothing; only a real failure reaches the message.
    if (!job.print(p->count(), orvelt::reports::reportPagePainter(p)) && !job.cancelled())
      intShowMsg(u'E' + job.error());
    return;
  }
  do {
    // Cleared before the dialog opens, so that only a page setup accepted in this pass causes
    // another. Pages and job are both rebuilt, since both depend on the paper size.
    m_blnRelayout = false;
    const auto p = pages();
    orvelt::ui::PrintJob job(orvelt::ui::strJobPrinter(QString()), m_doc.paper, docName);
    job.setParentWidget(m_parent);
    orvelt::ui::PrintPreviewDialog dialog(job, p->count(), orvelt::reports::reportPagePainter(p),
                                          m_parent);
    dialog.setObjectName(QStringLiteral("frmNewPrint"));
    dialog.setWindowTitle(u8("打印预览"));
    const struct {
      const char *tip;
      int left;
      void (frmNewPrint::*click)();
    } buttons[] = {{"打印设置", 210, &frmNewPrint::picBtn_Click},
                   {"导出文件", 227, &frmNewPrint::picBtn2_Click}};
    for (const auto &b : buttons) {
      // The buttons are children of the preview's page view, laid over it at fixed coordinates,
      // and go away with the dialog at the end of the pass.
      auto *button = new QToolButton(dialog.ppvPages);
      button->setObjectName(b.left == 210 ? QStringLiteral("picBtn") : QStringLiteral("picBtn2"));
      button->setToolTip(u8(b.tip));
      button->setText(b.left == 210 ? QStringLiteral("P") : QStringLiteral("E"));
      button->setAutoRaise(false);
      button->setGeometry(b.left, 2, 14, 14);
      button->raise();
      QObject::connect(button, &QToolButton::clicked, &dialog,
                       [this, click = b.click] { (this->*click)(); });
    }
    // Set only while the dialog runs, because it is a local of this loop; the button handlers use
    // it as the parent of their own dialogs.
    m_preview = &dialog;
    dialog.exec();
    m_preview = nullptr;
    if (dialog.result() == orvelt::ui::PreviewResult::Failed) intShowMsg(u'E' + job.error());
  } while (m_blnRelayout);
}

void frmNewPrint::picBtn_Click() {
  QPrinter printer(QPrinter::HighResolution);
  // The paper is kept in twentieths of a point: a width of 11906 becomes 595.3 points here, and
  // the way back multiplies by 20 and rounds.
  printer.setPageSize(QPageSize(QSizeF(m_doc.paper) / 20.0, QPageSize::Point));
  QPageSetupDialog setup(&printer, m_preview);
  if (setup.exec() != QDialog::Accepted) return;
  const QSizeF points = printer.pageLayout().fullRect(QPageLayout::Point).size();
  m_doc.paper =
      QSize(int(std::lround(points.width() * 20)), int(std::lround(points.height() * 20)));
  subFit();
  // The preview is built again on the new page; hidden rows and columns,
  // the job's name and the texts stay.
  m_blnRelayout = true;
  // Closing ends exec() in subFinish, whose loop then sees the flag and opens a new preview.
  if (m_preview) m_preview->close();
}

void frmNewPrint::picBtn2_Click() {
  orvelt::ui::FileDialogRequest req;
  req.title = u8("保存到文件(请注意选择适当的编码)");
  req.folder = varGetSysValue(13).toString();
  req.filter = u8("GBK编码文件(*.txt)|*.txt|Unicode编码文件(*.txt)|*.txt");
  req.save = true;
  // The question below is the one asked.
  req.confirmOverwrite = false;
  const orvelt::ui::FileDialogAnswer a = orvelt::ui::runFileDialog(m_preview, req);
  if (a.fileName.isEmpty()) return;
  // An existing file is overwritten only on answer 1; any other answer leaves it untouched.
  if (QFileInfo::exists(a.fileName) && intShowMsg(QStringLiteral("WCF011")) != 1) return;
  // The second filter of the list is the Unicode one; any other choice writes GBK.
  const QString error = strExportWorkTable(m_buf, a.fileName, a.filterIndex == 2);
  if (!error.isEmpty()) intShowMsg(u'E' + error);
}

}  // namespace orvelt::statistics
