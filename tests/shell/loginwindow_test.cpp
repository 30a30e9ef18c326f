// The login window as a newcomer meets it: what its links ask, whether its
// texts can be read on the dark picture, where the keyboard goes and what
// Enter does on each face.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cmath>

#include "common/db.h"
#include "common/environment.h"
#include "shell/frmbmlogo.h"
#include "shell/logincheck.h"
#include "shell/passwordpolicy.h"
#include "shell/startup.h"
#include "shell/resetservices.h"
#include "support/scriptedprompter.h"
#include "support/testdb.h"

using orvelt::test::Backend;
using orvelt::test::ScriptedPrompter;

namespace {

// Turns one 8-bit colour component into linear light between 0 and 1. Dark values take the
// straight-line branch: 10 / 255 is 0.0392 and is divided by 12.92, while 11 / 255 is 0.0431 and
// goes through the power curve.
double channel(int v) {
  const double c = v / 255.0;
  return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}
double luminance(const QColor &c) {
  return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
}
// The order of the colours does not matter, as the brighter one is always divided by the darker.
// The result runs from 1 for equal colours to 21 for black and white, (1 + 0.05) / (0 + 0.05); the
// added 0.05 also keeps the divisor above zero.
double contrast(const QColor &a, const QColor &b) {
  const double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The colour that most of a label's area shows: what lies behind its text.
QColor background(const QImage &window, const QRect &area) {
  // Points outside the picture are skipped, because pixel() must not be asked for them. If none
  // are left, the result is an invalid QColor, whose components read as black.
  std::vector<QRgb> pixels;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x)
      if (window.rect().contains(x, y)) pixels.push_back(window.pixel(x, y));
  // The middle pixel by luminance stands for the background. This holds as long as the letters,
  // which are in the picture too, cover less than half of the area.
  std::sort(pixels.begin(), pixels.end(),
            [](QRgb a, QRgb b) { return luminance(QColor(a)) < luminance(QColor(b)); });
  return pixels.empty() ? QColor() : QColor(pixels[pixels.size() / 2]);
}

// Every label with text that the face shows less than 4.5 times as luminous
// as what lies behind it, with its contrast.
std::string illegible(frmBMLogo &w) {
  QStringList out;
  const QImage shot = w.grab().toImage();
  for (QLabel *l : w.findChildren<QLabel *>()) {
    // Labels hidden on the present face are left out, so one call judges one face only and must be
    // repeated after each change of mode.
    if (!l->isVisible() || l->text().isEmpty()) continue;
    // A widget gets its final palette when it is polished, so this has to come before the ink
    // colour is read.
    l->ensurePolished();
    const QColor ink = l->palette().color(l->foregroundRole());
    const double ratio = contrast(ink, background(shot, l->geometry()));
    if (ratio < 4.5)
      out << QStringLiteral("%1 \"%2\" %3:1").arg(l->objectName(), l->text()).arg(ratio, 0, 'f', 1);
  }
  // An empty result means that all is legible. Comparing it with "" makes a failed test print the
  // names, texts and ratios of the labels at fault.
  return out.join(QStringLiteral("; ")).toStdString();
}

// With nothing asked yet this gives an empty string, so a comparison fails in the ordinary way
// instead of last() being called on an empty list.
QString lastText() {
  auto &p = ScriptedPrompter::instance();
  return p.asked.isEmpty() ? QString() : p.asked.last().request.text;
}

class LoginWindow : public testing::TestWithParam<Backend> {
 protected:
  void SetUp() override {
    db = std::make_unique<orvelt::test::TestDatabase>(GetParam());
    ASSERT_TRUE(db->ok());
    ASSERT_EQ(intLoadMsgAndSysPara(), 0);
    // Both computer lists get the name of the machine that runs the test, so the worker's login
    // does not depend on where that is.
    const QString host = strGetComputerName().toUpper();
    LIB_DB_Execute(QStringLiteral("INSERT INTO lib_worker (wkr_no, password, wkr_flag) VALUES "
                                  "('W1', %1, '1')")
                       .arg(strSqlQuote(strStoredPasswordForm(QStringLiteral("Secret123")))));
    LIB_DB_Execute(QStringLiteral("INSERT INTO user_auth_lst VALUES ('W1', '2000')"));
    LIB_DB_Execute(
        QStringLiteral("INSERT INTO user_comp_lst VALUES ('W1', %1)").arg(strSqlQuote(host)));
    LIB_DB_Execute(
        QStringLiteral("INSERT INTO loca_comp_lst VALUES (%1, 'L1')").arg(strSqlQuote(host)));
    ScriptedPrompter::instance().clear();
    // Installed before the window exists. Ending the program only counts up in ended, and since
    // the callback holds this, it must not be called once the fixture is gone.
    orvelt::shell::setDesktop(
        std::make_unique<orvelt::test::EndRecordingDesktop>([this] { ++ended; }));
    w = new frmBMLogo;
    w->subSetMode(QStringLiteral("登录"));
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
  }
  void TearDown() override {
    // The pointer is null if the window has already deleted itself, and deleting null does
    // nothing. The database is still there at this point, as db goes only with the fixture.
    delete w.data();
    orvelt::test::resetShellServices();
  }
  std::unique_ptr<orvelt::test::TestDatabase> db;
  QPointer<frmBMLogo> w;
  int ended = 0;
};

TEST_P(LoginWindow, ExitAsksWhetherToLeave) {
  auto &p = ScriptedPrompter::instance();
  // Answers are queued before the click, because the question is asked and answered inside it.
  p.answer(orvelt::AnswerCancel);
  w->lblExit_Click();
  EXPECT_EQ(lastText(), QStringLiteral("确实要退出编目系统吗？"));  // QCM500
  // Return on it leaves: leaving is what was asked for.
  EXPECT_EQ(p.asked.back().request.defaultAnswer, orvelt::AnswerOk);
  EXPECT_TRUE(w);
  EXPECT_EQ(ended, 0);
  p.answer(orvelt::AnswerOk);
  w->lblExit_Click();
  EXPECT_EQ(ended, 1);
}

TEST_P(LoginWindow, EveryTextOfEveryFaceCanBeRead) {
  EXPECT_EQ(illegible(*w), "") << "login face";
  w->cboUser->setEditText(QStringLiteral("W1"));
  w->txtPwd->setText(QStringLiteral("Secret123"));
  w->lblUpdate_Click();
  ASSERT_EQ(w->mode(), QStringLiteral("修改密码"));
  EXPECT_EQ(illegible(*w), "") << "change-password face";
  // The warning of a password that the policy now refuses.
  LIB_DB_Execute(
      QStringLiteral("UPDATE sys_comm_para SET sys_para_value='000020' WHERE "
                     "sys_para_code='73'"));
  // The changed row has no effect on the login until the parameters are loaded again.
  ASSERT_EQ(intLoadMsgAndSysPara(), 0);
  w->cmdCancel_Click();
  w->cmdLogin_Click();
  // Checked first, since the legibility test would also pass on a face that shows no warning at
  // all.
  ASSERT_TRUE(w->lblStatus->text().startsWith(QStringLiteral("请重新设置密码")))
      << w->lblStatus->text().toStdString() << " / " << lastText().toStdString();
  EXPECT_EQ(illegible(*w), "") << "policy warning";
  w->subSetMode(QStringLiteral("关于"));
  EXPECT_EQ(illegible(*w), "") << "about face";
}

TEST_P(LoginWindow, KeyboardStartsInTheNameBoxAndEnterWorksOnBothFaces) {
  EXPECT_EQ(w->focusWidget(), w->cboUser);
  // Typed in lower case although the table holds W1, so the way to the next face also shows that
  // the case of the name does not matter.
  QTest::keyClicks(w->cboUser, QStringLiteral("w1"));
  QTest::keyClick(w->cboUser, Qt::Key_Return);
  EXPECT_EQ(w->focusWidget(), w->txtPwd);
  QTest::keyClicks(w->txtPwd, QStringLiteral("Secret123"));
  QTest::keyClick(w, Qt::Key_F1);
  ASSERT_EQ(w->mode(), QStringLiteral("修改密码"));
  // keyClicks sends its keys straight to the widget it is given, so typing would work even with
  // the focus elsewhere. Only these checks show where the keyboard really goes.
  EXPECT_EQ(w->focusWidget(), w->txtNewPwd);
  QTest::keyClicks(w->txtNewPwd, QStringLiteral("Changed99"));
  QTest::keyClick(w->txtNewPwd, Qt::Key_Return);
  EXPECT_EQ(w->focusWidget(), w->txtPwdConfirm);
  QTest::keyClicks(w->txtPwdConfirm, QStringLiteral("Changed99"));
  QTest::keyClick(w->txtPwdConfirm, Qt::Key_Return);
  EXPECT_EQ(lastText(), QStringLiteral("成功修改登录口令！"));
  EXPECT_EQ(w->mode(), QStringLiteral("登录"));
  // The message alone proves little; this checks that the new password is the one a login now
  // accepts.
  EXPECT_EQ(intCheckLogin(QStringLiteral("W1"), QStringLiteral("Changed99")), 0);
}

TEST_P(LoginWindow, NameBoxTakesFourCharactersTypedIntoIt) {
  struct Case {
    const char *typed, *shown;
  };
  // In the last case "ab" and two spaces count as two characters, so "c" is taken. The text is
  // then five long even when trimmed, and "d" and "e" are refused.
  const Case cases[] = {
      {"root5", "root"},
      {"abcd.", "abcd."},    // "." is always taken
      {"ab  cde", "ab  c"},  // the rule counts the trimmed text
  };
  for (const Case &c : cases) {
    w->cboUser->setEditText({});
    QTest::keyClicks(w->cboUser, QString::fromLatin1(c.typed));
    EXPECT_EQ(w->cboUser->currentText(), QString::fromLatin1(c.shown)) << c.typed;
  }
  // Typed over a selection, a character replaces it.
  w->cboUser->setEditText(QStringLiteral("ROOT"));
  // ROOT already fills the four places, so W gets in only if the selected text is not counted.
  w->cboUser->lineEdit()->selectAll();
  QTest::keyClicks(w->cboUser, QStringLiteral("W"));
  EXPECT_EQ(w->cboUser->currentText(), QStringLiteral("W"));
}

TEST_P(LoginWindow, LicenceLinkShowsTheViewerModallyAndTheAboutFaceStays) {
  w->subSetMode(QStringLiteral("关于"));
  w->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(w));
  ASSERT_TRUE(w->lblViewLicense->isVisible());
  EXPECT_EQ(w->lblViewLicense->text(), QStringLiteral("查看最终用户许可协议"));
  EXPECT_TRUE(w->closesOnFocusLoss());
  QWidget *owner = nullptr;
  bool modal = false, waits = false, stayed = false;
  struct LicenceViewer : orvelt::ui::NoExtensionWindows {
    std::function<void(QWidget *)> show;
    void showLicence(QWidget *o) override { show(o); }
  };
  auto viewerWindow = std::make_unique<LicenceViewer>();
  viewerWindow->show = [&](QWidget *o) {
    owner = o;
    QDialog viewer(o);
    // Set up before exec(), which blocks until the viewer closes. The timer fires inside the
    // viewer's own event loop, and accept() at its end is what lets exec() return.
    QTimer::singleShot(0, &viewer, [&] {
      modal = QApplication::activeModalWidget() == &viewer;
      viewer.activateWindow();
      EXPECT_TRUE(QTest::qWaitForWindowActive(&viewer)) << "the viewer took no focus";
      // Losing the focus to the viewer, or to anything while it is open,
      // must not close its owner under it.
      waits = w && !w->closesOnFocusLoss();
      stayed = w && w->isVisible();
      viewer.accept();
    });
    viewer.exec();
  };
  orvelt::ui::setExtensionWindows(std::move(viewerWindow));
  QTest::mouseClick(w->lblViewLicense, Qt::LeftButton);
  // The viewer's function refers to local variables of this test, so it must not stay installed
  // after they are gone.
  orvelt::ui::setExtensionWindows(nullptr);
  EXPECT_EQ(owner, w.data());
  EXPECT_TRUE(modal);
  EXPECT_TRUE(waits);
  EXPECT_TRUE(stayed);
  ASSERT_TRUE(w);
  EXPECT_TRUE(w->isVisible());
  EXPECT_TRUE(w->closesOnFocusLoss());
  // Afterwards the about face closes on losing the focus again.
  QWidget other;
  other.show();
  other.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
  // Closing may delete the window or only hide it; both count.
  EXPECT_TRUE(!w || !w->isVisible());
}

INSTANTIATE_TEST_SUITE_P(Backends, LoginWindow,
                         testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         orvelt::test::backendName);

}  // namespace
