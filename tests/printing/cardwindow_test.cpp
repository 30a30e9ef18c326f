// The card window driven offscreen: what it shows of a record's cards, the
// card-kind list, the page marks, the card font rule, the count boxes, the
// current window and the openers the callers use.

#include <QMdiArea>
#include <QMdiSubWindow>

#include "common/ui/currentwindow.h"
#include "printing/cardwindow.h"
#include "printing/open.h"

using namespace orvelt::test;

namespace {

// The helpers read the list and the page marks straight from the open window, so a test must call
// open() before using them. Each open() deletes the window before it, so pointers to rows, boxes
// or labels taken earlier are dead afterwards. The list has two columns: the text a row shows and
// its key.
class CardWindow : public CardWindowTest {
 protected:
  // The list rows as "text|key" lines, a heading row indented.
  QStringList listRows() const {
    QStringList out;
    // The iterator goes depth first, a parent before its children, so the lines come out in the
    // order the tree shows them. The blank first row has neither text nor key and gives just "|".
    for (QTreeWidgetItemIterator it(window()->vsfCardType); *it; ++it)
      out << QString((*it)->parent() ? "  " : "") + (*it)->text(0) + "|" + (*it)->text(1);
    return out;
  }
  QTreeWidgetItem *row(const QString &text) const {
    // The first row with this text wins, whether it is a card kind or a heading. A missing row
    // fails the test here and gives null.
    for (QTreeWidgetItemIterator it(window()->vsfCardType); *it; ++it)
      if ((*it)->text(0) == text) return *it;
    ADD_FAILURE() << "no row " << text.toStdString();
    return nullptr;
  }
  void clickRow(const QString &text) {
    QTreeWidgetItem *item = row(text);
    if (!item) return;
    QTreeWidget *tree = window()->vsfCardType;
    // visualItemRect is in viewport coordinates, so a row scrolled out of sight would put its
    // centre outside the viewport and the click would miss it.
    tree->scrollToItem(item);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier,
                      tree->visualItemRect(item).center());
  }
  // Mark 0 carries the page number, such as "1/3", and stays empty on a card of one page. Mark 1
  // is the continuation text, visible while another page follows.
  QString pageMark() const { return page().lblPage[0].strText; }
  bool continued() const { return page().lblPage[1].blnVisible; }
};

TEST_F(CardWindow, AOnePageCardHasNoPageMarksAndIgnoresClicksOnThem) {
  open("cn-multivolume");
  ASSERT_EQ(window()->layout().intPageCount(), 1);
  EXPECT_EQ(pageMark(), "");
  EXPECT_FALSE(continued());
  // The lines are kept from before the click, so a redraw that changed the card would show even
  // with the page index still 0.
  const QStringList before = pageLines(page());
  click(page().lblPage[0]);
  EXPECT_EQ(window()->layout().m_iPage, 0);
  EXPECT_EQ(pageMark(), "");
  EXPECT_EQ(pageLines(page()), before);
}

// Starts at page 1 of 3 and turns to the last page before compressing, because only then does the
// shown page cease to exist.
TEST_F(CardWindow, PagesTurnByTheMarksAndACompressedCardKeepsToItsLastPage) {
  open(threePageRecord());
  ASSERT_EQ(window()->layout().intPageCount(), 3);
  EXPECT_EQ(pageMark(), "1/3");
  EXPECT_TRUE(continued());
  EXPECT_EQ(page().lblPage[1].arrLines, QStringList{u8("(接下片...)")});
  click(page().lblPage[0]);
  EXPECT_EQ(pageMark(), "2/3");
  click(page().lblPage[1]);  // the continuation mark turns the page too
  EXPECT_EQ(pageMark(), "3/3");
  EXPECT_FALSE(continued());
  // Kept to show that compressing lays the card out anew: the new last page has other lines than
  // the old third page.
  const QStringList third = pageLines(page());

  window()->chkCompress->click();
  EXPECT_EQ(window()->layout().intPageCount(), 2);
  // m_iPage counts from 0. The third page was index 2, which a card of two pages lacks, so the
  // index drops to 1 and the mark reads "2/2".
  EXPECT_EQ(window()->layout().m_iPage, 1);
  EXPECT_EQ(pageMark(), "2/2");
  EXPECT_FALSE(continued());
  EXPECT_NE(pageLines(page()), third);
  // After the last page the first.
  click(page().lblPage[0]);
  EXPECT_EQ(pageMark(), "1/2");
  EXPECT_TRUE(continued());
}

TEST_F(CardWindow, TheListHoldsTheCardKindsAndTheHeadingsOfTickedKinds) {
  // Set before open(), since the list is filled from the parameters as the window loads. TearDown
  // puts the saved parameters back.
  cardParams().cardBase.g_arrCardKindPrint[2] = 0;  // author cards not printed
  open("cn-monograph");
  // Card kinds have the keys N0 to N4, while a heading row has its own text as key. The author
  // kind is unticked, so its row is there without children.
  EXPECT_EQ(listRows(), (QStringList{"|", u8("主片|N0"), u8("题名片|N1"),
                                     u8("  深入理解计算机系统|深入理解计算机系统"), u8("著者片|N2"),
                                     u8("主题片|N3"), u8("  计算机系统|计算机系统"),
                                     u8("丛书片|N4"), u8("  计算机科学丛书|计算机科学丛书")}));
  EXPECT_TRUE(window()->vsfCardType->isColumnHidden(1));
  // Ticking the kind later adds no rows.
  window()->chkHeading[2]->click();
  EXPECT_TRUE(window()->chkHeading[2]->isChecked());
  EXPECT_EQ(row(u8("著者片"))->childCount(), 0);
  // The boxes start from the card parameters.
  for (int k = 0; k < 5; ++k) {
    EXPECT_EQ(window()->chkHeading[k]->text(), cardParams().cardBase.g_arrCardKindName[k]);
    EXPECT_EQ(window()->txtNumber[k]->text(), "1");
    EXPECT_EQ(window()->lblzhang[k]->text(), u8("张"));
  }
  EXPECT_EQ(window()->chkCompress->text(), u8("压缩空行"));
  EXPECT_FALSE(window()->chkCompress->isChecked());
  EXPECT_EQ(window()->windowTitle(), u8("卡片预览"));
}

// A heading row sets m_iCardKind to its kind, here 2 for an author. A card-kind row sets 0, the
// main card, whichever kind it names: the title row has key N1 and still gives 0.
TEST_F(CardWindow, AHeadingRowShowsItsCardAndACardKindRowTheMainCard) {
  open("cn-monograph");
  clickRow(u8("贺莲"));
  EXPECT_EQ(window()->layout().m_iCardKind, 2);
  EXPECT_EQ(page().lblHeading.arrLines, QStringList{u8("贺莲")});
  // The pink background marks the chosen row. The checks below see it move: the old row turns
  // white again when another is clicked.
  EXPECT_EQ(row(u8("贺莲"))->background(0).color(), QColor(0xFF, 0xE1, 0xE1));
  EXPECT_EQ(window()->layout().intPageCount(), 1);

  clickRow(u8("题名片"));
  EXPECT_EQ(window()->layout().m_iCardKind, 0);
  // The page count follows the card shown: this record's author card has one page, its main card
  // three.
  EXPECT_EQ(pageMark(), "1/3");
  EXPECT_TRUE(page().lblHeading.arrLines.isEmpty());
  EXPECT_EQ(row(u8("贺莲"))->background(0).color(), QColor(Qt::white));
  EXPECT_EQ(row(u8("题名片"))->background(0).color(), QColor(0xFF, 0xE1, 0xE1));

  // The empty first row does nothing.
  clickRow(u8("贺莲"));
  window()->vsfCardType->setCurrentItem(window()->vsfCardType->topLevelItem(0));
  window()->vsfCardType_Click();
  EXPECT_EQ(window()->layout().m_iCardKind, 2);
}

// The design font is 宋体 at 9 points. A setting differing in name or in size alone is enough to be
// applied, as the second and third cases show.
TEST_F(CardWindow, TheCardFontIsSetOnEveryLabelButTheCallNumberUnlessItIsTheDesignFont) {
  struct Case {
    const char *name, *size;
    bool applied;
  } cases[] = {
      {"宋体", "9", false}, {"黑体", "9", true}, {"宋体", "10", true}, {"黑体", "12", true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + c.size);
    // Both settings are stored before open(), and each case opens a new window, so no font carries
    // over from the case before.
    setCardSetting("CARDFontName", u8(c.name));
    setCardSetting("CARDFontSize", u8(c.size));
    open("cn-monograph");
    const CardFont set{u8(c.name), QString::fromLatin1(c.size).toDouble()};
    const CardFont want = c.applied ? set : CardFont{};
    for (const CardLabel *l : page().labels()) {
      // labels() gives pointers to the page's own labels, so the call number is recognised by its
      // address.
      if (l == &page().lblCallNo) continue;
      EXPECT_EQ(l->font, want) << l->strName.toStdString() << l->intIndex;
    }
    // The call number keeps its own size from the card parameters.
    EXPECT_EQ(page().lblCallNo.font, (CardFont{u8("宋体"), 9}));
    const QFont zhang = window()->lblzhang[0]->font();
    if (c.applied) {
      EXPECT_EQ(zhang.family(), orvelt::printing::cardQFont(set).family());
      EXPECT_EQ(zhang.pointSizeF(), set.dblSize);
    }
  }
}

// The record's format decides the indent and the language of the mark. The Chinese record opened
// afterwards gives the opposite results: indent 2, title led by two blanks, Chinese mark.
TEST_F(CardWindow, AUsmarcCardIsContinuedInEnglishAndHasNoBodyIndent) {
  open("us-english");
  EXPECT_EQ(window()->layout().m_iBodyIndent, 0);
  EXPECT_EQ(page().lblPage[1].arrLines, QStringList{"(continued...)"});
  EXPECT_TRUE(continued());
  EXPECT_FALSE(page().lblTitle.strText.startsWith(u' '));
  for (const CardLabel &l : page().lblBody) {
    // Hidden and empty body labels have no first character to judge and are passed over.
    if (l.blnVisible && !l.strText.isEmpty()) {
      EXPECT_FALSE(l.strText.startsWith(u' '));
    }
  }

  open("cn-monograph");
  EXPECT_EQ(window()->layout().m_iBodyIndent, 2);
  EXPECT_TRUE(page().lblTitle.strText.startsWith("  "));
  EXPECT_EQ(page().lblPage[1].arrLines, QStringList{u8("(接下片...)")});
}

TEST_F(CardWindow, ACountBoxTakesOneDigit) {
  open("cn-multivolume");
  QLineEdit *box = window()->txtNumber[1];
  // Each row is the text at the start, the keys typed and the text left. With "a7" the refused
  // letter takes up no room, so the 7 still goes in; with "3" the box is full and the 5 is dropped
  // rather than replacing it.
  struct Case {
    const char *start, *typed, *left;
  } cases[] = {{"", "12", "1"}, {"", "a7", "7"}, {"3", "5", "3"}, {"", "-.", ""}};
  for (const Case &c : cases) {
    box->setText(QString::fromLatin1(c.start));
    box->setCursorPosition(box->text().size());
    QTest::keyClicks(box, QString::fromLatin1(c.typed));
    EXPECT_EQ(box->text(), c.left) << c.start << " + " << c.typed;
  }
  // A full box still lets its digit be deleted, after which a new one fits.
  box->setText("3");
  box->setCursorPosition(1);
  QTest::keyClick(box, Qt::Key_Backspace);
  QTest::keyClicks(box, "8");
  EXPECT_EQ(box->text(), "8");
}

TEST_F(CardWindow, TheWindowIsTheCurrentWindowAndHasNoRecordWindowCommands) {
  // The constructor registers this object as the main window's services, so it has to exist before
  // the card window opens.
  FakeMainWindow main;
  g_frmCurMarc = nullptr;
  frmCardDesign *w = open("cn-multivolume");
  EXPECT_EQ(g_frmCurMarc.data(), w);
  // Cleared again so that the next check proves Form_Activate sets the current window itself,
  // rather than seeing what opening left there.
  g_frmCurMarc = nullptr;
  w->Form_Activate();
  EXPECT_EQ(g_frmCurMarc.data(), w);
  EXPECT_EQ(main.statusBar, QStringList{u8("MARC 卡片设计窗口")});
  // The main window's forwarded commands find nothing to call.
  for (const char *command : {"mnuAuditAll_Click", "GoNext", "MARC_EDIT_Save", "mnuFnClick"})
    EXPECT_FALSE(QMetaObject::invokeMethod(w, command, Qt::DirectConnection)) << command;
  EXPECT_TRUE(QMetaObject::invokeMethod(w, "ShowTypeCard", Qt::DirectConnection, Q_ARG(int, 0)));
}

TEST_F(CardWindow, TheOpenerShowsOneCardWindowAtATime) {
  FakeMainWindow main;
  QMdiArea area;
  // The opener places its window in this area, so it is set before the first call.
  main.area = &area;
  area.resize(1000, 700);
  area.show();
  const CardRecordFixture a = readCardRecord("cn-monograph.txt");
  const CardRecordFixture b = readCardRecord("us-english.txt");
  // A QPointer turns null when its widget is destroyed, which is how the checks below see that an
  // earlier window is really gone and not just hidden.
  QPointer<QWidget> first = orvelt::printing::showRecordCards(a.rec, a.strDocTypeName);
  ASSERT_TRUE(first);
  // An MDI area wraps the widget in a QMdiSubWindow, which becomes its parent.
  auto *sub = qobject_cast<QMdiSubWindow *>(first->parentWidget());
  ASSERT_TRUE(sub);
  EXPECT_EQ(area.subWindowList().size(), 1);
  EXPECT_EQ(g_frmCurMarc.data(), first.data());
  auto *card = qobject_cast<frmCardDesign *>(first.data());
  ASSERT_TRUE(card);
  EXPECT_EQ(card->m_strMarcNo, "0000000101");
  EXPECT_EQ(card->m_iMarcType, 0);
  EXPECT_EQ(card->m_strDocTypeName, u8("中文图书"));
  // The card face is 7200 by 4320 twips, or 5 by 3 inches at 1440 twips to the inch. At 15 twips
  // to the pixel that is 480 by 288. The control panel adds to the width only.
  EXPECT_EQ(card->width(), orvelt::ui::twipsToPixels(7200) + card->picControl->width());
  EXPECT_EQ(card->height(), orvelt::ui::twipsToPixels(4320));
  EXPECT_EQ(card->picCard->size(), orvelt::ui::twipsToPixels(QSize(7200, 4320)));

  QPointer<QWidget> second = orvelt::printing::showRecordCards(b.rec);
  ASSERT_TRUE(second);
  EXPECT_FALSE(first);
  EXPECT_EQ(area.subWindowList().size(), 1);
  EXPECT_EQ(qobject_cast<frmCardDesign *>(second.data())->m_iMarcType, 1);
  EXPECT_EQ(g_frmCurMarc.data(), second.data());

  // An authority record gives no cards: a message and no window.
  ScriptedPrompter::instance().clear();
  typMarcRecord authority = marcRecord("c", {u8("2001 $a张三")});
  EXPECT_EQ(orvelt::printing::showRecordCards(authority), nullptr);
  // The earlier card window is closed even though no new one takes its place, which leaves the
  // area empty.
  EXPECT_FALSE(second);
  ASSERT_EQ(ScriptedPrompter::instance().asked.size(), 1);
  EXPECT_EQ(ScriptedPrompter::instance().asked[0].request.type, u'E');
  EXPECT_TRUE(area.subWindowList().isEmpty());
}

}  // namespace
