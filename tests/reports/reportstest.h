#pragma once
// What the report window's tests share: the input filled as an opener
// fills it, the window opened through the request, printers that write PDF
// files, and the text of a PDF's pages.

#include <gtest/gtest.h>

#include <QApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include "common/u8.h"
#include "common/ui/gridreport.h"
#include "platform/ui/ogrid.h"
#include "platform/ui/printer.h"
#include "support/ui/pdfprinter.h"
#include "reports/frmflexprint.h"
#include "reports/open.h"
#include "support/scriptedprompter.h"
#include "support/whenmodal.h"

namespace reportstest {

using namespace orvelt::reports;
using orvelt::test::PdfPrinter;
using orvelt::test::ScriptedPrompter;
using orvelt::test::whenModalShown;

// N rows under the titles; cell (r, c) "r-c", key "K<r>".
inline void fillInput(long n, const QStringList &titles) {
  orvelt::ui::subDimGridRpt(n, titles.size());
  for (int c = 1; c <= titles.size(); ++c) g_varGridRpt[0][c] = titles[c - 1];
  for (long r = 1; r <= n; ++r) {
    g_varGridRpt[size_t(r)][0] = QStringLiteral("K%1").arg(r);
    for (int c = 1; c <= titles.size(); ++c)
      g_varGridRpt[size_t(r)][c] = QStringLiteral("%1-%2").arg(r).arg(c);
  }
}

inline QStringList titles(int m) {
  QStringList t;
  for (int c = 1; c <= m; ++c) t << QStringLiteral("T%1").arg(c);
  return t;
}

// Opens the report modeless, as the hand-over lists do, and waits until it
// is shown.
inline frmFlexPrint *openReport(orvelt::ui::GridReportRequest r = {}) {
  installGridReport();
  r.modal = false;
  orvelt::ui::openGridReport(r);
  frmFlexPrint *w = openReportWindow();
  if (w) {
    (void)QTest::qWaitForWindowExposed(w, 2000);
    w->activateWindow();
    // No window manager under Xvfb activates it: the wait may end without.
    (void)QTest::qWaitForWindowActive(w, 1000);
  }
  return w;
}

inline void closeReport() {
  if (frmFlexPrint *w = openReportWindow()) {
    w->close();
    delete w;
  }
}

// The text of each page of a PDF (pdftotext -layout), compatibility forms
// folded.
inline QStringList pdfPages(const QString &pdf) {
  QProcess p;
  p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
  if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
    ADD_FAILURE() << "pdftotext did not run on " << pdf.toStdString()
                  << " (Debian package poppler-utils, see scripts/install-deps): "
                  << p.readAllStandardError().toStdString();
    return {};
  }
  QStringList pages = QString::fromUtf8(p.readAllStandardOutput())
                          .normalized(QString::NormalizationForm_KC)
                          .split(u'\f');
  if (!pages.isEmpty() && pages.last().trimmed().isEmpty()) pages.removeLast();
  // The text layer names some ideographs by their radicals' forms.
  static const std::pair<char16_t, char16_t> radicals[] = {
      {0x2EDA, u'页'}, {0x2EC5, u'见'}, {0x2ED3, u'长'}, {0x2ED4, u'门'}, {0x2EC6, u'贝'},
      {0x2EC9, u'车'}, {0x2EE2, u'马'}, {0x2EE9, u'黄'}, {0x2EDB, u'风'}, {0x2EDC, u'飞'}};
  for (QString &p : pages)
    for (const auto &[from, to] : radicals) p.replace(QChar(from), QChar(to));
  return pages;
}

// Whether a page holds the text (in its compatibility form, as the pages
// are), blanks left out on both sides.
inline bool pageHolds(const QString &page, const QString &text) {
  static const QRegularExpression blanks(QStringLiteral("\\s"));
  return QString(page).remove(blanks).contains(
      QString(text).normalized(QString::NormalizationForm_KC).remove(blanks));
}

// Text typed key by key, as an input method hands over characters no key
// of its own makes.
inline void typeText(QWidget *w, const QString &text) {
  for (const QChar c : text) {
    if (c.unicode() < 0x80) {
      QTest::keyClick(w, c.toLatin1());
    } else {
      QTest::sendKeyEvent(QTest::Press, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
      QTest::sendKeyEvent(QTest::Release, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
  }
}

// Prints the report with 打印 (Alt+P), the print dialog answered.
inline void printByKeys(frmFlexPrint *w, bool accept = true) {
  whenModalShown<QDialog>([accept](QDialog *d) { accept ? d->accept() : d->reject(); });
  QTest::keyClick(w, Qt::Key_P, Qt::AltModifier);
}

}  // namespace reportstest
