#pragma once
// The keys of the search value boxes as one plain rule over the box's text,
// caret and selection, the key and the shift state. The book search, the
// common search and the duplicate check differ only where the rule says.

#include "common/textbox.h"

#include <QChar>
#include <QString>
#include <QStringList>

namespace orvelt::search {

// The thesis search's keyword box keeps only Enter, the minority-script
// keys and their "?" echo.
enum class ValueBoxDialog { CommonSearch, BookSearch, DuplicateCheck, PaperSearch };

struct ValueBoxContext {
  ValueBoxDialog dialog = ValueBoxDialog::BookSearch;
  QStringList phrases;  // phrase n for Ctrl+n, as inserted
  QString layout;       // the active keyboard layout id
};

struct ValueBoxKey {
  enum Action {
    Pass,     // the key types as usual
    Replace,  // the box becomes `box`; the key types nothing more
    UniChar,  // show the special-character dialog
    Search,   // run the dialog's search
    Drop,     // the key types nothing
  };
  Action action = Pass;
  TextBoxState box;
  bool handCaret = false;  // UniChar: hand the caret position over
};

// The nine minority-script layouts.
bool blnIsMinorityLayout(const QString &layout);

// keyCode: the Windows virtual-key code; shift: 1 Shift, 2 Ctrl, 4 Alt;
// typed: the character the key types, or a null character.
//   Ctrl (alone) with 0-9: the phrase replaces the selection.
//   F8: the special characters.
//   Enter: the search.
//   Under a minority-script layout, without Ctrl or Alt: the layout's
//   character of the key replaces the selection.
//   A "?" right after such a character is the system's echo of it.
//   Alt with a key types nothing.
ValueBoxKey valueBoxKey(const TextBoxState &box, int keyCode, int shift, QChar typed,
                        const ValueBoxContext &context);

}  // namespace orvelt::search
