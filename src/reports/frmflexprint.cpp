#include "reports/frmflexprint.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QCloseEvent>
#include <QColorDialog>
#include <QFontDialog>
#include <QHeaderView>
#include <QInputDialog>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QScrollBar>
#include <QVBoxLayout>

#include "common/db.h"
#include "common/environment.h"
#include "common/errorreport.h"
#include "common/messages.h"
#include "common/profile.h"
#include "common/strutil.h"
#include "common/u8.h"
#include "common/ui/gridreport.h"
#include "platform/ui/ogrid.h"
#include "platform/ui/pagepreview.h"
#include "platform/ui/printer.h"
#include "platform/ui/twips.h"
#include "reports/core/marccolumns.h"
#include "reports/core/reportbuild.h"
#include "reports/core/sheetlayout.h"
#include "reports/frmflexprtcustom.h"
#include "reports/frmflexprtnode.h"
#include "reports/frmflexprtstyle.h"
#include "reports/reportpainter.h"

namespace orvelt::reports {

using orvelt::ui::OGrid;
using orvelt::ui::pixelsToTwips;
using orvelt::ui::twipsToPixels;

namespace {

const QString kHide = QStringLiteral("Hide");

// The red dashed line at the printable width's right edge.
class ScopeLine : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent *) override {
    QPainter p(this);
    p.setPen(QPen(QColor(0xFF, 0, 0), 1, Qt::DashLine));
    p.drawLine(0, 0, 0, height());
  }
};

QRect toPixels(const QRect &twips) {
  return QRect(twipsToPixels(twips.left()), twipsToPixels(twips.top()),
               twipsToPixels(twips.width()), twipsToPixels(twips.height()));
}

QSize sizeInTwips(const QWidget *w) {
  return QSize(pixelsToTwips(w->width()), pixelsToTwips(w->height()));
}

}  // namespace

frmFlexPrint::frmFlexPrint(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmFlexPrint"));
  setWindowTitle(u8("打印预览"));
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint);
  setAttribute(Qt::WA_DeleteOnClose);
  m_margins = QMargins(kReportSideMargin, 1440, kReportSideMargin, 1440);

  buildMenus();
  picClient = new QWidget(this);
  picClient->setObjectName(QStringLiteral("picClient"));
  picClient->setAutoFillBackground(true);
  QPalette grey = picClient->palette();
  grey.setColor(QPalette::Window, palette().color(QPalette::Dark));
  picClient->setPalette(grey);
  picClient->installEventFilter(this);
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setMenuBar(menuBar);
  layout->addWidget(picClient, 1);

  frame1 = new QWidget(picClient);
  frame1->setObjectName(QStringLiteral("frame1"));
  frame1->setAutoFillBackground(true);
  frame1->resize(twipsToPixels(QSize(10155, 9250)));
  frame1->installEventFilter(this);

  const auto sizes = arrDesignBoxSizes();
  for (int i = 0; i < kFixedBoxes; ++i) {
    QPlainTextEdit *box = newBox(i);
    box->resize(twipsToPixels(sizes[size_t(i)]));
  }
  setBoxFont(0, ReportFont{u8("黑体"), 14.25, true});
  lblInfo[0]->setObjectName(QStringLiteral("lblInfo0"));

  txtAdd = new QLineEdit(frame1);
  txtAdd->setObjectName(QStringLiteral("txtAdd"));
  txtAdd->setFrame(false);
  txtAdd->hide();
  connect(txtAdd, &QLineEdit::returnPressed, this, &frmFlexPrint::txtAdd_Enter);

  grdOrder = new OGrid(frame1);
  grdOrder->setObjectName(QStringLiteral("grdOrder"));
  grdOrder->resize(twipsToPixels(QSize(9675, 4770)));
  grdOrder->viewport()->installEventFilter(this);
  grdOrder->horizontalHeader()->viewport()->installEventFilter(this);
  grdOrder->verticalHeader()->viewport()->installEventFilter(this);
  grdOrder->setEditable(true);
  grdOrder->setEditFilter(
      [this](int row, int col) { return row == 0 || grdOrder->textMatrix(1, col).isEmpty(); });
  grdOrder->setCornerSelectsAll(false);
  connect(grdOrder, &OGrid::afterSort, this, [this](int, Qt::SortOrder) { renumber(); });
  connect(grdOrder, &OGrid::cellDoubleClicked, this, [this] { grdOrder_DblClick(); });
  // Dragging over cells shows what it selects.
  connect(grdOrder->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
    int r1, c1, r2, c2;
    grdOrder->selectedRange(&r1, &c1, &r2, &c2);
    if (r1 != r2 || c1 != c2) grdOrder->setHighlight(true);
  });
  // A column or row resized by the worker: the rows fit their contents again
  // and what stays hidden is hidden again.
  auto resized = [this] {
    if (m_userResizing) m_userResized = true;
  };
  connect(grdOrder->horizontalHeader(), &QHeaderView::sectionResized, this, resized);
  connect(grdOrder->verticalHeader(), &QHeaderView::sectionResized, this, resized);

  lineScope = new ScopeLine(frame1);
  lineScope->setObjectName(QStringLiteral("lineScope"));
  lineScope->setAttribute(Qt::WA_TransparentForMouseEvents);

  txtRename = new QLineEdit(grdOrder);
  txtRename->setObjectName(QStringLiteral("txtRename"));
  txtRename->hide();
  txtRename->installEventFilter(this);

  vsb = new QScrollBar(Qt::Vertical, picClient);
  vsb->setObjectName(QStringLiteral("vsb"));
  hsb = new QScrollBar(Qt::Horizontal, picClient);
  hsb->setObjectName(QStringLiteral("hsb"));
  // Only a completed change moves the paper.
  vsb->setTracking(false);
  hsb->setTracking(false);
  connect(vsb, &QScrollBar::valueChanged, this,
          [this](int v) { frame1->move(frame1->x(), -twipsToPixels(v)); });
  connect(hsb, &QScrollBar::valueChanged, this,
          [this](int v) { frame1->move(-twipsToPixels(v), frame1->y()); });

  vpOrder = new orvelt::ui::PagePreview(picClient);
  vpOrder->setObjectName(QStringLiteral("vpOrder"));
  vpOrder->hide();
  resize(twipsToPixels(QSize(10500, 9900)));
}

frmFlexPrint::~frmFlexPrint() = default;

QPlainTextEdit *frmFlexPrint::newBox(int index) {
  auto *box = new QPlainTextEdit(frame1);
  box->setObjectName(QStringLiteral("lblInfo%1").arg(index));
  box->setFrameShape(QFrame::NoFrame);
  box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  box->setTabChangesFocus(true);
  box->document()->setDocumentMargin(0);
  box->setContextMenuPolicy(Qt::NoContextMenu);
  box->installEventFilter(this);
  box->viewport()->installEventFilter(this);
  if (int(lblInfo.size()) <= index) {
    lblInfo.resize(size_t(index) + 1, nullptr);
    m_boxFonts.resize(size_t(index) + 1, reportFontOf(font()));
    m_boxFores.resize(size_t(index) + 1, QColor(Qt::black));
  }
  lblInfo[size_t(index)] = box;
  applyBoxFont(index);
  return box;
}

void frmFlexPrint::buildMenus() {
  menuBar = new QMenuBar(this);
  auto act = [this](const char *name, const char *caption, QMenu *in = nullptr) {
    auto *a = new QAction(u8(caption), this);
    a->setObjectName(QString::fromLatin1(name));
    if (in)
      in->addAction(a);
    else
      menuBar->addAction(a);
    return a;
  };
  menuSetup = act("menuSetup", "打印机设置(&S)");
  menuChan = act("menuChan", "输出项设置(&C)");
  menuPage = act("menuPage", "页面设置(&A)");
  menuPrint = act("menuPrint", "打印(&P)");
  menuPreview = act("menuPreview", "打印预览(&V)");
  mnuData = menuBar->addMenu(u8("数据"));
  mnuData->setObjectName(QStringLiteral("mnuData"));
  menuTrans = act("menuTrans", "转置", mnuData);
  menuUnTrans = act("menuUnTrans", "取消转置", mnuData);
  mnuExport = menuBar->addMenu(u8("导出(&E)"));
  mnuExport->setObjectName(QStringLiteral("mnuExport"));
  menuExport = mnuExport->menuAction();
  menuExport->setObjectName(QStringLiteral("menuExport"));
  menuSave = act("menuSave", "保存到历史报表", mnuExport);
  menuExp01 = act("menuExp01", "导出文本文件", mnuExport);
  menuExp02 = act("menuExp02", "导出到工作簿", mnuExport);
  menuExp03 = act("menuExp03", "导出Excel文件", mnuExport);
  menuExp04 = act("menuExp04", "导出html文件", mnuExport);
  menuExp05 = act("menuExp05", "导出xml文件", mnuExport);
  mnuTemplate = menuBar->addMenu(u8("模板(&M)"));
  mnuTemplate->setObjectName(QStringLiteral("mnuTemplate"));
  menuTemplate = mnuTemplate->menuAction();
  menuTemplate->setObjectName(QStringLiteral("menuTemplate"));
  menuCustom1 = act("menuCustom1", "保存用户设定", mnuTemplate);
  menuCustom2 = act("menuCustom2", "按用户模板打印", mnuTemplate);

  mnuTable = new QMenu(u8("表格操作"), this);
  mnuTable->setObjectName(QStringLiteral("mnuTable"));
  menuAsc = act("menuAsc", "升序", mnuTable);
  menuDesc = act("menuDesc", "降序", mnuTable);
  QMenu *colAlign = mnuTable->addMenu(u8("对齐方式"));
  menuColLeftAlign = act("menuColLeftAlign", "左对齐", colAlign);
  menuColCenterAlign = act("menuColCenterAlign", "居中对齐", colAlign);
  menuColRightAlign = act("menuColRightAlign", "右对齐", colAlign);
  mnuInsertCol = mnuTable->addMenu(u8("插入列"));
  mnuInsertCol->setObjectName(QStringLiteral("mnuInsertCol"));
  menuNewCol0 = act("menuNewCol0", "新增Marc子字段", mnuInsertCol);
  menuNewCol1 = act("menuNewCol1", "自定义列", mnuInsertCol);
  menuCut = act("menuCut", "删除列", mnuTable);
  menuRename = act("menuRename", "重命名", mnuTable);
  menuSelect = act("menuSelect", "选中列", mnuTable);
  menuUnion = act("menuUnion", "合并相同项", mnuTable);
  menuDisUnion = act("menuDisUnion", "取消合并相同项", mnuTable);

  mnuStyle = new QMenu(u8("展现样式"), this);
  mnuStyle->setObjectName(QStringLiteral("mnuStyle"));
  QMenu *align = mnuStyle->addMenu(u8("对齐方式"));
  menuLeftAlign = act("menuLeftAlign", "左对齐", align);
  menuCenterAlign = act("menuCenterAlign", "居中对齐", align);
  menuRightAlign = act("menuRightAlign", "右对齐", align);
  QMenu *textStyle = mnuStyle->addMenu(u8("文本样式"));
  menuTextFlat = act("menuTextFlat", "平面", textStyle);
  menuTextRaised = act("menuTextRaised", "凸出", textStyle);
  menuTextInset = act("menuTextInset", "凹进", textStyle);
  menuDataFont = act("menuDataFont", "字体", mnuStyle);
  menuGridColor = act("menuGridColor", "颜色", mnuStyle);
  menuGridLine = act("menuGridLine", "网格线", mnuStyle);

  mnuText = new QMenu(u8("文本操作"), this);
  mnuText->setObjectName(QStringLiteral("mnuText"));
  menuFont = act("menuFont", "字体", mnuText);
  menuColor = act("menuColor", "颜色", mnuText);
  menuHide = act("menuHide", "隐藏", mnuText);
  menuHide->setCheckable(true);
  menuDel = act("menuDel", "删除", mnuText);

  connect(menuSetup, &QAction::triggered, this, &frmFlexPrint::menuSetup_Click);
  connect(menuPage, &QAction::triggered, this, &frmFlexPrint::menuPage_Click);
  connect(menuPrint, &QAction::triggered, this, &frmFlexPrint::menuPrint_Click);
  connect(menuPreview, &QAction::triggered, this, &frmFlexPrint::menuPreview_Click);
  connect(menuChan, &QAction::triggered, this, &frmFlexPrint::menuChan_Click);
  connect(menuSave, &QAction::triggered, this, &frmFlexPrint::subSaveHistory);
  connect(menuCustom1, &QAction::triggered, this, &frmFlexPrint::menuCustom1_Click);
  connect(menuCustom2, &QAction::triggered, this, &frmFlexPrint::CustomPrint);
  // The exports.
  connect(menuExp01, &QAction::triggered, this, &frmFlexPrint::subExportText);
  connect(menuExp02, &QAction::triggered, this, &frmFlexPrint::menuExp02_Click);
  connect(menuExp03, &QAction::triggered, this, &frmFlexPrint::menuExp03_Click);
  connect(menuExp04, &QAction::triggered, this, &frmFlexPrint::menuExp04_Click);
  connect(menuExp05, &QAction::triggered, this, &frmFlexPrint::menuExp05_Click);
  connect(menuNewCol0, &QAction::triggered, this, [this] { menuNewCol_Click(0); });
  connect(menuNewCol1, &QAction::triggered, this, [this] { menuNewCol_Click(1); });
  connect(menuTrans, &QAction::triggered, this, &frmFlexPrint::menuTrans_Click);
  connect(menuUnTrans, &QAction::triggered, this, &frmFlexPrint::menuUnTrans_Click);
  connect(menuAsc, &QAction::triggered, this, [this] { menuSort_Click(Qt::AscendingOrder); });
  connect(menuDesc, &QAction::triggered, this, [this] { menuSort_Click(Qt::DescendingOrder); });
  connect(menuColLeftAlign, &QAction::triggered, this,
          [this] { menuColAlign_Click(Qt::AlignLeft); });
  connect(menuColCenterAlign, &QAction::triggered, this,
          [this] { menuColAlign_Click(Qt::AlignHCenter); });
  connect(menuColRightAlign, &QAction::triggered, this,
          [this] { menuColAlign_Click(Qt::AlignRight); });
  connect(menuCut, &QAction::triggered, this, &frmFlexPrint::menuCut_Click);
  connect(menuRename, &QAction::triggered, this, &frmFlexPrint::menuRename_Click);
  connect(menuSelect, &QAction::triggered, this, &frmFlexPrint::menuSelect_Click);
  connect(menuUnion, &QAction::triggered, this, [this] { menuUnion_Click(true); });
  connect(menuDisUnion, &QAction::triggered, this, [this] { menuUnion_Click(false); });
  connect(menuLeftAlign, &QAction::triggered, this, [this] { menuAlign_Click(Qt::AlignLeft); });
  connect(menuCenterAlign, &QAction::triggered, this,
          [this] { menuAlign_Click(Qt::AlignHCenter); });
  connect(menuRightAlign, &QAction::triggered, this, [this] { menuAlign_Click(Qt::AlignRight); });
  connect(menuTextFlat, &QAction::triggered, this, [this] { menuTextStyle_Click(0); });
  connect(menuTextRaised, &QAction::triggered, this, [this] { menuTextStyle_Click(1); });
  connect(menuTextInset, &QAction::triggered, this, [this] { menuTextStyle_Click(2); });
  connect(menuDataFont, &QAction::triggered, this, &frmFlexPrint::menuDataFont_Click);
  connect(menuGridColor, &QAction::triggered, this, [this] { menuGridStyle_Click(0); });
  connect(menuGridLine, &QAction::triggered, this, [this] { menuGridStyle_Click(1); });
  connect(menuFont, &QAction::triggered, this, &frmFlexPrint::menuFont_Click);
  connect(menuColor, &QAction::triggered, this, &frmFlexPrint::menuColor_Click);
  connect(menuHide, &QAction::triggered, this, &frmFlexPrint::menuHide_Click);
  connect(menuDel, &QAction::triggered, this, &frmFlexPrint::menuDel_Click);
}

// ---- loading and building -----------------------------------------------------

void frmFlexPrint::Form_Load() {
  m_bEditView = true;
  m_iFixedBoxes = kFixedBoxes;
  m_iLastBox = 0;
  m_iCurBox = -1;
  m_fntDefault = font();
  m_iCutCols = 0;
  QPalette white = frame1->palette();
  white.setColor(QPalette::Window, Qt::white);
  frame1->setPalette(white);
  menuNewCol0->setVisible(m_iSimplePrint != 1);
  if (!m_strApp.isEmpty())
    setWindowTitle(u8("打印预览－") + m_strApp);
  else
    menuTemplate->setVisible(false);
  vsb->hide();
  hsb->hide();
  m_iAddOrder = 1;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  initRawGrid(*grdOrder);
  QApplication::restoreOverrideCursor();
  grdOrder->autoSizeCols(0, 0);
  grdOrder->setRowHeightMin(300);
  m_margins.setLeft(kReportSideMargin);
  m_margins.setRight(kReportSideMargin);
  m_loaded = true;
  if (blnTooManyColumns(g_lngGridRptRows, g_lngGridRptCols)) intShowMsg(strTooManyColumnsHint());
}

namespace {

void buildInto(OGrid &grid, bool transposed, bool addOrder, std::vector<char> &merge) {
  const GridRptInput in = orvelt::ui::gridRptInput();
  const BuiltShape s = shapeOfView(in, transposed);
  grid.setRedraw(false);
  grid.setRows(0);
  grid.setCols(1);
  grid.setFixedCols(0);
  grid.setFixedRows(0);
  grid.setCols(int(s.cols));
  grid.setRows(int(s.rows));
  grid.setFixedRows(2);
  grid.setFixedCols(1);
  merge.assign(size_t(s.cols), 0);
  grid.gridModel()->setBatch(true);
  for (long r = 0; r < s.rows; ++r) {
    for (long c = 0; c < s.cols; ++c) {
      const QString t = strBuiltCell(in, transposed, addOrder, r, c);
      if (!t.isEmpty()) grid.setTextMatrix(int(r), int(c), t);
    }
    if (!transposed) grid.setRowData(int(r), strBuiltKey(in, transposed, r));
  }
  grid.setCellBackColor(0, 0, 0, int(s.cols) - 1, QColor(QRgb(kHeaderBackRgb)));
  for (long c = 0; c < s.cols; ++c) {
    grid.setColData(int(c), QVariant());
    grid.setColHidden(int(c), false);
    if (c == 0) continue;
    grid.setCellAlignment(0, int(c), 0, int(c), Qt::AlignCenter);
    const bool right = blnAlignRightByTitle(grid.textMatrix(0, int(c)), c);
    grid.setColAlignment(int(c), (right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
  }
  grid.gridModel()->setBatch(false);
  grid.setColHidden(0, !addOrder);
  grid.setColData(0, addOrder ? QVariant() : QVariant(kHide));
  grid.setRowHidden(1, true);
  grid.setRedraw(true);
  grid.setHighlight(false);
}

}  // namespace

void frmFlexPrint::initRawGrid(OGrid &grid) {
  m_blnTransposed = false;
  buildInto(grid, false, m_iAddOrder == 1, m_colMerge);
  m_colSort.assign(size_t(grid.cols()), 0);
  grid.autoSizeCols(0, 0);
  if (!blnProperSizeRuns(grid.cols()))
    grid.autoSizeRows(0, grid.rows() - 1);
  else
    ProperSize();
}

void frmFlexPrint::initRawGridTransPos(OGrid &grid) {
  m_iSimplePrint = 1;
  m_blnTransposed = true;
  buildInto(grid, true, m_iAddOrder == 1, m_colMerge);
  m_colSort.assign(size_t(grid.cols()), 0);
  if (!blnProperSizeRuns(grid.cols()))
    grid.autoSizeRows(0, grid.rows() - 1);
  else
    ProperSize();
}

void frmFlexPrint::ProperSize() {
  grdOrder->setRedraw(false);
  grdOrder->autoSizeCols(0, grdOrder->cols() - 1);
  std::vector<int> widths;
  for (int c = 0; c < grdOrder->cols(); ++c) widths.push_back(grdOrder->colWidth(c));
  const std::vector<int> fitted = arrProperSize(widths, pixelsToTwips(grdOrder->width()));
  for (int c = 0; c < grdOrder->cols(); ++c) grdOrder->setColWidth(c, fitted[size_t(c)]);
  grdOrder->autoSizeRows(0, grdOrder->rows() - 1);
  grdOrder->setRedraw(true);
}

void frmFlexPrint::hideAgain() {
  if (grdOrder->rows() > 1) grdOrder->setRowHidden(1, true);
  for (int c = 0; c < grdOrder->cols(); ++c)
    if (grdOrder->colData(c).toString() == kHide) grdOrder->setColHidden(c, true);
}

void frmFlexPrint::renumber() {
  if (m_iAddOrder != 1) return;
  for (int r = 2; r < grdOrder->rows(); ++r) grdOrder->setTextMatrix(r, 0, QString::number(r - 1));
}

// ---- page settings and layout ---------------------------------------------------

QSize frmFlexPrint::paperTwips() const {
  const QSizeF pt = m_pageSize.size(QPageSize::Point);
  QSize s(int(std::lround(pt.width() * 20)), int(std::lround(pt.height() * 20)));
  if (m_orientation == QPageLayout::Landscape) s.transpose();
  return s;
}

void frmFlexPrint::setPageSettings(const QPageSize &size, QPageLayout::Orientation orientation,
                                   const QMargins &marginsTwips) {
  m_pageSize = size;
  m_orientation = orientation;
  m_margins = marginsTwips;
  subLayout();
}

void frmFlexPrint::resizeEvent(QResizeEvent *event) {
  QDialog::resizeEvent(event);
}

void frmFlexPrint::subLayout() {
  if (!vpOrder) return;
  SheetLayoutInput in;
  in.pageWidth = paperTwips().width();
  in.leftMargin = m_margins.left();
  in.rightMargin = m_margins.right();
  in.client = sizeInTwips(picClient);
  in.minimized = isMinimized();
  in.previewShown = !m_bEditView;
  in.scrollBarWidth = pixelsToTwips(vsb->sizeHint().width());
  in.scrollBarHeight = pixelsToTwips(hsb->sizeHint().height());
  in.paperHeight = pixelsToTwips(frame1->height());
  for (int i = 0; i < kFixedBoxes; ++i) in.boxSizes[size_t(i)] = sizeInTwips(lblInfo[size_t(i)]);
  const SheetLayout l = sheetLayout(in);
  if (!l.done) return;
  frame1->setGeometry(toPixels(l.paper));
  auto bar = [](QScrollBar *b, const ScrollBarPlace &p) {
    b->setVisible(p.shown);
    if (!p.shown) return;
    b->setGeometry(toPixels(p.place));
    b->setRange(0, p.maximum);
    b->setSingleStep(std::max(1, p.smallChange));
    if (p.largeChange > 0) b->setPageStep(p.largeChange);
    b->setValue(0);
    b->raise();
  };
  bar(vsb, l.vsb);
  bar(hsb, l.hsb);
  grdOrder->setGeometry(toPixels(l.grid));
  for (int i = 0; i < kFixedBoxes; ++i)
    lblInfo[size_t(i)]->setGeometry(toPixels(l.boxes[size_t(i)]));
  hideAgain();
  grdOrder->autoSizeCols(0, 0);
  subRedLine();
  vpOrder->setGeometry(picClient->rect());
}

void frmFlexPrint::subRedLine() {
  const int x =
      paperTwips().width() + pixelsToTwips(grdOrder->x()) - m_margins.left() - m_margins.right();
  lineScope->setGeometry(twipsToPixels(x), 0, 1, frame1->height());
  lineScope->raise();
}

// ---- the sheet as printed ---------------------------------------------------------

ReportFont frmFlexPrint::boxFont(int index) const {
  return index >= 0 && index < int(m_boxFonts.size()) ? m_boxFonts[size_t(index)] : ReportFont{};
}

void frmFlexPrint::setBoxFont(int index, const ReportFont &f) {
  if (index < 0 || index >= int(m_boxFonts.size())) return;
  m_boxFonts[size_t(index)] = f;
  applyBoxFont(index);
}

QColor frmFlexPrint::boxFore(int index) const {
  return index >= 0 && index < int(m_boxFores.size()) ? m_boxFores[size_t(index)] : QColor();
}

void frmFlexPrint::setBoxFore(int index, const QColor &c) {
  if (index < 0 || index >= int(m_boxFores.size())) return;
  m_boxFores[size_t(index)] = c;
  applyBoxFont(index);
}

QString frmFlexPrint::boxTag(int index) const {
  if (index < 0 || index >= int(lblInfo.size()) || !lblInfo[size_t(index)]) return {};
  return lblInfo[size_t(index)]->property("tag").toString();
}

void frmFlexPrint::applyBoxFont(int index) {
  QPlainTextEdit *box = lblInfo[size_t(index)];
  if (!box) return;
  box->setFont(screenFontOf(m_boxFonts[size_t(index)]));
  QPalette p = box->palette();
  p.setColor(QPalette::Text, m_boxFores[size_t(index)]);
  p.setColor(QPalette::Base, Qt::transparent);
  box->setPalette(p);
  if (index == 0) {
    QTextOption o = box->document()->defaultTextOption();
    o.setAlignment(Qt::AlignHCenter);
    box->document()->setDefaultTextOption(o);
  }
}

bool frmFlexPrint::colMerge(int col) const {
  return col >= 0 && col < int(m_colMerge.size()) && m_colMerge[size_t(col)];
}

ReportSheet frmFlexPrint::sheetSnapshot() const {
  ReportSheet s;
  s.paper = paperTwips();
  s.margins = m_margins;
  s.windowFont = reportFontOf(font());
  s.windowFore = Qt::black;
  const int last = std::max(m_iLastBox, kFixedBoxes - 1);
  for (int i = 0; i <= last && i < int(lblInfo.size()); ++i) {
    const QPlainTextEdit *b = lblInfo[size_t(i)];
    ReportBox box;
    if (b) {
      box.text = b->toPlainText();
      box.place = QRect(pixelsToTwips(b->x()), pixelsToTwips(b->y()), pixelsToTwips(b->width()),
                        pixelsToTwips(b->height()));
      box.tag = b->property("tag").toString();
    }
    box.font = boxFont(i);
    box.fore = boxFore(i);
    s.boxes.push_back(box);
  }
  s.gridPlace = QRect(pixelsToTwips(grdOrder->x()), pixelsToTwips(grdOrder->y()),
                      pixelsToTwips(grdOrder->width()), pixelsToTwips(grdOrder->height()));
  ReportGrid &g = s.grid;
  const OGrid &grid = *grdOrder;
  const int rows = grid.rows(), cols = grid.cols();
  g.headerRows = grid.fixedRows();
  g.font = reportFontOf(grid.font());
  g.fore = m_style.fore;
  g.back = m_style.back == Qt::white ? QColor() : m_style.back;
  g.headerBack = QColor();
  g.lineStyle = m_style.lineStyle;
  g.lineWidth = m_style.lineWidth;
  g.lineColor = m_style.line;
  g.fixedCols = grid.fixedCols();
  g.fixedLineStyle = m_style.fixedLineStyle;
  g.fixedLineColor = m_style.fixedLine;
  g.headerAlignment = Qt::AlignCenter;
  // A report wider than the page prints in bands: the later ones begin
  // with the sequence column and the title (题名), so that their rows are
  // known.
  for (int c = 0; c < grid.fixedCols(); ++c) g.keyCols.push_back(c);
  for (int c = grid.fixedCols(); c < cols; ++c)
    if (grid.textMatrix(0, c) == u8("题名")) {
      g.keyCols.push_back(c);
      break;
    }
  for (int c = 0; c < cols; ++c) {
    ReportColumn col;
    col.width = grid.colWidth(c);
    col.hidden = grid.isColHidden(c);
    col.alignment = int(grid.colAlignment(c));
    if (!col.alignment) col.alignment = Qt::AlignLeft | Qt::AlignVCenter;
    col.merge = colMerge(c);
    g.cols.push_back(col);
  }
  g.rows.resize(size_t(rows));
  g.rowHidden.resize(size_t(rows));
  const orvelt::ui::OGridModel &m = *grid.gridModel();
  for (int r = 0; r < rows; ++r) {
    // The grid's own rows, shared: nothing is copied until the grid changes.
    g.rows[size_t(r)] = m.rowTexts(r);
    g.rowHidden[size_t(r)] = grid.isRowHidden(r);
    for (int c = 0; c < cols; ++c) {
      if (!m.hasCellStyle(r, c)) continue;
      const orvelt::ui::OGridCellStyle cs = m.cellStyle(r, c);
      ReportCellStyle st;
      st.back = cs.back;
      st.fore = cs.fore;
      if (cs.font) st.font = reportFontOf(*cs.font);
      st.alignment = cs.alignment;
      g.styles[{r, c}] = st;
    }
  }
  return s;
}

std::shared_ptr<const ReportPages> frmFlexPrint::subPrintReport() {
  // Counted now, each page laid out when the preview or the printer asks.
  m_document = std::make_shared<ReportPages>(
      layOutReportLazily(reportDocument(sheetSnapshot()), m_measurer));
  return m_document;
}

// ---- printing ----------------------------------------------------------------------

void frmFlexPrint::menuSetup_Click() {
  const QStringList choices = orvelt::ui::printerChoices();
  const QString current = orvelt::ui::strJobPrinter(m_printer);
  bool ok = false;
  const QString chosen =
      QInputDialog::getItem(this, u8("打印机设置"), u8("打印机："), choices,
                            std::max(0, int(choices.indexOf(current))), false, &ok);
  if (!ok || chosen.isEmpty()) return;
  m_printer = chosen;
  subPrintReport();
  subLayout();
  subRedLine();
}

void frmFlexPrint::menuPage_Click() {
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setPageLayout(QPageLayout(m_pageSize, m_orientation,
                                    QMarginsF(m_margins.left() / 20.0, m_margins.top() / 20.0,
                                              m_margins.right() / 20.0, m_margins.bottom() / 20.0),
                                    QPageLayout::Point));
  QPageSetupDialog dialog(&printer, this);
  if (dialog.exec() != QDialog::Accepted) return;
  const QPageLayout l = printer.pageLayout();
  const QMarginsF m = l.margins(QPageLayout::Point);
  m_pageSize = l.pageSize();
  m_orientation = l.orientation();
  m_margins = QMargins(int(std::lround(m.left() * 20)), int(std::lround(m.top() * 20)),
                       int(std::lround(m.right() * 20)), int(std::lround(m.bottom() * 20)));
  subPrintReport();
  subLayout();
  subRedLine();
}

void frmFlexPrint::menuPrint_Click() {
  const auto pages = subPrintReport();
  if (pages->count() < 1) return;
  orvelt::ui::PrintJob job(orvelt::ui::strJobPrinter(m_printer), paperTwips(),
                           m_strApp.isEmpty() ? windowTitle() : m_strApp);
  job.setParentWidget(this);
  // The system's print dialog works on a printer of its own, so that what
  // it sets never undoes the job's output; a system printer chosen there
  // takes the job.
  // On the PDF choice the dialog names the file, where the job suggests.
  QPrinter asked(QPrinter::HighResolution);
  const bool pdf = job.asksPdfFile();
  if (pdf)
    asked.setOutputFileName(job.suggestedPdfFile());
  else if (!orvelt::ui::blnIsPdfPrinter(job.device()))
    asked.setPrinterName(job.device());
  asked.setFromTo(1, pages->count());
  QPrintDialog dialog(&asked, this);
  dialog.setMinMax(1, pages->count());
  const bool go = dialog.exec() == QDialog::Accepted;
  if (go) {
    if (asked.outputFormat() == QPrinter::NativeFormat && !asked.printerName().isEmpty() &&
        orvelt::ui::installedPrinters().names.contains(asked.printerName()))
      job.setDevice(asked.printerName());
    else if (pdf && asked.outputFormat() == QPrinter::PdfFormat &&
             !asked.outputFileName().isEmpty())
      job.setPdfFile(asked.outputFileName());
    if (!job.print(pages->count(), reportPagePainter(pages)) && !job.cancelled())
      intShowMsg(QStringLiteral("E") + job.error());
  }
  m_document.reset();
}

void frmFlexPrint::menuPreview_Click() {
  if (m_bEditView) {
    m_bEditView = false;
    const auto pages = subPrintReport();
    frame1->hide();
    vpOrder->setGeometry(picClient->rect());
    vpOrder->setPages(pages->count(), QSizeF(paperTwips()), reportPagePainter(pages));
    vpOrder->show();
    vpOrder->raise();
    hsb->hide();
  } else {
    m_bEditView = true;
    frame1->show();
    vpOrder->hide();
    hsb->setVisible(frame1->width() > picClient->width());
  }
}

void frmFlexPrint::menuNotBuilt_Click() {
  auto *a = qobject_cast<QAction *>(sender());
  notBuilt(a ? a->text() : QString());
}

void frmFlexPrint::notBuilt(QString caption) {
  caption.remove(QStringLiteral("(&")).remove(u'&');
  if (caption.endsWith(u')')) caption.chop(2);
  intShowMsg(QStringLiteral("I") + caption + u8("：此功能尚未完成。"));
}

void frmFlexPrint::menuNewCol_Click(int index) {
  int c = m_iMouseCol;
  if (c < 1 || c >= grdOrder->cols()) c = grdOrder->cols();
  if (index == 0 && m_iSimplePrint == 1) return;
  if (index <= 1) {
    const int last = grdOrder->cols();
    grdOrder->setCols(last + 1);
    m_colMerge.resize(size_t(last + 1), 0);
    m_colSort.resize(size_t(last + 1), 0);
    grdOrder->setColData(last, QVariant());
    grdOrder->setColHidden(last, false);
    grdOrder->setTextMatrix(0, last, index == 0 ? u8("新增Marc子字段") : u8("自定义列"));
    if (c > last) c = last;
    moveColumn(last, c);
    if (index == 0) {
      auto *node = new frmFlexPrtNode(this);
      node->ShowNote(grdOrder, 1, c);
      const bool accepted = node->accepted() == 1;
      delete node;
      if (accepted) subShowMarc(c);
      if (grdOrder->textMatrix(1, c).isEmpty()) {
        // No designation was accepted: the column goes again.
        moveColumn(c, grdOrder->cols() - 1);
        grdOrder->setCols(grdOrder->cols() - 1);
        m_colMerge.resize(size_t(grdOrder->cols()));
        m_colSort.resize(size_t(grdOrder->cols()));
      }
    }
  } else {
    QAction *entry = findChild<QAction *>(QStringLiteral("menuNewCol%1").arg(index));
    if (!entry) return;
    const QString caption = entry->text();
    int found = -1;
    for (int k = 1; k < grdOrder->cols() && found < 0; ++k)
      if (grdOrder->textMatrix(1, k).trimmed() == caption) found = k;
    if (found < 0) return;
    grdOrder->setColHidden(found, false);
    grdOrder->setColData(found, QVariant());
    if (c >= grdOrder->cols()) c = grdOrder->cols() - 1;
    moveColumn(found, c);
    // The entry goes (later: it is the sender of this call).
    mnuInsertCol->removeAction(entry);
    entry->setObjectName(QString());
    entry->deleteLater();
  }
  grdOrder->autoSizeCols(1, grdOrder->cols() - 1);
  paintHeaderRow();
  hideAgain();
}

void frmFlexPrint::grdOrder_DblClick() {
  const int c = m_iMouseCol;
  if (m_vMouseRow != 0 || c < 0 || c >= grdOrder->cols()) return;
  QString title = grdOrder->textMatrix(1, c).trimmed();
  if (!title.startsWith(u'$')) return;
  QString rest = title;
  const QString cn = strTakeBetween(rest, QStringLiteral("$"), QStringLiteral(";"));
  rest = title;
  const QString us = strTakeBetween(rest, QStringLiteral(";"), QStringLiteral("."));
  subShowMarcSpec(c, cn, us);
}

void frmFlexPrint::subShowMarcSpec(int col, const QString &cn, const QString &us) {
  auto *node = new frmFlexPrtNode(this);
  node->txtCN->setText(cn);
  node->txtUS->setText(us);
  node->ShowNote(grdOrder, 0, col);
  const bool accepted = node->accepted() == 1;
  delete node;
  if (accepted) subShowMarc(col);
}

void frmFlexPrint::subShowMarc(int col) {
  if (col < 1 || col >= grdOrder->cols()) return;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const QString title = grdOrder->textMatrix(1, col).trimmed();
  QString cn, us;
  subSplitMarcTitle(title, &cn, &us);
  grdOrder->setRedraw(false);
  QStringList keys;
  keys.reserve(std::max(0, grdOrder->rows() - 2));
  for (int r = 2; r < grdOrder->rows(); ++r) keys << grdOrder->rowData(r).toString();
  QStringList cells;
  LIB_DB_ClearError();
  const int filled = intFillMarcColumn(keys, cn, us, &cells);
  orvelt::ui::OGridModel *m = grdOrder->gridModel();
  m->setBatch(true);
  for (int i = 0; i < cells.size(); ++i) m->setText(i + 2, col, cells[i]);
  if (!grdOrder->textMatrix(1, col).startsWith(u'$'))
    m->setText(1, col, u'$' + grdOrder->textMatrix(1, col));
  m->setBatch(false);
  grdOrder->setRedraw(true);
  grdOrder->autoSizeCols(1, grdOrder->cols() - 1);
  hideAgain();
  if (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
  // The records that could not be read stay empty; the failure is told.
  if (filled < 0) LIB_ReportError();
}

// ---- the grid's commands -------------------------------------------------------

void frmFlexPrint::menuTrans_Click() {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  initRawGridTransPos(*grdOrder);
  QApplication::restoreOverrideCursor();
  menuNewCol0->setVisible(false);
  hideAgain();
}

void frmFlexPrint::menuUnTrans_Click() {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  initRawGrid(*grdOrder);
  QApplication::restoreOverrideCursor();
  hideAgain();
}

void frmFlexPrint::menuSort_Click(Qt::SortOrder order) {
  const int c = m_iMouseCol;
  if (c < 1 || c >= grdOrder->cols()) return;
  grdOrder->setCurrentCell(std::max(2, grdOrder->row()), c);
  grdOrder->sort(c, order);  // afterSort renumbers
}

void frmFlexPrint::menuColAlign_Click(Qt::Alignment a) {
  const int c = m_iMouseCol;
  if (c < 0 || c >= grdOrder->cols()) return;
  grdOrder->setColAlignment(c, a | Qt::AlignVCenter);
  grdOrder->setCellAlignment(1, c, grdOrder->rows() - 1, c, a | Qt::AlignVCenter);
}

void frmFlexPrint::moveColumnToEnd(int col) {
  moveColumn(col, grdOrder->cols() - 1);
}

void frmFlexPrint::moveColumn(int from, int to) {
  const int n = grdOrder->cols();
  if (from == to || from < 0 || to < 0 || from >= n || to >= n) return;
  m_colMerge.resize(size_t(n), 0);
  m_colSort.resize(size_t(n), 0);
  const int step = from < to ? 1 : -1;
  orvelt::ui::OGridModel *m = grdOrder->gridModel();
  m->setBatch(true);
  // Cells: the text and the colours and alignment of their own.
  struct Cell {
    QString text;
    QColor back, fore;
    int alignment = 0;
    bool styled = false;
  };
  auto take = [m](int r, int c) {
    Cell x;
    x.text = m->cellText(r, c);
    if (m->hasCellStyle(r, c)) {
      const orvelt::ui::OGridCellStyle st = m->cellStyle(r, c);
      x.back = st.back;
      x.fore = st.fore;
      x.alignment = st.alignment;
      x.styled = true;
    }
    return x;
  };
  auto put = [m](int r, int c, const Cell &x) {
    m->setText(r, c, x.text);
    if (x.styled || m->hasCellStyle(r, c)) {
      m->setCellBack(r, c, x.back);
      m->setCellFore(r, c, x.fore);
      m->setCellAlignment(r, c, Qt::Alignment::fromInt(x.alignment));
    }
  };
  for (int r = 0; r < grdOrder->rows(); ++r) {
    const Cell moved = take(r, from);
    for (int c = from; c != to; c += step) put(r, c, take(r, c + step));
    put(r, to, moved);
  }
  // Columns: width, alignment, tag, hidden, merge and sort settings.
  struct Column {
    int width;
    Qt::Alignment align;
    QVariant data;
    bool hidden;
    char merge;
    int sort;
  };
  auto col = [this](int c) {
    return Column{grdOrder->colWidth(c), grdOrder->colAlignment(c), grdOrder->colData(c),
                  grdOrder->isColHidden(c), m_colMerge[size_t(c)], m_colSort[size_t(c)]};
  };
  auto set = [this](int c, const Column &x) {
    grdOrder->setColWidth(c, x.width);
    grdOrder->setColAlignment(c, x.align);
    grdOrder->setColData(c, x.data);
    grdOrder->setColHidden(c, x.hidden);
    m_colMerge[size_t(c)] = x.merge;
    grdOrder->setColMerge(c, x.merge);
    m_colSort[size_t(c)] = x.sort;
  };
  const Column moved = col(from);
  for (int c = from; c != to; c += step) set(c, col(c + step));
  set(to, moved);
  m->setBatch(false);
}

void frmFlexPrint::paintHeaderRow() {
  grdOrder->setCellBackColor(0, 0, 0, grdOrder->cols() - 1, QColor(QRgb(kHeaderBackRgb)));
}

void frmFlexPrint::menuCut_Click() {
  const int c = m_iMouseCol;
  if (c < 1 || c >= grdOrder->cols()) return;
  const QString t = grdOrder->textMatrix(1, c);
  const bool restorable = !t.isEmpty() && !t.startsWith(u'$');
  if (restorable) {
    m_iCutCols = m_iCutCols == 0 ? 2 : m_iCutCols + 1;
    auto *entry = new QAction(t, this);
    entry->setObjectName(QStringLiteral("menuNewCol%1").arg(m_iCutCols));
    mnuInsertCol->addAction(entry);
    const int index = m_iCutCols;
    connect(entry, &QAction::triggered, this, [this, index] { menuNewCol_Click(index); });
  }
  grdOrder->setColHidden(c, true);
  grdOrder->setColData(c, kHide);
  moveColumnToEnd(c);
  grdOrder->setColHidden(grdOrder->cols() - 1, true);
  if (!restorable) {
    grdOrder->setCols(grdOrder->cols() - 1);
    m_colMerge.resize(size_t(grdOrder->cols()));
    m_colSort.resize(size_t(grdOrder->cols()));
  }
  hideAgain();
}

void frmFlexPrint::menuRename_Click() {
  const int c = m_iMouseCol;
  if (c < 0 || c >= grdOrder->cols()) return;
  QHeaderView *h = grdOrder->horizontalHeader();
  const int section = c - grdOrder->fixedCols();
  QRect r;
  if (section >= 0) {
    r = QRect(h->sectionViewportPosition(section) + grdOrder->verticalHeader()->width() +
                  grdOrder->frameWidth(),
              grdOrder->frameWidth(), h->sectionSize(section), h->height());
  } else {
    r = QRect(grdOrder->frameWidth(), grdOrder->frameWidth(), grdOrder->verticalHeader()->width(),
              h->height());
  }
  m_renameCol = c;
  txtRename->setGeometry(r);
  txtRename->setText(grdOrder->textMatrix(0, c));
  txtRename->selectAll();
  txtRename->show();
  txtRename->raise();
  txtRename->setFocus();
}

void frmFlexPrint::finishRename(bool keep) {
  if (m_renameCol < 0) return;
  const int c = m_renameCol;
  m_renameCol = -1;
  if (keep) grdOrder->setTextMatrix(0, c, txtRename->text());
  txtRename->hide();
  grdOrder->setFocus();
}

void frmFlexPrint::menuSelect_Click() {
  const int c = m_iMouseCol;
  if (c < 0 || c >= grdOrder->cols() || grdOrder->rows() < 3) return;
  grdOrder->setHighlight(true);
  grdOrder->selectRange(2, c, grdOrder->rows() - 1, c);
}

void frmFlexPrint::menuUnion_Click(bool on) {
  const int c = m_iMouseCol;
  if (c < 0 || c >= int(m_colMerge.size())) return;
  m_colMerge[size_t(c)] = on;
  grdOrder->setColMerge(c, on);
}

void frmFlexPrint::menuAlign_Click(Qt::Alignment a) {
  const Qt::Alignment al = a | Qt::AlignVCenter;
  if (grdOrder->highlight()) {
    int r1, c1, r2, c2;
    grdOrder->selectedRange(&r1, &c1, &r2, &c2);
    grdOrder->setCellAlignment(r1, c1, r2, c2, al);
  } else {
    grdOrder->setCellAlignment(1, 1, grdOrder->rows() - 1, grdOrder->cols() - 1, al);
    for (int c = 1; c < grdOrder->cols(); ++c) grdOrder->setColAlignment(c, al);
  }
}

void frmFlexPrint::menuTextStyle_Click(int style) {
  if (grdOrder->highlight()) {
    int r1, c1, r2, c2;
    grdOrder->selectedRange(&r1, &c1, &r2, &c2);
    if (r1 >= 0 && c1 >= 0) grdOrder->setCellTextStyle(r1, c1, r2, c2, style);
    return;
  }
  m_style.textStyle = style;
  grdOrder->setTextStyle(style);
  grdOrder->setFixedTextStyle(style);
}

void frmFlexPrint::menuDataFont_Click() {
  bool ok = false;
  const QFont f = QFontDialog::getFont(&ok, grdOrder->font(), this, u8("字体"));
  if (!ok) return;
  if (grdOrder->highlight()) {
    int r1, c1, r2, c2;
    grdOrder->selectedRange(&r1, &c1, &r2, &c2);
    grdOrder->setCellFont(r1, c1, r2, c2, f);
  } else {
    grdOrder->setFont(f);
  }
  grdOrder->autoSizeRows(0, grdOrder->rows() - 1);
  hideAgain();
}

void frmFlexPrint::setGridStyle(const GridStyle &s) {
  m_style = s;
  grdOrder->setGridLines(s.lineStyle, s.lineWidth, s.line);
  grdOrder->setTextStyle(s.textStyle);
  grdOrder->setFixedTextStyle(s.textStyle);
  QPalette p = grdOrder->palette();
  p.setColor(QPalette::Base, s.back);
  p.setColor(QPalette::Text, s.fore);
  grdOrder->setPalette(p);
  grdOrder->setSheetBorder(s.border);
  grdOrder->setFixedGridLines(s.fixedLineStyle, s.fixedLine);
  for (QWidget *h : {static_cast<QWidget *>(grdOrder->horizontalHeader()),
                     static_cast<QWidget *>(grdOrder->verticalHeader())}) {
    QPalette hp = h->palette();
    if (s.fixedBack.isValid()) hp.setColor(QPalette::Button, s.fixedBack);
    if (s.fixedFore.isValid()) hp.setColor(QPalette::ButtonText, s.fixedFore);
    h->setPalette(hp);
  }
}

void frmFlexPrint::menuGridStyle_Click(int mode) {
  if (!m_styleDialog) m_styleDialog = new frmFlexPrtStyle(this);
  m_styleDialog->iMode = mode;
  m_styleDialog->exec();
}

// ---- text boxes -----------------------------------------------------------------

void frmFlexPrint::subShowInsertBox(int xTwips, int yTwips) {
  m_iCurBox = -1;
  txtAdd->setGeometry(toPixels(rcInsertBox(xTwips, yTwips)));
  txtAdd->setFont(m_fntDefault);
  QPalette p = txtAdd->palette();
  p.setColor(QPalette::Text, Qt::black);
  txtAdd->setPalette(p);
  txtAdd->setText(u8("在这里插入文本"));
  txtAdd->show();
  txtAdd->raise();
  txtAdd->setFocus();
}

void frmFlexPrint::txtAdd_Enter() {
  if (m_iLastBox == 0) m_iLastBox = m_iFixedBoxes - 1;
  if (!txtAdd->text().trimmed().isEmpty()) {
    ++m_iLastBox;
    QPlainTextEdit *box = newBox(m_iLastBox);
    m_boxFonts[size_t(m_iLastBox)] = reportFontOf(txtAdd->font());
    m_boxFores[size_t(m_iLastBox)] = txtAdd->palette().color(QPalette::Text);
    applyBoxFont(m_iLastBox);
    box->setGeometry(txtAdd->geometry());
    box->setPlainText(txtAdd->text());
    box->show();
  }
  txtAdd->setCursorPosition(0);
  txtAdd->hide();
  if (m_iLastBox < int(lblInfo.size()) && lblInfo[size_t(m_iLastBox)])
    lblInfo[size_t(m_iLastBox)]->show();
}

void frmFlexPrint::menuFont_Click() {
  if (m_iCurBox < 0) return;
  bool ok = false;
  const QFont f = QFontDialog::getFont(&ok, screenFontOf(boxFont(m_iCurBox)), this, u8("字体"));
  if (ok) setBoxFont(m_iCurBox, reportFontOf(f));
}

void frmFlexPrint::menuColor_Click() {
  if (m_iCurBox < 0) return;
  const QColor c = QColorDialog::getColor(boxFore(m_iCurBox), this, u8("颜色"));
  if (c.isValid()) setBoxFore(m_iCurBox, c);
}

void frmFlexPrint::menuHide_Click() {
  if (m_iCurBox < 0) return;
  QPlainTextEdit *box = lblInfo[size_t(m_iCurBox)];
  const bool wasHidden = !box->property("tag").toString().isEmpty();
  box->setProperty("tag", wasHidden ? QString() : kHide);
}

void frmFlexPrint::menuDel_Click() {
  if (m_iCurBox < m_iFixedBoxes || m_iCurBox > m_iLastBox) return;
  for (int i = m_iCurBox; i < m_iLastBox; ++i) {
    QPlainTextEdit *to = lblInfo[size_t(i)], *from = lblInfo[size_t(i + 1)];
    m_boxFonts[size_t(i)] = m_boxFonts[size_t(i + 1)];
    m_boxFores[size_t(i)] = m_boxFores[size_t(i + 1)];
    applyBoxFont(i);
    to->setGeometry(from->geometry());
    to->setPlainText(from->toPlainText());
    to->setProperty("tag", from->property("tag"));
  }
  delete lblInfo[size_t(m_iLastBox)];
  lblInfo.resize(size_t(m_iLastBox));
  m_boxFonts.resize(size_t(m_iLastBox));
  m_boxFores.resize(size_t(m_iLastBox));
  --m_iLastBox;
  if (m_iLastBox < m_iFixedBoxes) m_iLastBox = 0;
  m_iCurBox = -1;
}

// ---- events ------------------------------------------------------------------------

QMenu *frmFlexPrint::popupFor(long row, int col) const {
  return col >= grdOrder->fixedCols() && row == 0 ? mnuTable : mnuStyle;
}

void frmFlexPrint::showPopup(QMenu *menu, const QPoint &globalPos) {
  menu->popup(globalPos);
}

bool frmFlexPrint::eventFilter(QObject *watched, QEvent *event) {
  // Children send events while the window is still being made.
  if (!vpOrder) return QDialog::eventFilter(watched, event);
  const QEvent::Type t = event->type();
  if (watched == picClient && t == QEvent::Resize) {
    subLayout();
    return false;
  }
  if (watched == frame1 && (t == QEvent::MouseButtonPress || t == QEvent::MouseButtonDblClick)) {
    const QPoint p = static_cast<QMouseEvent *>(event)->position().toPoint();
    m_iMouseX = pixelsToTwips(p.x());
    m_iMouseY = pixelsToTwips(p.y());
    if (t == QEvent::MouseButtonDblClick) subShowInsertBox(m_iMouseX, m_iMouseY);
    return false;
  }
  if (watched == txtRename && t == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent *>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) {
      finishRename(key != Qt::Key_Escape);
      return true;
    }
    return false;
  }
  if (watched == txtRename && t == QEvent::FocusOut) {
    finishRename(true);
    return false;
  }
  const bool inGrid = watched == grdOrder->viewport() ||
                      watched == grdOrder->horizontalHeader()->viewport() ||
                      watched == grdOrder->verticalHeader()->viewport();
  if (inGrid && t == QEvent::MouseButtonRelease) {
    const bool refit = m_userResized;
    m_userResizing = m_userResized = false;
    if (refit) {
      grdOrder->autoSizeRows(0, grdOrder->rows() - 1);
      hideAgain();
    }
    return false;
  }
  if (inGrid && (t == QEvent::MouseButtonPress || t == QEvent::MouseButtonDblClick)) {
    auto *me = static_cast<QMouseEvent *>(event);
    const QPoint p = static_cast<QWidget *>(watched)->mapTo(grdOrder, me->position().toPoint());
    int r = -1, c = -1;
    grdOrder->cellAt(p, &r, &c);
    // The header row is row 0: row 1 is hidden under it.
    if (watched == grdOrder->horizontalHeader()->viewport()) r = 0;
    m_vMouseRow = r;
    m_iMouseCol = c;
    // The double-click's own handler reads the cell.
    if (t == QEvent::MouseButtonDblClick) return false;
    m_userResizing = watched != grdOrder->viewport();
    if (me->button() == Qt::RightButton) {
      showPopup(popupFor(r, c), me->globalPosition().toPoint());
      return true;
    }
    grdOrder->setHighlight(c == 0);
    return false;
  }
  if (t == QEvent::MouseButtonPress || t == QEvent::ContextMenu) {
    for (int i = 0; i < int(lblInfo.size()); ++i) {
      QPlainTextEdit *box = lblInfo[size_t(i)];
      if (!box || (watched != box && watched != box->viewport())) continue;
      const bool right = t == QEvent::ContextMenu ||
                         static_cast<QMouseEvent *>(event)->button() == Qt::RightButton;
      if (!right) return false;
      m_iCurBox = i;
      menuHide->setChecked(!box->property("tag").toString().isEmpty());
      menuDel->setVisible(i >= m_iFixedBoxes);
      const QPoint g = t == QEvent::ContextMenu
                           ? static_cast<QContextMenuEvent *>(event)->globalPos()
                           : static_cast<QMouseEvent *>(event)->globalPosition().toPoint();
      showPopup(mnuText, g);
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

void frmFlexPrint::closeEvent(QCloseEvent *event) {
  m_strApp.clear();
  m_iAddOrder = 0;
  m_iSimplePrint = 0;
  m_document.reset();
  if (m_styleDialog) delete m_styleDialog;
  if (m_customDialog) delete m_customDialog;
  QDialog::closeEvent(event);
}

}  // namespace orvelt::reports
