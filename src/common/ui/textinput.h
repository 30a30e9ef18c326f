#pragma once
// The text-box rules of common/textbox.h applied to QLineEdit, and the
// column fit of the spreadsheet grids.

#include "common/textbox.h"

#include <QStringList>

#include <functional>

class QKeyEvent;
class QLineEdit;

namespace orvelt::ui {
class OGrid;

// The key code a key-press handler sees: the typed character's code, 8 for
// backspace, 13 for Enter; 0 for keys that type nothing (arrows, Delete).
int keyCodeOf(const QKeyEvent *event);

// Runs filter on every key that types something into the box and swallows
// the key when the filter returns 0.
void installKeyFilter(QLineEdit *box, std::function<int(QLineEdit *box, int key)> filter);

// Holds the box to maxBytes GBK bytes after every change, typed or pasted.
void installByteLimit(QLineEdit *box, int maxBytes);

}  // namespace orvelt::ui

int intLimitTextKey(const QLineEdit *box, int key, int maxChars);
int intMaskKeyPress(const QLineEdit *box, int key, const QString &mask);
void subLimitTextBytes(QLineEdit *box, int maxBytes);
void subCutTextBytes(QLineEdit *box, int maxBytes);

// Fits the width of each column from first to last (0: the grid's last
// column) to its longest text and one character more.
void subAutoFitSpreadCols(orvelt::ui::OGrid *grid, int firstCol, int lastCol);

// The same fit read from the texts a grid is filled with rather than from
// its cells (rows left to a row writer stay unwritten): the fixed rows'
// texts and, for each column, texts(col). A text is first sized by its
// characters' advances, each character measured once; only the texts that
// may be the widest are measured whole.
void subAutoFitSpreadCols(orvelt::ui::OGrid *grid, int firstCol, int lastCol,
                          const std::function<QVector<QString>(int col)> &texts);
