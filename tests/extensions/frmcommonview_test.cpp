// The licence viewer and the rich-text printing under it: pages numbered
// "- n -" with the title on every one, the geometry of both, files loaded
// or left out, Enter, and the modal opening of the login window's link.

#include <gtest/gtest.h>

#include <QApplication>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include "extensions/frmcommonview.h"
#include "extensions/open.h"
#include "extensions/utilityui.h"
#include "extensionstest.h"
#include "platform/gbk.h"
#include "support/scriptedprompter.h"
#include "support/testenv.h"
#include "support/whenmodal.h"

using namespace orvelt::test;

namespace {

QString paragraphs(int count) {
  QString html = "<html><body>";
  for (int i = 1; i <= count; ++i)
    html +=
        QStringLiteral("<p>Line %1 of the licence text, long enough to fill its line.</p>").arg(i);
  return html + "</body></html>";
}

// The PDF printer takes the place of a real one: each print becomes a job, counted from 1, whose
// file the tests read back through pdfPages and wordBoxes. Messages go to the scripted prompter,
// and shown() returns their texts without titles.
class Viewer : public testing::Test {
 protected:
  void SetUp() override { ScriptedPrompter::instance().clear(); }
  void TearDown() override { ScriptedPrompter::instance().clear(); }
  QStringList shown() const {
    QStringList out;
    for (const auto &a : ScriptedPrompter::instance().asked) out << a.request.text;
    return out;
  }
  TempHome m_home{false};
  PdfPrinter printer;
};

TEST_F(Viewer, RichTextPrintsPageByPageWithNumberAndTitle) {
  QTextDocument doc;
  // Grow the text until it needs three pages of A4 within 1400-twip margins.
  int lines = 40;
  // Each round prints a new job with ten more lines and stops at the first that fills three pages.
  // The limit of 400 ends the loop if the page count never grows. lines keeps its last value for
  // the check of the text below.
  for (;; lines += 10) {
    doc.setHtml(paragraphs(lines));
    ASSERT_EQ(subPrintRichText(doc, 1400, 1400, 1400, 1400, "Licence Title"), 0);
    if (pdfPages(printer.job(printer.jobs())).size() >= 3) break;
    ASSERT_LT(lines, 400);
  }
  const QString pdf = printer.job(printer.jobs());
  const QStringList pages = pdfPages(pdf);
  // Ten lines take far less than a page, so the count cannot jump from two to four.
  ASSERT_EQ(pages.size(), 3);
  for (int p = 0; p < 3; ++p) {
    SCOPED_TRACE(p + 1);
    EXPECT_TRUE(pageHolds(pages[p], QStringLiteral("- %1 -").arg(p + 1))) << pages[p].toStdString();
    EXPECT_TRUE(pageHolds(pages[p], "Licence Title"));
  }
  // Every line printed once, in order.
  const QString all = pages.join("\n");
  // Each search starts where the last line was found, so a line out of order is not found. indexOf
  // then gives -1, which is below at and fails the assertion.
  int at = 0;
  for (int i = 1; i <= lines; ++i) {
    const int next = int(all.indexOf(QStringLiteral("Line %1 of").arg(i), at));
    ASSERT_GE(next, at) << "line " << i;
    at = next;
  }
  // The geometry, in points (20 twips): the number ends at the text's right
  // edge (595 - 70) with its top 18 points below the printable top; the
  // title is centred, halfway between the top and the text's 70 points.
  const QList<WordBox> numbers = wordBoxes(pdf, 3, "3");
  ASSERT_FALSE(numbers.isEmpty());
  const QList<WordBox> dashes = wordBoxes(pdf, 3, "-");
  // "- 3 -" comes back as separate words, so the page has two dashes, and the second one is the
  // right end of the number.
  ASSERT_EQ(dashes.size(), 2);
  EXPECT_NEAR(dashes[1].right, 595 - 70, 3);
  EXPECT_NEAR(dashes[1].top, 18, 3);
  // The title is found word by word, so its centre lies between the left of "Licence" and the
  // right of "Title", expected at 297.5. The body writes "licence" in small letters and adds no
  // match.
  const QList<WordBox> licence = wordBoxes(pdf, 2, "Licence");
  const QList<WordBox> title = wordBoxes(pdf, 2, "Title");
  ASSERT_EQ(licence.size(), 1);
  ASSERT_EQ(title.size(), 1);
  EXPECT_NEAR((licence[0].left + title[0].right) / 2, 595.0 / 2, 3);
  // Half of the 70 points that 1400 twips make.
  EXPECT_NEAR(licence[0].top, 35, 3);
  const QList<WordBox> first = wordBoxes(pdf, 1, "Line");
  ASSERT_FALSE(first.isEmpty());
  EXPECT_NEAR(first[0].left, 70, 2);
  EXPECT_GE(first[0].top, 68);
}

TEST_F(Viewer, AnEmptyBoxPrintsOnePageWithTitleAndNumber) {
  frmCommonView v;
  v.show();
  v.cmdPrint->click();
  ASSERT_EQ(printer.jobs(), 1);
  const QStringList pages = pdfPages(printer.job(1));
  ASSERT_EQ(pages.size(), 1);
  EXPECT_TRUE(pageHolds(pages[0], "- 1 -")) << pages[0].toStdString();
  EXPECT_TRUE(pageHolds(pages[0], u8("Orvelt 最终用户许可协议"))) << pages[0].toStdString();
  // An empty text is no error: one page is printed and no message appears.
  EXPECT_TRUE(shown().isEmpty());
}

TEST_F(Viewer, APrinterFailureIsShownAndTheViewerStays) {
  frmCommonView v;
  v.rtxtLicense->setPlainText("text");
  v.show();
  // Set before the click, so that the print started by the button fails.
  printer.failAtPage = 0;
  v.cmdPrint->click();
  ASSERT_EQ(shown().size(), 1);
  EXPECT_TRUE(shown()[0].startsWith(u8("打印失败："))) << shown()[0].toStdString();
  EXPECT_TRUE(v.isVisible());
  EXPECT_EQ(v.rtxtLicense->toPlainText(), "text");
  // Without a printer the text goes to a PDF file; one that cannot be
  // written is said to be so.
  QString error;
  PdfPrinter none(false);
  int asked = 0;
  orvelt::ui::setPdfFileAsker([&](QWidget *, const QString &) {
    ++asked;
    return QStringLiteral("/nonexistent-folder/licence.pdf");
  });
  // Called directly, the function returns -1 and hands its reason back through error, which must
  // name the file.
  EXPECT_EQ(subPrintRichText(v.rtxtLicense, 1400, 1400, 1400, 1400, "t", &error), -1);
  // Reset before the test ends, because the lambda refers to the local asked.
  orvelt::ui::setPdfFileAsker({});
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(error.contains("licence.pdf")) << error.toStdString();
}

TEST_F(Viewer, FilesReplaceTheContentOrLeaveItAsItWas) {
  frmCommonView v;
  writeFile(m_home.file("DOC/licence.html"),
            u8("<html><body><b>许可</b>协议</body></html>").toUtf8());
  writeFile(m_home.file("DOC/second.txt"), u8("第二份 <b>纯文本</b>").toUtf8());
  writeFile(m_home.file("DOC/gbk.txt"), gbk::encode(u8("国标编码的协议")));
  writeFile(m_home.file("DOC/licence.rtf"), "{\\rtf1\\ansi hello}");
  writeFile(m_home.file("DOC/binary.dat"), QByteArray("\x01\x00\x02", 3));
  // The name is relative here and absolute in the next load; both have to be found.
  v.subLoadViewFile("DOC/licence.html");
  EXPECT_EQ(v.rtxtLicense->toPlainText(), u8("许可协议"));
  v.subLoadViewFile(m_home.file("DOC/second.txt"));
  // A .txt file is taken as plain text, so its <b> stays visible, while the tags of the .html file
  // above became formatting.
  EXPECT_EQ(v.rtxtLicense->toPlainText(), u8("第二份 <b>纯文本</b>")) << "replaced whole";
  // In turn an empty name, a missing file, a folder, an RTF file and a file with a zero byte. Each
  // must leave the second text standing, without a message.
  for (const char *left : {"", "DOC/missing.txt", "DOC", "DOC/licence.rtf", "DOC/binary.dat"}) {
    v.subLoadViewFile(QString::fromLatin1(left));
    EXPECT_EQ(v.rtxtLicense->toPlainText(), u8("第二份 <b>纯文本</b>")) << left;
  }
  v.subLoadViewFile("DOC/gbk.txt");
  // Also a .txt file, but in GBK where second.txt is UTF-8, so the encoding has to be found from
  // the bytes.
  EXPECT_EQ(v.rtxtLicense->toPlainText(), u8("国标编码的协议"));
  EXPECT_TRUE(shown().isEmpty());
}

TEST_F(Viewer, EnterOnAButtonClosesIt) {
  // Enter closes the viewer even with the focus on cmdPrint, and prints nothing: jobs() stays 0.
  for (const char *focus : {"cmdOk", "cmdPrint"}) {
    frmCommonView v;
    v.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&v));
    QWidget *button = v.findChild<QWidget *>(QString::fromLatin1(focus));
    button->setFocus();
    QTest::keyClick(button, Qt::Key_Return);
    EXPECT_FALSE(v.isVisible()) << focus;
    EXPECT_EQ(v.result(), QDialog::Accepted);
    EXPECT_EQ(printer.jobs(), 0);
  }
  frmCommonView v;
  EXPECT_EQ(v.windowTitle(), u8("Orvelt 最终用户许可协议"));
  EXPECT_EQ(v.size(), QSize(313, 352));
  EXPECT_FALSE(v.windowFlags() & Qt::WindowCloseButtonHint);
  EXPECT_FALSE(v.windowFlags() & Qt::WindowMinMaxButtonsHint);
}

TEST_F(Viewer, TheLoginLinkShowsItModallyOverItsOwner) {
  QWidget owner;
  owner.setObjectName("frmBMLogo");
  owner.show();
  // text starts with a value the viewer never holds, so the empty text expected below proves that
  // the callback ran.
  QString modal, parent, text = "untouched";
  // Registered first, because showLicenceViewer does not return until the viewer is closed, which
  // the key press in here does.
  orvelt::test::whenModalShown<frmCommonView>([&](frmCommonView *v) {
    modal = v->objectName();
    parent = v->parentWidget() ? v->parentWidget()->objectName() : QString();
    text = v->rtxtLicense->toPlainText();
    QTest::keyClick(v->cmdOk, Qt::Key_Return);
  });
  orvelt::extensions::showLicenceViewer(&owner);
  EXPECT_EQ(modal, "frmCommonView");
  EXPECT_EQ(parent, "frmBMLogo");
  EXPECT_EQ(text, "");
  EXPECT_TRUE(owner.isVisible());
}

// The viewer with a licence text in it, inside a small screen; saved to
// ORVELT_SCREENSHOT_DIR when set (under Xvfb, QT_QPA_PLATFORM=xcb).
TEST_F(Viewer, PictureWithALicenceText) {
  writeFile(m_home.file("DOC/licence.html"),
            u8("<html><body><h3>最终用户许可协议</h3><p>请在使用本软件前仔细阅读本协议。"
               "安装、复制或使用本软件，即表示您同意本协议的各项条款。</p><p>1. "
               "许可范围：本软件仅供图书馆编目工作使用。</p></body></html>")
                .toUtf8());
  QWidget owner;
  owner.setGeometry(200, 150, 480, 300);
  owner.show();
  // Declared after its owner and so destroyed first; the other way round the owner would delete a
  // child that lives on the stack.
  frmCommonView v(&owner);
  v.subLoadViewFile("DOC/licence.html");
  v.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&v));
  EXPECT_TRUE(v.screen()->availableGeometry().contains(v.frameGeometry()));
  // Distance between the two centres, across plus down; up to 40 pixels are allowed.
  const QPoint off = v.frameGeometry().center() - owner.frameGeometry().center();
  EXPECT_LE(off.manhattanLength(), 40) << "centred on its owner: " << off.x() << "," << off.y();
  const QString dir = qEnvironmentVariable("ORVELT_SCREENSHOT_DIR");
  if (!dir.isEmpty()) {
    EXPECT_TRUE(v.grab().save(dir + "/licence-viewer.png"));
  }
}

}  // namespace
