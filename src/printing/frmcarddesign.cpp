/*
 * Shows the cards of one record on a white card face with a side panel, lets the user touch up the
 * labels, and prints either the page on show or a whole run. The constructor only builds the
 * controls; Form_Load fills them from the live card parameters and from the record fields set on
 * the window. The face draws the layout's own page, so every change goes into that page or the
 * layout and ends with a repaint. A print run lays out card after card in that same page and keeps
 * copies, which are then sent as one job.
 */
#include "printing/frmcarddesign.h"

#include <QApplication>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QRegularExpression>
#include <QVBoxLayout>

#include "common/errorreport.h"
#include "common/messages.h"
#include "common/rights.h"
#include "common/settingsregistry.h"
#include "common/strutil.h"
#include "common/ui/currentwindow.h"
#include "common/ui/mainwindowservices.h"
#include "common/ui/namedcontrol.h"
#include "common/ui/textinput.h"
#include "common/windowglobals.h"
#include "platform/settings.h"
#include "platform/ui/printer.h"
#include "platform/ui/twips.h"
#include "printing/cardface.h"
#include "printing/frmcardmodify.h"

namespace {

using orvelt::ui::twipsToPixels;
using orvelt::ui::namedControl;

// In twips, 1440 to the inch: 1.875 inches.
constexpr int kPanelWidthTwips = 2700;
// Separates the added headings of one card kind inside a single string; Form_Load and
// arrCollectRunPages both split on it.
constexpr QChar kCR = QChar(13);

// One measurer for every card window and print run: widths once measured
// are kept.
const TextMeasurer &cardMeasurer() {
  static const QtTextMeasurer m;
  return m;
}

// The numeric value of a text as the old run-time read it: the number at
// its start, 0 when there is none.
double dblVal(const QString &text) {
  static const QRegularExpression number(QStringLiteral("^\\s*[-+]?(\\d+\\.?\\d*|\\.\\d+)"));
  const QRegularExpressionMatch m = number.match(text);
  return m.hasMatch() ? m.captured(0).trimmed().toDouble() : 0;
}

// A start-up setting; its default when the settings were not read.
QString startupSetting(const char *key) {
  const QString k = QString::fromLatin1(key);
  // A key that is present but holds an empty text counts as set: the default is not used for it.
  return orvelt::settings().contains(k) ? orvelt::settings().text(k)
                                        : orvelt::settingDefault(k).toString();
}

// Controls of one array share an object name, so the "index" property is what tells them apart.
void setIndexed(QWidget *w, const char *name, int index) {
  w->setObjectName(QString::fromLatin1(name));
  w->setProperty("index", index);
}

}  // namespace

// The card rows are not built here, because the record number, type and document type name are set
// on the window after construction and copied to the layout by Form_Load.
frmCardDesign::frmCardDesign(const CardText &text, QWidget *parent)
    : QWidget(parent), m_layout(text, cardMeasurer()) {
  setObjectName(QStringLiteral("frmCardDesign"));
  setWindowTitle(QString::fromUtf8("卡片预览"));
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::white);
  setPalette(pal);
  orvelt::ui::mainWindowServices().addWindow(this);

  picCard = new CardFaceWidget(this);
  picCard->move(0, 0);
  // The face is handed the address of the page, not a copy, which is why subShowFace needs no more
  // than update().
  picCard->setPage(&m_layout.page());
  connect(picCard, &CardFaceWidget::clicked, this, &frmCardDesign::cardFace_Click);
  connect(picCard, &CardFaceWidget::doubleClicked, this, &frmCardDesign::cardFace_DblClick);

  picControl = new QWidget(this);
  picControl->setObjectName(QStringLiteral("picControl"));
  picControl->setFixedWidth(twipsToPixels(kPanelWidthTwips));

  vsfCardType = new QTreeWidget(picControl);
  vsfCardType->setObjectName(QStringLiteral("vsfCardType"));
  vsfCardType->setColumnCount(2);
  vsfCardType->setHeaderHidden(true);
  vsfCardType->setRootIsDecorated(true);
  vsfCardType->setIndentation(12);
  vsfCardType->setSelectionMode(QAbstractItemView::NoSelection);
  vsfCardType->setEditTriggers(QAbstractItemView::NoEditTriggers);
  connect(vsfCardType, &QTreeWidget::itemClicked, this, [this] { vsfCardType_Click(); });
  // Qt reports the first click of a double click as itemClicked, so the row's card is already laid
  // out when it is sent to print.
  connect(vsfCardType, &QTreeWidget::itemDoubleClicked, this, [this] { cmdPrintOne_Click(); });

  auto *kinds = new QGridLayout;
  kinds->setContentsMargins(0, 0, 0, 0);
  kinds->setVerticalSpacing(1);
  for (int k = 0; k < 5; ++k) {
    chkHeading[k] = new QCheckBox(QString::fromUtf8("单元卡片"), picControl);
    setIndexed(chkHeading[k], "chkHeading", k);
    txtNumber[k] = new QLineEdit(picControl);
    setIndexed(txtNumber[k], "txtNumber", k);
    txtNumber[k]->setFixedWidth(28);
    txtNumber[k]->setAlignment(Qt::AlignRight);
    orvelt::ui::installKeyFilter(txtNumber[k], [](QLineEdit *box, int key) {
      return intMaskKeyPress(box, key, QStringLiteral("#"));
    });
    lblzhang[k] = new QLabel(picControl);
    setIndexed(lblzhang[k], "lblzhang", k);
    kinds->addWidget(chkHeading[k], k, 0);
    kinds->addWidget(txtNumber[k], k, 1);
    kinds->addWidget(lblzhang[k], k, 2);
  }

  chkCompress = new QCheckBox(picControl);
  chkCompress->setObjectName(QStringLiteral("chkCompress"));
  // toggled also fires when code changes the box, so setChecked in AutoPrintOut reaches the layout
  // by this route; it does not fire when the state stays the same.
  connect(chkCompress, &QCheckBox::toggled, this, [this] { chkCompress_Click(); });

  auto button = [this](QToolButton *&b, const char *name, const char *text, const char *tip) {
    b = namedControl<QToolButton>(name, QString::fromUtf8(text), picControl);
    b->setToolTip(QString::fromUtf8(tip));
    b->setAutoRaise(false);
  };
  button(cmdEnlarge, "cmdEnlarge", "A+", "增大字型");
  button(cmdShrink, "cmdShrink", "A-", "缩小字型");
  button(cmdPrintOne, "cmdPrintOne", "单张", "打印当前卡片");
  button(cmdPrint, "cmdPrint", "打印", "开始打印");
  connect(cmdEnlarge, &QToolButton::clicked, this, &frmCardDesign::cmdEnlarge_Click);
  connect(cmdShrink, &QToolButton::clicked, this, &frmCardDesign::cmdShrink_Click);
  connect(cmdPrintOne, &QToolButton::clicked, this, &frmCardDesign::cmdPrintOne_Click);
  connect(cmdPrint, &QToolButton::clicked, this, &frmCardDesign::cmdPrint_Click);

  cboFont = new QComboBox(picControl);
  cboFont->setObjectName(QStringLiteral("cboFont"));
  cboFont->hide();

  auto *buttons = new QHBoxLayout;
  buttons->setContentsMargins(0, 0, 0, 0);
  for (QToolButton *b : {cmdEnlarge, cmdShrink, cmdPrintOne, cmdPrint}) buttons->addWidget(b);
  auto *panel = new QVBoxLayout(picControl);
  panel->setContentsMargins(4, 4, 4, 4);
  panel->setSpacing(3);
  panel->addWidget(vsfCardType, 1);
  panel->addLayout(kinds);
  panel->addWidget(chkCompress);
  panel->addLayout(buttons);

  // The window sees every key before its controls.
  installEventFilter(this);
  // Reaches just the widgets that exist now, so this has to stay after the last control is built.
  for (QWidget *w : findChildren<QWidget *>()) w->installEventFilter(this);
}

frmCardDesign::~frmCardDesign() = default;

// ---------------------------------------------------------------------------
// Set-up

void frmCardDesign::Form_Load() {
  // Runs once per window. The record fields must be set before this, as later changes to them do
  // not reach the layout. The flag goes up first, so a show event during the set-up does not start
  // it again.
  if (m_blnLoaded) return;
  m_blnLoaded = true;
  attachToOuterWindow();
  g_frmCurMarc = this;
  const CardBaseParams &b = cardParams().cardBase;
  CardPage &page = m_layout.page();

  subSetCardWindowTexts();

  vsfCardType->clear();
  vsfCardType->header()->setMinimumSectionSize(twipsToPixels(1000));
  vsfCardType->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
  vsfCardType->setColumnHidden(1, true);
  // A blank row that stays at index 0. vsfCardType_Click ignores it and subAddCardKindRow never
  // hangs headings under it, so both depend on it being added first. The hidden second column
  // holds the row keys.
  vsfCardType->addTopLevelItem(new QTreeWidgetItem(QStringList{QString(), QString()}));

  // The size is compared as a number, so "9" and "9.0" both leave the label fonts as they are.
  if (startupSetting("CARDFontName") != QString::fromUtf8("宋体") ||
      dblVal(startupSetting("CARDFontSize")) != 9)
    subApplyCardFont();

  m_layout.m_strMarcNo = m_strMarcNo;
  m_layout.m_iMarcType = m_iMarcType;
  m_layout.m_strDocTypeName = m_strDocTypeName;
  // Only type 0 has a body indent. subQuickEdit relies on the same split when it takes the indent
  // off an edited title.
  m_layout.m_iBodyIndent = m_iMarcType == 0 ? b.g_intCardIndent : 0;

  picControl->setGeometry(twipsToPixels(kCardFaceWidth), 0, picControl->width(),
                          twipsToPixels(kCardFaceHeight));
  setFixedHeight(twipsToPixels(kCardFaceHeight));
  subWidenWindow();

  for (CardLabel *l : {&page.lblOutLine, &page.lblCallNo, &page.lblHeading, &page.lblPage[0],
                       &page.lblFooter[0], &page.lblFooter[1], &page.lblFooter[2]}) {
    l->strText.clear();
    l->arrLines.clear();
  }
  // Set after subApplyCardFont, which leaves the call number out; a size of 0 or less keeps the
  // font the label already has.
  if (b.g_intCardClsFontSize > 0) page.lblCallNo.font.dblSize = b.g_intCardClsFontSize;
  CardLabel &more = page.lblPage[1];
  more.strText =
      m_iMarcType == 0 ? QString::fromUtf8("(接下片...)") : QStringLiteral("(continued...)");
  more.arrLines = {more.strText};
  more.blnVisible = false;

  for (int k = 0; k < 5; ++k) {
    chkHeading[k]->setText(b.g_arrCardKindName[k]);
    chkHeading[k]->setChecked(b.g_arrCardKindPrint[k] == 1);
    txtNumber[k]->setText(QString::number(b.g_arrCardKindBaseNumber[k]));
  }

  m_layout.subBuildHoldingText();
  m_layout.subBuildCardRows();

  // Each kind gets a row with the key "N0" to "N4", even when it is not printed. Kind 0 has no
  // added headings, so kind k reads entry k - 1: if kind 2 is to be printed and entry 1 holds two
  // headings, two rows go under "N2". Those rows carry the heading itself as key.
  for (int k = 0; k < 5; ++k) {
    subAddCardKindRow(b.g_arrCardKindName[k], QStringLiteral("N%1").arg(k), 1);
    if (k == 0 || b.g_arrCardKindPrint[k] != 1) continue;
    const QStringList headings =
        m_layout.m_text.g_arrCardAddedHeadings[k - 1].split(kCR, Qt::SkipEmptyParts);
    for (const QString &h : headings) subAddCardKindRow(h, h, 2);
  }
  vsfCardType->expandAll();

  m_layout.m_iCardKind = 0;
  m_layout.m_iPage = 0;
  ShowTypeCard(0);
  // The card printer is chosen for each print job: nothing to choose here.
}

void frmCardDesign::subSetCardWindowTexts() {
  setWindowTitle(QString::fromUtf8("卡片预览"));
  for (QLabel *l : lblzhang) l->setText(QString::fromUtf8("张"));
  chkCompress->setText(QString::fromUtf8("压缩空行"));
}

void frmCardDesign::subApplyCardFont() {
  const QString name = startupSetting("CARDFontName");
  const double size = dblVal(startupSetting("CARDFontSize"));
  CardPage &page = m_layout.page();
  for (CardLabel *l : page.labels()) {
    // The call number has a font size of its own in the card base parameters.
    if (l == &page.lblCallNo) continue;
    l->font.strName = name;
    l->font.dblSize = size;
  }
  QFont f = orvelt::printing::cardQFont(CardFont{name, size > 0 ? size : 9});
  if (size > 0) f.setPointSizeF(size);
  for (QLabel *l : lblzhang) l->setFont(f);
}

// A level 2 row goes under the last top-level row, so a kind's row has to be added before its
// headings. With nothing but the blank row in the tree, a level 2 row becomes a top-level one.
void frmCardDesign::subAddCardKindRow(const QString &text, const QString &key, int level) {
  auto *item = new QTreeWidgetItem(QStringList{text, key});
  const int top = vsfCardType->topLevelItemCount();
  if (level == 2 && top > 1)
    vsfCardType->topLevelItem(top - 1)->addChild(item);
  else
    vsfCardType->addTopLevelItem(item);
}

// Called from both showEvent and Form_Load, whichever comes first. The comparison with m_outer
// keeps a second call with the same parent from connecting the signal twice. Without an MDI parent
// m_outer stays null and the window counts as one of its own.
void frmCardDesign::attachToOuterWindow() {
  auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget());
  if (sub == m_outer) return;
  m_outer = sub;
  if (!sub) return;
  if (QMdiArea *area = sub->mdiArea())
    connect(area, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow *w) {
      // The area reports the activation of each of its subwindows, and a null one when none is
      // active, so the window has to be matched.
      if (w && w == m_outer && m_blnLoaded && !m_blnUnloading) Form_Activate();
    });
}

void frmCardDesign::Form_Activate() {
  g_frmCurMarc = this;
  orvelt::ui::mainWindowServices().SetStatusBar(QString::fromUtf8("MARC 卡片设计窗口"));
}

void frmCardDesign::showEvent(QShowEvent *event) {
  QWidget::showEvent(event);
  attachToOuterWindow();
  if (!m_blnLoaded) Form_Load();
}

void frmCardDesign::changeEvent(QEvent *event) {
  QWidget::changeEvent(event);
  // A window of its own (no main window's area) is activated as a window.
  if (event->type() == QEvent::ActivationChange && !m_outer && isWindow() && isActiveWindow() &&
      m_blnLoaded && !m_blnUnloading)
    Form_Activate();
}

bool frmCardDesign::eventFilter(QObject *watched, QEvent *event) {
  if (event->type() == QEvent::KeyPress) {
    // A key the control does not take goes on to its parents, where this
    // filter sees it again: it counts once.
    auto *key = static_cast<QKeyEvent *>(event);
    // One key press is recognised by event address, time stamp and key together. An arrow that a
    // number box ignores is passed to the panel and then to the window as the same event, and
    // without this check the labels would move once for each stop.
    const KeySeen seen{key, key->timestamp(), key->key()};
    if (!(seen == m_lastKey)) {
      m_lastKey = seen;
      switch (key->key()) {
        case Qt::Key_Left:
          Form_KeyDown(37);
          break;
        case Qt::Key_Up:
          Form_KeyDown(38);
          break;
        case Qt::Key_Right:
          Form_KeyDown(39);
          break;
        case Qt::Key_Down:
          Form_KeyDown(40);
          break;
        default:
          break;
      }
    }
  } else if (event->type() == QEvent::KeyRelease) {
    // Forgets the press, so that a later event which happens to reuse the same address is not
    // taken for it.
    m_lastKey = {};
  }
  // The key is not swallowed: the control with the focus still gets its arrow.
  return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------
// Showing the cards

void frmCardDesign::ShowTypeCard(int kind) {
  // For kinds 1 to 4 the caller sets m_strAddedHeading first, since the kind alone does not say
  // which of its headings to show.
  m_layout.m_iCardKind = kind;
  m_layout.m_iPage = 0;
  subRefreshCard();
  m_layout.intLayoutCardPage(m_layout.m_iPage);
  subShowFace();
}

void frmCardDesign::subRefreshCard() {
  m_layout.subRefreshCard();
  subShowFace();
}

void frmCardDesign::subShowFace() {
  picCard->update();
}

void frmCardDesign::vsfCardType_Click() {
  QTreeWidgetItem *current = vsfCardType->currentItem();
  if (!current || current == vsfCardType->topLevelItem(0)) return;
  // The tree has selection switched off, so the chosen row is marked by its background: all rows
  // go white, then the current one is tinted.
  for (QTreeWidgetItemIterator it(vsfCardType); *it; ++it) (*it)->setBackground(0, Qt::white);
  current->setBackground(0, QColor(0xFF, 0xE1, 0xE1));
  const QString parentKey = current->parent() ? current->parent()->text(1) : QString();
  // A row without a parent is a kind row, and any of these shows the main card, kind 0. A heading
  // row takes its kind from the parent's key: "N2" without its first character gives 2.
  if (parentKey.isEmpty()) {
    m_layout.m_iCardKind = 0;
    ShowTypeCard(0);
    return;
  }
  m_layout.m_strAddedHeading = current->text(0);
  const int kind = parentKey.mid(1).toInt();
  m_layout.m_iCardKind = kind;
  ShowTypeCard(kind);
}

void frmCardDesign::chkCompress_Click() {
  m_layout.m_blnCompress = chkCompress->isChecked();
  subRefreshCard();
}

void frmCardDesign::lblPage_Click() {
  m_layout.subNextCardPage();
  subShowFace();
}

// ---------------------------------------------------------------------------
// Touching up the card face

void frmCardDesign::cardFace_Click(QPoint twips) {
  CardPage &page = m_layout.page();
  CardLabel *l = orvelt::printing::cardLabelAt(page, twips);
  if (!l || l == &page.lblOutLine) return;
  if (l == &page.lblPage[0] || l == &page.lblPage[1]) {
    lblPage_Click();
    return;
  }
  // Selection has no flag set here: a label is selected by exchanging its two colours, and a
  // second click exchanges them back. Moving, zooming and deselecting then ask blnSelected().
  std::swap(l->lngBackColor, l->lngForeColor);
  subShowFace();
}

void frmCardDesign::cardFace_DblClick(QPoint twips) {
  CardPage &page = m_layout.page();
  CardLabel *l = orvelt::printing::cardLabelAt(page, twips);
  if (!l) return;
  if (l == &page.lblCallNo || l == &page.lblHeading || l == &page.lblTitle ||
      l->strName == QLatin1String("lblBody"))
    subQuickEdit(*l);
}

// Takes the key codes 37 to 40 for left, up, right and down. A step is 15 twips, 1/96 inch, and y
// grows downwards, so up is -15.
void frmCardDesign::Form_KeyDown(int keyCode) {
  switch (keyCode) {
    case 38:
      subMoveSelectedLabels(0, -15);
      break;
    case 40:
      subMoveSelectedLabels(0, 15);
      break;
    case 37:
      subMoveSelectedLabels(-15, 0);
      break;
    case 39:
      subMoveSelectedLabels(15, 0);
      break;
    default:
      break;
  }
}

void frmCardDesign::subMoveSelectedLabels(int dx, int dy) {
  for (CardLabel *l : m_layout.page().labels())
    if (l->blnSelected()) l->rect.translate(dx, dy);
  subShowFace();
}

void frmCardDesign::cmdEnlarge_Click() {
  subZoomSelectedLabels(2);
}

void frmCardDesign::cmdShrink_Click() {
  subZoomSelectedLabels(-2);
}

void frmCardDesign::subZoomSelectedLabels(int step) {
  for (CardLabel *l : m_layout.page().labels()) {
    if (!l->blnSelected()) continue;
    // The limit is tested before the step is added, so the last step may pass it: 14 grows to 16
    // and stops, while 9 grows through 15 to 17 and shrinks to 7.
    if ((step > 0 && l->font.dblSize < 16) || (step < 0 && l->font.dblSize > 8))
      l->font.dblSize += step;
  }
  subRefreshCard();
}

// The dialog answers through g_blnDlgOK and g_strDlgResult, not through the value of exec(). A
// confirmed text goes to the label and also to the field its part of the card is built from, so
// that laying the card out again does not bring the old text back.
void frmCardDesign::subQuickEdit(CardLabel &label) {
  {
    frmCardModify dialog(this);
    dialog.setLabelText(label.strText);
    dialog.exec();
  }
  if (!g_blnDlgOK) return;
  const QString text = g_strDlgResult;
  CardPage &page = m_layout.page();
  m_layout.setLabelCaption(label, text);
  if (&label == &page.lblHeading) {
    if (m_layout.m_iCardKind == 0)
      m_layout.m_text.g_strCardTitlePinyin = text;
    else
      m_layout.m_strAddedHeading = text;
  } else if (&label == &page.lblTitle) {
    // The label shows the heading after what the layout puts before it (the
    // body indent, or the part the outline label shows); the heading keeps
    // that part, so laying the card out again gives the text as edited.
    if (m_layout.m_iMarcType == 0) {
      // With an indent of 2, "  History" is kept as "History". If the user removed the blanks, the
      // text is kept whole.
      const QString indent(m_layout.m_iBodyIndent, u' ');
      m_layout.m_strMainHeading = text.startsWith(indent) ? text.mid(indent.size()) : text;
    } else {
      m_layout.m_strMainHeading = page.lblOutLine.strText + text;
    }
  } else if (label.strName == QLatin1String("lblBody")) {
    // The last two body lines are special: with 10 lines, index 8 is the tracing, index 9 the
    // holdings, and 0 to 7 are plain body text.
    const int i = label.intIndex;
    if (i == m_layout.m_iBodyLines - 2)
      m_layout.m_arrTracing = {text, text};
    else if (i == m_layout.m_iBodyLines - 1)
      m_layout.m_strHolding = text;
    else
      m_layout.setBodyCaption(i, text);
  }
  subShowFace();
}

// ---------------------------------------------------------------------------
// Printing

void frmCardDesign::subSetClientWidth(int pixels) {
  if (m_outer) {
    // The width of the subwindow's frame, measured before the inner width changes. With 516
    // outside and 500 inside it is 16, so a request for 400 makes the outer window 416.
    const int extra = m_outer->width() - width();
    setFixedWidth(pixels);
    m_outer->setFixedWidth(pixels + extra);
  } else {
    setFixedWidth(pixels);
  }
}

// The panel lies to the right of the face, so cutting the window to the face width puts it out of
// sight without hiding it.
void frmCardDesign::subNarrowWindow() {
  subSetClientWidth(twipsToPixels(kCardFaceWidth));
}

void frmCardDesign::subWidenWindow() {
  subSetClientWidth(twipsToPixels(kCardFaceWidth) + picControl->width());
}

// Done before printing from the window, because a selected label carries its exchanged colours in
// the page and a copy of the page would take them along.
void frmCardDesign::subDeselectCardFace() {
  for (CardLabel *l : m_layout.page().labels())
    if (l->blnSelected()) std::swap(l->lngBackColor, l->lngForeColor);
  subShowFace();
}

// Writes to the live parameters shared by the program, not to this window alone. An empty number
// box counts as 0, which leaves that kind out of the run even when it is ticked.
void frmCardDesign::subTakeOverChoices() {
  CardBaseParams &b = cardParams().cardBase;
  for (int k = 0; k < 5; ++k) {
    b.g_arrCardKindPrint[k] = chkHeading[k]->isChecked() ? 1 : 0;
    b.g_arrCardKindBaseNumber[k] = short(dblVal(txtNumber[k]->text()));
  }
}

// The card is refreshed before its pages are counted, since the count belongs to the current kind
// and heading. Page marks are set only on cards of more than one page.
void frmCardDesign::subCollectOneCard(std::vector<CardPage> &pages) {
  m_layout.m_iPage = 0;
  m_layout.subRefreshCard();
  m_layout.m_iPage = 0;
  const int last = m_layout.intPageCount() - 1;
  for (int p = 0; p <= last; ++p) {
    m_layout.intLayoutCardPage(p);
    if (last > 0) m_layout.subSetPageMarks(p);
    // A copy is stored, because the next page is laid out in the same object.
    pages.push_back(m_layout.page());
  }
}

std::vector<CardPage> frmCardDesign::arrCollectRunPages() {
  const CardBaseParams &b = cardParams().cardBase;
  const bool single = dblVal(startupSetting("BM_SingleCard")) == 1;
  std::vector<CardPage> pages;
  for (int k = 0; k < 5; ++k) {
    if (b.g_arrCardKindPrint[k] != 1) continue;
    m_layout.m_iCardKind = k;
    // Copies come out as sets: headings A and B with base number 2 give A, B, A, B. With
    // BM_SingleCard at 1 each pass stops after its first heading, giving A, A. rest is a fresh
    // copy for every pass, because taking headings off uses it up.
    for (int n = 0; n < b.g_arrCardKindBaseNumber[k]; ++n) {
      if (k == 0) {
        subCollectOneCard(pages);
        continue;
      }
      QString rest = m_layout.m_text.g_arrCardAddedHeadings[k - 1];
      while (!rest.trimmed().isEmpty()) {
        m_layout.m_strAddedHeading = strPopToken(rest, QString(kCR));
        subCollectOneCard(pages);
        if (single) break;
      }
    }
  }
  subShowFace();
  return pages;
}

// Returns 1 when printed, 0 when there was nothing to print or the user backed out, and -1 on
// failure, after the message has been shown and logged. Callers book work only on 1.
int frmCardDesign::intSendPages(const std::vector<CardPage> &pages, bool preview) {
  if (pages.empty()) return 0;
  const QString device = orvelt::ui::strJobPrinter(
      orvelt::getSetting(orvelt::settingsSection(), QStringLiteral("CardPrinter")));
  orvelt::ui::PrintJob job(device, QSize(kCardFaceWidth, kCardFaceHeight),
                           QString::fromUtf8("卡片 %1").arg(m_strMarcNo));
  const auto paint = [&pages](QPainter &p, int i) {
    orvelt::printing::paintCardPage(p, pages[size_t(i)]);
  };
  using orvelt::ui::PreviewResult;
  job.setParentWidget(this);
  // Closed is the starting value, so a direct print that was cancelled falls through to "nothing
  // printed" rather than to failure.
  PreviewResult r = PreviewResult::Closed;
  if (preview)
    r = orvelt::ui::showPrintPreview(job, int(pages.size()), paint, this);
  else if (job.print(int(pages.size()), paint))
    r = PreviewResult::Printed;
  else if (!job.cancelled())
    r = PreviewResult::Failed;
  // No PDF file named: nothing printed, nothing failed.
  if (r == PreviewResult::Closed) return 0;
  if (r == PreviewResult::Printed) return 1;
  const QString why = QString::fromUtf8("卡片打印失败：") + job.error();
  intShowMsg(QStringLiteral("E") + why);
  LIB_WriteLogFile(QStringLiteral("frmCardDesign"), why);
  return -1;
}

// Books one unit for each job sent, however many cards it held.
void frmCardDesign::subWriteWorkAndLog() {
  intAddWorkerJobQty(QStringLiteral("209"), 1, 0, 0);
  intWriteOperLog(QStringLiteral("20009"), m_strMarcNo);
}

void frmCardDesign::subUnloadWindow() {
  // Raised before hide(), which can trigger activation: Form_Activate must not make a window that
  // is going away the current one again.
  m_blnUnloading = true;
  QWidget *outer = m_outer ? static_cast<QWidget *>(m_outer) : this;
  outer->hide();
  // Deletion waits for the event loop, because this is reached from the window's own button
  // handlers. Deleting the subwindow takes the card window inside it along.
  outer->deleteLater();
}

// After -1 the window is hidden and due for deletion, so the caller should leave it alone. A
// result of 0 does not tell a printed run from one the user closed.
int frmCardDesign::intPrintAll(bool preview) {
  const std::vector<CardPage> pages = arrCollectRunPages();
  const int sent = intSendPages(pages, preview);
  if (sent < 0) {
    subUnloadWindow();
    return -1;
  }
  if (sent == 1) subWriteWorkAndLog();
  return 0;
}

int frmCardDesign::PrintOut() {
  return intPrintAll(false);
}

// Needs Form_Load to have run: the choices are read from the controls, and unfilled boxes would
// write zeros over the live parameters. The compress box is set before the run so that its handler
// has already updated the layout. The window is left narrow.
int frmCardDesign::AutoPrintOut() {
  subNarrowWindow();
  subTakeOverChoices();
  chkCompress->setChecked(cardParams().cardBase.g_intCardCompressLine != 0);
  return PrintOut();
}

void frmCardDesign::cmdPrint_Click() {
  if (intShowMsg(QStringLiteral("QCM005")) != 1) return;
  subDeselectCardFace();
  subNarrowWindow();
  subTakeOverChoices();
  // On failure intPrintAll has already unloaded the window, so it is not widened again.
  if (intPrintAll(true) < 0) return;
  subWidenWindow();
}

// Ignores the kind boxes and numbers, and one page goes out even if the card has several. Unlike a
// full run, a failure here leaves the window open.
void frmCardDesign::cmdPrintOne_Click() {
  if (intShowMsg(QStringLiteral("QCM005")) != 1) return;
  subDeselectCardFace();
  subNarrowWindow();
  // The page exactly as shown, with every change made on the face.
  const std::vector<CardPage> pages{m_layout.page()};
  if (intSendPages(pages, true) == 1) subWriteWorkAndLog();
  subWidenWindow();
}
