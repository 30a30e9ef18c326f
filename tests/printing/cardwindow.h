#pragma once
// The card window under test: a temporary program home with the shipped
// card files as the live parameters, the code tables the cards read, a
// fake printer list whose jobs go to PDF files, and helpers that drive the
// card face with the mouse and read the PDFs back with poppler's tools.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFontDatabase>
#include <QPointer>
#include <QPrintPreviewWidget>
#include <QProcess>
#include <QRawFont>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

#include "common/settingsregistry.h"
#include "common/u8.h"
#include "common/ui/mainwindowservices.h"
#include "common/windowglobals.h"
#include "platform/settings.h"
#include "platform/ui/printer.h"
#include "platform/ui/twips.h"
#include "printing/cardface.h"
#include "printing/cardfixture.h"
#include "printing/cardrecords.h"
#include "printing/frmcarddesign.h"
#include "printing/frmcardmodify.h"
#include "support/scriptedprompter.h"
#include "support/whenmodal.h"

namespace orvelt::test {

// A per-user setting of section "Settings", in the store and in the values
// read at start-up.
inline void setCardSetting(const char *key, const QString &value) {
  orvelt::saveSetting(orvelt::settingsSection(), QString::fromLatin1(key), value);
  orvelt::settings().set(QString::fromLatin1(key), value);
}

// A card record made in the test: fields as marcRecord takes them.
inline CardRecordFixture cardRecord(const QString &type, const QStringList &fields,
                                    const QString &marcNo = QStringLiteral("0000000201")) {
  CardRecordFixture r;
  r.rec = marcRecord(type, fields);
  r.rec.strMarcNo = marcNo;
  r.strDocTypeName = u8("中文图书");
  return r;
}

// A CNMARC record whose main card takes three pages, and two once blank
// lines are compressed.
inline CardRecordFixture threePageRecord() {
  QString note;
  while (note.size() < 280) note += u8("附注文字");
  return cardRecord(
      QStringLiteral("C"),
      {u8("010  $a7-111-11111-1"), u8("2001 $a甲种图书$f张三著"), u8("210  $a北京$c某出版社$d2020"),
       u8("215  $a100页"), "300  $a" + note.left(280), u8("320  $a有书目"), u8("3271 $a上卷.下卷"),
       u8("330  $a本书提要"), u8("905  $dTP303$e179")});
}

// The main window's services as a test sees them: the status-bar texts and
// an area for child windows.
class FakeMainWindow : public orvelt::ui::MainWindowServices {
 public:
  FakeMainWindow() { orvelt::ui::setMainWindowServices(this); }
  ~FakeMainWindow() override { orvelt::ui::setMainWindowServices(nullptr); }
  void SetStatus(short, const QString &) override {}
  void SetStatusBar(const QString &text) override { statusBar << text; }
  QString GetHtml(const QString &) override { return {}; }
  QMdiArea *mdiArea() const override { return area; }
  void addWindow(QObject *) override {}
  bool blnMaxWindowsReached() override { return false; }
  bool menuItemEnabled(const QString &) const override { return false; }
  void setMenuItemEnabled(const QString &, bool) override {}
  bool menuItemChecked(const QString &) const override { return false; }
  void setMenuItemChecked(const QString &, bool) override {}
  bool toolButtonEnabled(const QString &) const override { return false; }
  void setToolButtonEnabled(const QString &, bool) override {}

  QStringList statusBar;
  QMdiArea *area = nullptr;
};

// The run's PDF files, one per job, named by the order of the jobs.
class PdfPrinters {
 public:
  explicit PdfPrinters(QStringList names = {u8("办公室"), u8("卡片机")},
                       QString defaultName = u8("办公室")) {
    orvelt::ui::PrinterStandIn s;
    s.printers = [names, defaultName] { return orvelt::ui::PrinterList{names, defaultName}; };
    s.pdfFile = [this](const QString &device) {
      devices << device;
      return m_dir.filePath(QStringLiteral("job%1.pdf").arg(devices.size()));
    };
    s.pageFails = [this](int page) { return failAtPage >= 0 && page == failAtPage; };
    s.pageSizes = [this](const QString &device) { return pageSizes.value(device); };
    orvelt::ui::setPrinterStandIn(s);
  }
  ~PdfPrinters() { orvelt::ui::setPrinterStandIn({}); }
  // The PDF of job n (from 1).
  QString job(int n) const { return m_dir.filePath(QStringLiteral("job%1.pdf").arg(n)); }
  int jobs() const { return int(devices.size()); }

  QStringList devices;                         // the device of each job, in order
  int failAtPage = -1;                         // the page of a job at which the printer fails
  QHash<QString, QList<QPageSize>> pageSizes;  // the papers of each device; none when absent

 private:
  QTemporaryDir m_dir;
};

// Output of a poppler tool; the test fails when it cannot run.
inline QString popplerOutput(const QString &tool, const QStringList &args) {
  QProcess p;
  p.start(tool, args);
  if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit) {
    ADD_FAILURE() << tool.toStdString()
                  << " did not run (Debian package poppler-utils, see scripts/install-deps)";
    return {};
  }
  EXPECT_EQ(p.exitCode(), 0) << tool.toStdString() << ": "
                             << p.readAllStandardError().toStdString();
  return QString::fromUtf8(p.readAllStandardOutput());
}

// A text as the card font draws it, blanks left out: the PDF's text layer
// names some ideographs by a radical of the same glyph (入 comes back as
// ⼊), so texts are compared glyph by glyph.
inline QString glyphText(const QString &text) {
  static const QRawFont font = QRawFont::fromFont(orvelt::printing::cardQFont(CardFont{}));
  QString s = text.normalized(QString::NormalizationForm_KC);
  s.remove(QRegularExpression(QStringLiteral("\\s")));
  QString out;
  for (const quint32 g : font.glyphIndexesForString(s)) out += QChar(char16_t(g ? g : 0xFFFD));
  return out;
}

// The text of every page of a PDF, as glyphText gives it.
inline QStringList pdfPages(const QString &pdf) {
  QStringList pages =
      popplerOutput(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}).split(u'\f');
  if (!pages.isEmpty() && pages.last().trimmed().isEmpty()) pages.removeLast();
  for (QString &p : pages) p = glyphText(p);
  return pages;
}

// The lines of a card page as the card face shows them, top to bottom.
inline QStringList pageLines(const CardPage &page) {
  QStringList lines;
  for (const CardLabel *l : page.labels())
    if (l->blnVisible) lines << l->arrLines;
  return lines;
}

class CardWindowTest : public CardTablesTest {
 protected:
  void SetUp() override {
    CardTablesTest::SetUp();
    ASSERT_EQ(intReadEnvironment(), 0);
    orvelt::setLogClock([] { return QDateTime(QDate(2026, 4, 1), QTime(9, 30)); });
    m_saved = cardParams();
    cardParams() = shippedCardParams();
    ScriptedPrompter::instance().clear();
    setCardSetting("CARDFontName", u8("宋体"));
    setCardSetting("CARDFontSize", u8("9"));
    setCardSetting("BM_SingleCard", u8("0"));
    setCardSetting("CardPrinter", QString());
    g_blnDlgOK = false;
    g_strDlgResult.clear();
  }
  void TearDown() override {
    delete m_window.data();
    ScriptedPrompter::instance().clear();
    cardParams() = m_saved;
    orvelt::setLogClock({});
    g_arrPath.clear();
    CardTablesTest::TearDown();
  }

  // The card window of a record, loaded and shown.
  frmCardDesign *open(const CardRecordFixture &r) {
    const CardText text = subBuildCardText(r.rec);
    EXPECT_EQ(text.intStatus, CardTextOk) << text.strError.toStdString();
    delete m_window.data();
    m_window = new frmCardDesign(text);
    m_window->m_strMarcNo = r.rec.strMarcNo;
    m_window->m_iMarcType = text.intFormat;
    m_window->m_strDocTypeName = r.strDocTypeName;
    m_window->show();
    EXPECT_TRUE(m_window->blnLoaded());
    return m_window;
  }
  frmCardDesign *open(const char *fixtureName) {
    return open(readCardRecord(QString::fromLatin1(fixtureName) + ".txt"));
  }
  frmCardDesign *window() const { return m_window; }
  CardPage &page() const { return m_window->layout().page(); }

  // The centre of a label on the card face, in pixels.
  static QPoint centreOf(const CardLabel &l) { return orvelt::ui::twipsToPixels(l.rect.center()); }
  void click(const CardLabel &l) {
    QTest::mouseClick(m_window->picCard, Qt::LeftButton, Qt::NoModifier, centreOf(l));
  }
  // As the window system delivers a double click to a widget: the first
  // click, then the double click (QTest sends only the latter).
  void doubleClick(const CardLabel &l) {
    const QPoint at = centreOf(l);
    QTest::mouseClick(m_window->picCard, Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseDClick(m_window->picCard, Qt::LeftButton, Qt::NoModifier, at);
  }

  // The quick-edit dialog's next showing: the text it was given, then what
  // it confirms (or cancels, for nullopt).
  void quickEditAnswers(QString *shown, std::optional<QString> confirm) {
    orvelt::test::whenModalShown<QWidget>([shown, confirm](QWidget *w) {
      auto *d = qobject_cast<frmCardModify *>(w);
      if (!d) {
        ADD_FAILURE() << "the modal dialog is " << w->objectName().toStdString();
        w->close();
        return;
      }
      if (shown) *shown = d->labelText();
      if (confirm) {
        d->txtLabel->setPlainText(*confirm);
        d->cmdOK->click();
      } else {
        d->cmdCancel->click();
      }
    });
  }
  // The next print preview: its page count, then printed or closed.
  void previewAnswers(int *pages, bool print) {
    orvelt::test::whenModalShown<QWidget>([pages, print](QWidget *w) {
      auto *d = qobject_cast<orvelt::ui::PrintPreviewDialog *>(w);
      if (!d) {
        ADD_FAILURE() << "the modal dialog is " << w->objectName().toStdString();
        w->close();
        return;
      }
      if (pages) *pages = d->ppvPages->pageCount();
      (print ? d->cmdPrint : d->cmdClose)->click();
    });
  }

  TempHome home;

 private:
  QPointer<frmCardDesign> m_window;
  CardParamStore m_saved;
};

}  // namespace orvelt::test
