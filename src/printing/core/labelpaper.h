#pragma once
// The label paper of the spine-label jobs. The program keeps its own custom
// paper, "蔚柘自定义书标纸张", of a size the user types, and the paper
// chosen for label jobs (the custom one or one of the printer's sizes), both
// in its own settings: nothing outside the program changes, and every
// other print job keeps its paper. The paper list of the designer's panel
// shows a printer's sizes and the custom paper as entries of the form
// "name - w mm X h mm   (n)".

#include <QSize>
#include <QString>
#include <QVector>

#include <optional>

namespace orvelt::printing {

QString strCustomPaperName();

// One paper: its name and size in thousandths of a millimetre.
struct PaperForm {
  QString strName;
  int intWidth = 0;
  int intHeight = 0;
  bool operator==(const PaperForm &) const = default;
};

// The entry of the paper at 1-based position n of the list; millimetres in
// shortest decimal form (210, 215.9).
QString strPaperEntry(const PaperForm &form, int position);
// An entry taken apart: the name before the first " - ", the width before
// " mm X ", the height before " mm   (", each rounded to whole millimetres
// (halves to even) and given in thousandths. False when the entry lacks
// the separators.
bool blnParsePaperEntry(const QString &entry, PaperForm *form);
// The number at the start of a typed text rounded to whole millimetres,
// halves to even; false when the text starts with no number.
bool blnWholeMillimetres(const QString &text, int *millimetres);

// The custom paper, when one was set.
std::optional<PaperForm> customLabelPaper();
// The paper label jobs print on, when one was chosen; its orientation 1
// portrait, 2 landscape.
std::optional<PaperForm> chosenLabelPaper(int *orientation = nullptr);

// The papers of the list: the printer's own, then the custom paper.
QVector<PaperForm> labelPaperForms(const QVector<PaperForm> &printerPapers);

// Makes the named paper the paper of the label jobs on the device, whose
// own papers are given: 0 failure (why says what failed), 1 done, 2 done
// after the custom paper was set anew with the size (thousandths of a
// millimetre). The printable area of the spooler's forms has no place
// here: the label jobs print on the whole sheet.
short intSelectPaperForm(const QString &name, const QString &device,
                         const QVector<PaperForm> &printerPapers, QSize size, int orientation,
                         QString *why = nullptr);

}  // namespace orvelt::printing
