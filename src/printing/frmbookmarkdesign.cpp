/*
 * Edits a spine-label template: eight sample items are selected, dragged and given fonts on a
 * picture of the label, while boxes beside it hold sizes, margins, counts and switches. The
 * constructor gives the items start values, builds the controls and then shows the loaded template
 * in them. Place and font of each item live in m_items, in twips and points, and the labels on
 * screen are redrawn from there; the other values live in their controls. design() joins the two,
 * and saving writes that result to a file and closes the window on success. Mouse events reach the
 * picture through eventFilter, and m_selected decides which items the font buttons and position
 * boxes change.
 */
#include "printing/frmbookmarkdesign.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

#include <cmath>

#include "common/environment.h"
#include "common/settingsregistry.h"
#include "common/u8.h"
#include "common/ui/formhelpers.h"
#include "common/ui/namedcontrol.h"
#include "common/ui/textinput.h"
#include "common/windowglobals.h"
#include "platform/prompter.h"
#include "platform/settings.h"
#include "platform/ui/printer.h"
#include "platform/ui/twips.h"
#include "printing/core/labelpaper.h"
#include "printing/core/textmeasurer.h"
#include "printing/savefilechooser.h"

namespace orvelt::printing {

namespace {

using orvelt::ui::pixelsToTwips;
using orvelt::ui::twipsToPixels;
using orvelt::ui::namedButton;
using orvelt::ui::EnterKey;

// The position in this table is the item number used for kItemStart, m_items, m_selected, lblItem
// and chkPrintItem alike, so a change of order must be made in all of them. Item 1 is the sample
// whose slashes subCallNoSample turns into line breaks.
const char *const kItemCaptions[8] = {"文献标识", "A16/B16/C16", "年卷期", "馆藏地",
                                      "财产号",   "条码号",      "年代",   "自定义内容"};
// Top left corners in twips, measured from the corner of the label picture, as dblLeft and dblTop
// are.
const QPoint kItemStart[8] = {{1095, 30},   {938, 317},   {1200, 604},  {1200, 891},
                              {1200, 1178}, {1200, 1465}, {1305, 1755}, {1080, 2040}};
constexpr int kBackWidth = 5000, kBackHeight = 3000;  // twips
const QString kNumberMask = QStringLiteral("#####.##");

frmBookMarkDesign::FontChooser &fontChooser() {
  static frmBookMarkDesign::FontChooser c;
  return c;
}

// The number at the start of a text, as a typed box gives it: blanks
// skipped, a sign, digits, one point, an exponent; 0 without one.
double dblNumberOf(const QString &text) {
  // "12.5mm" gives 12.5, ".5" gives 0.5 and "1e3" gives 1000, while "12,5" stops at the comma and
  // gives 12. An empty box therefore reads as 0, which the checks before saving rely on.
  static const QRegularExpression re(
      QStringLiteral("^\\s*([+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?)"));
  const QRegularExpressionMatch m = re.match(text);
  return m.hasMatch() ? m.captured(1).toDouble() : 0;
}

// The fewest digits that read back as the same double, so a value shown in a box and saved
// untouched does not drift. Large or tiny values may come out with an exponent, which dblNumberOf
// accepts.
QString shortest(double v) {
  return QString::number(v, 'g', QLocale::FloatingPointShortest);
}

// The screen font of an item: the card face of its name, at its size in
// pixels of the twip scale, so that the label shows at its real size.
QFont itemFont(const typBookMarkDesignItem &item) {
  // A name outside the card font map goes through the font chooser of the window foundation
  // instead of being used as a family directly.
  const QString family = strCardFontFamily(item.strFontName);
  QFont f = family.isEmpty() ? fontForChoice(FontChoice{item.strFontName, 0, item.intFontBold != 0})
                             : QFont(family);
  // Points times 20 are twips, and twips over twips per inch times dots per inch are pixels: at 96
  // dots, 10.5 points are 210 twips and 14 pixels. The lower limit is there because Qt refuses a
  // pixel size of 0.
  f.setPixelSize(std::max(1, int(std::lround(item.dblFontSize * 20 * orvelt::ui::kDefaultDpi /
                                             double(orvelt::ui::kTwipsPerInch)))));
  f.setBold(item.intFontBold != 0);
  f.setItalic(item.intFontItalic != 0);
  return f;
}

// The name a template keeps for a face the dialog chose: the card name of
// a face of the card font map, else the face itself.
QString strFaceName(const QString &family) {
  if (family == QLatin1String(kCardSerifFamily)) return u8("宋体");
  if (family == QLatin1String(kCardSansFamily)) return u8("黑体");
  return family;
}

// The papers a printer offers, as the paper list names and measures them.
QVector<PaperForm> printerPapers(const QString &device) {
  QVector<PaperForm> out;
  for (const QPageSize &size : orvelt::ui::printerPageSizes(device)) {
    const QSizeF mm = size.size(QPageSize::Millimeter);
    // Thousandths of a millimetre, the unit of PaperForm: 210 by 297 mm becomes 210000 by 297000.
    // Rounding absorbs the small errors of the floating-point sizes.
    out << PaperForm{size.name(), int(std::lround(mm.width() * 1000)),
                     int(std::lround(mm.height() * 1000))};
  }
  return out;
}

}  // namespace

// An empty function brings Qt's own font dialog back. A chooser gets the current font through the
// pointer, changes it in place and returns true when the user has chosen.
void frmBookMarkDesign::setFontChooser(FontChooser chooser) {
  fontChooser() = std::move(chooser);
}

frmBookMarkDesign::frmBookMarkDesign(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmBookMarkDesign"));
  setWindowTitle(u8("书标设计"));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                 Qt::MSWindowsFixedSizeDialogHint);
  setModal(true);
  m_strCallNoSample = u8(kItemCaptions[1]);
  // Must come before buildControls, which paints and places each label from m_items. A template
  // that lacks a font name or a usable size also falls back on these values.
  for (size_t i = 0; i < 8; ++i) {
    m_items[i].intPrint = 1;
    m_items[i].dblLeft = kItemStart[i].x();
    m_items[i].dblTop = kItemStart[i].y();
    m_items[i].strFontName = u8("宋体");
    m_items[i].dblFontSize = 10.5;
  }
  buildControls();
  // The template replaces the set in force; a failed read leaves the
  // controls as they start.
  if (intLoadBookMarkParam(g_strMarcFileName) == 0) {
    // The picture takes its size from the width and height boxes, so they must be filled first.
    subShowBookMarkParam();
    subSizeLabelPicture();
  }
  adjustSize();
  setFixedSize(sizeHint());
}

void frmBookMarkDesign::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  // Centred at the first show only; a window the user has moved stays where it is when shown
  // again.
  if (!m_centred) {
    m_centred = true;
    subCenterForm(this);
  }
}

// Creates the widgets once and connects them. The item labels are children of picBookMark, itself
// a child of picBack, so item positions count from the label's corner and move with it when the
// picture is resized.
void frmBookMarkDesign::buildControls() {
  auto *root = new QHBoxLayout(this);
  auto *left = new QVBoxLayout;
  auto *right = new QVBoxLayout;
  root->addLayout(left);
  root->addLayout(right);

  picBack = new QWidget;
  picBack->setObjectName(QStringLiteral("picBack"));
  picBack->setFixedSize(twipsToPixels(QSize(kBackWidth, kBackHeight)));
  picBack->setAutoFillBackground(true);
  QPalette back = picBack->palette();
  back.setColor(QPalette::Window, palette().color(QPalette::Highlight));
  picBack->setPalette(back);
  picBack->installEventFilter(this);
  left->addWidget(picBack);

  picBookMark = new QWidget(picBack);
  picBookMark->setObjectName(QStringLiteral("picBookMark"));
  picBookMark->setAutoFillBackground(true);
  QPalette white = picBookMark->palette();
  white.setColor(QPalette::Window, Qt::white);
  picBookMark->setPalette(white);
  picBookMark->setGeometry(
      QRect(twipsToPixels(QPoint(1005, 120)), twipsToPixels(QSize(3000, 2355))));
  picBookMark->installEventFilter(this);
  for (int i = 0; i < 8; ++i) {
    auto *l = new QLabel(i == 1 ? m_strCallNoSample : u8(kItemCaptions[i]), picBookMark);
    l->setObjectName(QStringLiteral("lblItem"));
    l->setProperty("index", i);
    l->setAutoFillBackground(true);
    l->installEventFilter(this);
    lblItem[size_t(i)] = l;
    // Painting comes first because it sets the font that decides the label's size.
    paintItem(i);
    placeItem(i);
  }

  auto *fontRow = new QHBoxLayout;
  cmdEnlargeFont = namedButton("cmdEnlargeFont", u8("放大"), nullptr, EnterKey::LeavesToDefault);
  cmdShrinkFont = namedButton("cmdShrinkFont", u8("缩小"), nullptr, EnterKey::LeavesToDefault);
  cmdFont = namedButton("cmdFont", u8("字体"), nullptr, EnterKey::LeavesToDefault);
  cmdEnlargeFont->setToolTip(u8("放大字体"));
  cmdShrinkFont->setToolTip(u8("缩小字体"));
  cmdFont->setToolTip(u8("设置字体"));
  connect(cmdEnlargeFont, &QPushButton::clicked, this, &frmBookMarkDesign::cmdEnlargeFont_Click);
  connect(cmdShrinkFont, &QPushButton::clicked, this, &frmBookMarkDesign::cmdShrinkFont_Click);
  connect(cmdFont, &QPushButton::clicked, this, &frmBookMarkDesign::cmdFont_Click);
  fontRow->addWidget(cmdEnlargeFont);
  fontRow->addWidget(cmdShrinkFont);
  fontRow->addWidget(cmdFont);
  fontRow->addStretch();
  txtX = new QLineEdit;
  txtX->setObjectName(QStringLiteral("txtX"));
  txtY = new QLineEdit;
  txtY->setObjectName(QStringLiteral("txtY"));
  for (QLineEdit *e : {txtX, txtY}) {
    // The position boxes are hidden but still used: a click or a drag writes the item's place into
    // them.
    e->setVisible(false);
    e->setFixedWidth(50);
    fontRow->addWidget(e);
  }
  // textEdited fires for typing and not for setText, so showing the place of one item does not
  // move all the selected ones there.
  connect(txtX, &QLineEdit::textEdited, this, [this] { applyPositionBox(true); });
  connect(txtY, &QLineEdit::textEdited, this, [this] { applyPositionBox(false); });
  left->addLayout(fontRow);

  auto numberBox = [](const char *name) {
    auto *e = new QLineEdit;
    e->setObjectName(QString::fromLatin1(name));
    e->setFixedWidth(60);
    orvelt::ui::installKeyFilter(
        e, [](QLineEdit *box, int key) { return intMaskKeyPress(box, key, kNumberMask); });
    return e;
  };
  auto check = [](const char *name, const QString &caption) {
    auto *c = new QCheckBox(caption);
    c->setObjectName(QString::fromLatin1(name));
    return c;
  };

  auto *fraBaseParam = new QGroupBox(u8("打印参数"));
  fraBaseParam->setObjectName(QStringLiteral("fraBaseParam"));
  auto *base = new QGridLayout(fraBaseParam);
  txtWidth = numberBox("txtWidth");
  txtHeight = numberBox("txtHeight");
  txtTop = numberBox("txtTop");
  txtBottom = numberBox("txtBottom");
  txtLeft = numberBox("txtLeft");
  txtRight = numberBox("txtRight");
  txtRows = numberBox("txtRows");
  txtCols = numberBox("txtCols");
  txtNumPerItem = numberBox("txtNumPerItem");
  const QList<QPair<const char *, QLineEdit *>> boxes{
      {"书标宽度：", txtWidth}, {"书标高度：", txtHeight}, {"上边距：", txtTop},
      {"下边距：", txtBottom},  {"左边距：", txtLeft},     {"右边距：", txtRight},
      {"书标行数：", txtRows},  {"书标列数：", txtCols},   {"书标个数：", txtNumPerItem}};
  int k = 0;
  for (const auto &[caption, box] : boxes) {
    // Two captioned boxes to a row: box 3 has its caption in row 1, column 2 and its edit field in
    // column 3. After nine boxes k is 9, which puts the unit note in row 4 beside the last box.
    base->addWidget(new QLabel(u8(caption)), k / 2, (k % 2) * 2);
    base->addWidget(box, k / 2, (k % 2) * 2 + 1);
    ++k;
  }
  base->addWidget(new QLabel(u8("(单位：毫米)")), k / 2, (k % 2) * 2, 1, 2);
  // Only these two boxes change the picture's size, and eventFilter applies them when the focus
  // leaves, not at each key.
  for (QLineEdit *e : {txtWidth, txtHeight}) {
    e->installEventFilter(this);
  }
  chkCenter = check("chkCenter", u8("左右居中"));
  chkCenterV = check("chkCenterV", u8("上下居中"));
  chkCallNoAlign = check("chkCallNoAlign", u8("索书号左对齐"));
  chkCallNoReturn1 = check("chkCallNoReturn1", u8("索书号换行"));
  chkCallNoReturn2 = check("chkCallNoReturn2", u8("种次号复分换行"));
  chkAttachment = check("chkAttachment", u8("打印附件书标"));
  chkCallNoStop = check("chkCallNoStop", u8("不同类别换页"));
  // With nine boxes this is row 5, the first one below them and the unit note.
  int row = k / 2 + 1;
  k = 0;
  for (QCheckBox *c : {chkCenter, chkCenterV, chkCallNoAlign, chkCallNoReturn1, chkCallNoReturn2,
                       chkAttachment, chkCallNoStop}) {
    base->addWidget(c, row + k / 2, (k % 2) * 2, 1, 2);
    ++k;
  }
  // toggled fires on a real change, from the user or from a loaded template, so the sample gets
  // exactly one break flipped per change and stays in step with the boxes.
  connect(chkCallNoReturn1, &QCheckBox::toggled, this, [this] { subCallNoSample(true); });
  connect(chkCallNoReturn2, &QCheckBox::toggled, this, [this] { subCallNoSample(false); });
  right->addWidget(fraBaseParam);

  auto *fraPrintItem = new QGroupBox(u8("打印项目"));
  fraPrintItem->setObjectName(QStringLiteral("fraPrintItem"));
  auto *items = new QGridLayout(fraPrintItem);
  for (int i = 0; i < 8; ++i) {
    QCheckBox *c = check("chkPrintItem", strBookMarkItemCaption(i));
    c->setProperty("index", i);
    // Checked before the connection below is made, so this first state sends nothing to the
    // labels, which start visible anyway.
    c->setChecked(true);
    chkPrintItem[size_t(i)] = c;
    items->addWidget(c, i / 4, i % 4);
    connect(c, &QCheckBox::toggled, this,
            [this, i](bool on) { lblItem[size_t(i)]->setVisible(on); });
  }
  txtCustomText = new QLineEdit;
  txtCustomText->setObjectName(QStringLiteral("txtCustomText"));
  items->addWidget(txtCustomText, 2, 0, 1, 4);
  left->addWidget(fraPrintItem);

  chkAutoSize = check("chkAutoSize", u8("自动调整字体大小"));
  right->addWidget(chkAutoSize);
  right->addStretch();
  auto *buttons = new QHBoxLayout;
  cmdOK = new QPushButton(u8("确认(&O)"));
  cmdOK->setObjectName(QStringLiteral("cmdOK"));
  cmdExit = new QPushButton(u8("取消(&C)"));
  cmdExit->setObjectName(QStringLiteral("cmdExit"));
  // In a dialog Enter can press an auto-default button; switched off here so that Enter in an edit
  // box neither saves nor closes through these two.
  cmdOK->setAutoDefault(false);
  cmdExit->setAutoDefault(false);
  buttons->addStretch();
  buttons->addWidget(cmdOK);
  buttons->addWidget(cmdExit);
  right->addLayout(buttons);
  // The result is dropped: a successful save closes the window itself by accept().
  connect(cmdOK, &QPushButton::clicked, this, [this] { intSaveBookMarkTemplate(); });

  // The printer and paper panel: in the window, never shown.
  auto *panel = new QGridLayout;
  Label16 = new QLabel(u8("打印机："));
  ComboPrinter = new QComboBox;
  Label17 = new QLabel(u8("纸张："));
  ComboPaper = new QComboBox;
  Label20 = new QLabel(u8("宽度："));
  TxtPaperWidth = numberBox("TxtPaperWidth");
  Label19 = new QLabel(u8("高度："));
  TxtPaperHeight = numberBox("TxtPaperHeight");
  cmdSet = new QPushButton(u8("设定(&S)"));
  Label16->setObjectName(QStringLiteral("Label16"));
  Label17->setObjectName(QStringLiteral("Label17"));
  Label19->setObjectName(QStringLiteral("Label19"));
  Label20->setObjectName(QStringLiteral("Label20"));
  ComboPrinter->setObjectName(QStringLiteral("ComboPrinter"));
  ComboPaper->setObjectName(QStringLiteral("ComboPaper"));
  cmdSet->setObjectName(QStringLiteral("cmdSet"));
  cmdSet->setAutoDefault(false);
  panel->addWidget(Label16, 0, 0);
  panel->addWidget(ComboPrinter, 0, 1, 1, 4);
  panel->addWidget(Label17, 1, 0);
  panel->addWidget(ComboPaper, 1, 1, 1, 4);
  panel->addWidget(Label20, 2, 0);
  panel->addWidget(TxtPaperWidth, 2, 1);
  panel->addWidget(Label19, 2, 2);
  panel->addWidget(TxtPaperHeight, 2, 3);
  panel->addWidget(cmdSet, 2, 4);
  // A child hidden explicitly stays hidden when its window is shown, so the panel's signals and
  // methods work without it ever appearing.
  for (QWidget *c :
       std::initializer_list<QWidget *>{Label16, ComboPrinter, Label17, ComboPaper, Label20,
                                        TxtPaperWidth, Label19, TxtPaperHeight, cmdSet})
    c->setVisible(false);
  right->addLayout(panel);
  connect(cmdSet, &QPushButton::clicked, this, [this] { subSetPaperForm(strCustomPaperName()); });
  // activated fires for a choice by the user, so filling a list and setting its current entry in
  // code selects no paper or printer.
  connect(ComboPaper, &QComboBox::activated, this, [this] { ComboPaper_Click(); });
  connect(ComboPrinter, &QComboBox::activated, this, [this] { ComboPrinter_Click(); });
  m_strPanelPrinter =
      orvelt::ui::strJobPrinter(getSetting(settingsSection(), QStringLiteral("BookMarkPrinter")));
  connect(cmdExit, &QPushButton::clicked, this, &QDialog::reject);
}

// The reason goes on a second line, and an empty one leaves just the general text.
void frmBookMarkDesign::paperFailed(const QString &why) {
  PromptRequest box;
  box.type = u' ';
  box.title = varGetSysPara(1).toString();
  box.text = u8("操作失败!");
  if (!why.isEmpty()) box.text += u'\n' + why;
  prompter().ask(box);
}

void frmBookMarkDesign::subFillPrinterList() {
  ComboPrinter->clear();
  const orvelt::ui::PrinterList printers = orvelt::ui::installedPrinters();
  if (printers.names.isEmpty()) {
    PromptRequest box;
    box.type = u'E';
    box.icon = PromptIcon::Error;
    box.title = windowTitle();
    box.text = u8("读取打印机列表错误。");
    prompter().ask(box);
    return;
  }
  ComboPrinter->addItems(printers.names);
  // indexOf gives -1 for a printer that is not in the list, and the box then shows no choice. The
  // papers are still filled for m_strPanelPrinter.
  ComboPrinter->setCurrentIndex(int(printers.names.indexOf(m_strPanelPrinter)));
  subFillPaperList(m_strPanelPrinter);
}

void frmBookMarkDesign::subFillPaperList(const QString &printer) {
  ComboPaper->clear();
  const QVector<PaperForm> forms = labelPaperForms(printerPapers(printer));
  int custom = -1;
  for (int i = 0; i < forms.size(); ++i) {
    // Entries are numbered from 1. ComboPaper_Click parses this text back into a name and a size,
    // so strPaperEntry and blnParsePaperEntry must agree on its form.
    ComboPaper->addItem(strPaperEntry(forms[i], i + 1));
    if (forms[i].strName == strCustomPaperName()) custom = i;
  }
  ComboPaper->setCurrentIndex(custom);
}

// Selects a paper of the typed size under the given form name. With either box empty it returns
// without a message; text that is no whole number of millimetres leaves r at 0 and ends in the
// failure box with its own reason.
void frmBookMarkDesign::subSetPaperForm(const QString &formName) {
  if (TxtPaperWidth->text().isEmpty() || TxtPaperHeight->text().isEmpty()) return;
  int w = 0, h = 0;
  QString why;
  short r = 0;
  if (!blnWholeMillimetres(TxtPaperWidth->text(), &w) ||
      !blnWholeMillimetres(TxtPaperHeight->text(), &h)) {
    why = u8("纸张的宽度和高度须为数字。");
  } else {
    r = intSelectPaperForm(formName, m_strPanelPrinter, printerPapers(m_strPanelPrinter),
                           QSize(w * 1000, h * 1000), 1, &why);
  }
  if (r == 0) paperFailed(why);
  // A result of 2 has the paper list read again, so that it shows the printer's present papers.
  if (r == 2) subFillPaperList(m_strPanelPrinter);
}

void frmBookMarkDesign::ComboPaper_Click() {
  PaperForm form;
  QString why;
  // Stays 0 when the entry cannot be parsed, so that case is reported as a failure too, without a
  // reason line.
  short r = 0;
  if (blnParsePaperEntry(ComboPaper->currentText(), &form))
    r = intSelectPaperForm(form.strName, m_strPanelPrinter, printerPapers(m_strPanelPrinter),
                           QSize(form.intWidth, form.intHeight), 1, &why);
  if (r == 0) paperFailed(why);
}

void frmBookMarkDesign::ComboPrinter_Click() {
  const QString name = ComboPrinter->currentText();
  if (orvelt::ui::installedPrinters().names.contains(name)) m_strPanelPrinter = name;
}

void frmBookMarkDesign::placeItem(int i) {
  QLabel *l = lblItem[size_t(i)];
  l->adjustSize();
  // Rounding affects the screen only; m_items keeps the exact twips, so repeated placing does not
  // shift an item.
  l->move(twipsToPixels(QPoint(int(std::lround(m_items[size_t(i)].dblLeft)),
                               int(std::lround(m_items[size_t(i)].dblTop)))));
}

void frmBookMarkDesign::paintItem(int i) {
  QLabel *l = lblItem[size_t(i)];
  QPalette p = l->palette();
  const QColor text = palette().color(QPalette::WindowText);
  const QColor high = palette().color(QPalette::HighlightedText);
  // A selected item is shown by swapping the two colours. The colours come from the window's
  // palette, not the label's own, or each call would swap what the last one had set.
  const bool on = m_selected[size_t(i)];
  p.setColor(QPalette::Window, on ? text : high);
  p.setColor(QPalette::WindowText, on ? high : text);
  l->setPalette(p);
  l->setFont(itemFont(m_items[size_t(i)]));
  // The label must be measured again, since a new font changes the room its text needs.
  l->adjustSize();
}

void frmBookMarkDesign::setItemSelected(int i, bool selected) {
  m_selected[size_t(i)] = selected;
  paintItem(i);
}

void frmBookMarkDesign::subClearItemSelection() {
  for (int i = 0; i < 8; ++i) setItemSelected(i, false);
}

int frmBookMarkDesign::selectedCount() const {
  return int(std::count(m_selected.begin(), m_selected.end(), true));
}

void frmBookMarkDesign::showItemPlace(int i) {
  txtX->setText(shortest(m_items[size_t(i)].dblLeft));
  txtY->setText(shortest(m_items[size_t(i)].dblTop));
}

// Copies the template in force into the controls and m_items. Values a control cannot show are
// skipped, so the control or item keeps what it had.
void frmBookMarkDesign::subShowBookMarkParam() {
  const typBookMarkDesign d = bookMarkDesignOf(cardParams().g_typBookMarkParam);
  txtHeight->setText(shortest(d.dblHeight));
  txtWidth->setText(shortest(d.dblWidth));
  txtTop->setText(shortest(d.dblTop));
  txtBottom->setText(shortest(d.dblBottom));
  txtLeft->setText(shortest(d.dblLeft));
  txtRight->setText(shortest(d.dblRight));
  txtRows->setText(shortest(d.dblRows));
  txtCols->setText(shortest(d.dblCols));
  txtNumPerItem->setText(shortest(d.dblNumPerItem));
  // The two centring flags are stored the other way round from the rest: 0 means centred. design()
  // writes them back with the same inversion, so both places must change together.
  chkCenter->setChecked(d.intCenter == 0);
  chkCenterV->setChecked(d.intCenterV == 0);
  switch (d.intCallNoReturn) {
    case 0:
    case 1:
    case 2:
    case 3:
      // Bit 1 is the first break box and bit 2 the second: 3 checks both, 2 only the second.
      // Values outside 0 to 3 leave both boxes alone.
      chkCallNoReturn1->setChecked(d.intCallNoReturn & 1);
      chkCallNoReturn2->setChecked(d.intCallNoReturn & 2);
      break;
    default:
      break;
  }
  chkCallNoAlign->setChecked(d.intCallNoAlign == 1);
  chkAttachment->setChecked(d.intAttachment == 1);
  // A box takes only 0 and 1; any other value it refuses and keeps its own.
  if (d.intCallNoStop == 0 || d.intCallNoStop == 1) chkCallNoStop->setChecked(d.intCallNoStop);
  if (d.intAutoSize == 0 || d.intAutoSize == 1) chkAutoSize->setChecked(d.intAutoSize);
  txtCustomText->setText(d.strCustomText);
  for (size_t i = 0; i < 8; ++i) {
    const typBookMarkDesignItem &from = d.arrPrintItem[i];
    typBookMarkDesignItem &to = m_items[i];
    if (from.intPrint == 0 || from.intPrint == 1) chkPrintItem[i]->setChecked(from.intPrint);
    // Set after the check box, whose handler also shows or hides the label; a value such as 2
    // leaves the box as it is but still shows the item.
    lblItem[i]->setVisible(from.intPrint != 0);
    to.intPrint = from.intPrint;
    to.dblLeft = from.dblLeft;
    to.dblTop = from.dblTop;
    // Any non-zero flag becomes -1, the form cmdFont_Click writes too.
    to.intFontBold = from.intFontBold != 0 ? -1 : 0;
    to.intFontItalic = from.intFontItalic != 0 ? -1 : 0;
    if (!from.strFontName.trimmed().isEmpty()) to.strFontName = from.strFontName;
    // A font takes no size below one point.
    if (from.dblFontSize >= 1) to.dblFontSize = from.dblFontSize;
    paintItem(int(i));
    placeItem(int(i));
  }
}

void frmBookMarkDesign::subSizeLabelPicture() {
  // Millimetres to twips: 50 / 25.4 * 1440 is about 2835.
  const double w = dblNumberOf(txtWidth->text()) / 25.4 * 1440;
  const double h = dblNumberOf(txtHeight->text()) / 25.4 * 1440;
  const QSize size(twipsToPixels(w), twipsToPixels(h));
  // Half the spare room goes on each side. A label larger than the background gets a negative
  // offset and is cut off evenly all round.
  picBookMark->setGeometry((picBack->width() - size.width()) / 2,
                           (picBack->height() - size.height()) / 2, size.width(), size.height());
}

void frmBookMarkDesign::subCallNoSample(bool first) {
  QString s = m_strCallNoSample;
  // Each box moves only its own break: the first "/" or line break for the
  // first box, the last for the second.
  const bool on = (first ? chkCallNoReturn1 : chkCallNoReturn2)->isChecked();
  const QChar from = on ? u'/' : u'\n';
  const qsizetype at = first ? s.indexOf(from) : s.lastIndexOf(from);
  // From "A16/B16/C16" the first box gives a break after A16, and the second then one after B16.
  // Unchecking the first turns the earliest break back into "/" and leaves the other. With nothing
  // to replace the text stays as it is.
  if (at >= 0) s[at] = on ? u'\n' : u'/';
  m_strCallNoSample = s;
  lblItem[1]->setText(s);
  lblItem[1]->adjustSize();
}

void frmBookMarkDesign::warn(const QString &text) {
  PromptRequest box;
  box.type = u'W';
  box.icon = PromptIcon::Warning;
  box.title = windowTitle();
  box.text = text;
  prompter().ask(box);
}

void frmBookMarkDesign::cmdEnlargeFont_Click() {
  if (selectedCount() == 0) {
    warn(u8("请选择至少一个打印项目来做相应调整。"));
    return;
  }
  for (int i = 0; i < 8; ++i) {
    if (!m_selected[size_t(i)]) continue;
    // Each selected item grows from its own size, so items of different sizes keep their
    // difference.
    m_items[size_t(i)].dblFontSize += 1;
    paintItem(i);
  }
}

void frmBookMarkDesign::cmdShrinkFont_Click() {
  if (selectedCount() == 0) {
    warn(u8("请选择至少一个打印项目来做相应调整。"));
    return;
  }
  for (int i = 0; i < 8; ++i) {
    if (!m_selected[size_t(i)]) continue;
    // A font of no size cannot be shown or printed: one point is the least.
    m_items[size_t(i)].dblFontSize = std::max(1.0, m_items[size_t(i)].dblFontSize - 1);
    paintItem(i);
  }
}

void frmBookMarkDesign::cmdFont_Click() {
  if (selectedCount() == 0) {
    warn(u8("请选择至少一个打印项目来做相应调整。"));
    return;
  }
  // The first selected item supplies the font the dialog opens with. The search has no end test:
  // it relies on the count above being at least one.
  int first = 0;
  while (!m_selected[size_t(first)]) ++first;
  const typBookMarkDesignItem &from = m_items[size_t(first)];
  QFont font = itemFont(from);
  // itemFont sets a pixel size, and Qt then reports no point size. Setting points here lets the
  // dialog show the item's real size.
  font.setPointSizeF(from.dblFontSize);
  bool ok = false;
  if (fontChooser()) {
    ok = fontChooser()(&font, this);
  } else {
    font = QFontDialog::getFont(&ok, font, this, windowTitle());
  }
  // A cancelled dialog changes nothing, however many items are selected.
  if (!ok || font.family().trimmed().isEmpty()) return;
  for (int i = 0; i < 8; ++i) {
    if (!m_selected[size_t(i)]) continue;
    typBookMarkDesignItem &item = m_items[size_t(i)];
    item.intFontBold = font.bold() ? -1 : 0;
    item.intFontItalic = font.italic() ? -1 : 0;
    item.strFontName = strFaceName(font.family().trimmed());
    // pointSizeF() is -1 for a font given in pixels; the item then keeps its own size.
    if (font.pointSizeF() >= 1) item.dblFontSize = font.pointSizeF();
    paintItem(i);
  }
}

void frmBookMarkDesign::applyPositionBox(bool left) {
  // The number is a distance in twips from the label's corner. It goes to every selected item,
  // which lines them up on that edge; an emptied box counts as 0.
  const double v = dblNumberOf(left ? txtX->text() : txtY->text());
  for (int i = 0; i < 8; ++i) {
    if (!m_selected[size_t(i)]) continue;
    (left ? m_items[size_t(i)].dblLeft : m_items[size_t(i)].dblTop) = v;
    placeItem(i);
  }
}

// Converts a point of the background to twips from the label's corner, and accepts it when it lies
// on the label or on a visible item. The output is written only when the result is true.
bool frmBookMarkDesign::dropPoint(QPoint backPixels, QPointF *labelTwips) const {
  if (!picBack->rect().contains(backPixels)) return false;
  bool on = picBookMark->geometry().contains(backPixels);
  const QPoint inLabel = backPixels - picBookMark->pos();
  for (const QLabel *l : lblItem)
    if (l->isVisible() && l->geometry().contains(inLabel)) on = true;
  if (!on) return false;
  *labelTwips = QPointF(pixelsToTwips(inLabel.x()), pixelsToTwips(inLabel.y()));
  return true;
}

// Runs one press, move and release of the left button on an item. The press arms a drag, the first
// move starts it, and the release either drops the item or, without a move, changes the selection.
// True means the event is used up.
bool frmBookMarkDesign::itemMouse(int i, QEvent *event) {
  auto *e = static_cast<QMouseEvent *>(event);
  QLabel *l = lblItem[size_t(i)];
  const QPoint pos = e->position().toPoint();
  switch (event->type()) {
    case QEvent::MouseButtonPress:
      if (e->button() != Qt::LeftButton) return false;
      m_dragArmed = true;
      m_dragItem = -1;
      // The point inside the item where it was grabbed, subtracted later so the item does not jump
      // to the pointer: grabbed 100 twips from its left edge and dropped at 1300, it gets a left
      // of 1200.
      m_grabTwips = QPointF(pixelsToTwips(pos.x()), pixelsToTwips(pos.y()));
      return true;
    case QEvent::MouseMove: {
      // A move event has no button of its own, so the held buttons are asked instead.
      if (!(e->buttons() & Qt::LeftButton) || !m_dragArmed) return false;
      // There is no least distance: any move turns the click into a drag, and its release no
      // longer changes the selection.
      if (m_dragItem < 0) m_dragItem = i;
      QPointF at;
      const bool on = dropPoint(l->mapTo(picBack, pos), &at);
      // The "Leave" cursor outside the label.
      l->setCursor(on ? Qt::ArrowCursor : Qt::ForbiddenCursor);
      if (on) {
        // While dragging only the boxes follow the pointer. m_items changes at the release, so a
        // drop outside the label leaves the item where it was.
        txtX->setText(shortest(at.x() - m_grabTwips.x()));
        txtY->setText(shortest(at.y() - m_grabTwips.y()));
      }
      return true;
    }
    case QEvent::MouseButtonRelease: {
      if (e->button() != Qt::LeftButton) return false;
      // Equality, not a bit test: Ctrl together with Shift counts as a plain click.
      m_ctrl = e->modifiers() == Qt::ControlModifier;
      const bool dragged = m_dragItem >= 0;
      m_dragArmed = false;
      m_dragItem = -1;
      l->unsetCursor();
      if (dragged) {
        QPointF at;
        if (dropPoint(l->mapTo(picBack, pos), &at)) {
          // Only the dragged item moves, even when others are selected.
          m_items[size_t(i)].dblLeft = at.x() - m_grabTwips.x();
          m_items[size_t(i)].dblTop = at.y() - m_grabTwips.y();
          placeItem(i);
        }
        return true;
      }
      // A plain click clears everything first, so the toggle below always ends with this item
      // alone selected. With Ctrl the others stay and the item switches on or off.
      if (!m_ctrl) subClearItemSelection();
      setItemSelected(i, !m_selected[size_t(i)]);
      showItemPlace(i);
      return true;
    }
    default:
      return false;
  }
}

bool frmBookMarkDesign::labelMouse(QEvent *event) {
  auto *e = static_cast<QMouseEvent *>(event);
  if (e->button() != Qt::LeftButton) return false;
  if (event->type() == QEvent::MouseButtonPress) {
    // Ctrl is noted at the press, and the release goes by it: a click on the bare label with Ctrl
    // held keeps the selection.
    m_ctrl = e->modifiers() == Qt::ControlModifier;
    return true;
  }
  if (event->type() == QEvent::MouseButtonRelease && !m_ctrl) {
    subClearItemSelection();
    txtX->clear();
    txtY->clear();
    return true;
  }
  return false;
}

bool frmBookMarkDesign::eventFilter(QObject *watched, QEvent *event) {
  const QEvent::Type t = event->type();
  // itemMouse and labelMouse cast the event to QMouseEvent without a check, so nothing but these
  // three types may reach them.
  const bool mouse =
      t == QEvent::MouseButtonPress || t == QEvent::MouseButtonRelease || t == QEvent::MouseMove;
  if (mouse) {
    for (int i = 0; i < 8; ++i)
      if (watched == lblItem[size_t(i)]) return itemMouse(i, event);
    // Moves are left out because labelMouse has no use for them.
    if (watched == picBookMark && t != QEvent::MouseMove) return labelMouse(event);
  }
  // The event is passed on afterwards, since the edit box needs it to finish its own focus
  // handling.
  if (t == QEvent::FocusOut && (watched == txtWidth || watched == txtHeight)) subSizeLabelPicture();
  return QDialog::eventFilter(watched, event);
}

// Builds the template from what is on screen without changing anything. Numbers and switches come
// from the controls, place and font from m_items.
typBookMarkDesign frmBookMarkDesign::design() const {
  typBookMarkDesign d;
  d.dblWidth = dblNumberOf(txtWidth->text());
  d.dblHeight = dblNumberOf(txtHeight->text());
  d.dblTop = dblNumberOf(txtTop->text());
  d.dblBottom = dblNumberOf(txtBottom->text());
  d.dblLeft = dblNumberOf(txtLeft->text());
  d.dblRight = dblNumberOf(txtRight->text());
  d.dblRows = dblNumberOf(txtRows->text());
  d.dblCols = dblNumberOf(txtCols->text());
  d.dblNumPerItem = dblNumberOf(txtNumPerItem->text());
  d.intCenter = chkCenter->isChecked() ? 0 : 1;
  d.intCenterV = chkCenterV->isChecked() ? 0 : 1;
  d.intCallNoAlign = chkCallNoAlign->isChecked() ? 1 : 0;
  // The reverse of the bits read in subShowBookMarkParam: both boxes checked give 3.
  d.intCallNoReturn =
      short((chkCallNoReturn1->isChecked() ? 1 : 0) + (chkCallNoReturn2->isChecked() ? 2 : 0));
  d.intAttachment = chkAttachment->isChecked() ? 1 : 0;
  d.intCallNoStop = chkCallNoStop->isChecked() ? 1 : 0;
  d.strCustomText = txtCustomText->text();
  d.intAutoSize = chkAutoSize->isChecked() ? 1 : 0;
  for (size_t i = 0; i < 8; ++i) {
    d.arrPrintItem[i] = m_items[i];
    // The check box decides, because m_items keeps the print flag it was loaded with and does not
    // follow later clicks.
    d.arrPrintItem[i].intPrint = chkPrintItem[i]->isChecked() ? 1 : 0;
  }
  return d;
}

// Returns 0 on every path, so success shows in the dialog result that accept() sets. The checks
// run before the file is asked for, and each failure leaves the window open.
int frmBookMarkDesign::intSaveBookMarkTemplate() {
  if (dblNumberOf(txtNumPerItem->text().trimmed()) == 0) {
    warn(u8("书标个数不能为零。"));
    return 0;
  }
  int printed = 0;
  for (const QCheckBox *c : chkPrintItem) printed += c->isChecked() ? 1 : 0;
  // Centring both ways leaves a single spot on the label, so it is allowed with one printed item
  // at most.
  if (chkCenter->isChecked() && chkCenterV->isChecked() && printed > 1) {
    warn(u8("打印项目多于一个时左右居中和上下居中不可以同时选中。"));
    return 0;
  }
  if (dblNumberOf(txtRows->text()) == 0 || dblNumberOf(txtCols->text()) == 0) {
    warn(u8("书标行数和书标列数不能为零。"));
    return 0;
  }
  SaveFileRequest request;
  request.title = u8("保存书标模板");
  request.folder = varGetSysValue(18).toString();
  request.filter = u8("用户书标模板文件 (*.ini)");
  request.defaultSuffix = QStringLiteral("ini");
  request.confirmOverwrite = true;
  const QString path = strChooseSaveFile(this, request);
  // An empty path counts as no file chosen: nothing is written and no message appears.
  if (path.trimmed().isEmpty()) return 0;
  QString why;
  // The writer leaves the old file and the set in force as they were when
  // it fails; the window stays open so nothing typed is lost.
  if (intWriteBookMarkTemplate(path, design(), &why) != 0) {
    PromptRequest box;
    box.type = u'E';
    box.icon = PromptIcon::Error;
    box.title = windowTitle();
    // A leading E marks the kind of message, which box.type already carries, so it is cut from the
    // text shown.
    box.text = why.startsWith(u'E') ? why.mid(1) : why;
    prompter().ask(box);
    return 0;
  }
  accept();
  return 0;
}

}  // namespace orvelt::printing
