/*
 * Builds the record window's controls and carries it through load, activation, resizing and close,
 * handing the work on the field grid to an EditorGrid. Showing the window queues Form_Load, which
 * builds the toolbars, sizes the window and calls InitForm; that runs the loader chosen by
 * m_iLoadMode and arranges the result. Loading lets events run, so the window can be closed or
 * destroyed halfway: a QPointer to itself and m_bClosing are tested after such steps before any
 * member is touched. Layout figures are in twips and are converted to pixels where a widget is
 * sized.
 */
#include "recordwindow/frmmarcbrowse.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QRegularExpressionValidator>
#include <QResizeEvent>

#include <cmath>

#include "common/settingsregistry.h"
#include "common/ui/currentwindow.h"
#include "common/ui/formhelpers.h"
#include "common/ui/mainwindowservices.h"
#include "common/windowglobals.h"
#include "marc/holdings906.h"
#include "platform/settings.h"
#include "platform/ui/twips.h"
#include "platform/ui/windowrules.h"
#include "recordwindow/browserules.h"
#include "recordwindow/layout.h"
#include "recordwindow/recordwindowglobals.h"
#include "recordwindow/recordwindowhooks.h"
#include "recordwindow/toolbartables.h"

using orvelt::ui::OGrid;
namespace rw = orvelt::recordwindow;

namespace {

// Columns of the list: the bibliographic layout has 12, the authority 8;
// column 0 is the row header.
constexpr int kBiblioListCols = 12;
constexpr int kAuthorityListCols = 8;
// The holdings grid.
constexpr int kHoldingsCols = 23;
// Hidden at load unless g_blnHasOpacFlagCol is set. The number counts the row header as column 0.
constexpr int kHoldingsOpacCol = 20;
// The splitter's height.
constexpr int kSplitTwips = 60;

// Least sizes of the window, in twips: at load, and once shown.
constexpr int kLoadMinWidth = 4000;
// The load limits bound the size read from the settings.
constexpr int kLoadMinHeight = 3000;
// Form_Resize enforces these larger limits on later resizes: a window 5000 twips wide is above the
// load limit and is still widened to 9000.
constexpr int kShownMinWidth = 9000;
constexpr int kShownMinHeight = 5000;

QString listSetting(const char *key, const char *defaultText) {
  return orvelt::getSetting(orvelt::settingsSection(), QString::fromLatin1(key),
                            QString::fromLatin1(defaultText));
}

}  // namespace

// The controls must exist before the EditorGrid, which is given vsfBM and vsfHeight. Nothing is
// loaded here; that waits for the window to be shown.
frmMarcBrowse::frmMarcBrowse(QWidget *parent) : QWidget(parent) {
  setObjectName(QStringLiteral("frmMarcBrowse"));
  createControls();
  m_editGrid = std::make_unique<orvelt::editor::EditorGrid>(*this, vsfBM, vsfHeight);
  subConnectEditorEvents();
  m_arrAuLinks.resize(1);
  orvelt::ui::mainWindowServices().addWindow(this);
}

frmMarcBrowse::~frmMarcBrowse() {
  // A window of its own is hidden as it goes, which ends a cell edit still
  // open: that must not reach the handlers of a window half taken down.
  if (vsfBM) vsfBM->disconnect(this);
  // The editor grid works on the grids, which the widget tree deletes next.
  m_editGrid.reset();
  // The list's rows left to be written are written from this window.
  if (spdMarcLine) spdMarcLine->gridModel()->dropRowWriter();
}

// Creates the controls and connects their signals, without placing them: subArrangeLayout does
// that after the load. The toolbars stay empty until Form_Load fills them, and handlers can be
// reached before the load, which is why some test m_bLoaded.
void frmMarcBrowse::createControls() {
  const QFont barFont = fontForChoice({QString::fromUtf8("宋体"), 9, false});
  QFont boxFont = fontForChoice({QString::fromUtf8("宋体"), 10, false});
  // Set before makeBox measures the font, since the fixed height of the boxes comes from it.
  boxFont.setPointSizeF(10.5);

  auto makeBar = [&](const char *name) {
    auto *bar = new orvelt::ui::KeyedToolBar(this);
    bar->setObjectName(QString::fromLatin1(name));
    bar->setIconSize(QSize(16, 16));
    bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    bar->setFont(barFont);
    bar->setMovable(false);
    bar->setFloatable(false);
    return bar;
  };
  tbEditWindow = makeBar("tbEditWindow");
  tbBrowseWindow = makeBar("tbBrowseWindow");

  auto makeBox = [&](const char *name) {
    auto *box = new QLineEdit(QStringLiteral("1"));
    box->setObjectName(QString::fromLatin1(name));
    box->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    box->setFont(boxFont);
    box->setFixedHeight(QFontMetrics(boxFont).height() + 6);
    // Digits only, also from an input method or a paste.
    box->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), box));
    return box;
  };
  txtPointer = makeBox("txtPointer");
  txtPointerEdit = makeBox("txtPointerEdit");
  // The two boxes show the same number.
  connect(txtPointer, &QLineEdit::textChanged, this, [this](const QString &t) {
    // The comparison stops the two boxes from answering each other. Without it the box being typed
    // in would get its own text back through setText, which moves the caret to the end.
    if (txtPointerEdit->text() != t) txtPointerEdit->setText(t);
  });
  connect(txtPointerEdit, &QLineEdit::textChanged, this, [this](const QString &t) {
    if (txtPointer->text() != t) txtPointer->setText(t);
  });
  // Keys in both boxes pass through eventFilter first, which hands them to the KeyPress handlers.
  txtPointer->installEventFilter(this);
  txtPointerEdit->installEventFilter(this);

  picMarcInfo = new QWidget(this);
  picMarcInfo->setObjectName(QStringLiteral("picMarcInfo"));
  txtMarcInfo = new QLineEdit(picMarcInfo);
  txtMarcInfo->setObjectName(QStringLiteral("txtMarcInfo"));
  txtMarcInfo->setReadOnly(true);
  txtMarcInfo->setFocusPolicy(Qt::ClickFocus);
  picMarcInfo->setFixedHeight(txtMarcInfo->sizeHint().height());

  vsfBM = new OGrid(this);
  vsfBM->setObjectName(QStringLiteral("vsfBM"));
  vsfHeight = new OGrid(this);
  vsfHeight->setObjectName(QStringLiteral("vsfHeight"));
  vsfHeight->hide();

  spdProject = new OGrid(this);
  spdProject->setObjectName(QStringLiteral("spdProject"));
  spdProject->setFamily(orvelt::ui::OGrid::Family::Spread);
  spdProject->setFixedRows(1);
  spdProject->setFixedCols(1);
  // One more than the holdings columns, for the row header at column 0.
  spdProject->setCols(kHoldingsCols + 1);
  spdProject->setRows(1);
  spdProject->setSelectionBehavior(QAbstractItemView::SelectRows);
  spdProject->setSelectionMode(QAbstractItemView::SingleSelection);
  spdProject->hide();

  lsvCheckInfo = new QTreeWidget(this);
  lsvCheckInfo->setObjectName(QStringLiteral("lsvCheckInfo"));
  lsvCheckInfo->setColumnCount(2);
  lsvCheckInfo->setHeaderLabels({QString::fromUtf8("[×] Marc字段"), QString::fromUtf8("错误描述")});
  lsvCheckInfo->setRootIsDecorated(false);
  // A header section emits sectionClicked only when sections are clickable, and that click is what
  // closes the check list.
  lsvCheckInfo->header()->setSectionsClickable(true);
  connect(lsvCheckInfo->header(), &QHeaderView::sectionClicked, this,
          [this](int column) { lsvCheckInfo_ColumnClick(column); });
  lsvCheckInfo->hide();

  picSplit = new QWidget(this);
  picSplit->setObjectName(QStringLiteral("picSplit"));
  picSplit->setCursor(Qt::SizeVerCursor);
  picSplit->setFixedHeight(orvelt::ui::twipsToPixels(kSplitTwips));
  picSplit->hide();
  lblSplit = new QWidget(this);
  lblSplit->setObjectName(QStringLiteral("lblSplit"));
  lblSplit->setAutoFillBackground(true);
  QPalette dark = lblSplit->palette();
  dark.setColor(QPalette::Window, Qt::darkGray);
  lblSplit->setPalette(dark);
  lblSplit->hide();

  spdMarcLine = new OGrid(this);
  spdMarcLine->setObjectName(QStringLiteral("spdMarcLine"));
  spdMarcLine->setFamily(orvelt::ui::OGrid::Family::Spread);
  spdMarcLine->setFixedRows(1);
  spdMarcLine->setFixedCols(1);
  spdMarcLine->setCols(kBiblioListCols + 1);
  spdMarcLine->setRows(1);
  spdMarcLine->setSelectionBehavior(QAbstractItemView::SelectRows);
  spdMarcLine->setSelectionMode(QAbstractItemView::ExtendedSelection);
  spdMarcLine->setEditTriggers(QAbstractItemView::NoEditTriggers);
  spdMarcLine->setCornerSelectsAll(false);
  spdMarcLine->hide();
  // The grid signals give row and then column, while the handlers take column and then row, so
  // these lambdas swap the two.
  connect(spdMarcLine, &OGrid::cellClicked, this,
          [this](int row, int col) { spdMarcLine_Click(col, row); });
  connect(spdMarcLine, &OGrid::fixedCellClicked, this,
          [this](int row, int col) { spdMarcLine_Click(col, row); });
  connect(spdMarcLine, &OGrid::cellDoubleClicked, this,
          [this](int row, int col) { spdMarcLine_DblClick(col, row); });
  connect(spdMarcLine->horizontalHeader(), &QHeaderView::sectionResized, this,
          [this](int section, int, int) {
            // Width changes from before Form_Load are dropped; m_bLoaded is set at its very start,
            // so those made during the load do pass.
            if (!m_bLoaded) return;
            // The header counts only the scrolling columns: with one fixed column, section 3 is
            // grid column 4.
            const int col = section + spdMarcLine->fixedCols();
            spdMarcLine_ColWidthChange(col, col);
          });
  picSplit->installEventFilter(this);

  auto makeTimer = [&](const char *name, int interval) {
    auto *t = new QTimer(this);
    t->setObjectName(QString::fromLatin1(name));
    // An interval of 0 is left unset here. Form_Load gives tmrCalis and tmrCalisDown theirs, which
    // must come before they are started, as a QTimer with no interval fires on every pass of the
    // event loop.
    if (interval > 0) t->setInterval(interval);
    return t;
  };
  tmrSlide = makeTimer("tmrSlide", 0);
  tmrClose = makeTimer("tmrClose", 100);
  tmrCalis = makeTimer("tmrCalis", 0);
  tmrCalisDown = makeTimer("tmrCalisDown", 0);
  tmrRecovery = makeTimer("tmrRecovery", 1500);
  connect(tmrRecovery, &QTimer::timeout, this, [this] { blnKeepRecovery(); });
  // Runs from construction on, every 1.5 seconds, so blnKeepRecovery can be called before
  // Form_Load has run.
  tmrRecovery->start();
  connect(tmrCalisDown, &QTimer::timeout, this, &frmMarcBrowse::tmrCalisDown_Timer);

  connect(tbBrowseWindow, &orvelt::ui::KeyedToolBar::buttonClicked, this,
          &frmMarcBrowse::tbBrowseWindow_ButtonClick);
  connect(tbEditWindow, &orvelt::ui::KeyedToolBar::buttonClicked, this,
          &frmMarcBrowse::tbEditWindow_ButtonClick);
  connect(tbEditWindow, &orvelt::ui::KeyedToolBar::menuItemClicked, this,
          [this](const QString &, const QString &item) { tbEditWindow_ButtonMenuClick(item); });
  subConnectRecordDrag();
  // What a postponed close does when the timer fires is the remote side's.
  connect(tmrClose, &QTimer::timeout, this, [this] { rw::recordWindowHooks().closeTimer(*this); });
}

// ---------------------------------------------------------------------------
// The window around the widget

QWidget *frmMarcBrowse::outerWindow() const {
  // Inside an MDI area the subwindow carries the frame and the size; otherwise the widget is its
  // own window. Code that sizes or tests the state of the window must go through this.
  if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget())) return sub;
  return const_cast<frmMarcBrowse *>(this);
}

// The outer sizes include the title bar and borders, the client sizes below are the widget's own
// area; the two are not interchangeable in layout sums.
int frmMarcBrowse::outerWidthTwips() const {
  return orvelt::ui::pixelsToTwips(outerWindow()->frameGeometry().width());
}
int frmMarcBrowse::outerHeightTwips() const {
  return orvelt::ui::pixelsToTwips(outerWindow()->frameGeometry().height());
}
int frmMarcBrowse::clientWidthTwips() const {
  return orvelt::ui::pixelsToTwips(width());
}
int frmMarcBrowse::clientHeightTwips() const {
  return orvelt::ui::pixelsToTwips(height());
}

// Called on every show and again by Form_Load; an unchanged parent returns at once, so the
// activation signal is not connected twice for it.
void frmMarcBrowse::attachToOuterWindow() {
  auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget());
  if (sub == m_outer) return;
  m_outer = sub;
  if (!sub) return;
  if (QMdiArea *area = sub->mdiArea())
    connect(area, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow *w) {
      // The area announces the activation of any of its subwindows, so the handler picks out its
      // own. It also waits for the load, because Form_Activate works with toolbars that are not
      // filled before.
      if (w && w == m_outer && !m_bClosing && m_bLoaded) Form_Activate();
    });
}

// Returns false when the events just processed destroyed or closed the window; the caller must
// then return without touching a member. The pointer is tested first, because m_bClosing cannot be
// read from a deleted object.
bool frmMarcBrowse::subYield() {
  QPointer<frmMarcBrowse> self(this);
  QCoreApplication::processEvents();
  return self && !self->m_bClosing;
}

// The kind alone does not decide: outside load mode 4 intZ39TargetOf treats the same kind like any
// other and may read a target number from it.
bool frmMarcBrowse::blnIsDataCentreEntry(const typMarcRecord &record) const {
  return record.intKind == MarcKindDataCentre && m_iLoadMode == 4;
}

// A kind at or above MarcKindZ3950 carries the target's index as its distance from it:
// MarcKindZ3950 + 2 is target 2. The result -1 means no target, so callers must test for 0 or more
// before indexing.
int frmMarcBrowse::intZ39TargetOf(const typMarcRecord &record) const {
  if (record.intKind < MarcKindZ3950 || blnIsDataCentreEntry(record)) return -1;
  return record.intKind - MarcKindZ3950;
}

int frmMarcBrowse::shownEntryKind() const {
  // The index must lie within both the array and the total, as the array may be longer than the
  // number of entries in use. No shown entry gives -1.
  return m_iCurMarc >= 0 && m_iCurMarc < m_arrMarc.size() && m_iCurMarc < m_iMarcTotalNum
             ? m_arrMarc[m_iCurMarc].intKind
             : -1;
}

bool frmMarcBrowse::shownEntryDeleted() const {
  // The flags are a list of their own, so an entry beyond its end counts as not deleted.
  return m_iCurMarc >= 0 && m_iCurMarc < m_arrMarcDeleted.size() && m_arrMarcDeleted[m_iCurMarc];
}

int frmMarcBrowse::toolbarHeightTwips() const {
  // Uses the size hint, which does not depend on the bar being visible or already laid out.
  return orvelt::ui::pixelsToTwips(tbBrowseWindow->sizeHint().height());
}

int frmMarcBrowse::infoLineHeightTwips() const {
  return orvelt::ui::pixelsToTwips(picMarcInfo->height());
}

// ---------------------------------------------------------------------------
// Events

void frmMarcBrowse::showEvent(QShowEvent *event) {
  QWidget::showEvent(event);
  attachToOuterWindow();
  // The load lets events run and may close the window, so it runs outside
  // the show; the opener runs it at once.
  if (!m_bLoaded)
    QTimer::singleShot(0, this, [this] {
      // Tested again when the timer fires, because by then the opener may have run the load itself
      // or the window may have been closed.
      if (!m_bLoaded && !m_bClosing) Form_Load();
    });
}

void frmMarcBrowse::resizeEvent(QResizeEvent *event) {
  QWidget::resizeEvent(event);
  // Resizes before the load are ignored; InitForm arranges the controls itself once there is
  // something to show.
  if (m_bLoaded) Form_Resize();
}

void frmMarcBrowse::closeEvent(QCloseEvent *event) {
  // A close that has already gone through is accepted at once, so the questions are not asked and
  // the unloading is not done a second time.
  if (m_bClosing) {
    event->accept();
    return;
  }
  // Either step can refuse by setting cancel, and Form_Unload is not reached when the query has
  // refused.
  int cancel = 0;
  Form_QueryUnload(cancel, 0);
  if (!cancel) Form_Unload(cancel);
  if (cancel) {
    event->ignore();
    return;
  }
  QWidget::closeEvent(event);
  event->accept();
  // Set only after both steps agreed, so a refused close leaves a window whose handlers still
  // work.
  m_bClosing = true;
  // Closed, its edits were saved or given up.
  blnKeepRecovery();
}

void frmMarcBrowse::changeEvent(QEvent *event) {
  QWidget::changeEvent(event);
  // A window of its own (no MDI area) is activated as a top-level window.
  if (event->type() == QEvent::ActivationChange && !m_outer && isWindow() && isActiveWindow() &&
      m_bLoaded && !m_bClosing)
    Form_Activate();
}

namespace {

// Mouse buttons and keys as the splitter's handlers take them.
int buttonCode(Qt::MouseButtons b) {
  // A bit mask, so buttons held together add up: left and right give 3.
  return (b & Qt::LeftButton ? 1 : 0) | (b & Qt::RightButton ? 2 : 0) |
         (b & Qt::MiddleButton ? 4 : 0);
}
// Adds up in the same way: Shift with Ctrl gives 3.
int shiftCode(Qt::KeyboardModifiers m) {
  return (m & Qt::ShiftModifier ? 1 : 0) | (m & Qt::ControlModifier ? 2 : 0) |
         (m & Qt::AltModifier ? 4 : 0);
}

}  // namespace

// Turns mouse events on the splitter and key presses in the number boxes into handler calls.
// Splitter events end here; a key goes on to its box only if the handler lets it.
bool frmMarcBrowse::eventFilter(QObject *watched, QEvent *event) {
  if (watched == picSplit) {
    const QEvent::Type t = event->type();
    if (t == QEvent::MouseButtonPress || t == QEvent::MouseMove ||
        t == QEvent::MouseButtonRelease) {
      auto *m = static_cast<QMouseEvent *>(event);
      const double x = orvelt::ui::pixelsToTwips(int(m->position().x()));
      const double y = orvelt::ui::pixelsToTwips(int(m->position().y()));
      const int shift = shiftCode(m->modifiers());
      // Press and release pass the button that changed; a move passes the buttons held down,
      // because Qt reports no single button for a move.
      if (t == QEvent::MouseButtonPress)
        picSplit_MouseDown(buttonCode(m->button()), shift, x, y);
      else if (t == QEvent::MouseMove)
        picSplit_MouseMove(buttonCode(m->buttons()), shift, x, y);
      else
        picSplit_MouseUp(buttonCode(m->button()), shift, x, y);
      return true;
    }
  }
  if ((watched == txtPointerEdit || watched == txtPointer) && event->type() == QEvent::KeyPress) {
    auto *key = static_cast<QKeyEvent *>(event);
    // Enter and Backspace get the codes 13 and 8 explicitly, and other keys the code of the first
    // character they type. A key that types nothing stays 0.
    int ascii = 0;
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
      ascii = 13;
    else if (key->key() == Qt::Key_Backspace)
      ascii = 8;
    else if (!key->text().isEmpty())
      ascii = key->text().at(0).unicode();
    if (ascii == 0) return false;  // arrows and the like move the caret
    // The handler returns true to let the box have the key, whereas a filter returns true to stop
    // it, hence the negation.
    return watched == txtPointer ? !txtPointer_KeyPress(ascii) : !txtPointerEdit_KeyPress(ascii);
  }
  return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------
// Set-up

void frmMarcBrowse::Form_Load() {
  if (m_bLoaded) return;
  // Set before events are let run below, so that the load queued by showEvent finds it and does
  // not start a second one.
  m_bLoaded = true;
  attachToOuterWindow();
  if (!subYield()) return;
  // Claimed before the load steps, so code that acts on the current record window through these
  // globals finds this one.
  g_frmCallerMarc = this;
  g_frmCurMarc = this;
  const int delay = orvelt::intCalisDelaySeconds();
  tmrCalis->setInterval(delay * 1000);
  tmrCalisDown->setInterval(delay * 1000);
  m_bModified = false;
  // The buttons must exist before subInitWindowControls and InitForm look them up by key; a key
  // not found is silently passed over.
  subBuildToolbars();

  subSetListFont(spdMarcLine);
  // Rows as high as the list font needs.
  spdMarcLine->verticalHeader()->setDefaultSectionSize(QFontMetrics(spdMarcLine->font()).height() +
                                                       6);
  // Measured after the list font is set, since the digit's width depends on it. The lower bound of
  // one pixel keeps the unit from being zero.
  m_listCharTwips = orvelt::ui::pixelsToTwips(
      std::max(1, QFontMetrics(spdMarcLine->font()).horizontalAdvance(QLatin1Char('0'))));
  // Columns 4 to 8 take their width from the settings, with the default given both as text for a
  // missing key and as a number for listWidthSetting. Columns 1 to 3 and 9 are fitted to their
  // content.
  setColWidthChars(4, rw::listWidthSetting(listSetting("CallNoWidth", "14"), 14));
  setColWidthChars(5, rw::listWidthSetting(listSetting("TitleWidth", "20"), 20));
  setColWidthChars(6, rw::listWidthSetting(listSetting("AuthorWidth", "14"), 14));
  setColWidthChars(7, rw::listWidthSetting(listSetting("PubWidth", "14"), 14));
  setColWidthChars(8, rw::listWidthSetting(listSetting("ISBNWidth", "13.5"), 13.5));
  spdMarcLine->autoSizeCols(1, 3);
  spdMarcLine->autoSizeCols(9, 9);

  if (!g_blnHasOpacFlagCol) spdProject->setColHidden(kHoldingsOpacCol, true);
  subSetListFont(spdProject);

  subInitWindowControls();
  // InitForm runs a loader and may open the editor, either of which can end with this window gone,
  // so nothing after it may use a member untested.
  QPointer<frmMarcBrowse> self(this);
  InitForm();
  if (!self || m_bClosing) return;
  subYield();
  if (!self || m_bClosing) return;
  // The area activated the window when it was shown, before its load; the
  // activation (the MARC menu, the shown record's status) comes now.
  const bool active = m_outer
                          ? m_outer->mdiArea() && m_outer->mdiArea()->activeSubWindow() == m_outer
                          : isActiveWindow();
  if (active) Form_Activate();
}

void frmMarcBrowse::subInitWindowControls() {
  QWidget *outer = outerWindow();
  // A maximised window keeps its size; the saved one applies only to a window in its normal state.
  if (!outer->isMaximized()) {
    const int w =
        rw::windowSizeSetting(listSetting("MarcWindowWidth", "13000"), 13000, kLoadMinWidth);
    const int h =
        rw::windowSizeSetting(listSetting("MarcWindowHeight", "8000"), 8000, kLoadMinHeight);
    outer->resize(orvelt::ui::twipsToPixels(w), orvelt::ui::twipsToPixels(h));
    // A size saved on a larger screen still opens inside this one.
    orvelt::ui::fitWindowInside(outer);
  }
  for (const rw::ToolTipDef &t : rw::browseSecondTexts())
    if (auto *b = tbBrowseWindow->button(QString::fromLatin1(t.key)))
      b->setToolTip(QString::fromUtf8(t.text));
  if (g_frmZ39LinkWindow == this) {
    if (auto *b = tbBrowseWindow->button(QStringLiteral("Z39Auto"))) b->setVisible(false);
    if (auto *b = tbBrowseWindow->button(QStringLiteral("OpenFile"))) b->setVisible(false);
    if (auto *b = tbEditWindow->button(QStringLiteral("Z39Auto"))) b->setVisible(false);
  }
  // Hides the last three holdings columns, 21 to 23.
  for (int c = kHoldingsCols - 2; c <= kHoldingsCols; ++c) spdProject->setColHidden(c, true);
  subSetEditFont(vsfBM);
  subSetEditFont(vsfHeight);
}

void frmMarcBrowse::InitForm() {
  // Puts counters, toolbars and grids into their starting state, runs the loader and arranges the
  // window around what it brought. The counters are zeroed before the loader runs, so that the
  // caption shows only the figures of this load.
  g_frmCurMarc = this;
  m_iMarcTotalNum = 0;
  m_lngLocalCount = 0;
  m_lngStoreCount = 0;
  m_lngZ39Added = 0;
  m_lngZ39Rejected = 0;
  m_bSearching = false;
  spdMarcLine->setTextMatrix(0, listIndexCol(), QStringLiteral("0"));
  for (const char *key : {"Stop", "Print", "CallNoCheck", "GetFullMarc"})
    if (auto *b = tbBrowseWindow->button(QString::fromLatin1(key))) b->setVisible(false);
  subSetEditToolState(QString(), false);
  for (const char *key : {"UploadModify", "UploadDel"})
    if (auto *b = tbEditWindow->button(QString::fromLatin1(key))) b->setVisible(false);
  tbEditWindow->hide();
  tbBrowseWindow->show();
  subClearAuthLinks();
  subInitEditGrid();

  subTakeHitList();
  m_bCurUnread = false;
  int loaded = 0;
  QPointer<frmMarcBrowse> self(this);
  // A mode outside the table, or one with no loader set, leaves loaded at 0 and ends as a failed
  // load.
  if (m_iLoadMode >= 0 && m_iLoadMode < int(rw::recordWindowHooks().loaders.size())) {
    // Taken as a copy, so the call stays valid even if the hooks are changed while the loader
    // runs.
    const auto loader = rw::recordWindowHooks().loaders[size_t(m_iLoadMode)];
    if (loader) loaded = loader(*this);
  }
  if (!self || m_bClosing) return;
  if (loaded == 0) {
    // A failed load returns before caption, record and layout are set up; m_bLoadFailed is how
    // other code can tell this from a list that loaded but is empty.
    m_bLoadFailed = true;
    return;
  }
  m_bLoadFailed = false;
  subShowCaptionCount();
  MARC_Edit_ShowSrc();

  m_iMarcShowMode = 0;
  if (m_iMarcTotalNum > 0) {
    m_iMarcShowMode = 1;
    MARC_BROWSE_ChangeMarcBrowseMode();
  }
  spdMarcLine->hide();
  m_bMARC_BROWSE_ShowProject = false;
  spdProject->hide();
  m_iSplitTop = rw::splitTopAtSetUp(clientHeightTwips());
  lblSplit->hide();
  lsvCheckInfo->hide();
  subArrangeLayout();

  if (rw::blnOpensEditorAtOnce(m_iLoadMode, g_strMarcWinTitle, m_iMarcTotalNum)) MARC_BROWSE_Edit();
  if (m_iLoadMode == 1) rw::recordWindowHooks().showCaptionStatus(*this);
}

void frmMarcBrowse::Form_Activate() {
  // The main window's menu and status line are shared by the record windows, so each activation
  // points the globals here and sets the menu items anew from this window's own edit state.
  g_frmCallerMarc = this;
  g_frmCurMarc = this;
  if (m_typCurMarc.intKind == MarcKindBiblio)
    orvelt::ui::mainWindowServices().SetStatus(0, m_typCurMarc.strMarcNo);
  else
    g_strStatusText.clear();
  orvelt::ui::mainWindowServices().setMenuItemEnabled(QStringLiteral("mnuMarcBrowse"), true);
  subSetEditToolState(QString(), m_iEditMode == 1);
}

void frmMarcBrowse::Form_Resize() {
  if (m_bResizing) return;
  QWidget *outer = outerWindow();
  if (outer->isMinimized()) return;
  if (width() == 0 && height() == 0) return;
  // Resizing the outer window below brings another resizeEvent into this method; the flag makes
  // that inner call return at once.
  m_bResizing = true;
  // A maximised window cannot be sized.
  if (!outer->isMaximized()) {
    const QSize least(orvelt::ui::twipsToPixels(kShownMinWidth),
                      orvelt::ui::twipsToPixels(kShownMinHeight));
    const QSize now = outer->frameGeometry().size();
    // The minimum is measured with the frame, but resize takes the size without it, so only the
    // shortfall is added. A frame 500 pixels wide with a minimum of 600 grows by 100, and a
    // dimension already large enough grows by 0.
    if (now.width() < least.width() || now.height() < least.height())
      outer->resize(outer->size() + (least.expandedTo(now) - now));
  }
  const int h = clientHeightTwips() - orvelt::ui::pixelsToTwips(tbEditWindow->sizeHint().height()) -
                infoLineHeightTwips();
  // In a window lower than the toolbar and information line together the remainder is not
  // positive, and the grid then keeps its height.
  if (h > 0) vsfBM->resize(vsfBM->width(), orvelt::ui::twipsToPixels(h));
  subArrangeLayout();
  m_bResizing = false;
}

void frmMarcBrowse::subSetListColumns(int kind) {
  OGrid &g = *spdMarcLine;
  // Leaves only the title row, so entries already in the list are dropped: the columns must be
  // chosen before the list is filled.
  g.setRows(1);
  if (kind == 0) {
    static const char *const kTitles[] = {"MARC记录号/来源", "状态", "类型",
                                          "索书号/分类号",   "题名", "责任者",
                                          "出版社",          "ISBN", "出版年"};
    if (g.cols() != kBiblioListCols + 1) g.setCols(kBiblioListCols + 1);
    // Titles are stored from index 0 and columns start at 1 after the row header, hence c - 1.
    // Columns 10 to 12 have no title and are hidden.
    for (int c = 1; c <= 9; ++c) g.setTextMatrix(0, c, QString::fromUtf8(kTitles[c - 1]));
    for (int c = 10; c <= kBiblioListCols; ++c) g.setColHidden(c, true);
  } else {
    static const char *const kTitles[] = {"规范记录号", "状态",       "类型",       "分类号",
                                          "规范词",     "单纯参照词", "相关参照词", "ISBN/ISSN"};
    g.setCols(kAuthorityListCols + 1);
    for (int c = 1; c <= kAuthorityListCols; ++c)
      g.setTextMatrix(0, c, QString::fromUtf8(kTitles[c - 1]));
    g.setColHidden(kAuthorityListCols, true);
    for (int c = 9; c <= 11; ++c) g.setColHidden(c, true);
  }
}

void frmMarcBrowse::subShowCaptionCount() {
  // One count per remote target, in the order of m_arrZ39Target, for the caption rule to combine
  // with the local figures.
  QVector<int> counts;
  for (const typZ39Target &t : m_arrZ39Target) counts << t.intCount;
  const QString caption = rw::strCaptionCount(g_strMarcWinTitle, m_iLoadMode, m_iMarcTotalNum,
                                              m_lngLocalCount, m_lngStoreCount, counts);
  setWindowTitle(caption);
  // Kept apart from the window title, so the counted caption survives if the title is changed.
  m_strBrowseCaption = caption;
}

void frmMarcBrowse::CloseWindow() {
  // Guarded because unloading may delete this very window.
  QPointer<QWidget> me(this);
  subUnloadForm(me);
}

// ---------------------------------------------------------------------------
// The editor grid

void frmMarcBrowse::subInitEditGrid() {
  m_editGrid->subInitEditGrid();
}
void frmMarcBrowse::subRecordToGrid(const typMarcRecord &record) {
  // Undo takes back only what was done to the record the grid shows.
  m_editGrid->undo().clear();
  m_editGrid->subRecordToGrid(record);
}
int frmMarcBrowse::intGridToRecord(typMarcRecord &record, int intBuildOnly) {
  // The simple view's grid is no record: a build takes the record with the
  // typed values, a stamped rebuild (a save) is refused.
  if (m_iEditMode == 2) {
    // Tests the build flag first, so the refusal is raised only for a stamped rebuild; any other
    // build goes on to the line below.
    if (intBuildOnly == 0 && blnRefuseInSimpleView()) return -1;
    record = typRecordWithSimpleView();
    return 0;
  }
  return m_editGrid->intGridToRecord(record, intBuildOnly);
}
int frmMarcBrowse::intGridToRecordUnicode(typMarcRecord &record, int intBuildOnly) {
  // Refuses every build in the simple view, whatever intBuildOnly says, unlike intGridToRecord.
  if (blnRefuseInSimpleView()) return -1;
  return m_editGrid->intGridToRecordUnicode(record, intBuildOnly);
}
void frmMarcBrowse::subSetGridColors() {
  m_editGrid->subSetGridColors();
}
int frmMarcBrowse::subCommitEditText() {
  // Text still in an open cell edit is not yet in the grid, so this goes before reading the rows,
  // as MARC_EDIT_bCheck does.
  return m_editGrid->subCommitEditText();
}
void frmMarcBrowse::subSetGridData(int row, const QString &text) {
  m_editGrid->subSetGridData(row, text);
}
void frmMarcBrowse::subSetGridTag(int row, const QString &text) {
  m_editGrid->subSetGridTag(row, text);
}
void frmMarcBrowse::subSetGridInd(int row, const QString &text) {
  m_editGrid->subSetGridInd(row, text);
}
QString frmMarcBrowse::varGetGridTag(int row) const {
  return m_editGrid->varGetGridTag(row);
}
int frmMarcBrowse::subDeleteGridRow(int row) {
  // Later rows move up by one after a deletion, so several rows are deleted from the bottom
  // upwards, as Undo does.
  return m_editGrid->subDeleteGridRow(row);
}
