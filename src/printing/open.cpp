#include "printing/open.h"

#include "common/ui/formhelpers.h"
#include "printing/core/cardparams.h"
#include "printing/core/textmeasurer.h"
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

void installCardFontFallback() {
  setCardFontFallback([](const QString &name, bool bold) {
    return fontForChoice(FontChoice{name, 0, bold});
  });
}

}  // namespace orvelt::printing
