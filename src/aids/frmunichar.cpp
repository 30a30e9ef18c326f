/*
 * Lets the user click characters from a table into a one-line editor that is open on the caller's
 * text. The caret lives in g_intUniCharSelStart and the selection length in m_intSelLength,
 * because an insertion works from these two and not from the editor's own selection. Each
 * insertion therefore runs subTakeEditorState first, to refresh them, and subInsertAtCaret second.
 * The edited text stays in the window until cmdOK_Click copies it to g_strUniCharText, whereas the
 * caret global changes during use and reject() has to restore it.
 */
#include "aids/frmunichar.h"

#include <algorithm>

#include <QApplication>
#include <QFont>
#include <QKeyEvent>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>

#include "aids/core/unichartable.h"
#include "common/settingsregistry.h"
#include "common/ui/formhelpers.h"
#include "common/ui/unichar.h"
#include "marc/baseparam.h"
#include "marc/cataparam.h"
#include "marc/marcrecord.h"
#include "platform/ui/ogrid.h"
#include "platform/ui/ogridcelledit.h"
#include "platform/ui/twips.h"

using orvelt::ui::OGrid;
using orvelt::ui::OGridCellEdit;

namespace {

// Geometry in twips.
constexpr int kMargin = 50;
constexpr int kCellWidth = 540;
constexpr int kRowHeight = 510;
// With the twelve columns of a table row this is 540 * 12 + 140 = 6620 twips, and kWindowWidth
// becomes 6720.
constexpr int kTableWidth = kCellWidth * orvelt::aids::kUniCharCols + 140;
constexpr int kLineHeight = 420;
constexpr int kButtonWidth = 1100;
constexpr int kButtonHeight = 375;
constexpr int kWindowWidth = kTableWidth + 100;
// How the delimiter shows while the line is edited.
constexpr char16_t kDelimiterMark = u'\u25BC';

const QColor kLineBack(240, 251, 255);

}  // namespace

frmUniChar::frmUniChar(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint) {
  setObjectName(QStringLiteral("frmUniChar"));
  setWindowTitle(QString::fromUtf8("西欧字符"));
  setModal(true);
  // Saved before any edit can move the global caret; reject() writes this value back.
  m_intEntrySelStart = g_intUniCharSelStart;

  vsfChar = new OGrid(this);
  vsfChar->setObjectName(QStringLiteral("vsfChar"));
  vsfChar->setHighlight(false);
  vsfChar->setSelectionMode(QAbstractItemView::NoSelection);
  // The text line keeps the focus, so its caret and selection stay where
  // the cataloguer left them while characters are clicked.
  vsfChar->setFocusPolicy(Qt::NoFocus);
  vsfChar->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  connect(vsfChar, &OGrid::cellClicked, this, &frmUniChar::vsfChar_Click);

  vsfCont = new OGrid(this);
  vsfCont->setObjectName(QStringLiteral("vsfCont"));
  // Row 0 and column 0 exist only to be hidden, so the single visible cell is (1, 1), the one all
  // the methods address.
  vsfCont->setRows(2);
  vsfCont->setCols(2);
  vsfCont->setRowHidden(0, true);
  vsfCont->setColHidden(0, true);
  vsfCont->setExtendLastCol(true);
  vsfCont->setHighlight(false);
  vsfCont->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  vsfCont->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  vsfCont->setEditable(true);
  vsfCont->setColAlignment(1, Qt::AlignLeft | Qt::AlignVCenter);
  vsfCont->setCellBackColor(1, 1, 1, 1, kLineBack);
  // The cell and its open editor are coloured separately; this repeats the value of kLineBack and
  // has to change with it.
  vsfCont->setStyleSheet(QStringLiteral("QLineEdit { background: rgb(240, 251, 255); }"));
  subSetEditFont(vsfCont);
  // The delimiter 0x1F shows as a mark, in the cell and while edited.
  vsfCont->setEditDisplayMap(QChar(MarcSubfieldDelim), QChar(kDelimiterMark));
  // Works on a copy, so the cell's own text keeps 0x1F and cmdOK_Click hands back real delimiters,
  // not marks.
  vsfCont->setDisplayText([](const QString &t) {
    QString s = t;
    s.replace(QChar(MarcSubfieldDelim), QChar(kDelimiterMark));
    return s;
  });
  connect(vsfCont, &OGrid::editFinished, this, [this](int, int) { subTakeEditorState(); });
  vsfCont->setEditKeyHandler([this](int, int, QKeyEvent *e) {
    // The action runs on the press only, but the other events of the same key also return true, so
    // one stroke cannot insert or close twice.
    const bool press = e->type() == QEvent::KeyPress;
    if (e->key() == Qt::Key_Escape) {
      if (press) reject();
      return true;
    }
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
      if (press) cmdOK_Click();
      return true;
    }
    // The backslash types the delimiter.
    if (e->text() == QLatin1String("\\")) {
      if (press) {
        // Typing and arrow keys have moved the editor's caret since it was last stored; without
        // this the delimiter would land at the old place.
        subTakeEditorState();
        subInsertAtCaret(QString(QChar(char16_t(g_intSubIdRep))));
      }
      return true;
    }
    return false;
  });

  cmdOK = new QPushButton(QString::fromUtf8("确定(&O)"), this);
  cmdOK->setObjectName(QStringLiteral("cmdOK"));
  cmdOK->setDefault(true);
  cmdCancel = new QPushButton(QString::fromUtf8("取消(&C)"), this);
  cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
  // Push buttons in a QDialog are auto-default, so a focused cancel button would take Enter over
  // from cmdOK.
  cmdCancel->setAutoDefault(false);
  connect(cmdOK, &QPushButton::clicked, this, &frmUniChar::cmdOK_Click);
  connect(cmdCancel, &QPushButton::clicked, this, &frmUniChar::cmdCancel_Click);

  // The grid has to be filled before the layout, which computes the table's height from its row
  // count.
  subBuildCharGrid();
  subLayout();
  m_intSelLength = 0;
  vsfCont->setTextMatrix(1, 1, g_strUniCharText);
}

frmUniChar::~frmUniChar() {
  // The line's editor closes as the children go: nothing of this window may
  // answer it then.
  disconnect(vsfCont, nullptr, this, nullptr);
  // The key handler is a stored function and not a signal connection, so the disconnect above does
  // not remove it.
  vsfCont->setEditKeyHandler(nullptr);
}

// Fills the table from the rows that arrUniCharRows makes of g_arrFoldChar and the user's setting.
// Data row r and column c go to grid cell (r + 1, c + 1), past the hidden header row and column.
void frmUniChar::subBuildCharGrid() {
  const QVector<QStringList> rows = orvelt::aids::arrUniCharRows(
      g_arrFoldChar, orvelt::settings().text(QStringLiteral("BM_UnicodeChar")));
  vsfChar->setRedraw(false);
  vsfChar->setFont(QFont(QStringLiteral("Liberation Serif"), 18));
  vsfChar->setCols(orvelt::aids::kUniCharCols + 1);
  vsfChar->setRows(int(rows.size()) + 1);
  vsfChar->setRowHidden(0, true);
  vsfChar->setColHidden(0, true);
  for (int c = 1; c <= orvelt::aids::kUniCharCols; ++c) {
    vsfChar->setColWidth(c, kCellWidth);
    vsfChar->setColAlignment(c, Qt::AlignCenter);
  }
  for (int r = 0; r < rows.size(); ++r) {
    vsfChar->setRowHeight(r + 1, kRowHeight);
    for (int c = 0; c < rows[r].size(); ++c) vsfChar->setTextMatrix(r + 1, c + 1, rows[r][c]);
  }
  vsfChar->setRedraw(true);
}

// Stacks table, text line and buttons downwards in twips and converts to pixels only when a
// geometry is set. Six rows give a table of 510 * 6 + 77 = 3137, the line at 3187, the buttons at
// 3657 and a window height of 4182.
void frmUniChar::subLayout() {
  const int visibleRows = vsfChar->rows() - 1;
  int tableHeight = kRowHeight * visibleRows + 77;
  const int below = kMargin + kLineHeight + 50 + kButtonHeight + 150;
  // Many user rows: the table scrolls instead of leaving the screen.
  int tableWidth = kTableWidth;
  if (QScreen *s = screen() ? screen() : QGuiApplication::primaryScreen()) {
    const int room = orvelt::ui::pixelsToTwips(s->availableGeometry().height()) - 900;
    if (kMargin + tableHeight + below > room) {
      // At least two rows (1097 twips) stay visible, however little room the screen leaves.
      tableHeight = std::max(kRowHeight * 2 + 77, room - kMargin - below);
      // The vertical scroll bar takes its width from inside the grid; without the extra width it
      // would cover part of the last column, which cannot be scrolled to sideways.
      tableWidth += orvelt::ui::pixelsToTwips(vsfChar->verticalScrollBar()->sizeHint().width());
    }
  }
  auto px = [](int twips) { return orvelt::ui::twipsToPixels(twips); };
  vsfChar->setGeometry(px(kMargin), px(kMargin), px(tableWidth), px(tableHeight));
  const int lineTop = kMargin + tableHeight;
  vsfCont->setGeometry(px(kMargin), px(lineTop), px(tableWidth), px(kLineHeight));
  vsfCont->setRowHeight(1, kLineHeight - 30);
  const int buttonTop = lineTop + kLineHeight + 50;
  const int width = tableWidth + 100;
  cmdOK->setGeometry(px(width - 2 * kButtonWidth - 200), px(buttonTop), px(kButtonWidth),
                     px(kButtonHeight));
  cmdCancel->setGeometry(px(width - kButtonWidth - 100), px(buttonTop), px(kButtonWidth),
                         px(kButtonHeight));
  setFixedSize(px(std::max(width, kWindowWidth)), px(buttonTop + kButtonHeight + 150));
}

void frmUniChar::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  subCenterForm(this);
  vsfCont->setFocus();
  subStartEditing(g_intUniCharSelStart);
  // QDialog hands the focus widget a tab focus after this, which selects
  // the whole line: the caret is put back once the dialog is up.
  QTimer::singleShot(0, this, [this] {
    // The editor is looked up again because it may have closed before the timer fires. With this
    // as the timer's context, the call is dropped if the dialog is already gone.
    if (OGridCellEdit *e = vsfCont->cellEdit()) e->setCursorPosition(g_intUniCharSelStart);
  });
}

QString frmUniChar::strText() const {
  if (const OGridCellEdit *e = vsfCont->cellEdit()) return e->text();
  return vsfCont->textMatrix(1, 1);
}

// Opens the line's editor and places its caret; if the grid refuses to edit, the caret is left
// alone.
void frmUniChar::subStartEditing(int caret) {
  if (!vsfCont->startEdit(1, 1)) return;
  if (OGridCellEdit *e = vsfCont->cellEdit()) e->setCursorPosition(caret);
}

void frmUniChar::subTakeEditorState() {
  const OGridCellEdit *e = vsfCont->cellEdit();
  if (!e) return;
  // With a selection the cursor may stand at either end, so the left end is stored. Characters 2
  // to 4 selected rightwards have the cursor at 5, but are stored as start 2, length 3.
  if (e->hasSelectedText()) {
    g_intUniCharSelStart = e->selectionStart();
    m_intSelLength = e->selectionLength();
  } else {
    g_intUniCharSelStart = e->cursorPosition();
    m_intSelLength = 0;
  }
  vsfCont->setTextMatrix(1, 1, e->text());
}

// Replaces the stored selection with ch, or inserts it when the length is 0. In "abcd" with start
// 1 and length 2, "é" takes the place of "bc" and the caret ends at 2. Opening the editor moves
// its caret and can drop its selection, which is why the stored length is used.
void frmUniChar::subInsertAtCaret(const QString &ch) {
  subStartEditing(g_intUniCharSelStart);
  OGridCellEdit *e = vsfCont->cellEdit();
  const QString snapshot = e ? e->text() : vsfCont->textMatrix(1, 1);
  const orvelt::aids::UniCharEdit edit =
      orvelt::aids::insertPicked(snapshot, g_intUniCharSelStart, m_intSelLength, ch);
  // Cell and open editor both get the new text: strText() prefers the editor, while cmdOK_Click
  // reads the cell.
  vsfCont->setTextMatrix(1, 1, edit.text);
  if ((e = vsfCont->cellEdit())) {
    e->setText(edit.text);
    e->setCursorPosition(edit.caret);
  }
  g_intUniCharSelStart = edit.caret;
  // The selection is used up; a length left standing would make the next insertion overwrite
  // following characters.
  m_intSelLength = 0;
}

void frmUniChar::vsfChar_Click(int row, int col) {
  if (row < 1 || col < 1) return;
  const QString ch = vsfChar->textMatrix(row, col);
  // An empty cell of a short user row is no character: nothing changes.
  if (ch.isEmpty()) return;
  subTakeEditorState();
  subInsertAtCaret(ch);
}

// Text typed since the last insertion is only in the editor, so it is moved into the cell before
// the cell is read. The caret global is already current then and stays as it is.
void frmUniChar::cmdOK_Click() {
  subTakeEditorState();
  g_strUniCharText = vsfCont->textMatrix(1, 1);
  accept();
}

void frmUniChar::cmdCancel_Click() {
  reject();
}

// Esc and cmdCancel_Click come here, and so does the close box, since QDialog turns a close into
// reject().
void frmUniChar::reject() {
  // Nothing of this use reaches the caller: its text and its caret.
  g_intUniCharSelStart = m_intEntrySelStart;
  QDialog::reject();
}

// Returns only after the dialog has closed, so the caller can read the two globals straight away.
void subShowUniCharDialog(QWidget *parent) {
  frmUniChar dialog(parent);
  dialog.exec();
}
