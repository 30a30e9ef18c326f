// The work-space chooser, driven by keys on SQLite and PostgreSQL: whose
// work spaces it offers, a typed name becoming a private work space of the
// logged-in worker, the refusals that keep it open, the remembered name,
// and the close box counting as Cancel.

#include "workspacetest.h"

#include <QListView>

using namespace wstest;
using orvelt::test::whenModalShown;

namespace {

class Chooser : public WorkSpaceTest {
 protected:
  // Opens the chooser; body acts on it and leaves it (or not) by keys.
  // Whatever body leaves open is cancelled by Esc afterwards, noted.
  bool choose(std::function<void(frmWorkSpaceSel *)> body) {
    leftOpen = false;
    whenModalShown<frmWorkSpaceSel>([this, body](frmWorkSpaceSel *d) {
      body(d);
      leftOpen = d->isVisible();
      if (leftOpen) QTest::keyClick(d, Qt::Key_Escape);
    });
    return orvelt::workspace::blnChooseWorkSpace();
  }
  static QStringList items(QComboBox *c) {
    QStringList out;
    for (int i = 0; i < c->count(); ++i) out << c->itemText(i);
    return out;
  }
  static void typeName(frmWorkSpaceSel *d, const QString &name) {
    d->cboCataNo->setFocus();
    typeText(d->cboCataNo->lineEdit(), name);
  }
  static void pressOk(frmWorkSpaceSel *d) { QTest::keyClick(d->cboCataNo, Qt::Key_Return); }
  static QString remembered() {
    return orvelt::storedSettingValue(QStringLiteral("WorkSpaceCataNo")).toString();
  }

  bool leftOpen = false;
};

TEST_P(Chooser, AnotherOwnerOffersOnlyHisSharedOnesAndAPickCreatesNothing) {
  seedThreeWorkers();
  const QStringList before = workSpaceRows();
  const bool chosen = choose([](frmWorkSpaceSel *d) {
    EXPECT_EQ(d->windowTitle(), u8("选择工作区"));
    EXPECT_EQ(d->lblWorker->text(), u8("工  号"));
    EXPECT_EQ(d->lblCataNo->text(), u8("工作区"));
    EXPECT_EQ(d->chkTimeLimit->text(), u8("最近的工作区"));
    EXPECT_EQ(d->cmdOK->text(), u8("确认"));
    EXPECT_EQ(d->cmdCancel->text(), u8("取消"));
    EXPECT_EQ(d->cboCataNo->lineEdit()->maxLength(), 20);
    expectInsideSmallScreen(d);
    // Every owner, the logged-in one selected; his recent ones, none picked.
    EXPECT_EQ(items(d->cboWorker), (QStringList{kA, kB, kC}));
    EXPECT_EQ(d->cboWorker->currentText(), kA);
    EXPECT_TRUE(d->chkTimeLimit->isChecked());
    EXPECT_EQ(items(d->cboCataNo), QStringList{u8("A近")});
    EXPECT_EQ(d->cboCataNo->currentIndex(), -1);
    EXPECT_EQ(d->cboCataNo->currentText(), "");
    // Another owner: his shared ones only, recent or all.
    QTest::keyClick(d->cboWorker, Qt::Key_Down);
    EXPECT_EQ(d->cboWorker->currentText(), kB);
    EXPECT_EQ(items(d->cboCataNo), QStringList{u8("B共享90")});
    d->chkTimeLimit->setFocus();
    QTest::keyClick(d->chkTimeLimit, Qt::Key_Space);
    EXPECT_FALSE(d->chkTimeLimit->isChecked());
    EXPECT_EQ(items(d->cboCataNo), (QStringList{u8("B共享90"), u8("B共享91")}));
    QTest::keyClick(d->cboWorker, Qt::Key_Down);
    EXPECT_EQ(d->cboWorker->currentText(), kC);
    EXPECT_TRUE(items(d->cboCataNo).isEmpty());
    QTest::keyClick(d->cboWorker, Qt::Key_Up);
    // Picked by keys: the second of B's.
    QTest::keyClick(d->cboCataNo, Qt::Key_Down);
    QTest::keyClick(d->cboCataNo, Qt::Key_Down);
    EXPECT_EQ(d->cboCataNo->currentText(), u8("B共享91"));
    pressOk(d);
  });
  EXPECT_FALSE(leftOpen);
  EXPECT_TRUE(chosen);
  EXPECT_TRUE(g_blnDlgOK);
  EXPECT_EQ(g_strWsWorker, kB);
  EXPECT_EQ(g_strWsCataNo, u8("B共享91"));
  EXPECT_EQ(workSpaceRows(), before);
  EXPECT_EQ(remembered(), u8("B共享91"));
  EXPECT_TRUE(shownTexts().isEmpty()) << shownTexts().join(u'/').toStdString();

  // Hidden, not closed: the owner and the box keep their state, and the
  // remembered name is selected again.
  choose([](frmWorkSpaceSel *d) {
    EXPECT_EQ(d->cboWorker->currentText(), kB);
    EXPECT_FALSE(d->chkTimeLimit->isChecked());
    EXPECT_EQ(d->cboCataNo->currentText(), u8("B共享91"));
    EXPECT_EQ(d->cboCataNo->currentIndex(), 1);
  });
}

TEST_P(Chooser, ATypedNameIsAPrivateWorkSpaceOfTheLoggedInWorkerWhateverOwnerIsShown) {
  seedThreeWorkers();
  const bool chosen = choose([](frmWorkSpaceSel *d) {
    QTest::keyClick(d->cboWorker, Qt::Key_Down);
    typeName(d, u8("  新的O'Brien's  "));
    shoot(d, "frmWorkSpaceSel.png");
    pressOk(d);
  });
  EXPECT_FALSE(leftOpen);
  EXPECT_TRUE(chosen);
  EXPECT_EQ(g_strWsWorker, kB);
  const QString name = u8("新的O'Brien's");
  EXPECT_EQ(g_strWsCataNo, name);
  EXPECT_EQ(cells(QStringLiteral("SELECT resp_wkr, create_date, remark, share_flag FROM "
                                 "workspace WHERE cata_no = %1")
                      .arg(strSqlQuote(name))),
            QStringList{kA + "|" + daysAgo(0) + "|~|0"});
  EXPECT_EQ(remembered(), name);
  // B's list does not hold it (it is A's, private): the remembered name
  // selects nothing; A's list does.
  choose([&](frmWorkSpaceSel *d) {
    EXPECT_EQ(d->cboWorker->currentText(), kB);
    EXPECT_EQ(d->cboCataNo->currentIndex(), -1);
    EXPECT_EQ(d->cboCataNo->currentText(), "");
    QTest::keyClick(d->cboWorker, Qt::Key_Up);
    EXPECT_EQ(d->cboWorker->currentText(), kA);
    EXPECT_TRUE(items(d->cboCataNo).contains(name));
  });
}

TEST_P(Chooser, ADuplicateABlankAndAFailedReadKeepItOpen) {
  seedThreeWorkers();
  const QStringList before = workSpaceRows();
  // A listed name typed, not picked, is a typed name: the key refuses it.
  bool chosen = choose([](frmWorkSpaceSel *d) {
    typeName(d, u8("A近"));
    pressOk(d);
    EXPECT_TRUE(d->isVisible());
  });
  EXPECT_TRUE(leftOpen);
  EXPECT_FALSE(chosen);
  EXPECT_EQ(shownTexts(), QStringList{u8("工作区名称重复!")});
  EXPECT_EQ(workSpaceRows(), before);
  // Esc cancelled it: nothing chosen.
  EXPECT_FALSE(g_blnDlgOK);
  EXPECT_TRUE(g_strWsWorker.isEmpty() && g_strWsCataNo.isEmpty());

  // The same name picked in the list's popup is picked: nothing created.
  ScriptedPrompter::instance().clear();
  chosen = choose([](frmWorkSpaceSel *d) {
    typeName(d, u8("A"));
    d->cboCataNo->showPopup();
    QAbstractItemView *v = d->cboCataNo->view();
    const QRect r = v->visualRect(v->model()->index(0, 0));
    QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, r.center());
    EXPECT_EQ(d->cboCataNo->currentText(), u8("A近"));
    pressOk(d);
  });
  EXPECT_FALSE(leftOpen);
  EXPECT_TRUE(chosen);
  EXPECT_EQ(g_strWsCataNo, u8("A近"));
  EXPECT_TRUE(shownTexts().isEmpty()) << shownTexts().join(u'/').toStdString();
  EXPECT_EQ(workSpaceRows(), before);

  // Blank or blanks only: OK does nothing.
  ScriptedPrompter::instance().clear();
  chosen = choose([](frmWorkSpaceSel *d) {
    QTest::keyClick(d->cboCataNo->lineEdit(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(d->cboCataNo->lineEdit(), Qt::Key_Delete);
    pressOk(d);
    EXPECT_TRUE(d->isVisible());
    typeName(d, "   ");
    QTest::mouseClick(d->cmdOK, Qt::LeftButton);
    EXPECT_TRUE(d->isVisible());
  });
  EXPECT_TRUE(leftOpen);
  EXPECT_FALSE(chosen);
  EXPECT_TRUE(shownTexts().isEmpty());
  EXPECT_EQ(workSpaceRows(), before);

  // The owners cannot be read: shown, the lists empty but for the
  // logged-in worker, and a name can still be typed.
  frmWorkSpaceSel::unload();
  sql("ALTER TABLE workspace RENAME TO workspace_away");
  chosen = choose([](frmWorkSpaceSel *d) {
    EXPECT_EQ(items(d->cboWorker), QStringList{kA});
    EXPECT_TRUE(items(d->cboCataNo).isEmpty());
    typeName(d, u8("仍可输入"));
    EXPECT_EQ(d->cboCataNo->currentText(), u8("仍可输入"));
  });
  sql("ALTER TABLE workspace_away RENAME TO workspace");
  EXPECT_FALSE(chosen);
  ASSERT_GE(shownTexts().size(), 2);  // the owners and the names
  for (const auto &a : ScriptedPrompter::instance().asked) EXPECT_EQ(a.request.type, u'E');
}

TEST_P(Chooser, TheRememberedNameIsSelectedExactlyWithCase) {
  workSpace("abc", kA, 1, "0");
  workSpace("Abc", kA, 1, "0");
  workSpace("abcd", kA, 1, "0");
  for (const char *name : {"abc", "Abc", "ab", "ABC"}) {
    SCOPED_TRACE(name);
    orvelt::saveSettingValue(QStringLiteral("WorkSpaceCataNo"), QLatin1String(name));
    choose([name](frmWorkSpaceSel *d) {
      const int at =
          d->cboCataNo->findText(QLatin1String(name), Qt::MatchExactly | Qt::MatchCaseSensitive);
      EXPECT_EQ(d->cboCataNo->currentIndex(), at);
      EXPECT_EQ(d->cboCataNo->currentText(), at < 0 ? QString() : QLatin1String(name));
    });
  }
}

TEST_P(Chooser, TheCloseBoxAfterAnEarlierOkChoosesNothingAndTheNextOpeningLoadsAnew) {
  seedThreeWorkers();
  ASSERT_TRUE(choose([](frmWorkSpaceSel *d) {
    QTest::keyClick(d->cboCataNo, Qt::Key_Down);
    pressOk(d);
  }));
  ASSERT_EQ(g_strWsCataNo, u8("A近"));
  QPointer<frmWorkSpaceSel> first = frmWorkSpaceSel::instance();
  // The record window's adders, through the real chooser.
  orvelt::workspace::installWorkSpaceWindows();
  const QString a = store(0, u8("甲"));
  frmMarcBrowse *w = openCatalogue({a});
  ASSERT_TRUE(w);
  whenModalShown<frmWorkSpaceSel>([](frmWorkSpaceSel *d) {
    QTest::keyClick(d->cboWorker, Qt::Key_Down);
    d->close();
  });
  w->MARC_BROWSE_AddWorkSpace(0);
  EXPECT_FALSE(g_blnDlgOK);
  EXPECT_TRUE(g_strWsWorker.isEmpty() && g_strWsCataNo.isEmpty());
  EXPECT_EQ(count("SELECT count(*) FROM workspace_detl"), 0);
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(first.isNull());
  // Loaded anew: the logged-in worker shown again, a new owner listed.
  workSpace(u8("D的"), QStringLiteral("D04"), 1, "1");
  choose([](frmWorkSpaceSel *d) {
    EXPECT_EQ(d->cboWorker->currentText(), kA);
    EXPECT_EQ(d->cboWorker->count(), 4);
  });
}

INSTANTIATE_TEST_SUITE_P(Backends, Chooser, testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         orvelt::test::backendName);

}  // namespace
