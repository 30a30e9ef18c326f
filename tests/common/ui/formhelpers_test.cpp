/*
 * Exercises the form helpers on live Qt widgets and the settings store. Centring is checked first
 * as plain twips arithmetic and then on a shown window, with the arithmetic supplying the expected
 * position. Control state travels from a widget to the store and back, keyed by the object names
 * of its form and of the control, so both must be named before saving or restoring. The store
 * outlives a single test, so the state tests use separate form names and the font test blanks its
 * keys at the end.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>

#include "common/ui/formhelpers.h"
#include "platform/settings.h"
#include "platform/ui/twips.h"

using orvelt::getSetting;
using orvelt::saveSetting;

TEST(CenterForm, TwipsArithmetic) {
  // The left edge is half the spare width, cut toward zero: (12000 - 5715) / 2 = 3142. The same
  // half of the height is d, and above 270 it is reduced by 270, so 2500 becomes 2230. The top
  // flag forces 0.
  struct Case {
    int sw, sh, fw, fh;
    bool top;
    int left, topTw;
  } cases[] = {
      {12000, 9000, 5715, 4000, false, 3142, 2230},  // d 2500 > 270: raised
      {12000, 9000, 5715, 8600, false, 3142, 200},   // d 200: unchanged
      {12000, 9000, 5715, 8460, false, 3142, 270},   // d exactly 270: unchanged
      {12000, 9000, 5715, 9500, false, 3142, -250},  // higher than the screen
      {12000, 9000, 5715, 4000, true, 3142, 0},
      {9000, 9000, 9001, 4000, false, 0, 2230},  // -0.5 truncates toward zero
      {9000, 9000, 9003, 9003, false, -1, -1},
  };
  for (const Case &c : cases) {
    const QPoint p = ptCenterFormTwips(c.sw, c.sh, c.fw, c.fh, c.top);
    EXPECT_EQ(p, QPoint(c.left, c.topTw)) << c.fw << "x" << c.fh << " top " << c.top;
  }
}

TEST(CenterForm, MovesTopLevelWindowOnItsScreen) {
  QWidget w;
  w.resize(381, 267);
  w.show();
  subCenterForm(&w);
  const QRect s = w.screen()->geometry();
  // The frame geometry includes the title bar and borders, which the helper has to count when it
  // centres.
  const QRect f = w.frameGeometry();
  using orvelt::ui::pixelsToTwips;
  using orvelt::ui::twipsToPixels;
  const QPoint tw = ptCenterFormTwips(pixelsToTwips(s.width()), pixelsToTwips(s.height()),
                                      pixelsToTwips(f.width()), pixelsToTwips(f.height()), false);
  // The computed point is relative to the screen, so the screen's origin is added; it need not be
  // 0,0 with several monitors.
  EXPECT_EQ(f.topLeft(), s.topLeft() + QPoint(twipsToPixels(tw.x()), twipsToPixels(tw.y())));
  subCenterForm(nullptr);  // ignored
}

TEST(UnloadForm, ClosesRunsHandlersAndDropsReference) {
  // Counts close events through a pointer to the test's own variable, so the count can still be
  // read after the widget is destroyed.
  struct Closing : QWidget {
    int *closes;
    bool refuse = false;
    explicit Closing(int *n) : closes(n) {}
    void closeEvent(QCloseEvent *e) override {
      ++*closes;
      // Ignoring the event makes QWidget::close() fail and leaves the window open.
      if (refuse) e->ignore();
    }
  };
  int closes = 0;
  QPointer<QWidget> ref = new Closing(&closes);
  ref->show();
  // A second guarded pointer is needed because the call clears the one it is given; only this one
  // can show that the widget itself was destroyed.
  QPointer<QWidget> watch = ref;
  subUnloadForm(ref);
  EXPECT_EQ(ref, nullptr);
  EXPECT_EQ(closes, 1);
  // Deferred deletions wait for the event loop, which does not run here, so they are delivered by
  // hand.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(watch, nullptr);
  subUnloadForm(ref);  // already gone: nothing happens

  auto *stubborn = new Closing(&closes);
  stubborn->refuse = true;
  stubborn->show();
  QPointer<QWidget> ref2 = stubborn;
  subUnloadForm(ref2);
  // The reference is dropped even when the form refuses to close. The form is then still alive,
  // and the test has to delete it.
  EXPECT_EQ(ref2, nullptr);
  EXPECT_TRUE(stubborn->isVisible());
  delete stubborn;
}

namespace {

// The form is declared first because the controls' initialisers take its address. As its children
// they are deleted along with it.
struct StateForm {
  QWidget form;
  QComboBox *cboClass = new QComboBox(&form);
  QComboBox *cboList = new QComboBox(&form);
  QCheckBox *chkPrint = new QCheckBox(&form);
  QLineEdit *txtTitle = new QLineEdit(&form);
  StateForm() {
    form.setObjectName("frmStateTest");
    cboClass->setObjectName("cboClass");
    cboClass->setEditable(true);
    cboClass->addItems({"LCC", "DDC"});
    cboList->setObjectName("cboList");
    cboList->addItems({QString::fromUtf8("甲"), QString::fromUtf8("乙"), QString::fromUtf8("丙")});
    chkPrint->setObjectName("chkPrint");
    txtTitle->setObjectName("txtTitle");
  }
  QList<QWidget *> controls() { return {cboClass, cboList, chkPrint, txtTitle}; }
};

}  // namespace

TEST(ControlState, RoundTripsThroughTheSettingsStore) {
  {
    // This form is gone before the second one is built, so the values found there can only have
    // come from the store.
    StateForm f;
    f.cboClass->setEditText(QString::fromUtf8("中图法"));
    f.cboList->setCurrentIndex(2);
    f.chkPrint->setChecked(true);
    f.txtTitle->setText(QString::fromUtf8("红楼梦"));
    for (QWidget *c : f.controls()) subSaveControlState(c);
  }
  // One entry per control, in the section of its form; the last write wins.
  EXPECT_EQ(getSetting("frmStateTest", "cboClass"), QString::fromUtf8("中图法"));
  // A list is stored by its text, not its position, yet index 2 is selected again on restoring.
  EXPECT_EQ(getSetting("frmStateTest", "cboList"), QString::fromUtf8("丙"));
  EXPECT_EQ(getSetting("frmStateTest", "chkPrint"), "1");
  EXPECT_EQ(getSetting("frmStateTest", "txtTitle"), QString::fromUtf8("红楼梦"));

  StateForm f;
  for (QWidget *c : f.controls()) subRestoreControlState(c);
  EXPECT_EQ(f.cboClass->currentText(), QString::fromUtf8("中图法"));
  EXPECT_EQ(f.cboList->currentIndex(), 2);
  EXPECT_TRUE(f.chkPrint->isChecked());
  EXPECT_EQ(f.txtTitle->text(), QString::fromUtf8("红楼梦"));
}

TEST(ControlState, MissingOrRefusedEntriesGiveTheDefaults) {
  StateForm f;
  f.form.setObjectName("frmStateEmpty");
  // Values away from the defaults, so that the reset by the restore can be seen.
  f.cboList->setCurrentIndex(1);
  f.chkPrint->setChecked(true);
  f.txtTitle->setText("x");
  saveSetting("frmStateEmpty", "cboClass", "7");  // a position past the list is refused
  for (QWidget *c : f.controls()) subRestoreControlState(c);
  EXPECT_EQ(f.cboList->currentIndex(), 0);
  EXPECT_FALSE(f.chkPrint->isChecked());
  EXPECT_EQ(f.txtTitle->text(), "");
  EXPECT_EQ(f.cboClass->currentText(), "7");  // then taken as its text

  // A value that is no check state leaves the box as it was.
  saveSetting("frmStateEmpty", "chkPrint", "True");
  f.chkPrint->setChecked(true);
  subRestoreControlState(f.chkPrint);
  EXPECT_TRUE(f.chkPrint->isChecked());
}

TEST(ControlState, SectionOfAControlInAnMdiChildIsItsForm) {
  QMdiArea area;
  auto *form = new QWidget;
  form->setObjectName("frmChild");
  auto *txt = new QLineEdit(form);
  txt->setObjectName("txtKey");
  // The area wraps the form in a QMdiSubWindow, so the control's top-level window is no longer its
  // form, and the search has to stop at the form itself.
  area.addSubWindow(form);
  EXPECT_EQ(formOfControl(txt), form);
  txt->setText("abc");
  subSaveControlState(txt);
  EXPECT_EQ(getSetting("frmChild", "txtKey"), "abc");
}

TEST(Fonts, MissingFamiliesFallBackToAChineseFont) {
  const QString han = QString::fromUtf8("宋体中图法");
  for (const FontChoice &c :
       {FontChoice{"Fixedsys", 12, false}, FontChoice{QString::fromUtf8("宋体"), 9, true}}) {
    const QFont f = fontForChoice(c);
    EXPECT_EQ(f.pointSize(), c.size);
    EXPECT_EQ(f.bold(), c.bold);
    QFontMetrics fm(f);
    // Each character must exist in the font chosen, while size and weight stay as asked even if
    // the family is replaced.
    for (QChar ch : han) EXPECT_TRUE(fm.inFont(ch)) << f.family().toStdString();
  }
}

TEST(Fonts, EditAndListFontsComeFromSettings) {
  saveSetting("Settings", "FontSize", "14");
  saveSetting("Settings", "FontBold", "True");
  // A size that is no number falls back to 9 for the list font.
  saveSetting("Settings", "ListFontSize", "bad");
  QLineEdit a, b;
  subSetEditFont(&a);
  subSetListFont(&b);
  EXPECT_EQ(a.font().pointSize(), 14);
  EXPECT_TRUE(a.font().bold());
  EXPECT_EQ(b.font().pointSize(), 9);
  EXPECT_FALSE(b.font().bold());
  QLineEdit c;
  // The weight is fixed beforehand, so the check below does not depend on the application's
  // default font.
  QFont plain = c.font();
  plain.setBold(false);
  c.setFont(plain);
  subInitGridEditor12(&c);
  EXPECT_EQ(c.font().pointSize(), 12);
  EXPECT_FALSE(c.font().bold());
  for (const char *k : {"FontSize", "FontBold", "ListFontSize"}) saveSetting("Settings", k, {});
}

TEST(GridEditor, RefusesASixtyFirstCharacter) {
  QLineEdit e;
  subInitGridEditor(&e);
  e.show();
  e.setFocus();
  const QString han = QString::fromUtf8("书");
  for (int i = 0; i < 61; ++i) {
    // The line edit inserts the event's text, so no key code is needed. Of the 61 presses the last
    // must have no effect.
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, han);
    QApplication::sendEvent(&e, &press);
  }
  EXPECT_EQ(varGetGridEditorText(&e), han.repeated(60));
  subSetGridEditorText(&e, "ISBN 7-5");
  EXPECT_EQ(varGetGridEditorText(&e), "ISBN 7-5");
}
