#pragma once
// What the two class-serial windows (the manager and the copy dialogs'
// chooser) do alike with their list of found rows: grid row r shows found
// row r - 1, and the row commands add, change and delete rows of the
// class-serial table. The window searches again after each of them.

#include <QPushButton>
#include <QString>

#include "common/dbresult.h"

class QWidget;

namespace orvelt::ui {
class OGrid;
}

namespace orvelt::callno {

// A control with its object name.
template <class W>
W *named(W *w, const char *objectName) {
  w->setObjectName(QLatin1String(objectName));
  return w;
}

// The found row under the grid's active row; -1 when there is none.
int intActiveFoundRow(const orvelt::ui::OGrid *grid, const typSelectResult &found);

// Opens the class-serial editor to add rows, modally.
void subAddClassSerial(QWidget *window);
// Opens the editor on the active found row, modally; false when there is
// no row to change.
bool blnChangeFoundRow(QWidget *window, orvelt::ui::OGrid *grid, const typSelectResult &found);
// A double click on grid row row: that row made the active one and
// changed; false before any search and on the header.
bool blnChangeClickedRow(QWidget *window, orvelt::ui::OGrid *grid, const typSelectResult &found,
                         int row);
// Deletes the active found row once the cataloguer agrees ("QCM003"), in a
// transaction of its own; a failure is reported. True when it was deleted.
bool blnDeleteFoundRow(const orvelt::ui::OGrid *grid, const typSelectResult &found);

}  // namespace orvelt::callno
