#include "printing/open.h"

#include "printing/core/cardparams.h"
#include "printing/frmcardbaseparam.h"
#include "printing/frmcardfieldparam.h"

namespace orvelt::printing {

void showCardBaseParam(QWidget *parent) {
  frmCardBaseParam dialog(parent);
  dialog.exec();
}

void showCardFieldParam(QWidget *parent) {
  frmCardFieldParam dialog(parent);
  dialog.exec();
}

int loadComposeParam() {
  return intLoadComposeParam();
}

}  // namespace orvelt::printing
