/*
 * Saves a setting with Chinese text and reads it back, checks that an absent key gives the
 * caller's default, and that the settings file lies in the folder set aside for tests.
 */
#include <gtest/gtest.h>

#include "platform/settings.h"
#include "support/testenv.h"

TEST(Settings, LiveInTheTestFolderAndKeepChineseText) {
  orvelt::saveSetting(QStringLiteral("Settings"), QStringLiteral("ListFontName"),
                      QString::fromUtf8("宋体"));
  EXPECT_EQ(orvelt::getSetting(QStringLiteral("Settings"), QStringLiteral("ListFontName")),
            QString::fromUtf8("宋体"));
  EXPECT_EQ(orvelt::getSetting(QStringLiteral("Settings"), QStringLiteral("Absent"),
                               QStringLiteral("d")),
            QStringLiteral("d"));
  EXPECT_TRUE(orvelt::userSettings()->fileName().startsWith(orvelt::test::settingsFolder()));
}
