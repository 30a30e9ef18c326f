// Editing in the grid: where the cell editor opens and where its caret goes,
// the guards of 099, 920, 998 and 999, the keys of the cell editor (function
// keys, phrases, the backslash delimiter, minority-script keyboards) and the
// row marks of the name column.

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>

#include "common/settingsregistry.h"
#include "common/ui/mainwindowservices.h"
#include "common/ui/unichar.h"
#include "common/ui/virtualkey.h"
#include "common/windowglobals.h"
#include "marc/baseparam.h"
#include "marc/displayitem.h"
#include "marc/minoritykeys.h"
#include "recordwindow/editor/editorkeyrules.h"
#include "recordwindow/frmmarcbrowse.h"
#include "recordwindow/recordwindowhooks.h"

using namespace orvelt::editor;
using orvelt::ui::OGridCellEdit;
namespace rw = orvelt::recordwindow;

namespace {

// Key codes of the handlers (Windows virtual keys).
enum : int {
  KeyUp = 38,
  KeyDown = 40,
  KeyF1 = 112,
  KeyF2,
  KeyF3,
  KeyF4,
  KeyF5,
  KeyF6,
  KeyF7,
  KeyF8,
  KeyF9,
  KeyF10,
  KeyF11,
  KeyF12,
};

// The layouts whose keys the editor maps itself.
bool blnMinorityLayout(const QString &layout) {
  static const QStringList kLayouts = {
      QStringLiteral("00000850"), QStringLiteral("00010850"), QStringLiteral("00000451"),
      QStringLiteral("00000480"), QStringLiteral("00010480"), QStringLiteral("A0010401"),
      QStringLiteral("A0000401"), QStringLiteral("A0020401"), QStringLiteral("00000450")};
  return kLayouts.contains(layout);
}

bool blnGuardedTag(const QString &tag) {
  return tag == QLatin1String("099") || tag == QLatin1String("920");
}

bool blnCtrlDigit(int keyCode, int shift) {
  return keyCode >= 48 && keyCode <= 57 && shift == 2;
}

EditText editText(const OGridCellEdit &e) {
  EditText t;
  t.text = e.text();
  const int s = e.selectionStart();
  if (s >= 0) {
    t.selStart = s;
    t.selLength = e.selectionLength();
  } else {
    t.selStart = e.cursorPosition();
  }
  return t;
}

void applyEditText(OGridCellEdit &e, const EditText &t) {
  if (e.text() != t.text) e.setText(t.text);
  e.setSelection(t.selStart, t.selLength);
  if (t.selLength == 0) e.setCursorPosition(t.selStart);
}

}  // namespace

// ---------------------------------------------------------------------------
// Wiring the grid's events

void frmMarcBrowse::subConnectEditorEvents() {
  vsfBM->setEditable(true);
  // Only the handlers open the editor; a key on a closed one opens nothing.
  vsfBM->setEditTriggers(QAbstractItemView::NoEditTriggers);
  vsfBM->setEditFilter([this](int row, int col) {
    if (row < LeaderRow || col < ColTag) return false;
    return m_iEditMode != 2 || col == ColData;
  });
  vsfBM->setColEditMultiLine(ColData, editGrid().profile().editMode == 1);
  vsfBM->setEditDisplayMap(QChar(MarcSubfieldDelim), QChar(kDelimiterMark));
  // A click on the name column marks rows; it does not select the row.
  vsfBM->setRowHeaderSelects(false);
  connect(vsfBM, &orvelt::ui::OGrid::cellClicked, this,
          [this](int row, int col) { vsfBM_Click(row, col); });
  connect(vsfBM, &orvelt::ui::OGrid::fixedCellClicked, this, [this](int row, int col) {
    if (row >= LeaderRow) vsfBM_Click(row, col);
  });
  connect(vsfBM, &orvelt::ui::OGrid::cellLeft, this,
          [this](int row, int col) { vsfBM_LeaveCell(row, col); });
  connect(vsfBM, &orvelt::ui::OGrid::currentCellChanged, this,
          [this](int row, int col) { vsfBM_EnterCell(row, col); });
  connect(vsfBM, &orvelt::ui::OGrid::editFinished, this,
          [this](int row, int col) { vsfBM_AfterEdit(row, col); });
  connect(vsfBM, &orvelt::ui::OGrid::editTextChanged, this,
          [this](int row, int col) { vsfBM_ChangeEdit(row, col); });
  vsfBM->setEditKeyHandler(
      [this](int row, int col, QKeyEvent *event) { return blnEditorKey(row, col, event); });
}

// One key of the open cell editor: KeyDownEdit, then KeyPressEdit for the
// character it types. A key the minority-script map typed in KeyDownEdit
// types nothing more: its character is the substitute the map replaces.
bool frmMarcBrowse::blnEditorKey(int row, int col, QKeyEvent *event) {
  // A key without a code of its own is -1: no rule names it, and only a
  // rule's 0 discards a key.
  int keyCode = orvelt::ui::virtualKeyOf(event);
  if (keyCode == 0) keyCode = -1;
  const int shift = orvelt::ui::shiftStateOf(event);
  if (event->type() == QEvent::ShortcutOverride) {
    // The editor's own keys before any shortcut of the windows; Esc ends
    // the cell's edit before it leaves the editor.
    return (keyCode >= KeyF1 && keyCode <= KeyF12) || blnCtrlDigit(keyCode, shift) ||
           (keyCode == 27 && shift == 0);
  }
  // A modifier alone is no key of its own.
  if (keyCode >= 16 && keyCode <= 18) return false;
  QPointer<frmMarcBrowse> self(this);
  g_blnMinorityKeyHandled = false;
  vsfBM_KeyDownEdit(row, col, keyCode, shift);
  if (!self) return true;
  if (keyCode == 0 || g_blnMinorityKeyHandled) return true;
  const QString typed = event->text();
  if (typed.isEmpty() || (shift & 6)) return false;
  const char16_t c = typed.at(0).unicode();
  if (c < 32 && c != 8 && c != 13 && c != 27) return false;
  int keyAscii = c;
  vsfBM_KeyPressEdit(row, col, keyAscii);
  return !self || keyAscii == 0;
}

bool frmMarcBrowse::subOpenCellEditor(int row, int col, int caret) {
  if (!vsfBM->startEdit(row, col)) return false;
  OGridCellEdit *e = vsfBM->cellEdit();
  if (!e) return false;
  // Browsing shows the text to select and copy; nothing changes it.
  e->setReadOnly(m_iEditMode == 0);
  const int n = int(e->text().size());
  e->setCursorPosition(caret < 0 ? n : std::min(caret, n));
  return true;
}

// ---------------------------------------------------------------------------
// Click, EnterCell, LeaveCell

void frmMarcBrowse::vsfBM_Click(int MouseRow, int MouseCol) {
  EditorGrid &g = editGrid();
  orvelt::ui::MainWindowServices &main = orvelt::ui::mainWindowServices();
  if (m_typCurMarc.intKind == MarcKindBiblio)
    main.SetStatus(0, m_typCurMarc.strMarcNo);
  else
    main.SetStatus(0, QString());
  if (m_iEditMode == 2) return;
  if (MouseRow < LeaderRow || MouseRow >= g.rows()) return;
  const int current = vsfBM->row();
  if (g.varGetGridTag(current) == QLatin1String("099") && MouseCol == ColTag) return;
  if (MouseCol >= ColTag && MouseCol <= ColData) {
    if (m_iEditMode != 1) return;
    const QString tag = g.varGetGridTag(MouseRow);
    if (blnIsFixedField(tag) && !blnHasFixFieldDef(tag, m_typCurMarc)) return;
    if (blnIsFixedField(tag) && vsfBM->col() == ColInd) return;
    if (tag == QLatin1String("998") || tag == QLatin1String("999")) return;
    if (MouseRow == LeaderRow && MouseCol != ColData) return;
    subOpenCellEditor(MouseRow, MouseCol, MouseCol == ColData ? 2 : 0);
    return;
  }
  if (MouseCol != ColName) return;
  // With Shift held the rows from the current one to this one are marked;
  // otherwise this row's mark is switched.
  const bool extend = (QApplication::keyboardModifiers() & Qt::ShiftModifier) && current >= 1 &&
                      current != MouseRow;
  if (!extend) {
    if (g.blnIsGridRowMarked(MouseRow))
      g.subUnmarkGridRow(MouseRow);
    else
      g.subMarkGridRow(MouseRow);
    return;
  }
  for (int r = std::min(current, MouseRow); r <= std::max(current, MouseRow); ++r)
    g.subMarkGridRow(r);
}

void frmMarcBrowse::vsfBM_EnterCell(int Row, int Col) {
  EditorGrid &g = editGrid();
  orvelt::ui::mainWindowServices().SetStatus(0, m_typCurMarc.strMarcNo);
  if (Row < LeaderRow || Row >= g.rows()) return;
  if (m_iEditMode == 2) {
    if (Col == ColData) subOpenCellEditor(Row, Col, -1);
    return;
  }
  if (Col == ColName) return;
  const QString tag = g.varGetGridTag(Row);
  g_strCurFieldTag = tag;
  if (Col == ColTag) {
    m_strEnterTag = tag;
    if (tag == QLatin1String("099")) return;
  }
  rw::EditorAids &aids = rw::recordWindowHooks().editorAids;
  if (aids.fieldHintVisible(*this)) aids.showFieldHint(*this, m_iMarcFormat, tag);
  if (Row == LeaderRow) return;
  if (blnIsFixedField(tag) && !blnHasFixFieldDef(tag, m_typCurMarc)) return;
  if (blnIsFixedField(tag) && Col == ColInd) return;
  if (tag == QLatin1String("998") || tag == QLatin1String("999")) return;
  const bool split = g.profile().editMode != 0;
  if (!subOpenCellEditor(Row, Col, Col == ColData ? 2 : 0)) return;
  // Only the entered row's text changes here: only its height is fitted
  // (every row of a long record would be measured at each move).
  if (!split || Col != ColData) {
    vsfBM->autoSizeRows(Row, Row);
    return;
  }
  // Each subfield on a line of its own while the cell is edited.
  const QString lines = splitSubfieldLines(vsfBM->textMatrix(Row, ColData), g.displayDelimiter());
  g.subSetGridData(Row, lines);
  if (OGridCellEdit *e = vsfBM->cellEdit(); e && e->text() != lines) e->setText(lines);
  vsfBM->autoSizeRows(Row, Row);
  if (OGridCellEdit *e = vsfBM->cellEdit()) e->setCursorPosition(0);
}

void frmMarcBrowse::vsfBM_LeaveCell(int Row, int Col) {
  if (m_iEditMode == 2) return;
  EditorGrid &g = editGrid();
  if (Row < 0 || Row >= g.rows()) return;
  if (Col == ColTag && Row > LeaderRow) {
    if (m_iEditMode != 1) return;
    if (g.varGetGridTag(Row) == QLatin1String("099")) g.subSetGridTag(Row, m_strEnterTag);
    const QString tag = g.varGetGridTag(Row);
    g.subSetGridName(Row, strFieldName(tag, m_typCurMarc));
    if (g.varGetGridInd(Row).isEmpty() && vsfBM->textMatrix(Row, ColData).isEmpty())
      g.subFillFieldSkeleton(Row);
    return;
  }
  if (Col == ColData) {
    if (g.profile().editMode == 1) {
      const QString cell = vsfBM->textMatrix(Row, ColData);
      const QString joined = joinSubfieldLines(cell);
      if (joined != cell) g.subSetGridData(Row, joined);
    }
    vsfBM->autoSizeRows(Row, Row);
  }
}

// ---------------------------------------------------------------------------
// AfterEdit, ChangeEdit

void frmMarcBrowse::vsfBM_AfterEdit(int Row, int Col) {
  if (m_iEditMode == 0) {
    m_iEditSelStart = -1;
    return;
  }
  OGridCellEdit *e = vsfBM->cellEdit();
  m_iEditSelStart = e ? e->cursorPosition() : -1;
  m_iEditRow = Row;
  m_iEditCol = Col;
  if (Col != ColData) m_iEditSelStart = -1;
  m_strSelSubField = editGrid().varGetGridTag(Row);
  m_strSelSubFieldContent = e ? e->selectedText() : QString();
}

void frmMarcBrowse::vsfBM_ChangeEdit(int Row, int Col) {
  EditorGrid &g = editGrid();
  if (Col != ColData || g.profile().editMode == 1) return;
  OGridCellEdit *e = vsfBM->cellEdit();
  if (!e || Row < LeaderRow || Row >= g.rows()) return;
  const QString text = e->text();
  g.subSetGridData(Row, text);
  const int h = g.intMeasureDataHeight(text);
  if (h > 0 && h != vsfBM->rowHeight(Row)) vsfBM->setRowHeight(Row, h);
}

// ---------------------------------------------------------------------------
// KeyPressEdit

void frmMarcBrowse::vsfBM_KeyPressEdit(int Row, int Col, int &KeyAscii) {
  if (m_iEditMode == 0) {
    KeyAscii = 0;
    return;
  }
  if (m_iEditMode != 1) return;
  if (KeyAscii == 63 && g_blnMinorityKeyHandled) {
    KeyAscii = 0;
    return;
  }
  QPointer<frmMarcBrowse> self(this);
  // Enter and Esc type nothing: they end the cell's edit and change no text.
  if (KeyAscii != 13 && KeyAscii != 27) {
    if (m_typCurMarc.strUseFlag != QLatin1String("4"))
      subSetEditToolState(QStringLiteral("Save"), true);
    subSetEditToolState(QStringLiteral("Audit"), true);
  }
  if (!self) return;
  EditorGrid &g = editGrid();
  OGridCellEdit *e = vsfBM->cellEdit();
  if (!e) return;
  const QChar delim = g.displayDelimiter();
  if (Col == ColData && KeyAscii == 92) {
    const bool split = g.profile().editMode != 0;
    applyEditText(*e, backslashDelimiter(editText(*e), delim, split));
    if (split) {
      g.subSetGridData(Row, e->text());
      g.subAutoSizeDataCol();
    }
    KeyAscii = 0;
    return;
  }
  if (blnGuardedTag(g.varGetGridTag(Row)) && !e->text().isEmpty() &&
      currentSubfieldCode(e->text(), e->cursorPosition(), delim) == u'a')
    KeyAscii = 0;
}

// ---------------------------------------------------------------------------
// KeyDownEdit

void frmMarcBrowse::vsfBM_KeyDownEdit(int Row, int Col, int &KeyCode, int Shift) {
  EditorGrid &g = editGrid();
  rw::EditorAids &aids = rw::recordWindowHooks().editorAids;
  QPointer<frmMarcBrowse> self(this);
  if (Row < LeaderRow || Row >= g.rows()) return;
  const QChar delim = g.displayDelimiter();
  const QString tag = g.varGetGridTag(Row);
  auto editor = [this] { return vsfBM->cellEdit(); };

  // 1. Subfield a of 099 and 920 takes no key but the phrases.
  if (blnGuardedTag(tag)) {
    OGridCellEdit *e = editor();
    if (!e || e->text().isEmpty()) return;
    if (currentSubfieldCode(e->text(), e->cursorPosition(), delim) == u'a' &&
        !blnCtrlDigit(KeyCode, Shift)) {
      KeyCode = 0;
      return;
    }
  }

  // 2. Keys of every mode.
  switch (KeyCode) {
    case KeyF4:
      if (editor()) {
        g.subSelectSubFieldText();
        if (OGridCellEdit *e = editor()) {
          QClipboard *clip = QGuiApplication::clipboard();
          clip->clear();
          clip->setText(e->selectedText());
        }
      }
      return;
    case KeyF5:
      aids.holdingsToPrintQueue(*this);
      return;
    case KeyF6:
      if (g_intStatusId == 0 && !g_strStatusText.isEmpty())
        aids.addToCardQueue(*this, g_strStatusText);
      return;
    case KeyF7:
      aids.addOneToWorkSpace(*this);
      return;
    default:
      break;
  }

  // 3. The rest only while editing.
  if (m_iEditMode != 1) return;

  // 4. Simplified and traditional characters of the current subfield.
  if (KeyCode == KeyF9 || KeyCode == KeyF10) {
    if (!editor()) return;
    g.subSelectSubFieldText();
    OGridCellEdit *e = editor();
    if (!e) return;
    const EditText t = editText(*e);
    const std::optional<QString> converted =
        aids.convertScript(*this, e->selectedText(), KeyCode == KeyF9);
    if (!self || !converted) return;
    if ((e = editor())) {
      EditText out = replaceSelection(t, *converted);
      out.selStart = t.selStart;
      applyEditText(*e, out);
    }
    return;
  }

  // 5. The field the fixed-field editors work on.
  g_strCurFieldTag = Row == LeaderRow ? QStringLiteral("HDR") : tag;

  // 6. A fixed-field row is edited in its fixed-field editor; the key that
  // opens the editor is spent on it.
  if (blnHasFixFieldDef(g_strCurFieldTag, m_typCurMarc) && KeyCode != KeyUp && KeyCode != KeyDown) {
    if (Col != ColData) return;
    OGridCellEdit *e = editor();
    if (!e) return;
    KeyCode = 0;
    g_strEditBuffer = e->text();
    g_strEditBuffer.replace(u' ', u'#');
    if (m_iMarcFormat == 0 || m_iMarcFormat == 2) {
      aids.cnFixFieldInput(*this, m_iMarcFormat);
    } else {
      const QString recType = g.strGetGridData(LeaderRow).mid(6, 2).toLower();
      aids.usFixFieldInput(*this, m_iMarcFormat, m_iDocTypeGroup, recType);
    }
    if (!self || g_strEditBuffer.isEmpty()) return;
    QString text = g_strEditBuffer;
    text.replace(u'#', u' ');
    g.subSetGridData(Row, text);
    if ((e = editor()) && e->row() == Row) e->setText(text);
    // The key that opened the editor was spent; the edit still counts.
    subMarkEdited();
    return;
  }

  // 7. Special characters.
  if (KeyCode == KeyF8) {
    if (Col != ColData) return;
    OGridCellEdit *e = editor();
    if (!e) return;
    g_strEditBuffer = e->text();
    g_strUniCharText = g_strEditBuffer;
    g_intUniCharSelStart = e->cursorPosition();
    subShowUniChar(this);
    if (!self) return;
    g_strEditBuffer = g_strUniCharText;
    g.subSetGridData(Row, g_strEditBuffer);
    if (subOpenCellEditor(Row, ColData, g_intUniCharSelStart)) {
      if ((e = editor()) && e->text() != g_strEditBuffer) {
        e->setText(g_strEditBuffer);
        e->setCursorPosition(g_intUniCharSelStart);
      }
    }
    g.subAutoSizeDataCol();
    return;
  }

  // 8. The field hint, shown or hidden.
  if (KeyCode == KeyF1) {
    if (aids.fieldHintVisible(*this)) {
      aids.hideFieldHint(*this);
      return;
    }
    aids.showFieldHint(*this, m_iMarcFormat, g_strCurFieldTag);
    if (!self) return;
    vsfBM->setFocus();
    vsfBM_Click(vsfBM->row(), vsfBM->col());
    return;
  }

  // 9. The rest only in the data column.
  if (Col != ColData) return;

  // 10. The phrases.
  if (blnCtrlDigit(KeyCode, Shift)) {
    const QString phrase = aids.phrase(KeyCode - 48);
    if (OGridCellEdit *e = editor()) applyEditText(*e, replaceSelection(editText(*e), phrase));
    return;
  }

  // 11-13. Derived fields from the row's tag.
  if (KeyCode == KeyF3 || KeyCode == KeyF12 || KeyCode == KeyF11) {
    g.subCommitEditText();
    if (KeyCode == KeyF3)
      aids.autoFieldByTag(*this, g_strCurFieldTag, Row - 1);
    else if (KeyCode == KeyF12)
      aids.linkSubjectClass(*this, tag);
    else
      aids.meshHeading(*this, tag);
    return;
  }

  // 14. USMARC records have neither pinyin nor the minority keyboards.
  if (m_typCurMarc.strMarcType == QLatin1String("U") ||
      m_typCurMarc.strMarcType == QLatin1String("u"))
    return;

  // 15. F2: the pinyin of the current subfield into its pinyin subfield.
  if (KeyCode == KeyF2) {
    g.subCommitEditText();
    g.subSelectSubFieldText();
    OGridCellEdit *e = editor();
    if (!e || !e->hasSelectedText()) return;
    const EditText t = editText(*e);
    const int pyMode = orvelt::settings().integer(QStringLiteral("PyMode"));
    if (pinyinTarget(t, delim, pyMode).isEmpty()) return;
    const std::optional<QString> py = aids.pinyin(*this, t.text.mid(t.selStart, t.selLength));
    if (!self || !py) return;
    EditText out;
    if (!applyPinyinSubfield(t, py->trimmed(), delim, pyMode, &out)) return;
    if ((e = editor())) applyEditText(*e, out);
    g.subSetGridData(Row, out.text);
  }

  // 16. Keys of a minority-script keyboard typed as its characters.
  const QString layout = strActiveKeyboardLayout();
  if (!blnMinorityLayout(layout) || (Shift != 0 && Shift != 1)) return;
  const QString c = strMinorityKeyChar(layout, KeyCode, Shift);
  if (c.isEmpty()) return;
  if (OGridCellEdit *e = editor()) {
    applyEditText(*e, replaceSelection(editText(*e), c));
    g.subSetGridData(Row, e->text());
  }
}

// ---------------------------------------------------------------------------
// Marks

void frmMarcBrowse::SelectAll() {
  EditorGrid &g = editGrid();
  for (int r = LeaderRow; r < g.rows(); ++r) g.subMarkGridRow(r);
}

void frmMarcBrowse::DeselectAll() {
  editGrid().subUnmarkGridRow(0);
}
