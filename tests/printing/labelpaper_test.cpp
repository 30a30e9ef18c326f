// The custom label paper: the paper-list entries and their parsing, and
// the designer's hidden panel driven against a stand-in printer list, with
// the paper kept in the program's own settings.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <memory>

#include "common/settingsregistry.h"
#include "common/windowglobals.h"
#include "platform/settings.h"
#include "printing/cardfixture.h"
#include "printing/cardwindow.h"
#include "printing/core/labelpaper.h"
#include "printing/frmbookmarkdesign.h"
#include "support/scriptedprompter.h"

using namespace orvelt::test;
using namespace orvelt::printing;

namespace {

// The custom paper is kept in the user settings and would carry over from one test to the next, so
// the fixture calls this both before and after each test. sync() writes the removal out at once.
void clearPaper() {
  auto s = orvelt::userSettings();
  s->remove(QStringLiteral("BookMarkPaper"));
  s->sync();
}

TEST(LabelPaper, EntriesAndTheirPartsRoundToWholeMillimetresHalvesToEven) {
  // Sizes are held in thousandths of a millimetre: 210000 prints as 210 mm and 215900 as 215.9 mm.
  // The number in brackets is the entry's position in the list.
  EXPECT_EQ(strPaperEntry({"A4", 210000, 297000}, 1), "A4 - 210 mm X 297 mm   (1)");
  EXPECT_EQ(strPaperEntry({"Letter", 215900, 279400}, 12), "Letter - 215.9 mm X 279.4 mm   (12)");
  struct Case {
    const char *entry;
    bool ok;
    PaperForm form;
  };
  // Parsing rounds to whole millimetres, with halves going to the even number: 30.5 gives 30, 31.5
  // gives 32 and 20.5 gives 20, while 215.9 simply gives 216. In "A - B - 210 mm" the name ends at
  // the first separator, what follows it is not a number, and the width becomes 0.
  const Case cases[] = {
      {"A4 - 210 mm X 297 mm   (1)", true, {"A4", 210000, 297000}},
      {"Letter - 215.9 mm X 279.4 mm   (2)", true, {"Letter", 216000, 279000}},
      {"L - 30.5 mm X 20 mm   (3)", true, {"L", 30000, 20000}},
      {"L - 31.5 mm X 20.5 mm   (3)", true, {"L", 32000, 20000}},
      // A name holding " - " is cut at it: no such paper is found later.
      {"A - B - 210 mm X 297 mm   (4)", true, {"A", 0, 297000}},
      {"A4 210 mm X 297 mm", false, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.entry);
    PaperForm f;
    EXPECT_EQ(blnParsePaperEntry(QString::fromUtf8(c.entry), &f), c.ok);
    if (c.ok) {
      EXPECT_EQ(f, c.form);
    }
  }
}

class PaperPanel : public CardFilesTest {
 protected:
  void SetUp() override {
    CardFilesTest::SetUp();
    clearPaper();
    ScriptedPrompter::instance().clear();
    setCardSetting("BookMarkPrinter", u8("书标机"));
    printers.pageSizes[u8("书标机")] = {QPageSize(QPageSize::A4),
                                        QPageSize(QSizeF(215.9, 279.4), QPageSize::Millimeter,
                                                  u8("Letter"), QPageSize::ExactMatch)};
    g_strMarcFileName = folder() + u8("spinelabel.ini");
    w = std::make_unique<frmBookMarkDesign>();
  }
  void TearDown() override {
    // The window goes first, while the settings and files it works with still exist.
    w.reset();
    clearPaper();
    g_strMarcFileName.clear();
    ScriptedPrompter::instance().clear();
    CardFilesTest::TearDown();
  }
  QStringList entries() const {
    QStringList out;
    for (int i = 0; i < w->ComboPaper->count(); ++i) out << w->ComboPaper->itemText(i);
    return out;
  }
  QStringList asked() const {
    QStringList out;
    for (const auto &a : ScriptedPrompter::instance().asked) out << a.request.text;
    return out;
  }
  // Works the panel as a user would: both boxes are filled and the button then reads them.
  void set(const QString &width, const QString &height) {
    w->TxtPaperWidth->setText(width);
    w->TxtPaperHeight->setText(height);
    w->cmdSet->click();
  }
  // The handler is called directly once the index is set, so it finds the new entry as the current
  // one.
  void choose(int index) {
    w->ComboPaper->setCurrentIndex(index);
    w->ComboPaper_Click();
  }

  // Declared before the window, so it would also be destroyed after it.
  PdfPrinters printers{{u8("办公室"), u8("书标机")}, u8("办公室")};
  std::unique_ptr<frmBookMarkDesign> w;
};

TEST_F(PaperPanel, TheCustomPaperIsKeptForTheProgramAndListedAfterThePrintersPapers) {
  // The panel is hidden on purpose, and the tests work its controls all the same. isHidden()
  // reports the explicit hiding even though the window was never shown.
  for (QWidget *c : std::initializer_list<QWidget *>{w->ComboPrinter, w->ComboPaper, w->cmdSet,
                                                     w->TxtPaperWidth, w->TxtPaperHeight})
    EXPECT_TRUE(c->isHidden());
  // A printer without the custom paper: its papers, none chosen.
  w->subFillPrinterList();
  // The printer named in the BookMarkPrinter setting is selected, although 办公室 stands first in the
  // list.
  EXPECT_EQ(w->ComboPrinter->currentText(), u8("书标机"));
  EXPECT_EQ(entries(), (QStringList{u8("A4 - 210 mm X 297 mm   (1)"),
                                    u8("Letter - 215.9 mm X 279.4 mm   (2)")}))
      << entries().join(u'|').toStdString();
  EXPECT_EQ(w->ComboPaper->currentIndex(), -1);
  EXPECT_FALSE(customLabelPaper());

  // An empty box does nothing.
  set(u8("30.5"), QString());
  EXPECT_FALSE(customLabelPaper());
  EXPECT_TRUE(asked().isEmpty());

  set(u8("30.5"), u8("20"));
  EXPECT_TRUE(asked().isEmpty()) << asked().join("|").toStdString();
  // The typed 30.5 is kept as 30 mm, the half going to the even number.
  EXPECT_EQ(customLabelPaper(), (PaperForm{strCustomPaperName(), 30000, 20000}));
  // Setting the custom paper also chooses it for the labels.
  EXPECT_EQ(chosenLabelPaper(), customLabelPaper());
  ASSERT_EQ(entries().size(), 3);
  // Numbered 3 because it follows the printer's two papers.
  EXPECT_EQ(w->ComboPaper->currentText(), strCustomPaperName() + u8(" - 30 mm X 20 mm   (3)"));
  set(u8("31.5"), u8("20"));
  // Setting it again replaces the size, 31.5 becoming 32, and does not add a second custom paper.
  EXPECT_EQ(chosenLabelPaper(), (PaperForm{strCustomPaperName(), 32000, 20000}));

  // A printer's paper becomes the labels' paper; the custom one stays.
  choose(0);
  EXPECT_EQ(chosenLabelPaper(), (PaperForm{"A4", 210000, 297000}));
  EXPECT_TRUE(customLabelPaper());
  // The custom paper's own entry sets it again at the entry's size.
  w->subFillPaperList(u8("书标机"));
  // Index 2 is the custom paper, behind A4 and Letter.
  choose(2);
  EXPECT_EQ(chosenLabelPaper(), (PaperForm{strCustomPaperName(), 32000, 20000}));
  EXPECT_TRUE(asked().isEmpty()) << asked().join("|").toStdString();
  // The other printer lists the custom paper too: it is the program's.
  w->ComboPrinter->setCurrentIndex(0);
  w->ComboPrinter_Click();
  w->subFillPaperList(u8("办公室"));
  // This printer has no papers of its own, so the custom one moves up to number 1.
  EXPECT_EQ(entries(), QStringList{strCustomPaperName() + u8(" - 32 mm X 20 mm   (1)")});
}

TEST_F(PaperPanel, FailuresSayOperationFailed) {
  QPageSize dashed(QSizeF(100, 50), QPageSize::Millimeter, u8("A - B"), QPageSize::ExactMatch);
  // A paper whose name contains the separator. It is listed under its full name, but choosing it
  // parses the entry back to the name "A", which the printer does not have.
  printers.pageSizes[u8("书标机")] << dashed;
  w->subFillPrinterList();
  ASSERT_EQ(entries().size(), 3);
  EXPECT_EQ(entries()[2], u8("A - B - 100 mm X 50 mm   (3)"));
  choose(2);
  ASSERT_EQ(asked().size(), 1);
  EXPECT_TRUE(asked()[0].startsWith(u8("操作失败!"))) << asked()[0].toStdString();
  EXPECT_FALSE(chosenLabelPaper());
  // No printer at all: nothing is kept.
  ScriptedPrompter::instance().clear();
  // With no printer name the call returns 0 and stores nothing, even though the size itself is
  // valid.
  EXPECT_EQ(intSelectPaperForm(strCustomPaperName(), QString(), {}, QSize(30000, 20000), 1), 0);
  EXPECT_FALSE(customLabelPaper());
  // A size box of only a point.
  set(u8("."), u8("20"));
  // A single point is not empty, so it passes the check that stops an empty box, and then fails as
  // a number. A count of one also shows that the call without a printer raised no prompt.
  ASSERT_EQ(asked().size(), 1);
  EXPECT_TRUE(asked()[0].startsWith(u8("操作失败!")));
  EXPECT_FALSE(customLabelPaper());
}

}  // namespace
