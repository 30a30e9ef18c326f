// The spine-label designer driven offscreen by keys and mouse: what it
// shows of a template, the call-number sample, the save checks and the
// save through the template writer, moving and selecting items, and the
// font commands.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <memory>

#include "common/u8.h"
#include "common/windowglobals.h"
#include "platform/ui/twips.h"
#include "printing/cardfixture.h"
#include "printing/core/textmeasurer.h"
#include "printing/frmbookmarkdesign.h"
#include "printing/savechooser.h"
#include "support/scriptedprompter.h"

using namespace orvelt::test;
using orvelt::printing::frmBookMarkDesign;

namespace {

QStringList askedTexts() {
  QStringList out;
  for (const auto &a : ScriptedPrompter::instance().asked) out << a.request.text;
  return out;
}

const QString kSelectFirst = QString::fromUtf8("请选择至少一个打印项目来做相应调整。");

class Designer : public CardFilesTest {
 public:
  void SetUp() override {
    CardFilesTest::SetUp();
    ScriptedPrompter::instance().clear();
    shipped = folder() + u8("spinelabel.ini");
  }
  void TearDown() override {
    w.reset();
    frmBookMarkDesign::setFontChooser(nullptr);
    g_strMarcFileName.clear();
    ScriptedPrompter::instance().clear();
    CardFilesTest::TearDown();
  }
  // Opens the designer on a template, shown and active for the keys.
  void open(const QString &file) {
    g_strMarcFileName = file;
    w = std::make_unique<frmBookMarkDesign>();
    w->show();
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
  }
  // The shipped template with lines edited, as a file of the card folder.
  QString edited(const std::vector<LineEdit> &edits) {
    return put(u8("edited.ini"), editedLines(fileBytes(shipped), edits));
  }
  // Replaces a box's text as a person does: select all, then type.
  void type(QLineEdit *box, const QString &text) {
    box->setFocus();
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(box, Qt::Key_Backspace);
    for (QChar c : text) {
      QKeyEvent press(QEvent::KeyPress,
                      c.isLetterOrNumber() && c.unicode() < 128 ? c.toUpper().unicode() : 0,
                      Qt::NoModifier, QString(c));
      QApplication::sendEvent(box, &press);
    }
  }
  void tick(QCheckBox *box, bool on) {
    if (box->isChecked() != on) {
      box->setFocus();
      QTest::keyClick(box, Qt::Key_Space);
    }
    EXPECT_EQ(box->isChecked(), on) << box->objectName().toStdString();
  }
  // Alt and a button's letter, typed wherever the focus is.
  void alt(Qt::Key k) {
    QWidget *at = QApplication::focusWidget();
    QTest::keyClick(at ? at : w.get(), k, Qt::AltModifier);
    // The button shows itself pressed for a moment before it clicks.
    for (int i = 0; i < 200 && (w->cmdOK->isDown() || w->cmdExit->isDown()); ++i) QTest::qWait(10);
  }
  void save() { alt(Qt::Key_O); }

  // Mouse events as the window system sends them to an item: positions in
  // pixels of the item, which keeps the mouse while its button is down.
  void mouse(QEvent::Type type, int item, QPoint pos, Qt::MouseButtons buttons,
             Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QLabel *l = w->lblItem[size_t(item)];
    QMouseEvent e(type, QPointF(pos), l->mapToGlobal(QPointF(pos)),
                  type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, mods);
    QApplication::sendEvent(l, &e);
  }
  void click(int item, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    mouse(QEvent::MouseButtonPress, item, {2, 2}, Qt::LeftButton, mods);
    mouse(QEvent::MouseButtonRelease, item, {2, 2}, Qt::NoButton, mods);
  }
  // Grabs the item at `grab` (its pixels) and lets it go at `to`, pixels of
  // the background.
  void drag(int item, QPoint grab, QPoint to) {
    QLabel *l = w->lblItem[size_t(item)];
    const QPoint local = l->mapFrom(w->picBack, to);
    mouse(QEvent::MouseButtonPress, item, grab, Qt::LeftButton);
    mouse(QEvent::MouseMove, item, grab + QPoint(3, 3), Qt::LeftButton);
    mouse(QEvent::MouseMove, item, local, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, item, local, Qt::NoButton);
  }
  std::vector<int> selected() const {
    std::vector<int> out;
    for (int i = 0; i < 8; ++i)
      if (w->itemSelected(i)) out.push_back(i);
    return out;
  }

  QString shipped;
  std::unique_ptr<frmBookMarkDesign> w;
  ScriptedSaveChooser chooser;
};

TEST_F(Designer, TheShippedTemplateShowsAtItsRealSizeInsideASmallScreen) {
  open(shipped);
  EXPECT_EQ(w->windowTitle(), u8("书标设计"));
  EXPECT_FALSE(w->windowFlags() & Qt::WindowMinMaxButtonsHint);
  EXPECT_EQ(w->minimumSize(), w->maximumSize());
  // The offscreen screen is 800 x 600: the whole window lies inside it.
  const QRect screen = w->screen()->availableGeometry();
  EXPECT_TRUE(screen.contains(w->frameGeometry())) << screen.width() << "x" << screen.height();

  EXPECT_EQ(w->txtWidth->text(), "30");
  EXPECT_EQ(w->txtHeight->text(), "40");
  EXPECT_EQ(w->txtRows->text(), "6");
  EXPECT_TRUE(w->chkCenter->isChecked());
  EXPECT_TRUE(w->chkAutoSize->isChecked());
  EXPECT_TRUE(w->txtX->isHidden());
  // 30 x 40 mm: 1701 x 2268 twips, centred in the 5000 x 3000 background.
  using orvelt::ui::twipsToPixels;
  EXPECT_EQ(w->picBack->size(), QSize(twipsToPixels(5000), twipsToPixels(3000)));
  EXPECT_EQ(w->picBookMark->size(), QSize(twipsToPixels(1700.79), twipsToPixels(2267.72)));
  EXPECT_EQ(w->picBookMark->pos(), QPoint((333 - 113) / 2, (200 - 151) / 2));
  EXPECT_EQ(w->itemPosition(1), QPointF(120, 360));
  EXPECT_EQ(w->lblItem[1]->pos(), QPoint(8, 24));
  for (int i = 0; i < 8; ++i) EXPECT_EQ(w->lblItem[size_t(i)]->isVisible(), i == 1 || i == 2) << i;
  EXPECT_EQ(w->item(1).strFontName, u8("黑体"));
  EXPECT_EQ(w->item(1).intFontBold, -1);
  const QString dir = qEnvironmentVariable("ORVELT_SCREENSHOT_DIR");
  if (!dir.isEmpty()) {
    click(2);
    QApplication::processEvents();
    EXPECT_TRUE(w->grab().save(dir + QStringLiteral("/frmBookMarkDesign.png")));
  }
  // Leaving the width box sizes the label again.
  type(w->txtWidth, "60");
  w->txtHeight->setFocus();
  EXPECT_EQ(w->picBookMark->width(), twipsToPixels(60 / 25.4 * 1440));
  // A box takes digits and one point, five digits before it and two after.
  type(w->txtTop, "123456.789x.");
  EXPECT_EQ(w->txtTop->text(), "12345.78");
}

TEST_F(Designer, ATemplateThatDoesNotReadOpensTheWindowAsItStarts) {
  ASSERT_EQ(intLoadBookMarkParam(shipped), 0);
  const typBookMarkParam before = cardParams().g_typBookMarkParam;
  open(edited({{u8("Rows=6"), u8("Rows=40000")}}));
  EXPECT_EQ(cardParams().g_typBookMarkParam, before);
  EXPECT_EQ(logLines(), QStringList{kBookMarkLogLine});
  EXPECT_TRUE(w->txtWidth->text().isEmpty());
  EXPECT_EQ(w->lblItem[1]->text(), "A16/B16/C16");
  EXPECT_EQ(w->itemPosition(0), QPointF(1095, 30));
  EXPECT_EQ(w->item(7).strFontName, u8("宋体"));
  EXPECT_EQ(w->item(7).dblFontSize, 10.5);
  for (int i = 0; i < 8; ++i) EXPECT_TRUE(w->lblItem[size_t(i)]->isVisible()) << i;
}

TEST_F(Designer, TheCallNumberSampleBreaksAsTheTwoBoxesSay) {
  struct Case {
    const char *value;
    QStringList lines;
  };
  const Case cases[] = {{"0", {"A16/B16/C16"}},
                        {"1", {"A16", "B16/C16"}},
                        {"2", {"A16/B16", "C16"}},
                        {"3", {"A16", "B16", "C16"}},
                        {"7", {"A16/B16/C16"}}};  // both boxes left as they start
  for (const Case &c : cases) {
    SCOPED_TRACE(c.value);
    open(edited({{u8("CallNoReturn=1"), u8("CallNoReturn=") + c.value}}));
    EXPECT_EQ(w->lblItem[1]->text().split(u'\n'), c.lines);
  }
  // Clearing the first box after both: the first break goes back.
  open(edited({{u8("CallNoReturn=1"), u8("CallNoReturn=3")}}));
  tick(w->chkCallNoReturn1, false);
  EXPECT_EQ(w->lblItem[1]->text().split(u'\n'), (QStringList{"A16/B16", "C16"}));
  tick(w->chkCallNoReturn2, false);
  EXPECT_EQ(w->lblItem[1]->text(), "A16/B16/C16");
  // The print-item boxes show and hide their items.
  tick(w->chkPrintItem[4], true);
  EXPECT_TRUE(w->lblItem[4]->isVisible());
  tick(w->chkPrintItem[1], false);
  EXPECT_FALSE(w->lblItem[1]->isVisible());
}

TEST_F(Designer, TheThreeSaveChecksRefuseWithTheirWarnings) {
  struct Case {
    const char *name;
    std::function<void(Designer &)> edit;
    QString warning;  // "" when the save dialog opens
  };
  const QString centred = u8("打印项目多于一个时左右居中和上下居中不可以同时选中。");
  const QString zeroRows = u8("书标行数和书标列数不能为零。");
  const Case cases[] = {
      {"both centred, one item", [](Designer &t) { t.tick(t.w->chkPrintItem[2], false); }, ""},
      {"both centred, two items", [](Designer &) {}, centred},
      {"rows 0.4",
       [](Designer &t) {
         t.tick(t.w->chkCenterV, false);
         t.type(t.w->txtRows, "0.4");
       },
       ""},
      {"rows 0",
       [](Designer &t) {
         t.tick(t.w->chkCenterV, false);
         t.type(t.w->txtRows, "0");
       },
       zeroRows},
      {"columns empty",
       [](Designer &t) {
         t.tick(t.w->chkCenterV, false);
         t.type(t.w->txtCols, "");
       },
       zeroRows},
      {"no labels a copy", [](Designer &t) { t.type(t.w->txtNumPerItem, " 0"); },
       u8("书标个数不能为零。")},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedPrompter::instance().clear();
    chooser.asked.clear();
    chooser.answers = {QString()};
    open(shipped);
    c.edit(*this);
    save();
    if (c.warning.isEmpty()) {
      EXPECT_TRUE(ScriptedPrompter::instance().asked.isEmpty())
          << askedTexts().join("|").toStdString();
      ASSERT_EQ(chooser.asked.size(), 1u);
      EXPECT_EQ(chooser.asked[0].title, u8("保存书标模板"));
      EXPECT_EQ(QDir(chooser.asked[0].folder), QDir(folder()));
      EXPECT_EQ(chooser.asked[0].filter, u8("用户书标模板文件 (*.ini)"));
      EXPECT_EQ(chooser.asked[0].defaultSuffix, "ini");
      EXPECT_TRUE(chooser.asked[0].confirmOverwrite);
    } else {
      EXPECT_EQ(askedTexts(), QStringList{c.warning});
      EXPECT_EQ(ScriptedPrompter::instance().asked[0].request.title, u8("书标设计"));
      EXPECT_TRUE(chooser.asked.empty());
    }
    // Cancel of the save dialog, like a refusal, writes nothing and keeps
    // the window open.
    EXPECT_TRUE(w->isVisible());
  }
  EXPECT_EQ(QDir(folder()).entryList({"*.ini"}), (QStringList{"spinelabel.ini"}));
}

TEST_F(Designer, ASaveWritesTheTemplateAndLeavesItLive) {
  open(shipped);
  tick(w->chkCenterV, false);
  type(w->txtRows, "0.4");
  type(w->txtCustomText, u8("图书馆"));
  tick(w->chkPrintItem[7], true);
  drag(7, {2, 2}, w->lblItem[7]->mapTo(w->picBack, QPoint(2, 2)) + QPoint(-10, 4));
  const QString path = folder() + u8("mine.ini");
  chooser.answers = {path};
  save();
  EXPECT_TRUE(ScriptedPrompter::instance().asked.isEmpty()) << askedTexts().join("|").toStdString();
  EXPECT_FALSE(w->isVisible());
  EXPECT_EQ(w->result(), QDialog::Accepted);
  const typBookMarkParam live = cardParams().g_typBookMarkParam;
  EXPECT_EQ(live.intRows, 0);
  EXPECT_EQ(live.intCenterV, 1);
  EXPECT_EQ(live.strCustomText, u8("图书馆"));
  EXPECT_EQ(live.arrPrintItem[7].intPrint, 1);
  EXPECT_EQ(live.arrPrintItem[7].intLeft, 120 - 150);
  EXPECT_EQ(live.arrPrintItem[7].intTop, 1800 + 60);
  ASSERT_EQ(intLoadBookMarkParam(path), 0);
  EXPECT_EQ(cardParams().g_typBookMarkParam, live);

  // A file that cannot be written: named in the message, the old file and
  // the set in force as they were, the window open.
  open(path);
  type(w->txtRows, "7");
  const QByteArray before = fileBytes(path);
  chooser.answers = {folder() + u8("none/x.ini")};
  save();
  ASSERT_EQ(askedTexts().size(), 1);
  EXPECT_TRUE(askedTexts()[0].contains(folder() + u8("none/x.ini")))
      << askedTexts()[0].toStdString();
  EXPECT_TRUE(w->isVisible());
  EXPECT_EQ(cardParams().g_typBookMarkParam, live);
  EXPECT_EQ(fileBytes(path), before);
  // Leaving writes nothing; the set keeps what the opening read.
  alt(Qt::Key_C);
  EXPECT_FALSE(w->isVisible());
  EXPECT_EQ(w->result(), QDialog::Rejected);
  EXPECT_EQ(cardParams().g_typBookMarkParam, live);
  EXPECT_EQ(QDir(folder()).entryList({"*.ini"}), (QStringList{"mine.ini", "spinelabel.ini"}));
}

TEST_F(Designer, ClicksSelectAndDragsMoveOnTheLabelOrOnAnotherItem) {
  open(edited({{u8("Print=0"), u8("Print=1")}}));  // item 0 printed too
  tick(w->chkPrintItem[4], true);
  // Ctrl-click right after opening selects; a plain click selects only it.
  click(2, Qt::ControlModifier);
  EXPECT_EQ(selected(), (std::vector<int>{2}));
  click(4, Qt::ControlModifier);
  EXPECT_EQ(selected(), (std::vector<int>{2, 4}));
  click(2, Qt::ControlModifier);
  EXPECT_EQ(selected(), (std::vector<int>{4}));
  click(1);
  EXPECT_EQ(selected(), (std::vector<int>{1}));
  click(1);
  EXPECT_EQ(selected(), (std::vector<int>{1}));
  EXPECT_EQ(w->txtX->text(), "120");
  EXPECT_EQ(w->txtY->text(), "360");
  // A click on the label clears the selection and the position boxes.
  const QPoint empty(w->picBookMark->width() - 2, w->picBookMark->height() - 2);
  QTest::mouseClick(w->picBookMark, Qt::LeftButton, Qt::NoModifier, empty);
  EXPECT_TRUE(selected().empty());
  EXPECT_TRUE(w->txtX->text().isEmpty());

  // On the label: the grab point lands where the mouse is let go.
  const QPoint origin = w->picBookMark->pos();
  drag(2, {4, 3}, origin + QPoint(20, 50));
  EXPECT_EQ(w->itemPosition(2), QPointF(16 * 15, 47 * 15));
  // Outside the label, on the background and beyond it: nothing moves.
  drag(2, {4, 3}, QPoint(2, 2));
  drag(2, {4, 3}, QPoint(-40, 10));
  EXPECT_EQ(w->itemPosition(2), QPointF(16 * 15, 47 * 15));
  // On another item, even where it lies off the label: as on the label.
  click(4);
  w->txtX->setText("-300");
  emit w->txtX->textEdited("-300");
  EXPECT_EQ(w->itemPosition(4).x(), -300);
  const QPoint onFour = w->lblItem[4]->mapTo(w->picBack, QPoint(3, 3));
  ASSERT_LT(onFour.x(), origin.x());
  drag(2, {4, 3}, onFour);
  EXPECT_EQ(w->itemPosition(2), QPointF(orvelt::ui::pixelsToTwips(onFour.x() - origin.x() - 4),
                                        orvelt::ui::pixelsToTwips(onFour.y() - origin.y() - 3)));
}

TEST_F(Designer, FontCommandsChangeTheSelectedItemsOnly) {
  open(shipped);
  int dialogs = 0;
  QFont answer;
  bool ok = false;
  frmBookMarkDesign::setFontChooser([&](QFont *f, QWidget *) {
    ++dialogs;
    if (ok) *f = answer;
    return ok;
  });
  // With nothing selected every command warns and changes nothing.
  const typBookMarkDesign before = w->design();
  for (QPushButton *b : {w->cmdEnlargeFont, w->cmdShrinkFont, w->cmdFont}) {
    ScriptedPrompter::instance().clear();
    QTest::mouseClick(b, Qt::LeftButton);
    EXPECT_EQ(askedTexts(), QStringList{kSelectFirst}) << b->objectName().toStdString();
  }
  EXPECT_EQ(dialogs, 0);
  EXPECT_EQ(w->design(), before);

  click(1);
  click(2, Qt::ControlModifier);
  QTest::mouseClick(w->cmdEnlargeFont, Qt::LeftButton);
  EXPECT_EQ(w->item(1).dblFontSize, 13);
  EXPECT_EQ(w->item(2).dblFontSize, 10);
  EXPECT_EQ(w->item(0).dblFontSize, 9);
  for (int i = 0; i < 12; ++i) QTest::mouseClick(w->cmdShrinkFont, Qt::LeftButton);
  EXPECT_EQ(w->item(1).dblFontSize, 1);
  EXPECT_EQ(w->item(2).dblFontSize, 1);
  // A cancelled dialog changes nothing, with two items selected too.
  const typBookMarkDesign shrunk = w->design();
  QTest::mouseClick(w->cmdFont, Qt::LeftButton);
  EXPECT_EQ(dialogs, 1);
  EXPECT_EQ(w->design(), shrunk);
  // A face of the card font map keeps its card name.
  ok = true;
  answer = QFont(QString::fromLatin1(orvelt::printing::kCardSerifFamily));
  answer.setPointSizeF(14.5);
  answer.setItalic(true);
  QTest::mouseClick(w->cmdFont, Qt::LeftButton);
  for (int i : {1, 2}) {
    EXPECT_EQ(w->item(i).strFontName, u8("宋体"));
    EXPECT_EQ(w->item(i).dblFontSize, 14.5);
    EXPECT_EQ(w->item(i).intFontItalic, -1);
    EXPECT_EQ(w->item(i).intFontBold, 0);
  }
  EXPECT_EQ(w->item(0), before.arrPrintItem[0]);
}

}  // namespace
