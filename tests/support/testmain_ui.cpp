/*
 * Runs the linked tests that need widgets, under a QApplication.
 */
#include <gtest/gtest.h>

#include <QApplication>

#include "support/testenv.h"

int main(int argc, char **argv) {
  testing::InitGoogleTest(&argc, argv);
  // Qt chooses its platform when QApplication is constructed, so this comes first. A platform set
  // by the caller is kept.
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen"
                                                                    : qgetenv("QT_QPA_PLATFORM"));
  QApplication app(argc, argv);
  orvelt::test::installTestEnvironment();
  const int failed = RUN_ALL_TESTS();
  orvelt::test::removeTestEnvironment();
  return failed;
}
