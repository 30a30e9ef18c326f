/*
 * Gives each dialog a plain function in orvelt::aids that forwards its arguments unchanged to the
 * dialog's own entry function, so that callers need none of the dialog headers. The input box and
 * the reading chooser return their result; the other calls return nothing and work through
 * globals.
 */
#include "aids/open.h"

#include "aids/frmfixfieldinput.h"
#include "aids/frminputbox.h"
#include "aids/frmpinyin.h"
#include "aids/frmshortword.h"
#include "aids/frmunichar.h"

namespace orvelt::aids {

void showUniChar(QWidget *parent) {
  subShowUniCharDialog(parent);
}

void showShortWord(QWidget *parent) {
  subShowShortWord(parent);
}

QString inputBox(QWidget *parent, const QString &caption, const QString &prompt, int maxLength) {
  return strInputBox(parent, caption, prompt, maxLength);
}

QStringList choosePinyin(QWidget *parent, const QString &strSentence,
                         const QVector<PinyinOffer> &offers) {
  return arrChoosePinyin(parent, strSentence, offers);
}

void cnFixFieldInput(QWidget *parent, int iMarcType) {
  subShowCNFixFieldInput(parent, iMarcType);
}

void usFixFieldInput(QWidget *parent, int iMarcType, int iDocType, const QString &strRecType) {
  subShowUSFixFieldInput(parent, iMarcType, iDocType, strRecType);
}

}  // namespace orvelt::aids
