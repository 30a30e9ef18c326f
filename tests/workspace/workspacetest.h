#pragma once
// What the work-space tests share: the record-window fixture (a suite
// database, a main window, faults injected by trigger) with three workers'
// work spaces seeded around the recent-days limit, the logged-in worker
// being A.

#include "recordwindow/recordcommandstest.h"

#include <QDate>
#include <QScreen>
#include <QTest>

#include "common/errorreport.h"
#include "common/settingsregistry.h"
#include "support/whenmodal.h"
#include "workspace/core/workspacestore.h"
#include "workspace/frmworkspacesel.h"
#include "workspace/open.h"

namespace wstest {

using namespace rwtest;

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

// The dialog opens inside a small screen (800 by 600) and inside the one it
// is on.
inline void expectInsideSmallScreen(QWidget *d) {
  const QRect frame = d->frameGeometry();
  EXPECT_LE(frame.width(), 800);
  EXPECT_LE(frame.height(), 600);
  if (QScreen *s = d->screen()) {
    EXPECT_TRUE(s->availableGeometry().contains(frame));
  }
}

// Keeps a picture of the widget when ORVELT_SCREENSHOT_DIR is set (under
// Xvfb, QT_QPA_PLATFORM=xcb).
inline void shoot(QWidget *w, const char *name) {
  const QByteArray dir = qgetenv("ORVELT_SCREENSHOT_DIR");
  if (dir.isEmpty()) return;
  QApplication::processEvents();
  w->grab().save(QString::fromLocal8Bit(dir) + u'/' + QLatin1String(name));
}

inline const QString kA = QStringLiteral("A01");
inline const QString kB = QStringLiteral("B02");
inline const QString kC = QStringLiteral("C03");

class WorkSpaceTest : public RecordCommandsTest {
 protected:
  void SetUp() override {
    RecordCommandsTest::SetUp();
    if (HasFatalFailure()) return;
    g_strWorkerNo = kA;
    g_blnDlgOK = false;
    orvelt::settings().set(QStringLiteral("LimitDay"), 90);
    today = QDate::fromString(varGetSysValue(1).toString(), QStringLiteral("yyyy-MM-dd"));
    ASSERT_TRUE(today.isValid());
  }
  void TearDown() override {
    frmWorkSpaceSel::unload();
    RecordCommandsTest::TearDown();
  }

  QString daysAgo(int n) const { return today.addDays(-n).toString(QStringLiteral("yyyy-MM-dd")); }
  // One workspace row; remark nullptr for NULL.
  void workSpace(const QString &name, const QString &owner, int age, const char *share,
                 const char *remark = nullptr) {
    sql(QStringLiteral("INSERT INTO workspace (cata_no, resp_wkr, create_date, remark, "
                       "share_flag) VALUES (%1, %2, %3, %4, %5)")
            .arg(strSqlQuote(name), strSqlQuote(owner), strSqlQuote(daysAgo(age)),
                 remark ? strSqlQuote(u8(remark)) : QStringLiteral("NULL"),
                 strSqlQuote(QLatin1String(share))));
  }
  // A's own (recent, old), B's shared at day -90 and -91 and a private one,
  // C with only a private one.
  void seedThreeWorkers() {
    workSpace(u8("A近"), kA, 10, "0");
    workSpace(u8("A旧"), kA, 91, "0", "");
    workSpace(u8("B共享90"), kB, 90, "1", "说明文字");
    workSpace(u8("B共享91"), kB, 91, "1");
    workSpace(u8("B私"), kB, 5, "0");
    workSpace(u8("C私"), kC, 1, "0");
  }
  static QStringList shownTexts() {
    QStringList out;
    for (const auto &a : ScriptedPrompter::instance().asked) out << a.request.text;
    return out;
  }
  static QStringList workSpaceRows() {
    return cells(QStringLiteral(
        "SELECT cata_no, resp_wkr, create_date, remark, share_flag FROM workspace ORDER BY "
        "cata_no"));
  }

  QDate today;
};

}  // namespace wstest
