// A theme applied to open test windows: colours from their three notations,
// the format's names on Qt widgets, methods by name (only those that change
// the look), control arrays, the first of two instances, unknown names that
// create nothing, and a reading stopped by a bad index.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDate>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>

#include "addinfixtures.h"
#include "common/environment.h"
#include "extensions/core/theme.h"
#include "extensions/themeapply.h"
#include "extensionstest.h"
#include "platform/gbk.h"
#include "support/testenv.h"

using namespace orvelt::test;

namespace {

// A window with a colour property, methods that record their calls, a
// label, a button, a control array lblArr(0..2) and a plain label.
class frmThemed : public QDialog {
  Q_OBJECT
  Q_PROPERTY(QColor tint READ tint WRITE setTint)
  Q_PROPERTY(int number READ number WRITE setNumber)

 public:
  // The object names are what the id attributes of Form and Control refer to. The texts set here,
  // such as "designed" and "title", are the starting values by which later checks recognise a
  // window or label that was left alone.
  frmThemed() {
    setObjectName("frmThemed");
    setWindowTitle("designed");
    lblTitle = new QLabel("title", this);
    lblTitle->setObjectName("lblTitle");
    lblTitle->setGeometry(0, 0, 60, 20);
    cmdGo = new QPushButton("go", this);
    cmdGo->setObjectName("cmdGo");
    cmdGo->setGeometry(0, 30, 60, 20);
    // The three labels share one object name and differ in their dynamic property index, which is
    // how a control array is told apart. An element with id lblArr and index 1 therefore means the
    // second label. lblPlain has no such property.
    for (int i = 0; i < 3; ++i) {
      lblArr[i] = new QLabel(this);
      lblArr[i]->setObjectName("lblArr");
      lblArr[i]->setProperty("index", i);
    }
    lblPlain = new QLabel(this);
    lblPlain->setObjectName("lblPlain");
    resize(200, 100);
  }
  QColor tint() const { return m_tint; }
  void setTint(const QColor &c) { m_tint = c; }
  int number() const { return m_number; }
  void setNumber(int n) { m_number = n; }
  // The overloads take none, one or three strings and note their arguments, so a call that got
  // through would show up in calls together with the form it took.
  Q_INVOKABLE void mark() { calls << "mark()"; }
  Q_INVOKABLE void mark(const QString &a) { calls << "mark(" + a + ")"; }
  Q_INVOKABLE void mark(const QString &a, const QString &b, const QString &c) {
    calls << "mark(" + a + "," + b + "," + c + ")";
  }
  Q_INVOKABLE void Mark4(const QString &, const QString &, const QString &, const QString &) {
    calls << "Mark4";
  }
  // A window's own command, as a menu's handler is.
 public slots:
  // If a theme could run this, "exit" would appear in calls, which the tests expect to stay empty.
  void mnuFileExit_Click() {
    calls << "exit";
    QApplication::exit(3);
  }

 public:

  QLabel *lblTitle, *lblArr[3], *lblPlain;
  QPushButton *cmdGo;
  QStringList calls;

 private:
  // Gray means that the property was not written. This sets it apart from black, which is what an
  // unreadable colour of a known type gives.
  QColor m_tint = Qt::gray;
  int m_number = 7;
};

// Tests put a theme together from the string helpers, load it from a real file and apply it to
// windows that are already shown. The helpers nest: property and method make items, control wraps
// items, form wraps both, and load adds the theme element.
class Apply : public testing::Test {
 protected:
  // Runs before a test opens its windows. The tracker has to be in place by then, as the tests
  // below expect ApplyTheme to choose by the order of opening.
  void SetUp() override {
    ASSERT_EQ(intReadEnvironment(), 0);
    orvelt::extensions::installWindowTracker();
  }
  // g_arrPath is global, so it is emptied here to keep one test's paths from reaching the next.
  void TearDown() override { g_arrPath.clear(); }
  // A loaded theme of the body (Form elements), written to its own folder.
  std::unique_ptr<cTheme> load(const QString &forms) {
    // The counter gives each load a folder of its own, so a test can hold two themes without one
    // file replacing the other.
    const QString folder = m_home.file("themes/qzui.orvelt.bm.t." + QString::number(++m_count));
    writeDescription(folder, "<theme id='t'>" + forms + "</theme>", "theme.xml");
    auto t = std::make_unique<cTheme>();
    EXPECT_TRUE(t->Initialize(folder + "/theme.xml"));
    // The result is not checked, because a bad index makes it false while the entries read so far
    // stay usable. The test of a reading stopped part way relies on this.
    t->LoadTheme();
    return t;
  }
  // A null type leaves the Type element out, and an empty list leaves out Value. Values are
  // escaped because a colour such as &H0000FF would otherwise break the XML; name and type go in
  // as they are.
  static QString property(const QString &name, const QString &type, const QStringList &values) {
    QString s = "<Property><Name>" + name + "</Name>";
    if (!type.isNull()) s += "<Type>" + type + "</Type>";
    for (const QString &v : values) s += "<Value>" + v.toHtmlEscaped() + "</Value>";
    return s + "</Property>";
  }
  // The id is in capitals although the window is called frmThemed, so tests using this helper also
  // depend on form ids matching without case. Items and controls must already be XML, since they
  // are inserted unescaped.
  static QString form(const QString &items, const QString &controls = {}) {
    return "<Form id='FRMTHEMED'><FormTheme><ApplyParam>" + items +
           "</ApplyParam></FormTheme><Controls>" + controls + "</Controls></Form>";
  }
  // A null index leaves the attribute out, which is not the same as index='': pass {} for a
  // control that is not part of an array.
  static QString control(const QString &id, const QString &index, const QString &items) {
    return "<Control id='" + id + "'" + (index.isNull() ? QString() : " index='" + index + "'") +
           "><ApplyParam>" + items + "</ApplyParam></Control>";
  }
  // Waits until the window is really on screen, so that a theme is applied to an open window and
  // not to one still being shown.
  static void show(QWidget &w) {
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  }
  // Reads the log file of the current day and decodes it from GBK, so its text can be compared
  // with Unicode strings. If there is no such file, the result is an empty string.
  QString log() const {
    QFile f(m_home.file("LOG/" + QDate::currentDate().toString("yyyy-MM-dd") + "_Log.log"));
    return f.open(QIODevice::ReadOnly) ? gbk::decode(f.readAll()) : QString();
  }
  // Works like property but writes no Type element, so the values arrive without a type and the
  // method's parameter decides how they are read.
  static QString method(const QString &name, const QStringList &values = {}) {
    QString s = "<Method><Name>" + name + "</Name>";
    for (const QString &v : values) s += "<Value>" + v.toHtmlEscaped() + "</Value>";
    return s + "</Method>";
  }

  TempHome m_home;
  int m_count = 0;
};

}  // namespace

TEST_F(Apply, ColoursFromTheirThreeNotations) {
  struct Case {
    const char *type;  // null: no Type element
    const char *value;
    QColor expected;
  };
  // RGBColor needs three numbers: 300 is cut to 255 and gives red, while 70000, a letter or a
  // missing part gives black. The other two notations keep red in the lowest byte, so &H0000FF is
  // red and 16711680, which is 255 * 65536, is blue. An unknown or absent type leaves the property
  // gray.
  const QList<Case> cases = {
      {"RGBColor", "255,0,0", Qt::red},
      {"RGBColor", "0,0,255", Qt::blue},
      {"RGBColor", "300,0,0", Qt::red},
      {"RGBColor", "255,0", Qt::black},
      {"RGBColor", "70000,0,0", Qt::black},
      {"RGBColor", "a,0,0", Qt::black},
      {"rgbcolor", " 0, 255 ,0", Qt::green},
      {"StrColor", "&H0000FF", Qt::red},
      {"StrColor", "0x0000FF", Qt::red},
      {"StrColor", "&Hzz", Qt::black},
      {"LongColor", "16711680", Qt::blue},
      {"Colour", "255,0,0", Qt::gray},
      {nullptr, "255,0,0", Qt::gray},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.type ? c.type : "(none)") + " " + c.value);
    // A new window per case starts out gray, and the one before is gone by then, so the new window
    // is again the first instance.
    frmThemed w;
    show(w);
    const auto t = load(form(property("TINT", c.type ? QString(c.type) : QString(), {c.value})));
    // An unusable colour does not make the apply fail; the outcome shows in the property alone.
    EXPECT_TRUE(orvelt::extensions::ApplyTheme(*t));
    EXPECT_EQ(w.tint(), c.expected);
  }
}

TEST_F(Apply, MembersByNameWithTheFormatsAliases) {
  frmThemed w;
  show(w);
  QImage img(10, 6, QImage::Format_RGB32);
  img.fill(Qt::yellow);
  QDir().mkpath(m_home.file("pics"));
  ASSERT_TRUE(img.save(m_home.file("pics/p.png")));
  // The process's current folder is left where it was.
  QTemporaryDir elsewhere;
  const QString before = QDir::currentPath();
  // The current folder is moved to an empty one, so the theme's relative picture path can be found
  // only if it is resolved against the home folder.
  ASSERT_TRUE(QDir::setCurrent(elsewhere.path()));
  // The first number entry sets 12, and the later ones must leave it so: two values count as an
  // indexed property, "x" is no number, and one entry has no name and another no value. If one got
  // through, 12 would become 1 or 50, for example.
  const QString items =
      property("Caption", "String", {u8("主题标题")}) + "<Method><Name>MARK</Name></Method>" +
      "<Method><Name>mark</Name><Type>RGBColor</Type><Value>1,2,3</Value></Method>" +
      "<Method><Name>mark</Name><Value>a</Value><Value>b</Value><Value>c</Value></Method>" +
      "<Method><Name>mark4</Name><Value>1</Value><Value>2</Value><Value>3</Value><Value>4</Value>"
      "</Method>" +
      property("number", "Integer", {"12"}) +
      property("number", "Long", {"1", "99"}) +   // an indexed property
      property("number", "Integer", {"x"}) +      // refused by the property
      "<Property><Type>Integer</Type><Value>50</Value></Property>" +  // no name
      property("number", "Integer", {}) +          // no value
      property("NoSuchThing", "String", {"v"}) + property("width", "Integer", {"5"}) +
      "<Method><Name>nosuchmethod</Name></Method>";
  // Uses the format's own names, such as BackColor, FontBold and ToolTipText, which have to be
  // carried over to what Qt widgets offer. LBLTITLE also checks that control ids match without
  // case, and pics\p.png that a backslash separates folders.
  const QString controls =
      control("LBLTITLE", {},
              property("BackColor", "RGBColor", {"0,0,255"}) +
                  property("ForeColor", "StrColor", {"&HFFFFFF"}) +
                  property("FontBold", "CBool", {"True"}) + property("FontSize", "Integer", {"20"}) +
                  property("ToolTipText", "String", {"tip"}) +
                  property("Caption", "String", {u8("标签")})) +
      control("lblPlain", {}, property("Picture", "Picture", {"pics\\p.png"})) +
      control("lblArr", "1", property("Caption", "String", {" "})) +
      control("cmdGo", {},
              property("Picture", "Picture", {"pics/missing.png"}) +
                  property("Enabled", "CBool", {"False"}) + property("Caption", "String", {"Go!"}));
  const auto t = load(form(items, controls));
  ASSERT_TRUE(orvelt::extensions::ApplyTheme(*t));
  // The temporary path may contain a symbolic link, so its canonical form is compared with the
  // current folder.
  EXPECT_EQ(QDir::currentPath(), QDir(elsewhere.path()).canonicalPath());
  ASSERT_TRUE(QDir::setCurrent(before));

  EXPECT_EQ(w.windowTitle(), u8("主题标题"));
  // mark is a method of the window's own, not one that changes its look.
  EXPECT_TRUE(w.calls.isEmpty()) << w.calls.join(' ').toStdString();
  EXPECT_EQ(w.number(), 12);
  // A widget's width is a read-only property in Qt, so the entry asking for 5 has no effect.
  EXPECT_EQ(w.width(), 200);
  // QObject::setProperty creates a dynamic property when the name is unknown. NoSuchThing must not
  // leave one behind.
  EXPECT_TRUE(w.dynamicPropertyNames().isEmpty());
  EXPECT_EQ(w.lblTitle->text(), u8("标签"));
  EXPECT_EQ(w.lblTitle->toolTip(), "tip");
  EXPECT_TRUE(w.lblTitle->font().bold());
  EXPECT_EQ(w.lblTitle->font().pointSizeF(), 20.0);
  // Pending style and font changes are handled before the label is drawn into an image.
  QApplication::processEvents();
  const QImage shot = w.lblTitle->grab().toImage();
  // A pixel close to the corner is taken to show the background and not the caption.
  EXPECT_EQ(shot.pixelColor(1, 1), QColor(Qt::blue));
  EXPECT_EQ(w.lblPlain->pixmap().size(), QSize(10, 6));
  // A caption of one blank stays one blank.
  EXPECT_EQ(w.lblArr[1]->text(), " ");
  // The picture file does not exist, so the icon stays empty, yet the entries after it for the
  // same button still take effect.
  EXPECT_TRUE(w.cmdGo->icon().isNull());
  EXPECT_FALSE(w.cmdGo->isEnabled());
  EXPECT_EQ(w.cmdGo->text(), "Go!");
}

// A theme may change how windows look and nothing else: methods that close,
// delete, click or run a window's command are passed over, each name logged
// once, and every window and control is still there afterwards.
TEST_F(Apply, OnlyMethodsThatChangeTheLookAreCalled) {
  // Created on the heap so that a deleteLater or close that got through could really destroy it.
  // The QPointers below would then turn null, where plain pointers would dangle.
  auto *w = new frmThemed;
  QPointer<frmThemed> window = w;
  show(*w);
  QPointer<QLabel> title = w->lblTitle;
  QPointer<QPushButton> go = w->cmdGo;
  int clicked = 0;
  QObject::connect(w->cmdGo, &QPushButton::clicked, [&] { ++clicked; });
  QImage img(8, 8, QImage::Format_RGB32);
  img.fill(Qt::red);
  QDir().mkpath(m_home.file("pics"));
  ASSERT_TRUE(img.save(m_home.file("pics/i.png")));

  // Covers the dialog's own slots, the window's command, clicks on the button, a signal
  // (destroyed) and a setter that does not change the look (setFocus).
  const QStringList refused = {"close",  "deleteLater", "mnuFileExit_Click", "accept", "reject",
                               "done",   "mark",        "click",             "animateClick",
                               "toggle", "destroyed",   "setFocus"};
  QString windowItems, controlItems;
  // Every name is entered twice for the window, once in capitals, and twice for each of two
  // controls, once with an argument. That makes six entries per name for the single log line
  // expected per apply.
  for (const QString &name : refused) {
    windowItems += method(name) + method(name.toUpper());
    controlItems += method(name) + method(name, {"1"});
  }
  // done gets a number here because it takes one; a call that got through would set the dialog's
  // result to 1. SETTOOLTIP shows that permitted methods are found in any letter case too.
  windowItems += method("done", {"1"}) + method("SETTOOLTIP", {"window tip"}) +
                 method("setWindowTitle", {u8("外观")}) +
                 method("setStyleSheet", {"QLabel { color: red; }"});
  // The text values have to become booleans: "False" for setEnabled and setHidden, "0" for
  // setVisible. setHidden with False must leave the label showing.
  const QString controls =
      control("lblTitle", {}, controlItems + method("setText", {"looked"})) +
      control("cmdGo", {},
              controlItems + method("setEnabled", {"False"}) + method("setIcon", {"pics\\i.png"}) +
                  method("setToolTip", {"go tip"})) +
      control("lblPlain", {}, method("hide")) +
      control("lblArr", "1", method("setVisible", {"0"})) +
      control("lblArr", "0", method("setHidden", {"False"}));
  const auto t = load(form(windowItems, controls));
  ASSERT_TRUE(orvelt::extensions::ApplyTheme(*t));
  ASSERT_TRUE(orvelt::extensions::ApplyTheme(*t));
  // animateClick and deleteLater take effect later, so their events need a chance to run before
  // the checks. processEvents does not deliver deferred deletions, which is why they are sent
  // explicitly afterwards.
  for (int i = 0; i < 3; ++i) QApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

  ASSERT_TRUE(window);
  ASSERT_TRUE(title);
  ASSERT_TRUE(go);
  EXPECT_TRUE(w->isVisible());
  EXPECT_EQ(w->result(), 0);
  EXPECT_EQ(clicked, 0);
  EXPECT_TRUE(w->calls.isEmpty()) << w->calls.join(' ').toStdString();
  // The setters that change the look still apply.
  EXPECT_EQ(w->toolTip(), "window tip");
  EXPECT_EQ(w->windowTitle(), u8("外观"));
  EXPECT_EQ(w->styleSheet(), "QLabel { color: red; }");
  EXPECT_EQ(title->text(), "looked");
  EXPECT_FALSE(go->isEnabled());
  EXPECT_FALSE(go->icon().isNull());
  EXPECT_EQ(go->toolTip(), "go tip");
  EXPECT_TRUE(w->lblPlain->isHidden());
  EXPECT_TRUE(w->lblArr[1]->isHidden());
  EXPECT_FALSE(w->lblArr[0]->isHidden());
  // Each passed-over name is logged once for an apply, whatever its case or
  // however many entries name it.
  const QString text = log();
  for (const QString &name : refused) {
    SCOPED_TRACE(name.toStdString());
    // The count is two because the theme was applied twice, with one line for each apply.
    EXPECT_EQ(text.count(u8("界面主题调用的方法") + name + u8("不是只改变外观的方法")), 2);
  }
  EXPECT_FALSE(text.contains("setText", Qt::CaseInsensitive));
  delete w;
}

TEST_F(Apply, ControlArraysIndexesAndAReadingStoppedPartWay) {
  frmThemed w;
  show(w);
  // Index 2 reaches the third label. lblArr without an index reaches none of the three, and
  // lblPlain with index 2 finds nothing because that label has no index. The index 'x' ends the
  // reading, so lblTitle keeps its text "title".
  const auto t = load(
      form({}, control("lblArr", "2", property("Caption", "String", {"two"})) +
                   control("lblArr", {}, property("Caption", "String", {"none"})) +
                   control("lblPlain", "2", property("Caption", "String", {"plain2"})) +
                   control("lblplain", {}, property("Caption", "String", {"plain"})) +
                   control("lblArr", "x", property("Caption", "String", {"bad"})) +
                   control("lblTitle", {}, property("Caption", "String", {"after"}))));
  // Applying succeeds although the reading stopped early: the entries before the bad index are
  // used.
  ASSERT_TRUE(orvelt::extensions::ApplyTheme(*t));
  EXPECT_EQ(w.lblArr[0]->text(), "");
  EXPECT_EQ(w.lblArr[1]->text(), "");
  EXPECT_EQ(w.lblArr[2]->text(), "two");
  EXPECT_EQ(w.lblPlain->text(), "plain");
  EXPECT_EQ(w.lblTitle->text(), "title");
}

TEST_F(Apply, OnlyTheFirstOpenedInstanceAndEarlierThemesStay) {
  // Held by pointer so that the first window can be closed in the middle of the test.
  auto first = std::make_unique<frmThemed>();
  show(*first);
  frmThemed second;
  show(second);
  const auto a = load(form(property("tint", "RGBColor", {"255,0,0"}) +
                           property("Caption", "String", {"A"})));
  ASSERT_TRUE(orvelt::extensions::ApplyTheme(*a));
  EXPECT_EQ(first->tint(), QColor(Qt::red));
  EXPECT_EQ(second.tint(), QColor(Qt::gray));
  EXPECT_EQ(second.windowTitle(), "designed");
  // Opened after the apply and left as designed: a theme works on the windows open at that moment
  // and does not wait for later ones.
  frmThemed later;
  show(later);
  EXPECT_EQ(later.tint(), QColor(Qt::gray));
  // Theme B names only the caption: A's colour stays.
  const auto b = load(form(property("Caption", "String", {"B"})));
  ASSERT_TRUE(orvelt::extensions::ApplyTheme(*b));
  EXPECT_EQ(first->windowTitle(), "B");
  EXPECT_EQ(first->tint(), QColor(Qt::red));
  // Once the first is closed, the next opened is the first instance.
  first.reset();
  // The same theme object is applied a second time. second was opened before later, so it now
  // takes the place of the first instance.
  ASSERT_TRUE(orvelt::extensions::ApplyTheme(*a));
  EXPECT_EQ(second.tint(), QColor(Qt::red));
  EXPECT_EQ(later.tint(), QColor(Qt::gray));
}

TEST_F(Apply, AChildWindowOfAnAreaIsAWindowOfItsOwn) {
  QMdiArea area;
  area.setObjectName("frmArea");
  auto *child = new frmThemed;
  // Replaces the name frmThemed set by the constructor, so the theme can address this window by a
  // name of its own.
  child->setObjectName("frmChild");
  area.addSubWindow(child)->show();
  area.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&area));
  // Both forms name lblTitle, and the area's form comes last. If the search through frmArea went
  // down into the child window, the label would end up as "through the area".
  const auto t = load(
      "<Form id='frmChild'><FormTheme><ApplyParam>" + property("Caption", "String", {u8("子窗口")}) +
      "</ApplyParam></FormTheme><Controls>" +
      control("lblTitle", {}, property("Caption", "String", {"in child"})) +
      "</Controls></Form><Form id='frmArea'><Controls>" +
      control("lblTitle", {}, property("Caption", "String", {"through the area"})) +
      "</Controls></Form>");
  ASSERT_TRUE(orvelt::extensions::ApplyTheme(*t));
  EXPECT_EQ(child->windowTitle(), u8("子窗口"));
  EXPECT_EQ(child->lblTitle->text(), "in child");
}

#include "themeapply_test.moc"
