#include "common/ui/okcancelrow.h"

#include <QDialogButtonBox>
#include <QPushButton>

namespace orvelt::ui {

QDialogButtonBox *okCancelRow(QPushButton *ok, QPushButton *cancel) {
  // In the buttons' window, if they have one, so that they keep their
  // places in its tab order.
  auto *row = new QDialogButtonBox(ok->parentWidget());
  // One role for both: a desktop that puts Cancel before OK does not turn
  // them round, and the box makes neither the default. The windows connect
  // each button's clicks themselves.
  row->addButton(ok, QDialogButtonBox::ActionRole);
  row->addButton(cancel, QDialogButtonBox::ActionRole);
  return row;
}

}  // namespace orvelt::ui
