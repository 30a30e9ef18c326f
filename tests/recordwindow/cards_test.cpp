// The card commands with the card window itself, not a recorder: the
// shown record's cards open in a card window of the main window's area,
// and the cards of listed records print unattended, one job a record, each
// with the title of its own record, leaving no card window behind.

#include "recordwindowtest.h"

#include "printing/cardwindow.h"
#include "printing/frmcarddesign.h"
#include "support/whenmodal.h"

using namespace rwtest;

namespace {

typMarcRecord book(const QString &no, const QString &title) {
  typMarcRecord r = wholeRecord(MarcKindBiblio, {{"001", no},
                                                 {"010", "  $a7-111-00001-1"},
                                                 {"200", "1 $a" + title + u8("$f张三著")},
                                                 {"210", u8("  $a北京$c某出版社$d2020")},
                                                 {"215", u8("  $a100页")},
                                                 {"905", "  $dTP303$e179"}});
  r.strMarcNo = no;
  return r;
}

class RecordCards : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    ASSERT_EQ(intReadEnvironment(), 0);
    g_strWorkerNo = QStringLiteral("ROOT");
    g_arrSysPara = orvelt::test::textTable({"sys_para_code", "sys_para_value"}, {{"20", "/"}});
    g_arrDocType = orvelt::test::textTable({"doc_type_code", "doc_type_name", "doc_type_prop"},
                                           {{"01", u8("中文图书"), "1"}});
    m_saved = cardParams();
    cardParams() = orvelt::test::shippedCardParams();
    orvelt::test::setCardSetting("CARDFontName", u8("宋体"));
    orvelt::test::setCardSetting("CARDFontSize", u8("9"));
    orvelt::test::setCardSetting("BM_SingleCard", u8("1"));
    orvelt::test::setCardSetting("CardPrinter", QString());
  }
  void TearDown() override {
    WindowTest::TearDown();
    cardParams() = m_saved;
    g_arrDocType = {};
    g_arrSysPara = {};
    g_strWorkerNo.clear();
  }
  QList<frmCardDesign *> cardWindows() const {
    QList<frmCardDesign *> out;
    for (QMdiSubWindow *s : main->area->subWindowList())
      if (auto *c = qobject_cast<frmCardDesign *>(s->widget())) out << c;
    return out;
  }

  orvelt::test::PdfPrinters printers;
  CardParamStore m_saved;
};

TEST_F(RecordCards, TheShownCardOpensInTheAreaAndListedCardsPrintOneJobEach) {
  frmMarcBrowse *w = open({book("0000000001", u8("甲种图书")), book("0000000002", u8("乙种图书")),
                           book("0000000003", u8("丙种图书"))});
  ASSERT_TRUE(w);
  // An unsaved edit of the title is on the card.
  const int row = w->editGrid().intFindGridRow("200");
  w->editGrid().subSetGridData(row, QString(QChar(MarcSubfieldDelim)) + u8("a改过的题名"));
  w->MARC_BROWSE_ShowCard();
  QList<frmCardDesign *> shown = cardWindows();
  ASSERT_EQ(shown.size(), 1);
  EXPECT_EQ(shown[0]->m_strMarcNo, "0000000001");
  EXPECT_EQ(shown[0]->m_strDocTypeName, u8("中文图书"));
  EXPECT_EQ(shown[0]->m_iMarcType, 0);
  EXPECT_TRUE(
      orvelt::test::pageLines(shown[0]->layout().page()).join("").contains(u8("改过的题名")));
  EXPECT_EQ(printers.jobs(), 0);
  // A second preview replaces the first.
  w->MARC_BROWSE_ShowCard();
  EXPECT_EQ(cardWindows().size(), 1);

  w->subShowRecordAt(1);
  w->MARC_BROWSE_PrintCards(0);
  ASSERT_EQ(printers.jobs(), 3);
  const char *const titles[] = {"甲种图书", "乙种图书", "丙种图书"};
  for (int n = 1; n <= 3; ++n) {
    SCOPED_TRACE(n);
    const QStringList pages = orvelt::test::pdfPages(printers.job(n));
    ASSERT_FALSE(pages.isEmpty());
    for (int t = 0; t < 3; ++t)
      EXPECT_EQ(pages[0].contains(orvelt::test::glyphText(u8(titles[t]))), t == n - 1) << t;
  }
  EXPECT_TRUE(cardWindows().isEmpty());
  EXPECT_EQ(w->m_typCurMarc.strMarcNo, "0000000003");
  EXPECT_TRUE(asked().isEmpty()) << asked().join('\n').toStdString();
}

// The page images of a PDF at a low resolution, for comparing layouts.
QList<QByteArray> pageImages(const QString &pdf) {
  QTemporaryDir out;
  orvelt::test::popplerOutput("pdftoppm", {"-gray", "-r", "40", pdf, out.filePath("p")});
  QList<QByteArray> pages;
  QDir dir(out.path());
  for (const QString &name : dir.entryList({"p*.pgm"}, QDir::Files, QDir::Name)) {
    QFile f(dir.filePath(name));
    if (f.open(QIODevice::ReadOnly)) pages << f.readAll();
  }
  return pages;
}

// A batch prints each record's cards as its preview shows them, the
// document type's heading offset of a Russian book included: the pages
// printed from the preview and from the batch are the same pages.
TEST_F(RecordCards, ABatchPrintsTheCardsAsThePreviewShowsThem) {
  g_arrDocType =
      orvelt::test::textTable({"doc_type_code", "doc_type_name", "doc_type_prop"},
                              {{"01", u8("中文图书"), "1"}, {"05", u8("俄文图书"), "1"}});
  typMarcRecord r = wholeRecord(MarcKindBiblio, {{"001", "0000000007"},
                                                 {"100", "1 $aTolstoj, Lev"},
                                                 {"245", "10$aVojna i mir /$cL. Tolstoj."},
                                                 {"260", "  $aMoskva :$bNauka,$c1980."},
                                                 {"090", "  $aI512.4$bT1"}});
  r.strMarcNo = "0000000007";
  r.strMarcType = "U";
  r.strDocType = "05";
  frmMarcBrowse *w = open({r});
  ASSERT_TRUE(w);
  w->MARC_BROWSE_ShowCard();
  QList<frmCardDesign *> shown = cardWindows();
  ASSERT_EQ(shown.size(), 1);
  ASSERT_EQ(shown[0]->m_strDocTypeName, u8("俄文图书"));
  // Printed from the preview.
  orvelt::test::whenModalShown<orvelt::ui::PrintPreviewDialog>(
      [](orvelt::ui::PrintPreviewDialog *d) { d->cmdPrint->click(); });
  ScriptedPrompter::instance().answer(orvelt::AnswerOk);
  shown[0]->cmdPrint_Click();
  ASSERT_EQ(printers.jobs(), 1) << asked().join('|').toStdString();
  // Printed in a batch.
  w->MARC_BROWSE_PrintCards(0);
  ASSERT_EQ(printers.jobs(), 2) << asked().join('|').toStdString();
  const QList<QByteArray> previewed = pageImages(printers.job(1)),
                          batch = pageImages(printers.job(2));
  ASSERT_FALSE(previewed.isEmpty());
  EXPECT_EQ(batch.size(), previewed.size());
  for (qsizetype i = 0; i < previewed.size() && i < batch.size(); ++i)
    EXPECT_TRUE(batch[i] == previewed[i]) << "page " << i + 1 << " differs";
}

}  // namespace
