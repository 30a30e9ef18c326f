// The publisher list and its edit dialog, driven as a cataloguer drives
// them, on SQLite and PostgreSQL. Set ORVELT_SCREENSHOT_DIR to keep pictures
// of them (under Xvfb, QT_QPA_PLATFORM=xcb).

#include <QHeaderView>
#include <QPixmap>
#include <QTest>

#include "options/frmpress.h"
#include "options/frmpressedit.h"
#include "options/open.h"
#include "presstest.h"

using namespace presstest;

namespace {

// Questions are answered OK unless answers are queued for them; the rest
// goes to the scripted prompter, which records every box. onAsk runs
// before a box is answered (another workstation acting meanwhile).
class AnsweringPrompter final : public orvelt::Prompter {
 public:
  orvelt::PromptAnswer ask(const orvelt::PromptRequest &request) override {
    // The hook runs before the answer is given, so whatever it changes in the database is already
    // there when the dialog acts on the answer.
    if (onAsk) onAsk(request);
    // An answer is queued only for a question, and just before the call that uses it. Queued for a
    // plain message, it could be left over for a later box.
    if (request.type == u'Q')
      ScriptedPrompter::instance().answer(questions.isEmpty() ? orvelt::AnswerOk
                                                              : questions.takeFirst());
    return ScriptedPrompter::instance().ask(request);
  }
  QString askText(const QString &title, const QString &label, const QString &initial,
                  bool *ok) override {
    return ScriptedPrompter::instance().askText(title, label, initial, ok);
  }
  QString askSecret(const QString &title, const QString &label, bool *ok) override {
    return ScriptedPrompter::instance().askSecret(title, label, ok);
  }
  // Taken from the front, one for each question. Once the list is empty, questions are answered
  // OK, so a test queues only the answers that differ.
  QList<orvelt::PromptAnswer> questions;
  std::function<void(const orvelt::PromptRequest &)> onAsk;
};

// Each test puts rows straight into the table, opens the list with openList and works it by mouse
// and keys. An edit dialog is modal, so its part is registered with onEdit before the button that
// opens it is clicked; leftOpen and typed then tell how that dialog ended.
class PressWindow : public PressDb {
 protected:
  void SetUp() override {
    PressDb::SetUp();
    // A failed ASSERT in the base SetUp returns from that function alone, so the failure is asked
    // for here before going on.
    if (HasFatalFailure()) return;
    orvelt::setPrompter(&prompter);
  }
  void TearDown() override {
    // The prompter is a member of this fixture and the edit hook holds a pointer to the fixture,
    // so both are taken out before it goes. The window is destroyed before the base class tears
    // down the database it reads.
    orvelt::setPrompter(&ScriptedPrompter::instance());
    frmPress::setEditDialogHook(nullptr);
    w.reset();
    PressDb::TearDown();
  }
  void openList() {
    w = std::make_unique<frmPress>();
    w->show();
    w->activateWindow();
    // No window manager under Xvfb activates it: the wait may end without.
    (void)QTest::qWaitForWindowActive(w.get(), 1000);
    ASSERT_TRUE(w->Form_Load());
  }
  // Runs body on the edit dialog once it shows; closes it by 退出 when body
  // left it open, after noting what it held.
  void onEdit(std::function<void(frmPressEdit &)> body) {
    frmPress::setEditDialogHook([this, body](frmPressEdit &d) {
      // The timer puts body off until the dialog's own event loop runs, when it is on screen and
      // can be clicked. With the dialog as context, the call is dropped if the dialog is destroyed
      // first.
      QTimer::singleShot(0, &d, [this, &d, body] {
        body(d);
        // A dialog still visible after body was not accepted. Its values are copied before it is
        // closed, because they are read only after the click that opened it has returned; typed is
        // left as it was when OK closed the dialog.
        leftOpen = d.isVisible();
        if (leftOpen) {
          typed = d.values();
          d.cmdExit->click();
        }
      });
    });
  }
  static void fill(frmPressEdit &d, const char *code, const char *name, const char *remark = "",
                   int country = 0) {
    // The box numbers and the positions in values() part after 10: the country comes from the
    // combo box and takes position 11, so box 11 is value 12 and the remark in box 12 is value 13.
    // A country of -1 leaves nothing chosen.
    d.txtPress[0]->setText(u8(code));
    d.txtPress[1]->setText(u8(name));
    d.txtPress[12]->setText(u8(remark));
    d.cmbCountry->setCurrentIndex(country);
  }
  // The listed cells of a column, rows 1 to the last.
  QStringList column(int col) const {
    QStringList out;
    for (int r = 1; r < w->spdPress->rows(); ++r) out << w->spdPress->textMatrix(r, col);
    return out;
  }
  void clickHeader(int col) {
    QHeaderView *h = w->spdPress->horizontalHeader();
    // Grid columns count the fixed ones, header sections do not, hence the subtraction.
    const int section = col - w->spdPress->fixedCols();
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {},
                      QPoint(h->sectionViewportPosition(section) + 4, h->height() / 2));
  }
  void clickRow(int row) {
    const QModelIndex i = w->spdPress->model()->index(row - w->spdPress->fixedRows(), 1);
    // The row is scrolled into view first; the rectangle of a row outside the viewport would put
    // the click where no row is.
    w->spdPress->scrollTo(i);
    QTest::mouseClick(w->spdPress->viewport(), Qt::LeftButton, {},
                      w->spdPress->visualRect(i).center());
  }
  void search(const char *text, int by = 0) {
    w->cmbSearch->setCurrentIndex(by);
    // A text that is already there is left alone, so a repeated search is only another Return and
    // goes on from the current row.
    if (w->txtInputCode->text() != u8(text)) w->txtInputCode->setText(u8(text));
    QTest::keyClick(w->txtInputCode, Qt::Key_Return);
  }
  // -1 stands both for no selected row and for more than one.
  int selectedRow() const {
    const QList<int> s = w->spdPress->selectedRows();
    return s.size() == 1 ? s[0] : -1;
  }
  void shoot(QWidget *widget, const char *name) {
    const QByteArray dir = qgetenv("ORVELT_SCREENSHOT_DIR");
    // Both backends would write the same file names, so only the SQLite run keeps pictures.
    if (dir.isEmpty() || GetParam() != Backend::SQLite) return;
    QApplication::processEvents();
    widget->grab().save(QString::fromLocal8Bit(dir) + u'/' + QLatin1String(name));
  }

  AnsweringPrompter prompter;
  std::unique_ptr<frmPress> w;
  bool leftOpen = false;
  QStringList typed;
};

TEST_P(PressWindow, AnEmptyTableListsNothingAndFindsNothing) {
  openList();
  EXPECT_EQ(w->windowTitle(), u8("出版商代码管理"));
  // The heading is row 0 and is counted, so an empty list has one row, and a current row of 0
  // means that none is current.
  EXPECT_EQ(w->spdPress->rows(), 1);
  EXPECT_EQ(w->currentRow(), 0);
  EXPECT_FALSE(w->cmdDelete->isEnabled());
  EXPECT_FALSE(w->cmdEdit->isEnabled());
  EXPECT_FALSE(w->cmdPrint->isEnabled());
  EXPECT_TRUE(w->cmdNew->isEnabled());
  EXPECT_EQ(w->cmbSearch->currentText(), u8("出版商代码"));
  EXPECT_EQ(w->txtInputCode->maxLength(), 30);
  const QStringList heads{"代码", "名称",   "出版地",   "邮编",     "电话",     "传真",     "FTP",
                          "URL",  "E-MAIL", "联系地址", "注册日期", "国别代码", "地区代码", "说明"};
  for (int c = 1; c <= 14; ++c) EXPECT_EQ(w->spdPress->textMatrix(0, c), heads[c - 1]);
  search("7-");
  EXPECT_EQ(shown(), QStringList{msg("ESC108")});
  // Deleting and changing have no row.
  w->cmdDelete_Click();
  w->cmdEdit_Click();
  EXPECT_EQ(shown().size(), 1);
}

TEST_P(PressWindow, OneCodeTwoNamesAreListedAndDeletedOneAtATime) {
  press("7-302", "清华大学出版社", "北京");
  press("7-302", "清华大学出版社（深圳）", "深圳");
  openList();
  EXPECT_EQ(column(1), (QStringList{"7-302", "7-302"}));
  EXPECT_EQ(column(2), (QStringList{u8("清华大学出版社"), u8("清华大学出版社（深圳）")}));
  EXPECT_EQ(w->currentRow(), 1);
  EXPECT_EQ(selectedRow(), 1);
  shoot(w.get(), "frmPress.png");

  clickRow(2);
  EXPECT_EQ(w->currentRow(), 2);
  w->cmdDelete->click();
  EXPECT_EQ(shown(), (QStringList{msg("QSC114"), msg("ISC102")}));
  // The row is identified by code and name together. A delete by code alone would have taken both
  // rows.
  EXPECT_EQ(pairs(), QStringList{u8("7-302|清华大学出版社")});
  EXPECT_EQ(column(2), QStringList{u8("清华大学出版社")});

  // A third name for the code passes the test; the same pair again does not.
  onEdit([](frmPressEdit &d) {
    EXPECT_EQ(d.windowTitle(), u8("出版商代码管理-代码新增"));
    fill(d, "7-302", "清华大学出版社（北京）");
    d.cmdOK->click();
  });
  w->cmdNew->click();
  EXPECT_FALSE(leftOpen);
  EXPECT_EQ(pairs(), (QStringList{u8("7-302|清华大学出版社"), u8("7-302|清华大学出版社（北京）")}));
  ScriptedPrompter::instance().clear();
  QWidget *focused = nullptr;
  onEdit([&focused](frmPressEdit &d) {
    fill(d, "7-302", "清华大学出版社");
    d.cmdOK->click();
    // The focus is looked at while the dialog still exists; afterwards the pointer serves only as
    // a mark that the code box had it.
    focused = d.focusWidget() == d.txtPress[0] ? d.txtPress[0] : nullptr;
  });
  w->cmdNew->click();
  EXPECT_TRUE(leftOpen);
  EXPECT_NE(focused, nullptr);
  EXPECT_EQ(shown(), QStringList{msg("ESC110")});
  EXPECT_EQ(pairs().size(), 2);

  ScriptedPrompter::instance().clear();
  // The second click needs no row to be chosen: after a delete and the reload the remaining row is
  // current again.
  w->cmdDelete->click();
  w->cmdDelete->click();
  EXPECT_TRUE(pairs().isEmpty());
  EXPECT_EQ(w->spdPress->rows(), 1);
  EXPECT_FALSE(w->cmdDelete->isEnabled());
}

TEST_P(PressWindow, SearchGoesOnFromTheSelectedRowUntilTheTextChanges) {
  press("7-1", "Alpha");
  press("7-2", "alpha");
  press("8-1", "Beta");
  press("7-3", " Gamma");
  openList();  // 7-1, 7-2, 7-3, 8-1
  search("   ");
  EXPECT_EQ(shown(), QStringList{msg("ESC901")});
  EXPECT_EQ(w->focusWidget(), w->txtInputCode);
  ScriptedPrompter::instance().clear();

  search("7-");
  EXPECT_EQ(w->currentRow(), 1);
  EXPECT_FALSE(w->searchFlag());
  search("7-");
  EXPECT_EQ(w->currentRow(), 2);
  EXPECT_EQ(selectedRow(), 2);
  search("7-");
  EXPECT_EQ(w->currentRow(), 3);
  EXPECT_TRUE(shown().isEmpty());
  // There are two different messages: ESC902 when a search that goes on finds no further match,
  // with the current row kept at 3, and ESC108 when a search from the top finds none at all.
  search("7-");
  EXPECT_EQ(shown(), QStringList{msg("ESC902")});
  EXPECT_EQ(w->currentRow(), 3);
  // A text edited starts at row 1 again.
  ScriptedPrompter::instance().clear();
  // The text changes to 7 and then back to 7-, and the change alone is enough to start from the
  // top, although the text searched for is the same as before.
  w->txtInputCode->setText("7");
  search("7-");
  EXPECT_EQ(w->currentRow(), 1);
  // A row clicked starts it again too.
  clickRow(3);
  EXPECT_TRUE(w->searchFlag());

  // By name: as typed, case and blanks kept.
  struct Case {
    // Row 0 stands for no match. Gamma finding nothing shows that the comparison begins at the
    // first character of the cell, where the stored name has a blank; alpha passing over row 1
    // shows that case counts.
    const char *text;
    int row;
  } cases[] = {{"alpha", 2}, {"Alpha", 1}, {"Gamma", 0}, {" Gamma", 3}, {"beta", 0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    ScriptedPrompter::instance().clear();
    // Emptying the box makes every case a changed text, so each search starts at row 1 whatever
    // the case before it found.
    w->txtInputCode->clear();
    search(c.text, 1);
    if (c.row == 0) {
      EXPECT_EQ(shown(), QStringList{msg("ESC108")});
    } else {
      EXPECT_TRUE(shown().isEmpty());
      EXPECT_EQ(w->currentRow(), c.row);
    }
  }
}

TEST_P(PressWindow, AHeaderSortKeepsEachRowWithItsRecord) {
  // Each column gives a different order: by name 7-2, 7-3, 7-1, by place 7-3, 7-1, 7-2. Cells that
  // moved without the rest of their row would show in the code column.
  press("7-1", "C", "y", "CN", "1");
  press("7-2", "A", "z", "US", "2");
  press("7-3", "B", "x", "GB", "3");
  openList();
  clickHeader(2);
  EXPECT_EQ(column(2), (QStringList{"A", "B", "C"}));
  EXPECT_EQ(column(1), (QStringList{"7-2", "7-3", "7-1"}));
  // After a sort no row is current and both buttons are off, so a change or a delete cannot go to
  // a record that has moved away from the old row number.
  EXPECT_EQ(w->currentRow(), 0);
  EXPECT_FALSE(w->cmdEdit->isEnabled());
  EXPECT_FALSE(w->cmdDelete->isEnabled());
  // The clicked row opens with its own values.
  clickRow(2);
  EXPECT_TRUE(w->cmdEdit->isEnabled());
  QStringList opened;
  QString title;
  onEdit([&](frmPressEdit &d) {
    opened = d.values();
    title = d.windowTitle();
  });
  w->cmdEdit->click();
  EXPECT_EQ(title, u8("出版商代码管理-代码修改"));
  ASSERT_EQ(opened.size(), 14);
  EXPECT_EQ(opened[0], "7-3");
  EXPECT_EQ(opened[1], "B");
  EXPECT_EQ(opened[2], "x");
  EXPECT_EQ(opened[11], "GB");
  EXPECT_EQ(opened[12], "3");
  // The dialog closed, the list is loaded again, by code.
  EXPECT_EQ(column(1), (QStringList{"7-1", "7-2", "7-3"}));
  clickHeader(3);
  EXPECT_EQ(column(1), (QStringList{"7-3", "7-1", "7-2"}));
  EXPECT_EQ(column(3), (QStringList{"x", "y", "z"}));
  // A header of another column leaves the order and no row current.
  clickRow(1);
  EXPECT_EQ(w->currentRow(), 1);
  clickHeader(5);
  EXPECT_EQ(column(1), (QStringList{"7-3", "7-1", "7-2"}));
  EXPECT_EQ(w->currentRow(), 0);
  EXPECT_FALSE(w->cmdDelete->isEnabled());
  clickHeader(1);
  EXPECT_EQ(column(1), (QStringList{"7-1", "7-2", "7-3"}));
}

TEST_P(PressWindow, AChangedRowStaysCurrentAfterTheReload) {
  for (const char *code : {"7-1", "7-2", "7-3", "7-4", "7-5", "7-6"}) press(code, "P");
  openList();
  // Row 5 of 6 is neither the first nor the last, so a reload that simply fell back to either end
  // would be noticed.
  clickRow(5);
  onEdit([](frmPressEdit &d) {
    d.txtPress[2]->setText(u8("上海"));
    d.cmdOK->click();
  });
  w->cmdEdit->click();
  EXPECT_EQ(shown(), (QStringList{msg("QSC115"), msg("ISC103")}));
  EXPECT_EQ(rows("SELECT press_address FROM press WHERE press_code = '7-5'"),
            QStringList{u8("上海")});
  EXPECT_EQ(w->spdPress->textMatrix(5, 3), u8("上海"));
  EXPECT_EQ(w->currentRow(), 5);
  EXPECT_EQ(selectedRow(), 5);
}

TEST_P(PressWindow, CancelledQuestionsWriteNothingAndTheListIsReloaded) {
  press("7-1", "A");
  openList();
  // Another workstation's row shows after each reload.
  press("7-2", "B");
  prompter.questions << orvelt::AnswerCancel;
  onEdit([](frmPressEdit &d) {
    fill(d, "7-3", "C");
    d.cmdOK->click();
  });
  w->cmdNew->click();
  EXPECT_EQ(shown(), QStringList{msg("QSC113")});
  EXPECT_TRUE(leftOpen);
  EXPECT_EQ(column(1), (QStringList{"7-1", "7-2"}));

  press("7-4", "D");
  ScriptedPrompter::instance().clear();
  prompter.questions << orvelt::AnswerCancel;
  onEdit([](frmPressEdit &d) {
    d.txtPress[1]->setText("Z");
    d.cmdOK->click();
  });
  w->cmdEdit->click();
  EXPECT_EQ(shown(), QStringList{msg("QSC115")});
  EXPECT_EQ(column(1), (QStringList{"7-1", "7-2", "7-4"}));

  ScriptedPrompter::instance().clear();
  prompter.questions << orvelt::AnswerCancel;
  w->cmdDelete->click();
  EXPECT_EQ(shown(), QStringList{msg("QSC114")});
  EXPECT_EQ(pairs(), (QStringList{"7-1|A", "7-2|B", "7-4|D"}));
}

TEST_P(PressWindow, ApostrophesAndAnEmptyRemarkAreStoredAsTyped) {
  openList();
  // An apostrophe inside and one at the end: either would end a quoted text in SQL too early if
  // the name were put into the statement as it is.
  for (const char *name : {"O'Reilly", "Ends'"}) {
    onEdit([name](frmPressEdit &d) {
      fill(d, "0-596", name);
      d.cmdOK->click();
    });
    w->cmdNew->click();
    EXPECT_FALSE(leftOpen) << name;
  }
  EXPECT_EQ(rows("SELECT press_name, remark FROM press ORDER BY press_name"),
            (QStringList{"Ends'| ", "O'Reilly| "}));
  // The empty remark is stored as a single blank, as the query above shows, but the grid shows it
  // as empty.
  EXPECT_EQ(w->spdPress->textMatrix(1, 14), "");
  // Changed into each other's form and back.
  clickRow(2);  // O'Reilly
  onEdit([](frmPressEdit &d) {
    d.txtPress[1]->setText("O'Reilly'");
    d.txtPress[12]->setText("it's");
    d.cmdOK->click();
  });
  w->cmdEdit->click();
  EXPECT_FALSE(leftOpen);
  EXPECT_EQ(rows("SELECT press_name, remark FROM press ORDER BY press_name"),
            (QStringList{"Ends'| ", "O'Reilly'|it's"}));
  ScriptedPrompter::instance().clear();
  w->cmdDelete->click();
  clickRow(1);
  w->cmdDelete->click();
  EXPECT_TRUE(pairs().isEmpty());
  EXPECT_EQ(shown(), (QStringList{msg("QSC114"), msg("ISC102"), msg("QSC114"), msg("ISC102")}));
}

TEST_P(PressWindow, AChangeIsCheckedAsAnAddIs) {
  press("7-1", "A");
  press("7-1", "B");
  openList();
  struct Case {
    const char *what, *code, *name;
    int country;
    const char *date;
    QString message;
  } cases[] = {
      {"an existing pair", "7-1", "A", 0, "", msg("ESC110")},
      {"an empty code", "  ", "B", 0, "", msg("ESC109")},
      {"an empty name", "7-1", " ", 0, "", msg("ESC125")},
      {"no country", "7-1", "C", -1, "", msg("EQK671")},
      {"half a date", "7-1", "C", 0, "2024-0", u8("注册日期应为yyyy-mm-dd格式的日期！")},
      {"no such day", "7-1", "C", 0, "2024-02-30", u8("注册日期应为yyyy-mm-dd格式的日期！")},
  };
  // Each case changes the second row, 7-1 with B, and has one thing wrong. Exactly one message is
  // expected, so the checks end at the first failure and the question whether to save is not
  // reached. 2024-02-30 has the right form and fails only as a calendar date.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedPrompter::instance().clear();
    clickRow(2);
    onEdit([&c](frmPressEdit &d) {
      fill(d, c.code, c.name, "", c.country);
      d.txtPress[10]->setText(u8(c.date));
      d.cmdOK->click();
    });
    w->cmdEdit->click();
    EXPECT_TRUE(leftOpen);
    EXPECT_EQ(typed.value(0), u8(c.code));  // the typed values stay
    EXPECT_EQ(shown(), QStringList{c.message});
    EXPECT_EQ(pairs(), (QStringList{"7-1|A", "7-1|B"}));
  }
  // Its own pair unchanged is no duplicate.
  ScriptedPrompter::instance().clear();
  clickRow(2);
  onEdit([](frmPressEdit &d) {
    // 2024 is a leap year, so this day exists and is accepted.
    d.txtPress[10]->setText("2024-02-29");
    d.cmdOK->click();
  });
  w->cmdEdit->click();
  EXPECT_FALSE(leftOpen);
  EXPECT_EQ(rows("SELECT reg_date FROM press WHERE press_name = 'B'"), QStringList{"2024-02-29"});
}

TEST_P(PressWindow, TheDateBoxTakesOnlyKeysThatFitTheMask) {
  openList();
  QString date;
  onEdit([&date, this](frmPressEdit &d) {
    shoot(&d, "frmPressEdit-add.png");
    d.txtPress[10]->setFocus();
    // The mask is four digits, a dash, two digits, a dash and two digits. The first dash comes
    // when only 20 is there and is refused, as a digit is due; the one after 2024 is taken. The
    // letters and the slash never fit, and the last two nines come after the ten places are full.
    QTest::keyClicks(d.txtPress[10], "2a0-24x-0/1-3199");
    date = d.txtPress[10]->text();
  });
  w->cmdNew->click();
  EXPECT_EQ(date, "2024-01-31");
  // The other boxes take anything up to their length.
  press("7-1", "A");
  // The row was added after the list was loaded, so the list is loaded again to have a current row
  // that can be changed.
  w->Form_Load();
  std::vector<int> limits;
  onEdit([&limits, this](frmPressEdit &d) {
    shoot(&d, "frmPressEdit-change.png");
    for (QLineEdit *t : d.txtPress) limits.push_back(t->maxLength());
  });
  w->cmdEdit->click();
  EXPECT_EQ(limits, (std::vector<int>{10, 50, 50, 10, 20, 20, 50, 50, 50, 50, 10, 10, 255}));
}

TEST_P(PressWindow, TwoWorkstationsAddingOnePairLeaveOneRow) {
  openList();
  orvelt::db::Error error;
  // A connection of its own gives the other workstation its own transaction, separate from the one
  // the program uses.
  std::unique_ptr<orvelt::db::Connection> other =
      orvelt::db::Connection::open(g_strDbName, g_strDbUser, g_strDbPassword, &error);
  ASSERT_TRUE(other) << error.text.toStdString();
  // The other workstation adds the pair after this one's test found it
  // free, while this one asks whether to add.
  prompter.onAsk = [&other, raced = false](const orvelt::PromptRequest &r) mutable {
    // The row goes in once only, and at the one moment that matters: the test for duplicates has
    // passed and the insert has not run. It is committed before the answer is given, so the insert
    // that follows meets a finished row.
    if (raced || r.text != msg("QSC113")) return;
    raced = true;
    ASSERT_TRUE(other->begin());
    ASSERT_TRUE(other->execute(
        "INSERT INTO press (press_code, press_name, country_code) VALUES ('7-1', 'A', 'CN')"));
    ASSERT_TRUE(other->commit());
  };
  onEdit([](frmPressEdit &d) {
    fill(d, "7-1", "A", "mine");
    d.cmdOK->click();
  });
  w->cmdNew->click();
  // The hook refers to the local connection above, so it is removed before that connection goes
  // out of scope.
  prompter.onAsk = nullptr;
  EXPECT_TRUE(leftOpen);
  EXPECT_EQ(typed.value(13), "mine");
  EXPECT_EQ(shown(), (QStringList{msg("QSC113"), msg("ESC110")}));
  EXPECT_EQ(rows("SELECT press_code, press_name, country_code, remark FROM press"),
            QStringList{"7-1|A|CN|~"});
  // The refused insert has to be rolled back. The connection is shared, and on PostgreSQL a failed
  // statement makes every later one in the same transaction fail too.
  EXPECT_FALSE(LIB_DB_Connection()->inTransaction());
  // The list shows the row that stands.
  EXPECT_EQ(column(2), QStringList{"A"});
}

TEST_P(PressWindow, FailedLoadsAreReportedAndCloseTheirWindow) {
  press("7-1", "A");
  openList();
  // The countries cannot be read: the dialog is not shown, the list stays.
  exec("ALTER TABLE country_code RENAME TO country_code_gone");
  bool opened = false;
  onEdit([&opened](frmPressEdit &) { opened = true; });
  w->cmdNew->click();
  exec("ALTER TABLE country_code_gone RENAME TO country_code");
  EXPECT_FALSE(opened);
  EXPECT_EQ(shown().size(), 1);
  EXPECT_TRUE(w->isVisible());
  EXPECT_EQ(column(1), QStringList{"7-1"});
  // The list cannot be read: reported, and the window closes.
  ScriptedPrompter::instance().clear();
  exec("ALTER TABLE press RENAME TO press_gone");
  EXPECT_FALSE(w->Form_Load());
  exec("ALTER TABLE press_gone RENAME TO press");
  // Pending events are run before the window is looked at, so that a close still waiting in the
  // queue has taken effect.
  QApplication::processEvents();
  EXPECT_EQ(shown().size(), 1);
  EXPECT_FALSE(w->isVisible());
}

TEST_P(PressWindow, OneListWindowIsBroughtForward) {
  // This window is made by the program and not by openList, so w stays empty and the window is
  // looked up among the top-level widgets. Hidden ones are skipped, as a closed window may still
  // exist.
  orvelt::options::openPressList();
  auto *first = qobject_cast<frmPress *>(QApplication::activeWindow());
  QList<frmPress *> all;
  for (QWidget *t : QApplication::topLevelWidgets())
    if (auto *p = qobject_cast<frmPress *>(t); p && p->isVisible()) all << p;
  ASSERT_EQ(all.size(), 1);
  orvelt::options::openPressList();
  int visible = 0;
  for (QWidget *t : QApplication::topLevelWidgets())
    if (auto *p = qobject_cast<frmPress *>(t); p && p->isVisible()) ++visible;
  EXPECT_EQ(visible, 1);
  Q_UNUSED(first);
  all[0]->cmdExit->click();
  // A deferred delete is otherwise carried out only when control returns to an event loop, so it
  // is sent here, while the database is still open.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Every test above runs once for each backend, with the backend in the test's name.
INSTANTIATE_TEST_SUITE_P(Backends, PressWindow,
                         testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         orvelt::test::backendName);

}  // namespace
