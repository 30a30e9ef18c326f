// The options dialog's settings pages, driven offscreen as a cataloguer
// drives them, each result read in the settings file's own text. Set
// ORVELT_SCREENSHOT to a folder to keep a picture of each tab (under Xvfb,
// QT_QPA_PLATFORM=xcb).

#include <QDir>
#include <QDirIterator>
#include <QListWidget>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>

#include "common/ui/formhelpers.h"
#include "marc/baseparam.h"
#include "marc/cataparam.h"
#include "options/core/optionmodel.h"
#include "platform/secretstore.h"
#include "support/readonlypath.h"
#include "optionstest.h"

using namespace optionstest;

namespace {

TEST(OptionRules, CalisDelayIsTheLeadingNumberRoundedHalfToEvenWithin15To60) {
  // "20.5" and "21.5" tell rounding half to even, which gives 20 and 22, from rounding half up,
  // which would give 21 and 22. "1e9" shows that the exponent is not read: the leading number is
  // 1, which is raised to 15, while the full value would end at 60. The eleven-digit text is too
  // large for a 32-bit integer and must still come out as the upper limit.
  const struct {
    const char *text;
    int stored;
  } cases[] = {{"10", 15}, {"5", 15}, {"", 15},     {"abc", 15},  {"75", 60},     {"20.5", 20},
               {"21.5", 22}, {"30s", 30}, {"1e9", 15}, {"-40", 15}, {"99999999999", 60}};
  for (const auto &c : cases)
    EXPECT_EQ(orvelt::options::intCalisDelay(u8(c.text)), c.stored) << c.text;
}

TEST(OptionRules, TheDialogWritesOnlyItsOwnKeys) {
  const QStringList keys = orvelt::options::optionKeys();
  // CardPrinter and BookMarkPrinter are left out here although OK can write printer keys: those
  // are stored apart from this list, and just when a printer is chosen, as
  // PrinterKeysAreWrittenOnlyWhenChosen checks.
  for (const char *k : {"MainLeft", "MainHeight", "BM_Z3950_Upload0", "WorkSpaceCataNo",
                        "Channel", "CardPrinter", "BookMarkPrinter", "OrVeltWeb"})
    EXPECT_FALSE(keys.contains(QLatin1String(k))) << k;
  for (const char *k : {"CALIS_delay", "CenterPassword", "BM_OffPropStat", "FontSize", "LimitDay"})
    EXPECT_TRUE(keys.contains(QLatin1String(k))) << k;
}

using Options = OptionsTest;

TEST_F(Options, CalisDelayTypedOrAbsentIsStoredWithinItsRange) {
  open();
  EXPECT_EQ(d->txtCalisDelay->text(), "15");  // the default lies in the range it is stored in
  ASSERT_TRUE(ok());
  EXPECT_EQ(fileText("CALIS_delay"), "15");
  // The same rule as in CalisDelayIsTheLeadingNumberRoundedHalfToEvenWithin15To60, now taken
  // through the box: the file gets the adjusted number and not the typed text, and the loaded
  // settings must agree with the file after OK.
  for (const auto &[typed, stored] : QList<QPair<QString, QString>>{
           {"5", "15"}, {"", "15"}, {"abc", "15"}, {"75", "60"}, {"20.5", "20"}, {"21.5", "22"}}) {
    open();
    retype(d->txtCalisDelay, typed);
    ASSERT_TRUE(ok()) << typed.toStdString();
    EXPECT_EQ(fileText("CALIS_delay"), stored) << typed.toStdString();
    EXPECT_EQ(orvelt::settings().integer("CALIS_delay"), stored.toInt());
  }
}

TEST_F(Options, StoredFormsAreTheTextsEveryReaderExpects) {
  // The runner answers in place of the modal font dialog, so the click on cmdChangeFont returns at
  // once. The size 10.5 is chosen because a whole-number conversion anywhere on the way to the
  // file would lose the half.
  orvelt::ui::setFontDialogRunner([](QWidget *, const orvelt::ui::FontDialogChoice &) {
    return std::optional(orvelt::ui::FontDialogChoice{u8("宋体"), 10.5, true});
  });
  open();
  d->chkMarcCheck->setChecked(false);
  d->chkAutoAudit->setChecked(true);
  QTest::mouseClick(d->cmdChangeFont, Qt::LeftButton);
  d->cboSubId_Rep->setCurrentIndex(3);
  // QComboBox emits activated only when a user picks an entry, not on setCurrentIndex, so the
  // signal is sent by hand; the dialog takes the choice from it.
  emit d->cboSubId_Rep->activated(3);
  retype(d->txtIEFav3, QString());
  ASSERT_TRUE(ok());
  // Two forms of yes and no are in use and must not be mixed: the tick boxes are stored as 0 and
  // 1, the font flags as True and False.
  EXPECT_EQ(fileText("MarcCheck"), "0");
  EXPECT_EQ(fileText("BM_AutoAudit"), "1");
  EXPECT_EQ(fileText("PyFirstChar"), "1");
  EXPECT_EQ(fileText("FontBold"), "True");
  EXPECT_EQ(fileText("ListFontBold"), "False");
  EXPECT_EQ(fileText("FontSize"), "10.5");
  // The delimiter is stored as its code, 36, and not as the list index 3 that was chosen.
  EXPECT_EQ(fileText("BM_SUBID_REP"), "36");
  // An emptied browser favourite gets its default back, in the box too.
  const QString fav3 = orvelt::settingDefault("BM_IEFav3").toString();
  EXPECT_EQ(fileText("BM_IEFav3"), fav3);
  EXPECT_EQ(d->txtIEFav3->text(), fav3);
  // The main window's geometry is not the dialog's to write.
  EXPECT_FALSE(fileText("MainLeft").has_value());
  EXPECT_FALSE(fileText("OrVeltWeb").has_value());
}

TEST_F(Options, WithdrawalCodesShowAndStoreAsTheTableSays) {
  // A known code comes back as it was. An empty one leaves the box unticked and is stored empty,
  // even though the list still displays 停借. An unknown one, 99, is ticked, falls back to 停借 and is
  // replaced by that entry's code, 3C, at OK.
  const struct {
    const char *stat;
    bool ticked;
    const char *shown;
    const char *stored;
  } cases[] = {{"42", true, "非可借", "42"}, {"", false, "停借", ""}, {"99", true, "停借", "3C"}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.stat);
    storeAndLoad({{"BM_OffPropStat", u8(c.stat)}, {"BM_OffPropLoca", "ZZ"}});
    open();
    d->sstOption->setCurrentIndex(frmOption::TabWithdrawal);
    EXPECT_EQ(d->chkOffPropStat->isChecked(), c.ticked);
    EXPECT_EQ(d->cboOffPropStat->currentText(), u8(c.shown));
    // A location not among the worker's: ticked, nothing chosen.
    EXPECT_TRUE(d->chkOffPropLoca->isChecked());
    // The location has no fallback entry as the status has: with nothing chosen, OK stores an
    // empty text, so ZZ is gone from the file afterwards.
    EXPECT_EQ(d->cboOffPropLoca->currentIndex(), -1);
    ASSERT_TRUE(ok());
    EXPECT_EQ(fileText("BM_OffPropStat"), u8(c.stored));
    EXPECT_EQ(fileText("BM_OffPropLoca"), "");
  }
  storeAndLoad({{"BM_OffPropLoca", "B2"}});
  open();
  EXPECT_EQ(d->cboOffPropLoca->currentText(), u8("二库"));
  ASSERT_TRUE(ok());
  EXPECT_EQ(fileText("BM_OffPropLoca"), "B2");
}

TEST_F(Options, UntickingTheProxyGreysItsBoxesAndStoresItOff) {
  storeAndLoad({{"UseProxy", "1"}, {"ProxyMode", "2"}, {"ProxyAuth", "x"}, {"ProxyAddress", "p"}});
  open();
  d->sstOption->setCurrentIndex(frmOption::TabNetwork);
  EXPECT_TRUE(d->txtProxyAddress->isEnabled());
  d->chkUseProxy->click();
  for (QLineEdit *e : {d->txtProxyAddress, d->txtProxyPort, d->txtProxyUserName, d->txtProxyUserPwd}) {
    EXPECT_FALSE(e->isEnabled());
    EXPECT_EQ(e->palette().color(QPalette::Disabled, QPalette::Base), QColor(212, 212, 212));
  }
  ASSERT_TRUE(ok());
  // Switching the proxy off sets both UseProxy and ProxyMode to 0, here from 2, but leaves the
  // address and the ProxyAuth text in the file, so they need not be typed again.
  EXPECT_EQ(fileText("UseProxy"), "0");
  EXPECT_EQ(fileText("ProxyMode"), "0");
  EXPECT_EQ(fileText("ProxyAuth"), "x");
  EXPECT_EQ(fileText("ProxyAddress"), "p");
}

TEST_F(Options, PrinterKeysAreWrittenOnlyWhenChosen) {
  storeAndLoad({{"CardPrinter", u8("不在此机")}, {"BookMarkPrinter", u8("乙")}});
  setPrinters({u8("甲"), u8("乙")});
  open();
  // A stored printer that this machine does not list shows as no choice. OK must then leave the
  // key alone, or opening the dialog on a machine without that printer would erase the setting.
  EXPECT_EQ(d->cboCardPrinter->currentIndex(), -1);
  EXPECT_EQ(d->cboBookMarkPrinter->currentText(), u8("乙"));
  d->cboReportPrinter->setCurrentIndex(0);
  ASSERT_TRUE(ok());
  EXPECT_EQ(fileText("CardPrinter"), u8("不在此机"));
  EXPECT_EQ(fileText("BookMarkPrinter"), u8("乙"));
  EXPECT_EQ(fileText("ReportPrinter"), u8("甲"));

  // The section is emptied first because the keys written above would otherwise still be there,
  // and the check for absent keys below could not hold.
  orvelt::userSettings()->remove(orvelt::settingsSection());
  setPrinters({});
  open();
  EXPECT_EQ(d->cboCardPrinter->count(), 0);
  ASSERT_TRUE(ok());
  for (const char *k : {"CardPrinter", "BookMarkPrinter", "ReportPrinter"})
    EXPECT_FALSE(fileText(QLatin1String(k)).has_value()) << k;
}

TEST_F(Options, PasswordsAreStoredProtectedAndOnesThatDoNotOpenAreKept) {
  // Two stored forms are set up: a password in the clear, which is shown and gets protected at the
  // next OK, and one that carries the protected prefix but does not open, which shows as an empty
  // box.
  storeAndLoad({{"CenterPassword", "secret-1"}, {"ProxyUserPwd", "ORVSEC1:bm90LW91ci1rZXk="}});
  open();
  EXPECT_EQ(d->txtCenterPassword->echoMode(), QLineEdit::Password);
  EXPECT_EQ(d->txtCenterPassword->text(), "secret-1");
  EXPECT_EQ(d->txtProxyUserPwd->text(), "");
  ASSERT_TRUE(ok());
  const QString center = fileText("CenterPassword").value_or(QString());
  EXPECT_TRUE(center.startsWith(QLatin1String(orvelt::kSecretPrefix))) << center.toStdString();
  EXPECT_EQ(orvelt::storedSettingValue("CenterPassword").toString(), "secret-1");
  // The empty box was not touched, so OK must keep the stored text as it stands and not overwrite
  // it with an empty password.
  EXPECT_EQ(fileText("ProxyUserPwd"), "ORVSEC1:bm90LW91ci1rZXk=");

  // A new one typed replaces it.
  open();
  // The proxy boxes can be typed in only while the proxy is ticked, so it is ticked before the
  // password is entered.
  d->chkUseProxy->click();
  retype(d->txtProxyUserPwd, "pw-2");
  ASSERT_TRUE(d->txtProxyUserPwd->isEnabled());
  ASSERT_TRUE(ok());
  // Stored protected, never in the clear, and opening to what was typed.
  const QString proxy = fileText("ProxyUserPwd").value_or(QString());
  EXPECT_TRUE(proxy.startsWith(QLatin1String(orvelt::kSecretPrefix))) << proxy.toStdString();
  EXPECT_FALSE(proxy.contains("pw-2"));
  bool opened = false;
  EXPECT_EQ(orvelt::unprotectSecret(proxy, &opened), "pw-2");
  EXPECT_TRUE(opened);
  EXPECT_EQ(orvelt::storedSettingValue("ProxyUserPwd").toString(), "pw-2");

  // Neither reaches a message or the daily log.
  for (const QString &m : asked()) EXPECT_FALSE(m.contains("secret-1") || m.contains("pw-2"));
  // The whole home folder is walked for log files, so the check does not depend on the daily log's
  // name or folder.
  QDirIterator it(home.path(), QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    if (!path.endsWith(".log")) continue;
    const QByteArray bytes = bytesOf(path);
    EXPECT_FALSE(bytes.contains("secret-1") || bytes.contains("pw-2")) << path.toStdString();
  }
}

// A key file that is there but damaged: the password typed cannot be
// protected, so OK says so and leaves the dialog open, and the stored value
// stays as it was (restoring the key file restores it).
TEST_F(Options, APasswordThatCannotBeProtectedIsNotSavedAndTheStoredOneStays) {
  QTemporaryDir own;
  // QSettings::setPath affects only objects made after the call, so the move to the private folder
  // comes before the first save. Both formats are moved, whichever of them the settings use.
  auto point = [](const QString &dir) {
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir);
  };
  point(own.path());
  ASSERT_TRUE(orvelt::saveSettingValue("CenterPassword", "secret-1"));
  const auto stored = fileText("CenterPassword");
  ASSERT_TRUE(stored.has_value());
  {
    // The inner block closes the file, and so writes the damaged content out, before the settings
    // are loaded again.
    QFile key(orvelt::secretKeyPath());
    ASSERT_TRUE(key.open(QIODevice::WriteOnly | QIODevice::Truncate));
    key.write("damaged");
  }
  // Start-up reads the values: the first use says so, naming the file.
  orvelt::settings().load();
  const QStringList atStart = asked();
  ASSERT_EQ(atStart.size(), 1);
  EXPECT_TRUE(atStart[0].contains(QDir::toNativeSeparators(orvelt::secretKeyPath())));
  open();
  EXPECT_EQ(d->txtCenterPassword->text(), "");
  // The start-up message is the only one about the damaged key; opening the dialog on the
  // unreadable password adds no second one.
  EXPECT_EQ(asked(), QStringList{});
  retype(d->txtCenterPassword, "secret-2");
  EXPECT_FALSE(ok());
  const QStringList atOk = asked();
  ASSERT_EQ(atOk.size(), 1);
  EXPECT_TRUE(atOk[0].contains(u8("口令无法加密"))) << atOk[0].toStdString();
  EXPECT_TRUE(atOk[0].contains("CenterPassword"));
  EXPECT_EQ(fileText("CenterPassword"), stored);
  // The dialog goes first, then the path is put back and the shared settings are loaded again.
  // Without this, later tests would go on with values and a folder that belong to this test alone.
  d.reset();
  point(orvelt::test::settingsFolder());
  orvelt::settings().load();
}

TEST_F(Options, DelimiterAndFontsApplyAtOnceAndCancelKeepsThemForTheRun) {
  storeAndLoad({{"BM_SUBID_REP", "124"}});
  open();
  EXPECT_EQ(d->cboSubId_Rep->currentIndex(), 1);
  d->cboSubId_Rep->setCurrentIndex(3);
  emit d->cboSubId_Rep->activated(3);
  // Choosing an entry sets the program's value at once, before OK; the file is not written yet.
  EXPECT_EQ(g_intSubIdRep, 36);

  // A cancelled font or colour dialog changes nothing.
  orvelt::ui::setFontDialogRunner(
      [](QWidget *, const orvelt::ui::FontDialogChoice &) { return std::nullopt; });
  orvelt::ui::setColorDialogRunner([](QWidget *, int) { return std::nullopt; });
  const QString before = d->lblFont->text();
  QTest::mouseClick(d->cmdChangeFont, Qt::LeftButton);
  QTest::mouseClick(d->picIDColor, Qt::LeftButton);
  EXPECT_EQ(d->lblFont->text(), before);
  EXPECT_EQ(orvelt::settings().integer("IDColor"), 255);

  orvelt::ui::setFontDialogRunner([](QWidget *, const orvelt::ui::FontDialogChoice &) {
    return std::optional(orvelt::ui::FontDialogChoice{u8("黑体"), 10.5, true});
  });
  // The colour is one integer of three parts, each with its own byte: 1 + 256 * 2 + 65536 * 3 = 1
  // + 512 + 196608 = 197121, the value expected in IDColor below.
  orvelt::ui::setColorDialogRunner([](QWidget *, int) { return std::optional(1 + 256 * 2 + 65536 * 3); });
  QTest::mouseClick(d->cmdChangeFont, Qt::LeftButton);
  QTest::mouseClick(d->picIDColor, Qt::LeftButton);
  EXPECT_EQ(d->lblFont->text(), u8("黑体 10.5号"));
  // Every editor-font reader follows at once, the decimal size kept.
  EXPECT_EQ(editFontChoice().size, 10.5);
  EXPECT_TRUE(editFontChoice().bold);
  EXPECT_EQ(orvelt::settings().integer("IDColor"), 197121);

  // Leaving by this button does not undo the choices: the global and the loaded settings keep 36
  // for the run, while the file still holds 124 and gets no font size.
  QTest::mouseClick(d->cmdExit, Qt::LeftButton);
  EXPECT_FALSE(d->isVisible());
  EXPECT_EQ(g_intSubIdRep, 36);
  EXPECT_EQ(orvelt::settings().integer("BM_SUBID_REP"), 36);
  EXPECT_EQ(fileText("BM_SUBID_REP"), "124");
  EXPECT_FALSE(fileText("FontSize").has_value());
  // The cataloguing parameters read the program value too.
  g_intSubIdRep = 31;
  intInitCataParam(1);
  EXPECT_EQ(g_intSubIdRep, 36);
}

TEST_F(Options, DefaultsComeFromTheInstallation) {
  // The site keys are the setting's name with Default added and without the BM_ prefix:
  // IEFav2Default serves BM_IEFav2. MarcFilePath is not named here, and its default is built from
  // the home folder.
  writeGbk(home.file("CFG/Site.ini"),
           "[Site]\r\nOrVeltOpacDefault=http://ucat.site/\r\nIEFav2Default=http://opac.site/\r\n");
  EXPECT_EQ(orvelt::settingDefault("OrVeltOpac").toString(), "http://ucat.site/");
  EXPECT_EQ(orvelt::settingDefault("BM_IEFav2").toString(), "http://opac.site/");
  EXPECT_EQ(orvelt::settingDefault("MarcFilePath").toString(), home.path() + "/TMP/test.iso");
  // A delimiter code none of the five shows no choice and is kept.
  storeAndLoad({{"BM_SUBID_REP", "65"}});
  open();
  EXPECT_EQ(d->cboSubId_Rep->currentIndex(), -1);
  EXPECT_EQ(d->txtOrveltOpac->text(), "http://ucat.site/");
  ASSERT_TRUE(ok());
  EXPECT_EQ(fileText("BM_SUBID_REP"), "65");
  EXPECT_EQ(fileText("BM_IEFav2"), "http://opac.site/");
}

TEST_F(Options, TheCopyDialogOpensOtherSettingsAndTheMenuTheCatalogueTab) {
  QString shown;
  // The callback has to be registered before the dialog is opened, because the opening call does
  // not return until the modal dialog closes, and it is the callback that closes it. It is
  // registered again for the second opening.
  orvelt::test::whenModalShown<frmOption>([&shown](frmOption *o) {
    shown = o->sstOption->tabText(o->sstOption->currentIndex());
    o->cmdExit->click();
  });
  orvelt::options::openInheritOptions(nullptr);
  EXPECT_EQ(shown, u8("其它设置"));
  orvelt::test::whenModalShown<frmOption>([&shown](frmOption *o) {
    shown = o->sstOption->tabText(o->sstOption->currentIndex());
    o->cmdExit->click();
  });
  orvelt::options::openOptions(nullptr);
  EXPECT_EQ(shown, u8("编目设置"));
}

TEST_F(Options, BoxesRefuseWhatTheirValuesCannotHold) {
  storeAndLoad({{"MarcFileSelType", "7"}});
  open();
  // OPAC不显示 cannot be unticked.
  QTest::mouseClick(d->optOffMarcOpac, Qt::LeftButton);
  EXPECT_TRUE(d->optOffMarcOpac->isChecked());
  // Two digits at most, no letters.
  retype(d->txtSlidDelay, "a12b3");
  // The letters are dropped and the third digit finds no room, so a12b3 leaves 12.
  EXPECT_EQ(d->txtSlidDelay->text(), "12");
  EXPECT_EQ(d->cboMarcFileSelType->currentIndex(), -1);

  // Whole numbers that do not fit refuse OK, naming the box.
  retype(d->txtSlidDelay, "");
  EXPECT_FALSE(ok());
  QStringList msgs = asked();
  ASSERT_EQ(msgs.size(), 1);
  EXPECT_TRUE(msgs[0].contains(u8("自动浏览延迟时间")));
  retype(d->txtSlidDelay, "4");
  retype(d->txtLimitDay, "99999");
  EXPECT_FALSE(ok());
  msgs = asked();
  ASSERT_EQ(msgs.size(), 1);
  EXPECT_TRUE(msgs[0].contains(u8("显示最近")));
  // The delay was valid by then, but the day limit was refused. The delay is still absent from the
  // file, so the checks all come before the first write and a refused OK stores nothing.
  EXPECT_FALSE(fileText("SlidDelay").has_value());
  retype(d->txtLimitDay, "30");
  ASSERT_TRUE(ok());
  EXPECT_EQ(fileText("SlidDelay"), "4");
  EXPECT_EQ(fileText("LimitDay"), "30");
  // A kind the list does not hold is kept.
  EXPECT_EQ(fileText("MarcFileSelType"), "7");
}

TEST_F(Options, AStoreThatCannotBeWrittenIsSaidAndTheDialogStays) {
  storeAndLoad({{"CALIS_delay", "20"}});
  const QString file = orvelt::userSettings()->fileName();
  const QByteArray before = bytesOf(file);
  {
    // The lock lasts for the inner block only. After it the same dialog, with 30 still in its box,
    // is accepted by a second OK without anything being typed again.
    orvelt::test::ReadOnlyPath lock(file);
    open();
    retype(d->txtCalisDelay, "30");
    EXPECT_FALSE(ok());
    const QStringList msgs = asked();
    ASSERT_EQ(msgs.size(), 1);
    EXPECT_TRUE(msgs[0].contains(file)) << msgs[0].toStdString();
    EXPECT_TRUE(d->isVisible());
  }
  EXPECT_EQ(bytesOf(file), before);
  ASSERT_TRUE(ok());
  EXPECT_EQ(fileText("CALIS_delay"), "30");
}

TEST_F(Options, TheDialogOpensInsideASmallScreen) {
  open();
  QScreen *s = d->screen();
  ASSERT_TRUE(s);
  const QRect room = s->availableGeometry();
  EXPECT_TRUE(room.contains(d->frameGeometry())) << room.width() << "x" << room.height();
  const QByteArray dir = qgetenv("ORVELT_SCREENSHOT");
  if (dir.isEmpty()) return;
  QDir().mkpath(QString::fromLocal8Bit(dir));
  // The wait lets each page be laid out and painted before it is grabbed.
  for (int t = 0; t < 5; ++t) {
    d->sstOption->setCurrentIndex(t);
    QTest::qWait(50);
    d->grab().save(QString::fromLocal8Bit(dir) + QStringLiteral("/frmOption-%1.png").arg(t));
  }
}

}  // namespace
