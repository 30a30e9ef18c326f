#pragma once
// What the tests of the cataloguing aids share: a program home with the
// shipped base parameters read (the fold table, the delimiter code), and
// clicks on grid cells as a person clicks them.

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QtTest/QTest>

#include "common/environment.h"
#include "common/u8.h"
#include "marc/baseparam.h"
#include "marc/cataparam.h"
#include "platform/ui/ogrid.h"
#include "support/testenv.h"

namespace aidstest {

class AidsHome : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(intReadEnvironment(), 0);
    ASSERT_EQ(intInitCataParam(0), 0);
    oldRep = g_intSubIdRep;
  }
  void TearDown() override { g_intSubIdRep = oldRep; }
  QString baseFolder() const { return strBaseParamFolder(); }

  orvelt::test::TempHome home;
  short oldRep = 31;
};

// A left click on a cell of the grid (grid numbers), where it is drawn.
inline void clickCell(orvelt::ui::OGrid *grid, int row, int col) {
  const QModelIndex i = grid->model()->index(row - grid->fixedRows(), col - grid->fixedCols());
  grid->scrollTo(i);
  const QRect r = grid->visualRect(i);
  ASSERT_TRUE(r.isValid()) << "cell " << row << "," << col << " is not drawn";
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
}

// Text typed into a widget key by key, as an input method hands over
// characters no key of its own makes.
inline void typeText(QWidget *w, const QString &text) {
  for (const QChar c : text) {
    if (c.unicode() < 0x80) {
      QTest::keyClick(w, c.toLatin1());
    } else {
      QTest::sendKeyEvent(QTest::Press, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
      QTest::sendKeyEvent(QTest::Release, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
  }
}

}  // namespace aidstest
