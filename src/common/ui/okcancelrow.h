#pragma once
// The OK and Cancel buttons at the foot of a dialog.

class QDialogButtonBox;
class QPushButton;

namespace orvelt::ui {

// The two buttons right-aligned in a row, OK first; they keep their names,
// captions, shortcuts and which of them is the default.
QDialogButtonBox *okCancelRow(QPushButton *ok, QPushButton *cancel);

}  // namespace orvelt::ui
