#pragma once
// The options dialog's tests: a program home of its own, an empty settings
// store read into the program values, two operation locations, a printer
// list of the test's choosing and scripted font and colour dialogs.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <optional>

#include "common/dbresult.h"
#include "common/environment.h"
#include "common/locations.h"
#include "common/settingsregistry.h"
#include "common/u8.h"
#include "common/ui/fontcolordialog.h"
#include "common/ui/mainwindowservices.h"
#include "options/frmoption.h"
#include "platform/gbk.h"
#include "platform/settings.h"
#include "platform/ui/printer.h"
#include "remote/core/z39config.h"
#include "support/scriptedprompter.h"
#include "support/testenv.h"
#include "support/whenmodal.h"

namespace optionstest {

using orvelt::test::ScriptedPrompter;

// The text of a key in the settings file as written ("" absent), quotes
// of the INI form taken off; and whether the key is there at all.
inline std::optional<QString> fileText(const QString &key) {
  QFile f(orvelt::userSettings()->fileName());
  if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
  bool inSection = false;
  for (QByteArray line : f.readAll().split('\n')) {
    line = line.trimmed();
    if (line.startsWith('[')) {
      inSection = line == "[Settings]";
      continue;
    }
    if (!inSection || !line.startsWith(key.toUtf8() + '=')) continue;
    QString v = QString::fromUtf8(line.mid(key.toUtf8().size() + 1));
    if (v.size() >= 2 && v.startsWith(u'"') && v.endsWith(u'"')) v = v.mid(1, v.size() - 2);
    return v;
  }
  return std::nullopt;
}

// Writes store texts and reads them into the program values, as start-up does.
inline void storeAndLoad(const QList<QPair<QString, QString>> &texts) {
  for (const auto &[k, v] : texts) orvelt::saveSetting(orvelt::settingsSection(), k, v);
  orvelt::settings().load();
}

inline void setPrinters(const QStringList &names) {
  orvelt::ui::PrinterStandIn s;
  s.printers = [names] { return orvelt::ui::PrinterList{names, names.value(0)}; };
  orvelt::ui::setPrinterStandIn(s);
}

inline QStringList asked() {
  QStringList out;
  for (const auto &a : ScriptedPrompter::instance().asked) out << a.request.text;
  ScriptedPrompter::instance().clear();
  return out;
}

class OptionsTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(intReadEnvironment(), 0);
    orvelt::userSettings()->remove(orvelt::settingsSection());
    orvelt::settings().load();
    QFile::remove(orvelt::z39::strFavorFile());
    QFile::remove(orvelt::z39::strHostsFile());
    QFile::remove(strChannelListPath());
    g_typZ39Host.clear();
    g_typSearchSet = QVector<typSearchSet>(1);
    g_arrChannels = {typChannel{}};
    g_arrUserLocation = typSelectResult{};
    g_arrUserLocation.lngRecordCount = 2;
    g_arrUserLocation.intFieldCount = 2;
    g_arrUserLocation.arrCell = {{"location", 10, "A1", "B2"}, {"location_name", 10, u8("一库"), u8("二库")}};
    setPrinters({});
    orvelt::ui::setFontDialogRunner({});
    orvelt::ui::setColorDialogRunner({});
    orvelt::options::setOptionsTab(frmOption::TabCatalogue);
    ScriptedPrompter::instance().clear();
  }
  void TearDown() override {
    orvelt::ui::setPrinterStandIn({});
    orvelt::ui::setFontDialogRunner({});
    orvelt::ui::setColorDialogRunner({});
    d.reset();
  }
  // A fresh dialog, shown (its load runs).
  frmOption &open() {
    d = std::make_unique<frmOption>();
    d->show();
    return *d;
  }
  // OK by its button; true when the dialog closed.
  bool ok() {
    QTest::mouseClick(d->cmdOK, Qt::LeftButton);
    return !d->isVisible();
  }
  static void retype(QLineEdit *e, const QString &text) {
    e->setFocus();
    e->selectAll();
    QTest::keyClick(e, Qt::Key_Backspace);
    QTest::keyClicks(e, text);
  }
  static void writeGbk(const QString &path, const QString &text) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(gbk::encode(text));
  }
  static QByteArray bytesOf(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
  }
  orvelt::test::TempHome home;
  std::unique_ptr<frmOption> d;
};

}  // namespace optionstest
