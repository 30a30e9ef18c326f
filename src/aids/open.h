#pragma once
// What installProgramServices() installs of the cataloguing aids: the
// special-character picker behind common/ui/unichar.h, the phrase dialog
// and the input box for the shell's neighbours, the reading chooser of the
// record window's pinyin and its two fixed-field editors, and the find
// dialog (defined in frmfindtext.cpp). The windows of later folders include
// the dialogs' own headers instead.

#include <QString>
#include <QStringList>
#include <QVector>

#include "marc/pinyin.h"

class QWidget;

namespace orvelt::aids {

// frmUniChar, modal, over g_strUniCharText and g_intUniCharSelStart.
void showUniChar(QWidget *parent);
// frmShortWord, modal; insertions go to g_frmCurMarc.
void showShortWord(QWidget *parent);
// frmInputBox, modal: g_strDlgResult ("" cancelled).
QString inputBox(QWidget *parent, const QString &caption, const QString &prompt, int maxLength = 0);
// frmPinyin, modal: one reading per offer.
QStringList choosePinyin(QWidget *parent, const QString &strSentence,
                         const QVector<PinyinOffer> &offers);

// frmCNFixFieldInput (formats 0, 2) and frmUSFixFieldInput (1, 3), modal,
// over g_strCurFieldTag and g_strEditBuffer: the new text, or "" cancelled.
void cnFixFieldInput(QWidget *parent, int iMarcType);
void usFixFieldInput(QWidget *parent, int iMarcType, int iDocType, const QString &strRecType);

// frmFindText, modeless, owned by the window and aimed at it (frmfindtext.h).
void subShowFindText(QWidget *window);

}  // namespace orvelt::aids
