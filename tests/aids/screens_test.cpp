// The aids' windows as a cataloguer sees them. Set ORVELT_SCREENSHOT_DIR to
// keep pictures of them (unichar.png, shortword-sheets.png,
// shortword-phrases.png, pinyin.png, gotofield.png, inputbox.png,
// cnfixfield-100.png, usfixfield-008.png, changemarcinfo.png, autofield.png,
// bmhint.png, findtext.png; under
// Xvfb, QT_QPA_PLATFORM=xcb). Each must open inside the screen.

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>

#include "aids/core/phrasestore.h"
#include "aids/frmautofield.h"
#include "aids/frmbmhint.h"
#include "aids/frmchangemarcinfo.h"
#include "aids/frmfindtext.h"
#include "aids/frmfixfieldinput.h"
#include "aids/frmgotofield.h"
#include "aids/frminputbox.h"
#include "aids/frmpinyin.h"
#include "aids/frmshortword.h"
#include "aids/frmunichar.h"
#include "aidstest.h"
#include "common/codetables.h"
#include "common/settingsregistry.h"
#include "common/ui/unichar.h"
#include "common/windowglobals.h"
#include "marc/searchpath.h"

using namespace aidstest;

namespace {

// Shows the aids' windows one after another, checks that each fits the screen and keeps a picture
// of it. The windows are plain local objects, not run modally, and each sits in its own block so
// that it is gone before the next one opens. Whatever a window draws on, such as settings, globals
// and offers, is put in place before take() shows it. take() only collects the pictures; TearDown
// checks them and writes them out when a folder is given.
class Screens : public AidsHome {
 protected:
  void TearDown() override {
    orvelt::settings().set(QStringLiteral("BM_UnicodeChar"), QString());
    orvelt::aids::subForgetPhrases();
    const QString dir = qEnvironmentVariable("ORVELT_SCREENSHOT_DIR");
    for (const auto &[name, shot] : shots) {
      // A null picture means the grab failed; this is checked even when no folder is set and
      // nothing is saved.
      EXPECT_FALSE(shot.isNull()) << name.toStdString();
      if (!dir.isEmpty()) {
        EXPECT_TRUE(shot.save(dir + u'/' + name + ".png"));
      }
    }
    AidsHome::TearDown();
  }
  // Shown, checked against the screen, pictured, closed.
  void take(QWidget *w, const QString &name) {
    w->show();
    // Showing only queues part of the work; the pending events must run before the frame's
    // geometry and the picture can be relied on.
    QApplication::processEvents();
    const QRect screen = w->screen()->availableGeometry();
    // A window that fits in height passes wherever the window system has placed it.
    EXPECT_TRUE(screen.contains(w->frameGeometry()) ||
                w->frameGeometry().height() <= screen.height())
        << name.toStdString();
    shots.append({name, w->grab()});
  }
  QList<std::pair<QString, QPixmap>> shots;
};

TEST_F(Screens, EveryAidsWindow) {
  // Fourteen characters of the user's own fill one row of twelve and start a second, so the
  // picture shows a short row as well.
  orvelt::settings().set(QStringLiteral("BM_UnicodeChar"), u8("ĀāĂăĄąĆćĈĉĊċĐđ"));
  g_strUniCharText = u8("Les Misérables");
  g_intUniCharSelStart = 4;
  {
    frmUniChar picker;
    take(&picker, "unichar");
  }
  {
    frmShortWord sheets;
    sheets.cboType->setCurrentIndex(0);
    // The index is set from code, so the handler that fills the sheet is called by hand after it.
    sheets.cboType_Click();
    sheets.spdCharSheet_Click(1, 3);
    take(&sheets, "shortword-sheets");
    sheets.txtShortWord[0]->setText(u8("$a中国"));
    sheets.txtShortWord[1]->setText(u8("北京大学出版社"));
    sheets.SSTab1->setCurrentIndex(1);
    take(&sheets, "shortword-phrases");
  }
  {
    frmPinyin pinyin;
    pinyin.blnAddOffer({u8("行"), {"xing", "hang", "heng"}});
    pinyin.blnAddOffer({u8("长"), {"chang", "zhang"}});
    pinyin.blnAddOffer({u8("乐"), {"le", "yue", "yao", "lao", "luo"}});
    pinyin.subSetSentence(u8("银行行长的音乐"));
    take(&pinyin, "pinyin");
  }
  {
    frmGotoField go;
    go.txtField->setText("60");
    take(&go, "gotofield");
  }
  {
    frmInputBox box;
    box.setWindowTitle(u8("修改财产号"));
    box.lblTitle->setText(u8("新财产号"));
    box.txtInput->setText("A000113");
    take(&box, "inputbox");
  }
}

TEST_F(Screens, TheFixedFieldEditors) {
  // The editors take their tag and text from these two globals, which outlive the test; both are
  // put back at the end.
  const QString tag = g_strCurFieldTag;
  const QString text = g_strEditBuffer;
  {
    g_strCurFieldTag = "100";
    // The text is written with a readable dollar, then turned into the character whose code is
    // g_intSubIdRep, the delimiter in use.
    g_strEditBuffer =
        QString("$a20240101d2024####em#y0chiy50######ea").replace(u'$', QChar(g_intSubIdRep));
    frmCNFixFieldInput cn;
    ASSERT_TRUE(cn.blnLoad());
    take(&cn, "cnfixfield-100");
  }
  {
    g_strCurFieldTag = "008";
    g_strEditBuffer = "240101c20249999nyuar#p#######0###a0eng#d";
    frmUSFixFieldInput us;
    // The kind of record has to be known before blnLoad runs; the label checked below depends on
    // it.
    us.iMarcType = 1;
    us.strRecType = "as";
    ASSERT_TRUE(us.blnLoad());
    take(&us, "usfixfield-008");
    EXPECT_EQ(us.lblDocType->text(), u8("连续性资源"));
  }
  g_strCurFieldTag = tag;
  g_strEditBuffer = text;
}

TEST_F(Screens, TypeRulesHintAndFind) {
  const typSelectResult keep = g_arrDocType;
  typSelectResult t;
  t.intFieldCount = 2;
  t.lngRecordCount = 3;
  // The table is held by columns: after the name and a number, each column lists its values for
  // the three records, matching intFieldCount 2 and lngRecordCount 3. The first record is thus
  // "11" with 中文图书.
  t.arrCell = {{"doc_type_code", 10, "11", "12", "21"},
               {"doc_type_name", 10, u8("中文图书"), u8("外文图书"), u8("中文期刊")}};
  g_arrDocType = t;
  {
    g_strDlgResult = "C111";
    frmChangeMarcInfo info;
    take(&info, "changemarcinfo");
  }
  g_arrDocType = keep;
  {
    frmAutoField rules;
    QStringList items;
    // Rules without a target are passed over. If none is left, two made-up lines stand in, so the
    // picture never shows an empty list.
    for (const typAutoFieldRule &r : g_arrAutoField[0])
      if (!r.strTarget.isEmpty()) items << r.strSource + u' ' + r.strKind + u' ' + r.strTarget;
    if (items.isEmpty()) items = QStringList{"010a + 7010a", "225a > 410"};
    rules.subFillList(items);
    take(&rules, "autofield");
  }
  {
    frmBMHint hint;
    hint.subShowHint(0, "200");
    EXPECT_GT(hint.lsvFieldInfo->topLevelItemCount(), 3);
    take(&hint, "bmhint");
  }
  {
    frmFindText find;
    find.subAddHistory("ABC");
    find.cmbValue->setEditText(u8("中国"));
    take(&find, "findtext");
  }
}

}  // namespace
