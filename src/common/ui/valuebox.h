#pragma once
// The one-cell value boxes of the search dialogs: a QLineEdit set up by
// subInitGridEditor12 whose keys follow valueBoxKey. Entering the box puts
// the caret after the text; a change typed into it runs `changed`; Enter
// runs `search`, even while the dialog's search button is disabled.

#include "search/core/valueboxkeys.h"

#include <QLineEdit>

#include <functional>

namespace orvelt::search {

class ValueBox : public QLineEdit {
 public:
  ValueBox(ValueBoxDialog dialog, QWidget *parent = nullptr);

  std::function<void()> search;
  std::function<void()> changed;

 protected:
  void focusInEvent(QFocusEvent *event) override;
  void keyPressEvent(QKeyEvent *event) override;

 private:
  void apply(const TextBoxState &box);
  ValueBoxDialog m_dialog;
};

}  // namespace orvelt::search
