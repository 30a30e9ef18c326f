/*
 * Builds the attachment query window by hand in twips, fills its filters from the database and
 * shows matching rows in a spreadsheet-like grid. Form_Load must run after construction, since the
 * constructor reads no data. A search turns the checked batches, location, query type and text
 * into one statement. Printing and adding to a work space do not query again: they read the grid's
 * cells by fixed column numbers, so they act on the last search shown. Database calls leave their
 * result code in the global g_intDbRet, and a negative one is reported.
 */
#include "attachments/frmattachmentlist.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTreeWidget>

#include <algorithm>

#include "attachments/attachmentstore.h"
#include "common/codetables.h"
#include "common/dbstatement.h"
#include "common/dbunicode.h"
#include "common/environment.h"
#include "common/errorreport.h"
#include "common/session.h"
#include "common/settingsregistry.h"
#include "common/u8.h"
#include "common/ui/gridreport.h"
#include "common/ui/namedcontrol.h"
#include "common/windowglobals.h"
#include "platform/prompter.h"
#include "platform/settings.h"
#include "platform/ui/ogrid.h"
#include "platform/ui/twips.h"
#include "workspace/open.h"

namespace at = orvelt::attachments;
using orvelt::ui::OGrid;
using orvelt::ui::pixelsToTwips;
using orvelt::ui::twipsToPixels;
using orvelt::ui::namedButton;

namespace {

// One grid heading with its width, counted in characters and not in twips.
struct Column {
  const char *title;
  double chars;
};
// Entry i heads sheet column i + 1, because column 0 holds row headers. The order must match the
// columns of the search result, which are copied across by position. Printing and the work space
// rely on sheet column 6 (附件数量) and 11 (MARC记录号), so moving an entry means changing those numbers
// too.
const Column kColumns[] = {{"题名", 21.12},     {"责任者", 11.58},   {"索书号", 11.75},
                           {"附件名称", 20.37}, {"附件ISBN", 6.75},  {"附件数量", 6.87},
                           {"馆藏地", 12.33},   {"载体类型", 10.08}, {"说明", 10.25},
                           {"交接批次", 6.75},  {"MARC记录号", 8.25}, {"入藏日期", 6.75},
                           {"记录变更日期", 10.25}, {"工号", 3.75}};

// A character of the grid's font is taken as 120 twips wide.
int charsToTwips(double chars) {
  // The fraction is cut off: 21.12 characters give 2534.4, so 2534 twips.
  return int(chars * 120);
}

int limitDay() {
  // The registered default serves only when nothing is stored; a stored value that is not a number
  // becomes 0 through toInt.
  const QVariant v = orvelt::settings().value(QStringLiteral("LimitDay"));
  return v.isValid() ? v.toInt() : orvelt::settingDefault(QStringLiteral("LimitDay")).toInt();
}

}  // namespace

frmAttachmentList::frmAttachmentList(QWidget *parent) : QWidget(parent) {
  setObjectName(QStringLiteral("frmAttachmentList"));
  setWindowTitle(u8("附件查询"));
  for (int i = 0; i < 2; ++i) {
    fraBack[i] = new QGroupBox(u8(i == 0 ? "选项" : "说明"), this);
    fraBack[i]->setObjectName(QStringLiteral("fraBack%1").arg(i));
  }
  fraBack[0]->setGeometry(twipsToPixels(90), twipsToPixels(105), twipsToPixels(7785),
                          twipsToPixels(1410));
  QWidget *f = fraBack[0];
  auto label = [f](const char *text, int x, int y) {
    auto *l = new QLabel(u8(text), f);
    l->move(twipsToPixels(x), twipsToPixels(y));
    return l;
  };
  label("交接批次", 120, 330);
  txtMoveBatch = new QLineEdit(f);
  txtMoveBatch->setObjectName(QStringLiteral("txtMoveBatch"));
  txtMoveBatch->setReadOnly(true);
  txtMoveBatch->setGeometry(twipsToPixels(1080), twipsToPixels(300), twipsToPixels(2400),
                            twipsToPixels(330));
  cmdMoveBatch = new QPushButton(u8("▼"), f);
  cmdMoveBatch->setObjectName(QStringLiteral("cmdMoveBatch"));
  cmdMoveBatch->setGeometry(twipsToPixels(3480), twipsToPixels(300), twipsToPixels(300),
                            twipsToPixels(330));
  connect(cmdMoveBatch, &QPushButton::clicked, this, &frmAttachmentList::cmdMoveBatch_Click);
  optTimeLimit[1] = new QRadioButton(u8("最近批次"), f);
  optTimeLimit[0] = new QRadioButton(u8("全部批次"), f);
  optTimeLimit[1]->setObjectName(QStringLiteral("optTimeLimit1"));
  optTimeLimit[0]->setObjectName(QStringLiteral("optTimeLimit0"));
  optTimeLimit[1]->setGeometry(twipsToPixels(4000), twipsToPixels(300), twipsToPixels(1500),
                               twipsToPixels(330));
  optTimeLimit[0]->setGeometry(twipsToPixels(5600), twipsToPixels(300), twipsToPixels(1500),
                               twipsToPixels(330));
  // Checked before the signals are connected, and clicked is not emitted by setChecked in any
  // case, so building the window starts no batch query.
  optTimeLimit[1]->setChecked(true);
  for (QRadioButton *o : optTimeLimit)
    connect(o, &QRadioButton::clicked, this, &frmAttachmentList::fillBatchList);
  label("馆藏地", 120, 860);
  cmbLocation = new QComboBox(f);
  cmbLocation->setObjectName(QStringLiteral("cmbLocation"));
  cmbLocation->setGeometry(twipsToPixels(1080), twipsToPixels(820), twipsToPixels(1800),
                           twipsToPixels(330));
  label("查询选项", 3000, 860);
  cmbType = new QComboBox(f);
  cmbType->setObjectName(QStringLiteral("cmbType"));
  cmbType->setGeometry(twipsToPixels(3900), twipsToPixels(820), twipsToPixels(1300),
                       twipsToPixels(330));
  label("查询内容", 5300, 860);
  txtContent = new QLineEdit(f);
  txtContent->setObjectName(QStringLiteral("txtContent"));
  txtContent->setGeometry(twipsToPixels(6200), twipsToPixels(820), twipsToPixels(1480),
                          twipsToPixels(330));
  // Lets eventFilter see the keys typed here, so that Enter starts the search.
  txtContent->installEventFilter(this);

  fraBack[1]->setGeometry(twipsToPixels(7965), twipsToPixels(105), twipsToPixels(3000),
                          twipsToPixels(1410));
  lblRemark = new QLabel(u8("可以选择交接批次，馆藏地等限制条件，查询出限定条件下的附件信息。"),
                         fraBack[1]);
  lblRemark->setObjectName(QStringLiteral("lblRemark"));
  lblRemark->setWordWrap(true);
  lblRemark->setGeometry(twipsToPixels(120), twipsToPixels(300), twipsToPixels(2600),
                         twipsToPixels(1000));

  spdAttachmentList = new OGrid(this);
  spdAttachmentList->setObjectName(QStringLiteral("spdAttachmentList"));
  spdAttachmentList->setFamily(OGrid::Family::Spread);
  spdAttachmentList->setCols(15);
  spdAttachmentList->setRows(1);
  spdAttachmentList->setFixedRows(1);
  spdAttachmentList->setFixedCols(1);
  spdAttachmentList->setEditable(false);
  spdAttachmentList->setSelectionBehavior(QAbstractItemView::SelectRows);
  spdAttachmentList->setColWidth(0, charsToTwips(5.25));
  for (int c = 1; c <= 14; ++c) {
    spdAttachmentList->setTextMatrix(0, c, u8(kColumns[c - 1].title));
    spdAttachmentList->setColWidth(c, charsToTwips(kColumns[c - 1].chars));
  }
  spdAttachmentList->move(twipsToPixels(90), twipsToPixels(1650));

  // The batch list drops over the window below the batch box.
  lvMoveBatch = new QTreeWidget(this);
  // A child of the window and not of the group box, which would clip it. Its position therefore
  // adds the group box's origin (90, 105) to the batch box's left edge 1080 and bottom edge 300 +
  // 330 = 630.
  lvMoveBatch->setObjectName(QStringLiteral("lvMoveBatch"));
  lvMoveBatch->setRootIsDecorated(false);
  lvMoveBatch->setGeometry(twipsToPixels(90 + 1080), twipsToPixels(105 + 630),
                           twipsToPixels(2685), twipsToPixels(3645));
  lvMoveBatch->header()->setSectionsClickable(true);
  lvMoveBatch->hide();
  connect(lvMoveBatch->header(), &QHeaderView::sectionClicked, this,
          &frmAttachmentList::lvMoveBatch_ColumnClick);
  // Fires for each check mark changed by the user. Code that changes many items blocks the list's
  // signals and rebuilds the text once at the end.
  connect(lvMoveBatch, &QTreeWidget::itemChanged, this, &frmAttachmentList::rebuildBatchText);

  auto button = [this](const char *name, const char *caption, int width) {
    auto *b = namedButton(name, u8(caption), this);
    // Never narrower than its caption in the font at hand.
    b->resize(std::max(twipsToPixels(width), b->sizeHint().width()),
              std::max(twipsToPixels(320), b->sizeHint().height()));
    return b;
  };
  cmdSearch = button("cmdSearch", "查询(&S)", 1000);
  cmdAddWorkSpace = button("cmdAddWorkSpace", "添加MARC到工作区(&A)", 1965);
  cmdPrint = button("cmdPrint", "打印(&P)", 1000);
  cmdExit = button("cmdExit", "退出(&E)", 1000);
  connect(cmdSearch, &QPushButton::clicked, this, &frmAttachmentList::cmdSearch_Click);
  connect(cmdAddWorkSpace, &QPushButton::clicked, this,
          &frmAttachmentList::cmdAddWorkSpace_Click);
  connect(cmdPrint, &QPushButton::clicked, this, &frmAttachmentList::cmdPrint_Click);
  // Inside an MDI area the surrounding subwindow is closed, so that no empty frame stays behind; a
  // free-standing window closes itself.
  connect(cmdExit, &QPushButton::clicked, this, [this] {
    if (parentWidget() && parentWidget()->inherits("QMdiSubWindow"))
      parentWidget()->close();
    else
      close();
  });
  // The buttons have a size but no position so far; layOut places them when the resize event
  // arrives.
  resize(sizeHint());
}

QSize frmAttachmentList::sizeHint() const {
  return {twipsToPixels(11250), twipsToPixels(7575)};
}

frmAttachmentList::~frmAttachmentList() = default;

// Fills the batches, the locations and the query types, and empties the grid down to its heading
// row. A failed batch query is reported inside fillBatchList and loading goes on, while a failed
// location query ends it with the combo boxes and grid untouched.
void frmAttachmentList::Form_Load() {
  fillBatchList();
  g_intDbRet = LIB_DB_Select(at::attachmentLocationsStatement(), m_locations);
  if (g_intDbRet < 0) {
    LIB_ReportError();
    return;
  }
  cmbLocation->clear();
  // This extra first entry means no restriction and shifts the rest: record i of m_locations sits
  // at combo index i + 1. cmdSearch_Click undoes the shift.
  cmbLocation->addItem(u8("<不定>"));
  for (int i = 0; i < m_locations.lngRecordCount; ++i) cmbLocation->addItem(m_locations.text(1, i));
  cmbLocation->setCurrentIndex(0);
  cmbType->clear();
  cmbType->addItems({u8("附件名称"), u8("附件ISBN")});
  cmbType->setCurrentIndex(0);
  spdAttachmentList->setRows(1);
}

// Keeps the state string and the header's icon in step. "All" shows the check icon and makes the
// next header click clear the marks; "UnAll" shows none and makes it set them.
void frmAttachmentList::setHeaderImage(const QString &image) {
  m_strHeaderImage = image;
  QTreeWidgetItem *h = lvMoveBatch->headerItem();
  h->setText(0, u8("交接批次"));
  h->setIcon(0, image == u"All" ? style()->standardIcon(QStyle::SP_DialogApplyButton) : QIcon());
}

// Reloads the batches, with a cut-off worked out from system value 1 and the day limit when the
// recent option is checked. All check marks are lost, so the header state and the batch text are
// reset with them.
void frmAttachmentList::fillBatchList() {
  QString cutOff;
  if (optTimeLimit[1]->isChecked())
    cutOff = at::strRecentCutOff(varGetSysValue(1).toString(), limitDay());
  typSelectResult r;
  g_intDbRet = LIB_DB_Select(at::batchListStatement(cutOff), r);
  // Leaving before the list is cleared keeps the former batches and their marks after a failed
  // query.
  if (g_intDbRet < 0) {
    LIB_ReportError();
    return;
  }
  // Setting flags and check states would emit itemChanged, and so rebuild the text, for every row
  // added.
  lvMoveBatch->blockSignals(true);
  lvMoveBatch->clear();
  lvMoveBatch->setColumnCount(1);
  lvMoveBatch->setColumnWidth(0, twipsToPixels(2350));
  setHeaderImage(QStringLiteral("UnAll"));
  for (int i = 0; i < r.lngRecordCount; ++i) {
    auto *item = new QTreeWidgetItem(lvMoveBatch, QStringList{r.text(0, i)});
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(0, Qt::Unchecked);
  }
  lvMoveBatch->blockSignals(false);
  rebuildBatchText();
}

void frmAttachmentList::cmdMoveBatch_Click() {
  // isHidden tells whether the list itself was hidden, even while the window is not on screen;
  // isVisible would then be false either way.
  const bool show = lvMoveBatch->isHidden();
  lvMoveBatch->setVisible(show);
  if (show) lvMoveBatch->raise();
  cmdMoveBatch->setText(u8(show ? "▲" : "▼"));
}

void frmAttachmentList::lvMoveBatch_ColumnClick() {
  // The direction comes from the header state, not from the single marks. If the user has ticked
  // every batch by hand, the state is still "UnAll": the first click changes no mark and only
  // switches the state, and the second one clears them.
  const bool all = m_strHeaderImage == u"UnAll";
  lvMoveBatch->blockSignals(true);
  for (int i = 0; i < lvMoveBatch->topLevelItemCount(); ++i)
    lvMoveBatch->topLevelItem(i)->setCheckState(0, all ? Qt::Checked : Qt::Unchecked);
  lvMoveBatch->blockSignals(false);
  setHeaderImage(QLatin1String(all ? "All" : "UnAll"));
  rebuildBatchText();
}

// Joins the checked batches in list order, each followed by "|": with A and C checked out of A, B
// and C the box reads "A|C|". The text is for display; the search reads the check marks
// themselves.
void frmAttachmentList::rebuildBatchText() {
  QString text;
  for (int i = 0; i < lvMoveBatch->topLevelItemCount(); ++i) {
    const QTreeWidgetItem *item = lvMoveBatch->topLevelItem(i);
    if (item->checkState(0) == Qt::Checked) text += item->text(0) + u'|';
  }
  txtMoveBatch->setText(text);
}

void frmAttachmentList::cmdSearch_Click() {
  at::AttachmentQuery q;
  for (int i = 0; i < lvMoveBatch->topLevelItemCount(); ++i) {
    const QTreeWidgetItem *item = lvMoveBatch->topLevelItem(i);
    if (item->checkState(0) == Qt::Checked) q.batches << item->text(0);
  }
  const int loc = cmbLocation->currentIndex();
  // Index 0 and the -1 of an empty box set no location. Otherwise index 3 takes record 2, whose
  // column 0 goes into the query while column 1 was the text displayed.
  if (loc > 0 && loc <= m_locations.lngRecordCount) q.location = m_locations.text(0, loc - 1);
  q.type = cmbType->currentIndex() == 1 ? 1 : 0;
  q.text = txtContent->text();
  // Titles and authors are summary columns: read as a Unicode-storage
  // database gives them.
  typSelectTexts r;
  // The finished SQL also stays in the global g_strSQL, which is what the select is given.
  g_strSQL = at::attachmentQueryStatement(q).literalText();
  g_intDbRet = LIB_DB_SelectDumpColsTexts(g_strSQL, r);
  if (g_intDbRet < 0) {
    LIB_ReportError();
    return;
  }
  // An empty result is announced but does not end the method: the code below still shrinks the
  // grid to its headings, so old rows do not pass for the new result.
  if (r.lngRecordCount == 0) {
    orvelt::PromptRequest m;
    m.type = u'I';
    m.icon = orvelt::PromptIcon::Information;
    m.title = windowTitle();
    m.text = u8("查询结果为空。");
    orvelt::prompter().ask(m);
  }
  spdAttachmentList->setRedraw(false);
  // Going down to the heading row first drops the rows of the previous search; redraw stays off
  // until the new cells are filled.
  spdAttachmentList->setRows(1);
  spdAttachmentList->setRows(r.lngRecordCount + 1);
  for (int c = 0; c < 14; ++c) {
    const QVector<QString> &col = r.arrText[c];
    for (int row = 0; row < r.lngRecordCount; ++row) {
      QString t = col[row];
      // Result columns 6 and 7 hold codes and are shown as names. Counted from 0, they land in
      // sheet columns 7 (馆藏地) and 8 (载体类型).
      if (c == 6) t = strLocationName(t);
      if (c == 7) t = strCarrierName(t);
      spdAttachmentList->setTextMatrix(row + 1, c + 1, t);
    }
  }
  spdAttachmentList->setRedraw(true);
}

// Copies the grid into the global g_varGridRpt, which must be sized first, and opens the report on
// it. Row 0 carries the headings, and report column 0 repeats the MARC record number from sheet
// column 11. With an empty grid only the headings are passed on.
void frmAttachmentList::cmdPrint_Click() {
  const int n = spdAttachmentList->rows() - 1;
  orvelt::ui::subDimGridRpt(n, 14);
  double total = 0;
  for (int r = 0; r <= n; ++r) {
    g_varGridRpt[r][0] = spdAttachmentList->textMatrix(r, 11);
    for (int c = 1; c <= 14; ++c) g_varGridRpt[r][c] = spdAttachmentList->textMatrix(r, c);
    total += at::dblLeadingNumber(spdAttachmentList->textMatrix(r, 6));
  }
  orvelt::ui::GridReportRequest request;
  request.m_iSimplePrint = 0;
  request.m_strApp = u8("附件明细");
  request.lblInfo[0] = u8("附件明细");
  // The first figure is the number of rows listed, the second the sum of sheet column 6: two rows
  // with 2 and 3 pieces give 2 and 5.
  request.lblInfo[1] = u8("种数：") + QString::number(n) + QStringLiteral("      ") + u8("册数：") +
                       at::strTotalText(total);
  request.lblInfo[6] = u8("制表日期：") + varGetSysValue(1).toString() + QStringLiteral("   ") +
                       u8("制表人：") + g_strWorkerNo;
  request.parent = this;
  orvelt::ui::openGridReport(request);
}

void frmAttachmentList::cmdAddWorkSpace_Click() {
  const int n = spdAttachmentList->rows() - 1;
  if (n <= 0) return;
  // The chooser must run first, as the globals tested after it are read as its answer. A cancelled
  // or incomplete choice ends here without a message.
  if (!orvelt::workspace::blnChooseWorkSpace() || !g_blnDlgOK || g_strWsWorker.isEmpty() ||
      g_strWsCataNo.isEmpty())
    return;
  QStringList numbers;
  // Takes every listed row, whatever is selected; a record number standing in several rows is
  // passed as often.
  for (int r = 1; r <= n; ++r) numbers << spdAttachmentList->textMatrix(r, 11);
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const int rc = at::intAddListedToWorkSpace(g_strWsCataNo, numbers);
  // Restored before any error is reported, so the message does not appear under a wait cursor.
  QApplication::restoreOverrideCursor();
  if (rc < 0) LIB_ReportError();
}

// Stretches the remark box and the grid to the window's size and lines the buttons up at the
// bottom right. The max with 0 keeps a very small window from giving negative sizes.
void frmAttachmentList::layOut() {
  const QSize s = size();
  const int W = pixelsToTwips(s.width()), H = pixelsToTwips(s.height());
  const int back0W = pixelsToTwips(fraBack[0]->width());
  const int back0H = pixelsToTwips(fraBack[0]->height());
  fraBack[1]->resize(twipsToPixels(std::max(0, W - back0W - 380)), fraBack[1]->height());
  lblRemark->resize(std::max(0, fraBack[1]->width() - twipsToPixels(380)), lblRemark->height());
  // At the designed height the grid gets 7575 - 1410 - 1200 = 4965 twips. Starting at 1650 it ends
  // at 6615, just above a 320-high button at 7575 - 320 - 600 = 6655.
  spdAttachmentList->resize(twipsToPixels(std::max(0, W - 300)),
                            twipsToPixels(std::max(0, H - back0H - 1200)));
  // Starts at the exit button's left edge, 220 twips from the window's right side. Each further
  // button moves left by its own width, which puts them side by side without gaps, whatever width
  // their captions needed.
  int left = s.width() - cmdExit->width() - twipsToPixels(220);
  for (QPushButton *b : {cmdExit, cmdPrint, cmdAddWorkSpace, cmdSearch}) {
    if (b != cmdExit) left -= b->width();
    b->move(left, s.height() - b->height() - twipsToPixels(600));
  }
}

void frmAttachmentList::resizeEvent(QResizeEvent *event) {
  QWidget::resizeEvent(event);
  // In the main window's area the frame around it is what is minimised;
  // its shrunken size is no layout to keep.
  const QWidget *frame =
      parentWidget() && parentWidget()->inherits("QMdiSubWindow") ? parentWidget() : this;
  if (!frame->isMinimized() && !isMinimized()) layOut();
}

bool frmAttachmentList::eventFilter(QObject *watched, QEvent *event) {
  if (watched == txtContent && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent *>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      cmdSearch_Click();
      // Reports the key as handled, so the line edit does not process it as well.
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}
