/*
 * Runs the linked tests under a QCoreApplication; GoogleTest takes its own flags out of argv
 * before Qt reads it.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "support/testenv.h"

int main(int argc, char **argv) {
  testing::InitGoogleTest(&argc, argv);
  QCoreApplication app(argc, argv);
  orvelt::test::installTestEnvironment();
  const int failed = RUN_ALL_TESTS();
  orvelt::test::removeTestEnvironment();
  return failed;
}
