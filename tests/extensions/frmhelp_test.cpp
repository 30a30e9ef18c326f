// The help window: the module's help folder, the books of help_toc.xml with
// their levels, keys and breaks, the contents tree, back and forward, the
// contents pane, printing and the start page from the help server.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDate>
#include <QScreen>
#include <QTest>

#include "common/environment.h"
#include "common/errorreport.h"
#include "extensions/core/helpbooks.h"
#include "extensions/frmhelp.h"
#include "extensionstest.h"
#include "httppages.h"
#include "platform/gbk.h"
#include "support/scriptedprompter.h"
#include "support/testenv.h"

using namespace orvelt::test;
using orvelt::extensions::HelpContents;
using orvelt::extensions::HelpNode;
using orvelt::extensions::loadHelpContents;

namespace {

// gtest builds a new fixture for each test, and with it m_home, before SetUp runs. The helpers
// below give paths and write files under that home, so tests share no files through them. What
// does outlive a test is the scripted prompter and g_arrPath, which is why TearDown empties both.
class Help : public testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp makes gtest skip the test body, so no test runs on an environment
    // that could not be read.
    ASSERT_EQ(intReadEnvironment(), 0);
    ScriptedPrompter::instance().clear();
  }
  void TearDown() override {
    ScriptedPrompter::instance().clear();
    g_arrPath.clear();
  }
  // Without an argument this is the help folder itself, otherwise a path below it. An empty string
  // counts as no argument, so it can't be used to build "nothing".
  QString help(const QString &relative = {}) const {
    return m_home.file(relative.isEmpty() ? QStringLiteral("help")
                                          : QStringLiteral("help/") + relative);
  }
  // A book: its folder below the help folder and its contents file.
  void book(const QString &folder, const QString &toc) const {
    // The folder names both the module folder and the book: "qzhelp.orvelt.bm/a" puts the file at
    // help/qzhelp.orvelt.bm/a/help_toc.xml.
    writeFile(help(folder + "/help_toc.xml"), toc.toUtf8());
  }
  // Loads straight from the disk without a window, so a test may change the files and call it
  // again for a new result.
  HelpContents contents(const QString &module = "bm") const {
    return loadHelpContents(help(), module);
  }
  // Flattens the nodes into one string each: a letter for the kind, the parent's index in c.nodes,
  // a colon and the text. "P3:字段" is a page hanging from c.nodes[3]. A book has no parent and
  // shows -1.
  static QStringList texts(const HelpContents &c) {
    QStringList out;
    for (const HelpNode &n : c.nodes)
      out << QString(n.kind == HelpNode::Book      ? "B"
                     : n.kind == HelpNode::Chapter ? "C"
                                                   : "P") +
                 QString::number(n.parent) + ":" + n.text;
    return out;
  }
  // Lists the prompts asked since the last clear() as "title|text", in the order in which they
  // came.
  QStringList shown() const {
    QStringList out;
    for (const auto &a : ScriptedPrompter::instance().asked)
      out << a.request.title + "|" + a.request.text;
    return out;
  }
  // Writes a whole Site.ini with this one key, in GBK. SetUp has already read the environment by
  // then and the tests don't read it again, so they rely on the window looking the key up later.
  void setSite(const QString &key, const QString &value) const {
    writeFile(m_home.file("CFG/Site.ini"), gbk::encode("[Site]\r\n" + key + "=" + value + "\r\n"));
  }
  // Gives an empty string when today's log can't be opened, so a test that looks for an entry
  // fails on its expectation.
  QString log() const {
    QFile f(m_home.file("LOG/" + QDate::currentDate().toString("yyyy-MM-dd") + "_Log.log"));
    return f.open(QIODevice::ReadOnly) ? gbk::decode(f.readAll()) : QString();
  }

  TempHome m_home;
};

// A level1 to level3 outline with both kinds of item: those with an href become pages, those
// without become chapters. The nodes come out as 0 the book, 1 开始, 2 登录, 3 著录, 4 字段 and 5 附录. The
// last item steps from level 3 straight back to level 1, so going up several levels at once is
// allowed.
const char *kGuide =
    "<toc title='编目指南'>"
    "<level1 name='开始'/>"
    "<level2 name='登录' href='login.htm'/>"
    "<level2 name='著录'/>"
    "<level3 name='字段' href='pages/fields.htm'/>"
    "<level1 name='附录' href='appendix.htm'/>"
    "</toc>";

// The folder name must be the prefix, the middle part and the module with nothing after them,
// compared without regard to case. A fourth part, a missing module part, a different prefix or an
// empty module id finds nothing. The result keeps the spelling on the disk, not that of the id:
// "CF" gives qzhelp.orvelt.cf.
TEST_F(Help, TheModuleFolderHasExactlyThreeParts) {
  struct Case {
    QStringList folders;
    const char *module;
    const char *found;  // "" for none
  } cases[] = {
      {{"qzhelp.orvelt.bm.old"}, "bm", ""},
      {{"qzhelp.orvelt.bm.old", "QZHELP.Orvelt.BM"}, "bm", "QZHELP.Orvelt.BM"},
      {{"qzhelp.orvelt", "zhelp.orvelt.bm", "qzhelp.orvelt.cf"}, "bm", ""},
      {{"qzhelp.orvelt.cf", "qzhelp.orvelt.bm"}, "CF", "qzhelp.orvelt.cf"},
      {{"qzhelp.orvelt.bm"}, "", ""},
  };
  for (const Case &c : cases) {
    // Without this the match of an earlier row would still lie there: the QZHELP.Orvelt.BM of the
    // second row would satisfy the third, which expects none.
    QDir(help()).removeRecursively();
    for (const QString &f : c.folders) QDir().mkpath(help(f));
    // help("") is the help folder itself, so "none" has to be spelled as an empty QString here.
    const QString expected = *c.found ? help(QString::fromLatin1(c.found)) : QString();
    EXPECT_EQ(orvelt::extensions::strModuleHelpFolder(help(), QString::fromLatin1(c.module)),
              expected)
        << c.folders.join(',').toStdString() << " / " << c.module;
  }
  // The last row left a help folder behind. It goes, to show that a folder that doesn't exist
  // gives an empty result too.
  QDir(help()).removeRecursively();
  EXPECT_EQ(orvelt::extensions::strModuleHelpFolder(help(), "bm"), "") << "no help folder";
}

// Checks the parent links and the values the window works with. A book's key is "K" and its title,
// a chapter's is "T", its element name and its own name, and a page has none.
TEST_F(Help, BooksHangTheirItemsByLevel) {
  book("QZHELP.Orvelt.BM/guide", u8(kGuide));
  const HelpContents c = contents();
  EXPECT_TRUE(c.found);
  // Each item hangs from the nearest item above it that is one level up. 字段 at level 3 follows 著录,
  // node 3, hence P3, while 附录 is back at level 1 and hangs from the book, node 0.
  EXPECT_EQ(texts(c), QStringList({u8("B-1:编目指南"), u8("C0:开始"), u8("P1:登录"), u8("C1:著录"),
                                   u8("P3:字段"), u8("P0:附录")}));
  EXPECT_EQ(c.nodes[0].key, u8("K编目指南"));
  EXPECT_EQ(c.nodes[1].key, u8("Tlevel1开始"));
  EXPECT_EQ(c.nodes[2].key, "");
  // The tag is the file to open, made from the book's folder and the href.
  EXPECT_EQ(c.nodes[2].tag, help("QZHELP.Orvelt.BM/guide/login.htm"));
  EXPECT_EQ(c.nodes[4].picture, "Index");
  EXPECT_EQ(c.nodes[3].picture, "List");
  EXPECT_TRUE(c.troubles.isEmpty());
}

// An outline that breaks a rule keeps the nodes read before the break and drops the rest of the
// book, so the valid level1 'y' in the first case never appears. Each case leaves one book on the
// disk, so the counts belong to that book alone.
TEST_F(Help, BrokenOutlinesEndTheirBookWhereTheyBreak) {
  // In these cases found is false when the outline breaks, but true for a file that is not
  // well-formed, although that one gives no nodes. In the capitals case neither attribute is
  // recognised, so the item becomes a chapter with an empty name, and the level2 below it can
  // still hang from node 1.
  struct Case {
    const char *name;
    const char *toc;
    QStringList nodes;
    bool found;
  } cases[] = {
      {"level 2 after a level-1 page",
       "<t title='A'><level1 name='p' href='p.htm'/><level2 name='x'/><level1 name='y'/></t>",
       {"B-1:A", "P0:p"},
       false},
      {"a level skipped",
       "<t title='A'><level1 name='c'/><level3 name='x'/></t>",
       {"B-1:A", "C0:c"},
       false},
      {"level 0", "<t title='A'><items name='x'/></t>", {"B-1:A"}, false},
      {"one chapter name twice at one level",
       "<t title='A'><level1 name='c'/><level1 name='c'/></t>",
       {"B-1:A", "C0:c"},
       false},
      {"names in capitals are not read",
       "<t title='A'><level1 Name='x' HREF='x.htm'/><level2 name='y' href=''/></t>",
       {"B-1:A", "C0:", "P1:y"},
       true},
      {"a comment is no item",
       "<t title='A'><!-- note --><level1 name='c'/></t>",
       {"B-1:A", "C0:c"},
       true},
      {"not well-formed", "<t title='A'><level1 name='c'></t>", {}, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    QDir(help()).removeRecursively();
    book("qzhelp.orvelt.bm/b", QString::fromUtf8(c.toc));
    const HelpContents r = contents();
    EXPECT_EQ(texts(r), c.nodes);
    EXPECT_EQ(r.found, c.found);
    // One trouble is due for a broken outline and for a file that can't be parsed. The second has
    // found true but no nodes, so found alone would not tell it from a good book.
    EXPECT_EQ(r.troubles.size(), c.found && !c.nodes.isEmpty() ? 0 : 1);
  }
  // An empty href: a page addressed to its book's folder.
  QDir(help()).removeRecursively();
  // The presence of href decides that an item is a page, not its value. An empty one adds nothing
  // to the folder, which leaves the tag ending in a slash.
  book("qzhelp.orvelt.bm/b", "<t title='A'><level1 name='c'/><level2 name='y' href=''/></t>");
  EXPECT_EQ(contents().nodes[2].tag, help("qzhelp.orvelt.bm/b/"));
  // The log lies beside the help folder, not in it, so clearing the help folder between the cases
  // does not remove it.
  EXPECT_TRUE(log().contains("help_toc.xml")) << "broken books are logged: " << log().toStdString();
}

// Book keys and chapter keys are unique over the whole tree. Book 2 repeats the key "KSame" and is
// left out entirely. Book 4 has a title of its own, so its node stays, but its chapter repeats
// "Tlevel1one" from book 3 and ends the book there. The page 'one' of book 1 collides with
// nothing, because pages have no key.
TEST_F(Help, ASecondBookOfOneTitleAddsNothing) {
  book("qzhelp.orvelt.bm/1", "<t title='Same'><level1 name='one' href='1.htm'/></t>");
  book("qzhelp.orvelt.bm/2", "<t title='Same'><level1 name='two' href='2.htm'/></t>");
  book("qzhelp.orvelt.bm/3", "<t title='Other'><level1 name='one'/></t>");
  book("qzhelp.orvelt.bm/4", "<t title='Third'><level1 name='one'/></t>");
  // The contents file lies one folder too deep, so 5-no-toc counts as a folder without a book. It
  // gives neither a node nor a trouble.
  book("qzhelp.orvelt.bm/5-no-toc/x", "<t title='Never'/>");
  const HelpContents c = contents();
  EXPECT_TRUE(c.found);
  EXPECT_EQ(texts(c), QStringList({"B-1:Same", "P0:one", "B-1:Other", "C2:one", "B-1:Third"}))
      << "two chapters of one name and level collide across books too";
  // One trouble for book 2 and one for book 4. Here found is still true, whereas a broken book on
  // its own gives false.
  EXPECT_EQ(c.troubles.size(), 2);
}

// Follows one window from the filled tree through clicks, back and forward and the keyboard. The
// steps build on each other: each expectation about Prev and Next depends on the pages opened
// before it.
TEST_F(Help, TheWindowShowsTheBooksAndOpensPagesOnClick) {
  book("QZHELP.Orvelt.BM/guide", u8(kGuide));
  writeFile(help("QZHELP.Orvelt.BM/guide/login.htm"),
            u8("<html><head><title>登录</title></head><body>登录页</body></html>").toUtf8());
  writeFile(help("QZHELP.Orvelt.BM/guide/appendix.htm"),
            u8("<html><body>附录页</body></html>").toUtf8());
  frmHelp w;
  // The module id is set before show(), since the tree and the title are filled by the time the
  // window is up.
  w.m_strModuleID = "BM";
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  EXPECT_EQ(w.windowTitle(), u8("蔚柘帮助【编目】"));
  EXPECT_TRUE(shown().isEmpty()) << shown().join(';').toStdString();
  ASSERT_EQ(w.tvHelp->topLevelItemCount(), 1);
  QTreeWidgetItem *top = w.node(u8("K编目指南"));
  ASSERT_TRUE(top);
  EXPECT_EQ(top->text(0), u8("编目指南"));
  QTreeWidgetItem *start = w.node(u8("Tlevel1开始"));
  ASSERT_TRUE(start);
  ASSERT_EQ(start->childCount(), 2);
  // Pages have no key, so node() can't find them and they are reached by their place under a
  // parent.
  QTreeWidgetItem *login = start->child(0);
  EXPECT_TRUE(w.tvHelp->isVisible());
  EXPECT_TRUE(w.button("Cata")->isChecked());
  EXPECT_EQ(w.button("Cata")->toolTip(), u8("隐藏目录"));
  EXPECT_FALSE(w.button("Prev")->isEnabled());
  EXPECT_FALSE(w.button("Next")->isEnabled());

  // Expanding shows the open picture.
  w.tvHelp->expandItem(top);
  // Copies of a QIcon share its cache key, so equal keys mean that the item carries the very icon
  // held in ilsMain under that name.
  EXPECT_EQ(top->icon(0).cacheKey(), w.ilsMain.icon("ListOpen").cacheKey());
  w.tvHelp->collapseItem(top);
  EXPECT_EQ(top->icon(0).cacheKey(), w.ilsMain.icon("List").cacheKey());
  EXPECT_EQ(login->icon(0).cacheKey(), w.ilsMain.icon("Index").cacheKey());
  // A page looks unlike a book, shut or open.
  const auto look = [&](const char *key) { return w.ilsMain.icon(key).pixmap(16).toImage(); };
  EXPECT_FALSE(look("Index").isNull());
  EXPECT_NE(look("Index"), look("List"));
  EXPECT_NE(look("Index"), look("ListOpen"));
  EXPECT_NE(look("List"), look("ListOpen"));

  // A chapter opens nothing; two pages, then back and forward.
  w.tvHelp_NodeClick(start);
  EXPECT_TRUE(w.wbHelp->source().isEmpty());
  w.tvHelp_NodeClick(login);
  EXPECT_TRUE(w.wbHelp->toPlainText().contains(u8("登录页")));
  // The first page has nothing behind it. The blank browser before it is not a step that Prev
  // could return to.
  EXPECT_FALSE(w.button("Prev")->isEnabled());
  // The book has two items at level 1, so child 1 is the page 附录.
  w.tvHelp_NodeClick(w.tvHelp->topLevelItem(0)->child(1));
  EXPECT_TRUE(w.wbHelp->toPlainText().contains(u8("附录页")));
  EXPECT_TRUE(w.button("Prev")->isEnabled());
  EXPECT_FALSE(w.button("Next")->isEnabled());
  // The history is now 登录, 附录. Going back puts the position at its start, so Prev goes off and
  // Next comes on.
  w.button("Prev")->trigger();
  EXPECT_TRUE(w.wbHelp->toPlainText().contains(u8("登录页")));
  EXPECT_FALSE(w.button("Prev")->isEnabled());
  EXPECT_TRUE(w.button("Next")->isEnabled());
  // Forward by the browser's key, from the tree.
  w.activateWindow();
  // Key events depend on focus, and a widget gets focus only in the active window, so the test
  // stops here if activation fails.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
  w.tvHelp->setFocus();
  QTest::keyClick(w.tvHelp, Qt::Key_Right, Qt::AltModifier);
  EXPECT_TRUE(w.wbHelp->toPlainText().contains(u8("附录页")));
  // Enter on a page opens it as a click does.
  w.tvHelp->setCurrentItem(login);
  QTest::keyClick(w.tvHelp, Qt::Key_Return);
  EXPECT_TRUE(w.wbHelp->toPlainText().contains(u8("登录页")));

  // Search and Upgrade do nothing.
  const QUrl at = w.wbHelp->source();
  w.button("Search")->trigger();
  w.button("Upgrade")->trigger();
  EXPECT_EQ(w.wbHelp->source(), at);
}

// The Cata button and the pane's own close button act on the same state: whichever is used, the
// pane, the button's checked state and its tooltip have to agree.
TEST_F(Help, TheContentsPaneHidesAndComesBack) {
  book("qzhelp.orvelt.bm/a", "<t title='A'><level1 name='p' href='p.htm'/></t>");
  frmHelp w;
  w.m_strModuleID = "bm";
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  const int browserWidth = w.wbHelp->width();
  w.button("Cata")->trigger();
  // Lets the layout take effect before the browser's new width is measured.
  QApplication::processEvents();
  EXPECT_FALSE(w.tvHelp->isVisible());
  EXPECT_FALSE(w.picHead->isVisible());
  EXPECT_EQ(w.button("Cata")->toolTip(), u8("显示目录"));
  EXPECT_GT(w.wbHelp->width(), browserWidth);
  w.button("Cata")->trigger();
  EXPECT_TRUE(w.tvHelp->isVisible());
  EXPECT_EQ(w.button("Cata")->toolTip(), u8("隐藏目录"));
  // At 1440 twips to the inch and 96 dots to the inch a pixel is 15 twips, so 2500 twips are 166.7
  // pixels. The same rule gives the 33, 100 and 200 used below for 500, 1500 and 3000 twips.
  EXPECT_NEAR(w.imgSplitter->sizes().value(0), 167, 2) << "2500 twips";
  w.imgClose->click();
  EXPECT_FALSE(w.tvHelp->isVisible());
  EXPECT_FALSE(w.button("Cata")->isChecked());
  EXPECT_EQ(w.button("Cata")->toolTip(), u8("显示目录"));

  // The splitter keeps both sides: 500 twips of contents, 1500 of browser.
  w.button("Cata")->trigger();
  const int total = w.imgSplitter->sizes().value(0) + w.imgSplitter->sizes().value(1);
  // A size of 0 would fold away a side that may collapse. Keeping at least the minimum shows that
  // the contents side can't be dragged shut, and the next call asks the same of the browser.
  w.imgSplitter->setSizes({0, total});
  EXPECT_GE(w.imgSplitter->sizes().value(0), 33);
  w.imgSplitter->setSizes({total, 0});
  EXPECT_GE(w.imgSplitter->sizes().value(1), 100);
  // It cannot be made narrower than 3000 twips, and opens inside a small
  // screen.
  w.resize(50, 300);
  EXPECT_GE(w.width(), 200);
  const QRect screen = w.screen()->availableGeometry();
  EXPECT_LE(w.frameGeometry().width(), 800);
  EXPECT_LE(w.frameGeometry().height(), 600);
  EXPECT_TRUE(screen.contains(w.frameGeometry().topLeft()));
}

// The message appears when no usable book turns up, but not for a contents file that can't be
// parsed. That matches the loader, which leaves found true in that one case.
TEST_F(Help, NoBookSaysSo) {
  struct Case {
    const char *name;
    // Prepares the disk for its case. It must run after the help folder is removed and before the
    // window is made.
    std::function<void()> make;
    bool message;
  } cases[] = {
      {"no help folder", [] {}, true},
      {"no module folder", [this] { QDir().mkpath(help("qzhelp.orvelt.cf/a")); }, true},
      {"no contents file", [this] { QDir().mkpath(help("qzhelp.orvelt.bm/a")); }, true},
      {"only broken books",
       [this] { book("qzhelp.orvelt.bm/a", "<t title='A'><level2 name='x'/></t>"); }, true},
      {"a contents file that is not well-formed", [this] { book("qzhelp.orvelt.bm/a", "<t"); },
       false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    QDir(help()).removeRecursively();
    ScriptedPrompter::instance().clear();
    c.make();
    frmHelp w;
    w.m_strModuleID = "bm";
    w.show();
    // Read right after show() with no event loop in between, so the message must have been asked
    // by the time show() returns.
    EXPECT_EQ(shown(), c.message ? QStringList{u8("提示|没有找到相关帮助文档！")} : QStringList{});
  }
}

TEST_F(Help, TheStartPageComesFromTheHelpServer) {
  HttpPages server;
  server.pages["/help/index.php"] =
      u8("<html><body><p>帮助中心首页</p><a href='b.htm'>b</a></body></html>").toUtf8();
  server.pages["/help/b.htm"] = u8("<html><body>第二页</body></html>").toUtf8();
  book("qzhelp.orvelt.bm/a", "<t title='A'><level1 name='p' href='p.htm'/></t>");
  writeFile(help("qzhelp.orvelt.bm/a/p.htm"), u8("<html><body>本地页</body></html>").toUtf8());
  // The address may end in a slash or not. Both must lead to the same /help/index.php, without a
  // doubled slash.
  for (const QString &site : {server.url("/help"), server.url("/help/")}) {
    setSite("HelpSite", site);
    frmHelp w;
    w.m_strModuleID = "bm";
    w.show();
    // There is no wait after show(), so the page has to be fetched and set before show() returns.
    EXPECT_TRUE(w.wbHelp->toPlainText().contains(u8("帮助中心首页"))) << site.toStdString();
    EXPECT_EQ(w.wbHelp->source().toString(), server.url("/help/index.php"));
    // A link of the start page is read through the page fetch as well, and
    // back leads to the start page.
    w.tvHelp_NodeClick(w.tvHelp->topLevelItem(0)->child(0));
    EXPECT_TRUE(w.wbHelp->toPlainText().contains(u8("本地页")));
    // The start page counts as a step in the history, so Prev leads from the local page back to an
    // address on the server.
    w.button("Prev")->trigger();
    EXPECT_TRUE(w.wbHelp->toPlainText().contains(u8("帮助中心首页")));
    w.wbHelp->setSource(QUrl(server.url("/help/b.htm")));
    EXPECT_TRUE(w.wbHelp->toPlainText().contains(u8("第二页")));
  }
  // An unset key or a failed fetch leaves the browser blank.
  for (const QString &site : {QString(), server.url("/nowhere"), QString("http://127.0.0.1:1")}) {
    setSite("HelpSite", site);
    frmHelp w;
    w.m_strModuleID = "bm";
    w.show();
    EXPECT_TRUE(w.wbHelp->toPlainText().trimmed().isEmpty() ||
                w.wbHelp->toPlainText().contains("not found"))
        << site.toStdString();
    // Whatever the browser shows after a failure, it must not be the start page from the loop
    // above.
    EXPECT_FALSE(w.wbHelp->toPlainText().contains(u8("帮助中心首页")));
  }
}

// A book is a file from outside: neither its contents nor a link on one of
// its pages shows a file outside the help folder, whatever ".." or a link
// on the disk leads to.
TEST_F(Help, PagesAndLinksStayInsideTheHelpFolder) {
  // The file lies directly in the home, beside the help folder. From guide/, three steps up pass
  // the book, the module folder and the help folder, so ../../../secret.htm hits it exactly.
  const QString secret = m_home.file("secret.htm");
  writeFile(secret, "<html><body>secret</body></html>");
  writeFile(help("qzhelp.orvelt.bm/guide/in.htm"),
            "<html><body>inside <a href='../../../secret.htm'>out</a></body></html>");
  writeFile(help("qzhelp.orvelt.bm/other/page.htm"), "<html><body>other book</body></html>");
  // The link's own path is inside the book and only its target is outside, so comparing path texts
  // would miss it. The test stops if the link can't be made, as the case would then prove nothing.
  ASSERT_TRUE(QFile::link(secret, help("qzhelp.orvelt.bm/guide/link.htm")));
  book("qzhelp.orvelt.bm/guide",
       "<toc title='G'><level1 name='in' href='in.htm'/>"
       "<level1 name='up' href='../../../secret.htm'/>"
       "<level1 name='absolute' href='" + secret + "'/>"
       "<level1 name='link' href='link.htm'/>"
       "<level1 name='down and up' href='sub/../in.htm'/></toc>");
  const HelpContents c = contents();
  // The book and its five items: a refused href does not end the book as a broken outline does.
  // The item stays in the tree with an empty tag.
  ASSERT_EQ(c.nodes.size(), 6);
  EXPECT_EQ(c.nodes[1].tag, help("qzhelp.orvelt.bm/guide/in.htm"));
  for (int i : {2, 3, 4}) EXPECT_EQ(c.nodes[i].tag, "") << c.nodes[i].text.toStdString();
  // What counts is where the path ends, not that it contains "..". The tag keeps the href as
  // written and is not shortened.
  EXPECT_EQ(c.nodes[5].tag, help("qzhelp.orvelt.bm/guide/sub/../in.htm"));
  ASSERT_EQ(c.troubles.size(), 3);
  EXPECT_TRUE(c.troubles[0].contains("../../../secret.htm")) << c.troubles[0].toStdString();
  EXPECT_TRUE(log().contains(u8("超出帮助书的文件夹"))) << log().toStdString();

  frmHelp w;
  w.m_strModuleID = "bm";
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  QTreeWidgetItem *top = w.tvHelp->topLevelItem(0);
  ASSERT_TRUE(top);
  // Child i of the book is node i + 1, so these are the three items with an empty tag. Clicking
  // them must open nothing.
  for (int i : {1, 2, 3}) {
    w.tvHelp_NodeClick(top->child(i));
    EXPECT_TRUE(w.wbHelp->source().isEmpty());
  }
  w.tvHelp_NodeClick(top->child(0));
  ASSERT_TRUE(w.wbHelp->toPlainText().contains("inside"));
  const QUrl at = w.wbHelp->source();
  // The page's own link, the same as an address, and through the link file.
  for (const QUrl &url : {QUrl("../../../secret.htm"), QUrl::fromLocalFile(secret),
                          QUrl::fromLocalFile(help("qzhelp.orvelt.bm/guide/link.htm")),
                          QUrl("file:///etc/hostname")}) {
    SCOPED_TRACE(url.toString().toStdString());
    w.wbHelp->setSource(url);
    // A refused address must not become the current page either, or later relative links would
    // start from the wrong folder.
    EXPECT_EQ(w.wbHelp->source(), at);
    EXPECT_FALSE(w.wbHelp->toPlainText().contains("secret"));
  }
  EXPECT_TRUE(log().contains(u8("帮助页面的链接超出帮助文件夹，未打开")));
  // Another book of the module is no step outside.
  w.wbHelp->setSource(QUrl("../other/page.htm"));
  // The address is relative to guide/in.htm, which is still the current page after the refusals.
  // Links between pages are held to the help folder, not to the one book.
  EXPECT_TRUE(w.wbHelp->toPlainText().contains("other book"));
}

TEST_F(Help, PrintingGoesToTheJobPrinter) {
  book("qzhelp.orvelt.bm/a", "<t title='A'><level1 name='p' href='p.htm'/></t>");
  writeFile(help("qzhelp.orvelt.bm/a/p.htm"),
            "<html><head><title>Page title</title></head><body>Printed words</body></html>");
  PdfPrinter printer;
  frmHelp w;
  w.m_strModuleID = "bm";
  w.show();
  w.tvHelp_NodeClick(w.tvHelp->topLevelItem(0)->child(0));
  w.button("Print")->trigger();
  // The trigger is followed directly by the count, so the job must be finished when trigger()
  // returns.
  ASSERT_EQ(printer.jobs(), 1);
  const QStringList pages = pdfPages(printer.job(1));
  ASSERT_EQ(pages.size(), 1);
  EXPECT_TRUE(pageHolds(pages[0], "Printed words"));
  // These words stand only in the title element, so they reach the paper through the printout's
  // own use of the page title, not through the body.
  EXPECT_TRUE(pageHolds(pages[0], "Page title"));
  EXPECT_TRUE(shown().isEmpty());
  // Makes the next job fail. The user must then get exactly one message, where the good job before
  // it gave none.
  printer.failAtPage = 0;
  w.button("Print")->trigger();
  ASSERT_EQ(shown().size(), 1);
  EXPECT_TRUE(shown()[0].contains(u8("打印失败"))) << shown()[0].toStdString();
}

// The window with two books, and with its contents hidden: inside a small
// screen. With ORVELT_SCREENSHOT_DIR set (under Xvfb, QT_QPA_PLATFORM=xcb)
// the pictures are saved there.
TEST_F(Help, PicturesWithTwoBooksAndWithTheContentsHidden) {
  book("QZHELP.Orvelt.BM/1-guide", u8(kGuide));
  book("QZHELP.Orvelt.BM/2-rules",
       u8("<toc title='著录规则'><level1 name='题名与责任说明' href='200.htm'/>"
          "<level1 name='出版发行'/><level2 name='出版地' href='210a.htm'/></toc>"));
  writeFile(help("QZHELP.Orvelt.BM/2-rules/200.htm"),
            u8("<html><head><title>题名与责任说明</title></head><body><h2>200 "
               "题名与责任说明</h2><p>正题名著录于$a子字段，并列题名著录于$d子字段。</p>"
               "</body></html>")
                .toUtf8());
  frmHelp w;
  w.m_strModuleID = "bm";
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  w.tvHelp->expandAll();
  // Looked up by its key, so the test doesn't depend on the order in which the two books are read.
  QTreeWidgetItem *rules = w.node(u8("K著录规则"));
  ASSERT_TRUE(rules);
  w.tvHelp->setCurrentItem(rules->child(0));
  w.tvHelp_NodeClick(rules->child(0));
  QApplication::processEvents();
  const QRect screen = w.screen()->availableGeometry();
  // The test above checks the size and the top left corner. Here the whole frame has to lie on the
  // screen, with a page open.
  EXPECT_TRUE(screen.contains(w.frameGeometry())) << "the window leaves an 800 by 600 screen";
  const QString dir = qEnvironmentVariable("ORVELT_SCREENSHOT_DIR");
  if (!dir.isEmpty()) {
    EXPECT_TRUE(w.grab().save(dir + "/help-two-books.png"));
  }
  w.button("Cata")->trigger();
  QApplication::processEvents();
  if (!dir.isEmpty()) {
    EXPECT_TRUE(w.grab().save(dir + "/help-contents-hidden.png"));
  }
}

}  // namespace
