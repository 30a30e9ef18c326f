#pragma once
// The label stock the spine-label tests lay out on: 30 x 20 mm labels on A4
// (11906 x 16838 twips) with margins 10/10/5/5 mm, as many as fit, one
// label per copy, every item in 宋体 at the given size and none printed;
// each test picks the items it prints.

#include <QSizeF>
#include <QString>

#include "printing/core/cardparams.h"

namespace orvelt::test {

inline const QSizeF kA4Twips(11906, 16838);

inline typBookMarkParam a4LabelStock(short fontSize = 9) {
  typBookMarkParam t;
  t.dblWidth = 30;
  t.dblHeight = 20;
  t.dblTop = t.dblBottom = 10;
  t.dblLeft = t.dblRight = 5;
  t.intNumPerItem = 1;
  for (typBookMarkPrintItem &i : t.arrPrintItem) {
    i.strFontName = QString::fromUtf8("宋体");
    i.intFontSize = fontSize;
  }
  return t;
}

}  // namespace orvelt::test
