/*
 * Edits a fixed-length field position by position, with a box for each position, a list of codes
 * for the current one and the whole text in a line on top. m_edit holds the state and the controls
 * mirror it: a change goes into m_edit first, then subFillBoxes and subWriteWhole copy the outcome
 * back. blnLoad must succeed before the dialog is shown; it reads iMarcType, g_strCurFieldTag and
 * g_strEditBuffer. The answer returns in g_strEditBuffer, which is empty after a cancel or a
 * failed load. The two derived dialogs differ in the flag they pass to the base.
 */
#include "aids/frmfixfieldinput.h"

#include <QFocusEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>

#include "common/ui/formhelpers.h"
#include "common/windowglobals.h"
#include "platform/ui/twips.h"

using namespace Qt::StringLiterals;

namespace {

// The rows the designs make: 22 in the CNMARC dialog, 23 in the USMARC one.
constexpr int kCnRows = 22;
constexpr int kUsRows = 23;
// The least width of the code list; subFitToScreen counts on the same value when it works out the
// dialog's width.
constexpr int kListWidth = 300;

}  // namespace

FixFieldInputBase::FixFieldInputBase(QWidget *parent, bool usmarc)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      m_usmarc(usmarc) {
  setModal(true);
  txtFieldContent = new QLineEdit(this);
  txtFieldContent->setObjectName(u"txtFieldContent"_s);
  // "Fixedsys" 12 on the machines the files were made on.
  txtFieldContent->setFont(fontForChoice({u"DejaVu Sans Mono"_s, 12, false}));

  fraFrames = new QScrollArea(this);
  fraFrames->setObjectName(u"fraFrames"_s);
  fraFrames->setFrameShape(QFrame::NoFrame);
  // Made without a parent because setWidget on the next line hands it to the scroll area.
  m_rows = new QWidget;
  fraFrames->setWidget(m_rows);
  // The rows are placed by hand, so the container must keep the size subBuildFrames gives it; the
  // area scrolls when that is larger than the view.
  fraFrames->setWidgetResizable(false);
  lblPointer = new QLabel(u">"_s, m_rows);
  lblPointer->setObjectName(u"lblPointer"_s);
  // m_rows has no layout, so the pointer gets its size here and its place in subMakeCurrent.
  lblPointer->resize(lblPointer->sizeHint());

  lblDocTypeCaption = new QLabel(this);
  lblDocType = new QLabel(this);
  lblDocType->setObjectName(u"lblDocType"_s);
  lstEntry = new QListWidget(this);
  lstEntry->setObjectName(u"lstEntry"_s);
  cmdOK = new QPushButton(this);
  cmdOK->setObjectName(u"cmdOK"_s);
  cmdCancel = new QPushButton(this);
  cmdCancel->setObjectName(u"cmdCancel"_s);
  cmdSelect = new QPushButton(this);
  cmdSelect->setObjectName(u"cmdSelect"_s);
  cmdSubField = new QPushButton(this);
  cmdSubField->setObjectName(u"cmdSubField"_s);
  // No button is the default: Enter moves between the position boxes.
  for (QPushButton *b : {cmdOK, cmdCancel, cmdSelect, cmdSubField}) {
    b->setAutoDefault(false);
    b->setDefault(false);
  }

  auto *docType = new QHBoxLayout;
  docType->addWidget(lblDocTypeCaption);
  docType->addWidget(lblDocType, 1);
  auto *right = new QVBoxLayout;
  right->addLayout(docType);
  right->addWidget(lstEntry, 1);
  auto *selectRow = new QHBoxLayout;
  selectRow->addStretch();
  selectRow->addWidget(cmdSelect);
  right->addLayout(selectRow);
  auto *middle = new QHBoxLayout;
  middle->addWidget(fraFrames, 1);
  middle->addLayout(right);
  auto *buttons = new QHBoxLayout;
  buttons->addWidget(cmdSubField);
  buttons->addStretch();
  buttons->addWidget(cmdOK);
  buttons->addWidget(cmdCancel);
  auto *all = new QVBoxLayout(this);
  all->addWidget(txtFieldContent);
  all->addLayout(middle, 1);
  all->addLayout(buttons);
  lstEntry->setMinimumWidth(kListWidth);
  lblDocTypeCaption->setVisible(m_usmarc);
  lblDocType->setVisible(m_usmarc);

  connect(txtFieldContent, &QLineEdit::textChanged, this,
          &FixFieldInputBase::txtFieldContent_Change);
  connect(cmdOK, &QPushButton::clicked, this, &FixFieldInputBase::cmdOK_Click);
  connect(cmdCancel, &QPushButton::clicked, this, &FixFieldInputBase::cmdCancel_Click);
  connect(cmdSelect, &QPushButton::clicked, this, &FixFieldInputBase::cmdSelect_Click);
  connect(cmdSubField, &QPushButton::clicked, this, &FixFieldInputBase::cmdSubField_Click);
  connect(lstEntry, &QListWidget::itemClicked, this, &FixFieldInputBase::lstEntry_Click);
  connect(lstEntry, &QListWidget::itemDoubleClicked, this, &FixFieldInputBase::lstEntry_DblClick);
  // Esc cancels from every control: the dialog sees the keys first.
  for (QWidget *w : {static_cast<QWidget *>(txtFieldContent), static_cast<QWidget *>(lstEntry),
                     static_cast<QWidget *>(cmdOK), static_cast<QWidget *>(cmdCancel),
                     static_cast<QWidget *>(cmdSelect), static_cast<QWidget *>(cmdSubField),
                     static_cast<QWidget *>(fraFrames)})
    w->installEventFilter(this);

  subSetCaptions();
}

FixFieldInputBase::~FixFieldInputBase() {
  // The boxes lose the focus while they are destroyed; nothing is left then.
  for (QObject *o : findChildren<QWidget *>()) o->removeEventFilter(this);
}

void FixFieldInputBase::subSetCaptions() {
  cmdOK->setText(u"确定(&O)"_s);
  cmdCancel->setText(u"取消(&C)"_s);
  cmdSelect->setText(u"选择(&L)"_s);
  lblDocTypeCaption->setText(u"资料类型："_s);
}

bool FixFieldInputBase::blnLoad() {
  // While this is off, txtFieldContent_Change ignores changes of the top line, so text written by
  // the program is not taken for typing.
  m_blnReady = false;
  if (!m_edit.blnOpen(iMarcType, g_strCurFieldTag, g_strEditBuffer, recTypeForOpening())) {
    // An opening that fails looks to the caller like a cancelled dialog: the buffer is empty.
    g_strEditBuffer.clear();
    return false;
  }
  subWriteWhole(false);
  setWindowTitle(m_edit.definition().strWindowTitle);
  // A hand-edited definition with more positions than the designs' rows
  // gets a row for each.
  subMakeRows(qMax(m_usmarc ? kUsRows : kCnRows, m_edit.maxPositionCount()));
  // The order matters: this needs the rows and the label width from subMakeRows, and
  // subFitToScreen needs the size of m_rows that is set here.
  subBuildFrames();
  subFitToScreen();
  m_blnReady = true;
  return true;
}

void FixFieldInputBase::subMakeRows(int count) {
  const QFont boxFont = fontForChoice({u"DejaVu Sans Mono"_s, 9, false});
  // Rows are added but not removed, so a second call with a smaller count creates nothing;
  // subBuildFrames hides the ones not needed.
  while (txtFrame.size() < count) {
    const int i = int(txtFrame.size());
    auto *label = new QLabel(m_rows);
    label->setObjectName(u"lblFrameTitle%1"_s.arg(i));
    auto *box = new QLineEdit(m_rows);
    box->setObjectName(u"txtFrame%1"_s.arg(i));
    box->setFont(boxFont);
    box->installEventFilter(this);
    // textEdited is sent for the user's typing and not for setText, so subFillBoxes does not feed
    // its own texts back into m_edit. The row number is captured by value and stays right because
    // rows are not reordered.
    connect(box, &QLineEdit::textEdited, this,
            [this, i](const QString &text) { m_edit.setBoxText(i, text); });
    lblFrameTitle << label;
    txtFrame << box;
  }
  // The label column is as wide as the widest name of any part, so that
  // the boxes stay in place when the part changes.
  const QFontMetrics fm(font());
  int widest = 0;
  const typFixFieldDef &def = m_edit.definition();
  for (int g = 0; g < def.designatorCount(); ++g)
    for (int p = 0; p < def.arrPosCount[g]; ++p)
      widest = qMax(widest, fm.horizontalAdvance(def.posLabel(g, p)));
  m_labelWidth = widest + 8;
}

// Lays out the rows for the part now open in m_edit, reusing the existing widgets. It runs again
// after a change of part or of the whole text, since the number, names and lengths of the
// positions are read anew.
void FixFieldInputBase::subBuildFrames() {
  const int pointerWidth = lblPointer->sizeHint().width() + 4;
  const int boxLeft = pointerWidth + m_labelWidth;
  const int count = m_edit.positionCount();
  int top = 0;
  int right = boxLeft;
  for (int i = 0; i < txtFrame.size(); ++i) {
    QLineEdit *box = txtFrame[i];
    QLabel *label = lblFrameTitle[i];
    if (i >= count) {
      box->hide();
      label->hide();
      continue;
    }
    const int length = m_edit.positionLength(i);
    const int height = box->sizeHint().height();
    // A negative length counts as 0, and such a box accepts no characters.
    box->setMaxLength(qMax(length, 0));
    // 120 twips for each character and one character to spare: a position of length 3 gets (3 + 1)
    // * 120 = 480 twips, a third of an inch.
    box->setFixedWidth(orvelt::ui::twipsToPixels((length + 1) * 120));
    box->setGeometry(boxLeft, top, box->width(), height);
    label->setText(m_edit.positionName(i));
    label->setGeometry(pointerWidth, top, m_labelWidth, height);
    box->show();
    label->show();
    right = qMax(right, boxLeft + box->width());
    top += height;
  }
  // Keeps a height of at least 1 when the part has no positions and the loop has placed no row.
  m_rows->resize(right + 4, qMax(top, 1));
  // The boxes are filled after the loop because setMaxLength cuts a longer text; with the limits
  // of the former part still set, new texts could be shortened.
  subFillBoxes();
  cmdSubField->setText(m_edit.subFieldCaption());
  cmdSubField->setVisible(m_edit.hasPartButton());
  lblDocType->setText(m_edit.partTitle());
  // Comes last, as the pointer and the scrolling use the places the rows were just given.
  subMakeCurrent(m_edit.currentPosition());
}

void FixFieldInputBase::subFillBoxes() {
  const QStringList &boxes = m_edit.boxes();
  // Stops at the shorter of the two lists. A box whose text is already right is left alone,
  // because setText would move its cursor to the end.
  for (int i = 0; i < boxes.size() && i < txtFrame.size(); ++i)
    if (txtFrame[i]->text() != boxes[i]) txtFrame[i]->setText(boxes[i]);
}

void FixFieldInputBase::subWriteWhole(bool keepCursor) {
  // The flag is put back to its former value and not simply set: blnLoad calls this with it off,
  // and it has to stay off until loading is done.
  const bool ready = m_blnReady;
  m_blnReady = false;
  // Read before setText, which moves the cursor to the end. A cursor at 10 in a text that shrinks
  // to 8 characters is put at 8.
  const int cursor = txtFieldContent->cursorPosition();
  if (txtFieldContent->text() != m_edit.wholeText()) {
    txtFieldContent->setText(m_edit.wholeText());
    if (keepCursor)
      txtFieldContent->setCursorPosition(qMin<int>(cursor, m_edit.wholeText().size()));
  }
  m_blnReady = ready;
}

void FixFieldInputBase::subMakeCurrent(int p) {
  m_edit.makeCurrent(p);
  lstEntry->clear();
  // Stays off although the first code is highlighted below: setCurrentRow sends no itemClicked, so
  // it takes a click, a double click or Enter in the list to enable it.
  cmdSelect->setEnabled(false);
  // Read back and not taken from p, as m_edit decides which position is current; a negative value
  // means none, and then pointer and list stay empty.
  const int current = m_edit.currentPosition();
  lblPointer->setVisible(current >= 0);
  if (current < 0) return;
  // Centres the pointer on the box: for a box at y 40 that is 24 high and a pointer 14 high, it
  // goes to 40 + (24 - 14) / 2 = 45.
  lblPointer->move(0, txtFrame[current]->y() +
                          (txtFrame[current]->height() - lblPointer->sizeHint().height()) / 2);
  lstEntry->addItems(m_edit.arrCodeLines(current));
  if (lstEntry->count() > 0) lstEntry->setCurrentRow(0);
  fraFrames->ensureWidgetVisible(txtFrame[current], 0, 0);
}

// Settles the box being left before the new one becomes current, so that list and pointer are
// built from the final texts. The position is made current before the focus moves, and the FocusIn
// that follows finds nothing to do. The focus leaving the old box runs the same leaving steps once
// more through eventFilter.
void FixFieldInputBase::subMoveTo(int from, int to) {
  m_edit.leaveBox(from);
  subFillBoxes();
  subWriteWhole(true);
  subMakeCurrent(to);
  txtFrame[to]->setFocus(Qt::TabFocusReason);
}

void FixFieldInputBase::subFitToScreen() {
  const QMargins m = layout()->contentsMargins();
  const int spacing = layout()->spacing();
  const int scrollBar = fraFrames->verticalScrollBar()->sizeHint().width();
  const int buttonsHeight = cmdOK->sizeHint().height();
  int w = m.left() + m.right() + m_rows->width() + scrollBar + spacing + kListWidth + 8;
  // The top line must have room for at least 44 digits, even when the rows and the list need less.
  w = qMax(w, txtFieldContent->fontMetrics().horizontalAdvance(QString(44, u'0')) + m.left() +
                  m.right());
  // The rows get at least 240 pixels: 100 pixels of rows still count as 240, while 400 count as
  // 404.
  int h = m.top() + m.bottom() + txtFieldContent->sizeHint().height() +
          qMax(m_rows->height() + 4, 240) + buttonsHeight * 2 + spacing * 4;
  // The parent's screen decides, so the limits fit the monitor the user is working on. Without any
  // screen the size stays unlimited.
  QScreen *screen = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
  if (screen) {
    // Inside the screen with the frame the window system adds; the rows
    // scroll when they do not fit.
    const QRect avail = screen->availableGeometry();
    w = qMin(w, avail.width() - 16);
    h = qMin(h, avail.height() - 48);
  }
  resize(w, h);
}

void FixFieldInputBase::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  subCenterForm(this);
  // The boxes move the focus among themselves; the dialog takes it first.
  activateWindow();
  const int current = m_edit.currentPosition();
  if (current >= 0) txtFrame[current]->setFocus(Qt::OtherFocusReason);
}

bool FixFieldInputBase::eventFilter(QObject *watched, QEvent *event) {
  if (event->type() == QEvent::KeyPress) {
    auto *k = static_cast<QKeyEvent *>(event);
    if (k->key() == Qt::Key_Escape) {
      cmdCancel_Click();
      return true;
    }
    if (watched == lstEntry && (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter)) {
      // From the keyboard as by a double click.
      if (lstEntry->currentItem()) lstEntry_DblClick();
      return true;
    }
  }
  // The cast gives null for watched controls that are not line edits, and the top line is not in
  // the list, so both yield -1 and go to the base class.
  const int i = int(txtFrame.indexOf(qobject_cast<QLineEdit *>(watched)));
  // Past this test the part has at least one position, so the remainders below do not divide by
  // zero.
  if (i < 0 || i >= m_edit.positionCount()) return QDialog::eventFilter(watched, event);
  const int count = m_edit.positionCount();
  switch (event->type()) {
    case QEvent::KeyPress: {
      const int key = static_cast<QKeyEvent *>(event)->key();
      if (key == Qt::Key_Down || key == Qt::Key_Return || key == Qt::Key_Enter) {
        // The remainder wraps around: with 5 positions, going down from 4 gives 5 % 5 = 0.
        // Returning true keeps Enter from reaching the box and the dialog.
        subMoveTo(i, (i + 1) % count);
        return true;
      }
      if (key == Qt::Key_Up) {
        // Adding count first avoids a negative number: going up from 0 with 5 positions gives (0 +
        // 5 - 1) % 5 = 4.
        subMoveTo(i, (i + count - 1) % count);
        return true;
      }
      break;
    }
    case QEvent::FocusIn:
      // Coming back to the box that is already current must not rebuild the list, which would lose
      // the code picked there.
      if (m_edit.currentPosition() != i) subMakeCurrent(i);
      break;
    case QEvent::FocusOut: {
      // A menu or another window taking the focus leaves nothing.
      const Qt::FocusReason why = static_cast<QFocusEvent *>(event)->reason();
      if (why == Qt::PopupFocusReason || why == Qt::ActiveWindowFocusReason) break;
      // Leaving by mouse or Tab settles the box as subMoveTo does, but the current position stays.
      // That is why a code can be chosen after the focus has gone to the list: cmdSelect_Click
      // still finds its position.
      m_edit.leaveBox(i);
      subFillBoxes();
      subWriteWhole(true);
      break;
    }
    default:
      break;
  }
  return QDialog::eventFilter(watched, event);
}

void FixFieldInputBase::txtFieldContent_Change() {
  if (!m_blnReady) return;
  const QString text = txtFieldContent->text();
  if (text == m_edit.wholeText()) return;
  m_edit.setWholeText(text);
  // Held off during the rebuild, then switched on again before subWriteWhole, which restores
  // whatever value it finds.
  m_blnReady = false;
  subBuildFrames();
  m_blnReady = true;
  // m_edit may hold the text in another form than it was typed; writing it back keeps the line
  // equal to the model, with the cursor where the user left it.
  subWriteWhole(true);
}

void FixFieldInputBase::lstEntry_Click() {
  cmdSelect->setEnabled(lstEntry->currentItem() != nullptr);
}

void FixFieldInputBase::lstEntry_DblClick() {
  cmdSelect->setEnabled(true);
  cmdSelect_Click();
}

// The list row is used directly as an index into the codes, so arrCodeLines and codes have to run
// in the same order. A row beyond the codes is ignored, and a code that select refuses leaves
// boxes and top line as they are.
void FixFieldInputBase::cmdSelect_Click() {
  const int row = lstEntry->currentRow();
  const int current = m_edit.currentPosition();
  if (row < 0 || current < 0) return;
  const typFixValueList &codes = m_edit.codes(current);
  if (row >= codes.arrCode.size()) return;
  if (!m_edit.select(codes.arrCode[row])) return;
  subFillBoxes();
  subWriteWhole(true);
}

// The rows are rebuilt because the next part has its own positions; the label width was measured
// over the names of all parts and need not change.
void FixFieldInputBase::cmdSubField_Click() {
  m_edit.nextPart();
  subBuildFrames();
  subWriteWhole(true);
}

void FixFieldInputBase::cmdOK_Click() {
  // Written before accept, since the opener reads the buffer as soon as exec returns.
  g_strEditBuffer = m_edit.result();
  QDialog::accept();
}

void FixFieldInputBase::cmdCancel_Click() {
  reject();
}

// Overridden so that a rejection started by QDialog itself, such as closing the window, empties
// the buffer just as cmdCancel_Click does.
void FixFieldInputBase::reject() {
  g_strEditBuffer.clear();
  QDialog::reject();
}

// ---------------------------------------------------------------------------

frmCNFixFieldInput::frmCNFixFieldInput(QWidget *parent) : FixFieldInputBase(parent, false) {
  setObjectName(u"frmCNFixFieldInput"_s);
}

// The flag shows the document type line and raises the least number of rows to 23.
frmUSFixFieldInput::frmUSFixFieldInput(QWidget *parent) : FixFieldInputBase(parent, true) {
  setObjectName(u"frmUSFixFieldInput"_s);
}

void subShowCNFixFieldInput(QWidget *parent, int iMarcType) {
  frmCNFixFieldInput dialog(parent);
  dialog.iMarcType = short(iMarcType);
  // iMarcType must be set by now, as blnLoad opens the definition with it. After a failure nothing
  // is shown and the buffer is already empty.
  if (!dialog.blnLoad()) return;
  dialog.exec();
}

void subShowUSFixFieldInput(QWidget *parent, int iMarcType, int iDocType,
                            const QString &strRecType) {
  frmUSFixFieldInput dialog(parent);
  // These three are set before blnLoad, because the field is opened there and a value given later
  // would come too late for it.
  dialog.iMarcType = short(iMarcType);
  dialog.iDocType = short(iDocType);
  dialog.strRecType = strRecType;
  if (!dialog.blnLoad()) return;
  dialog.exec();
}
