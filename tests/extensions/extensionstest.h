#pragma once
// What the extensions' tests share: files written in a few words, printers
// that write PDF files, and the text of a PDF's pages.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "common/u8.h"
#include "platform/ui/printer.h"
#include "support/ui/pdfprinter.h"

namespace orvelt::test {

// Writes bytes to path, making its folders.
inline void writeFile(const QString &path, const QByteArray &bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
  f.write(bytes);
}

// The text of each page of a PDF (pdftotext), compatibility forms folded
// (the text layer names some ideographs by their radicals), blanks kept.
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
  return pages;
}

// Whether a page's text holds text, blanks left out on both sides (the text
// layer keeps no blank between glyphs set close together, as in "- 1 -").
inline bool pageHolds(const QString &page, const QString &text) {
  static const QRegularExpression blanks(QStringLiteral("\\s"));
  return QString(page).remove(blanks).contains(QString(text).remove(blanks));
}

// Where a word starts and ends on page `page` (from 1) of a PDF, in points
// from the page's left and top: pdftotext -bbox.
struct WordBox {
  double left = -1, top = -1, right = -1, bottom = -1;
};
inline QList<WordBox> wordBoxes(const QString &pdf, int page, const QString &word) {
  QProcess p;
  const QString n = QString::number(page);
  p.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), QStringLiteral("-f"), n,
                                        QStringLiteral("-l"), n, pdf, QStringLiteral("-")});
  if (!p.waitForFinished(60000) || p.exitCode() != 0) {
    ADD_FAILURE() << "pdftotext -bbox did not run on " << pdf.toStdString();
    return {};
  }
  const QString html = QString::fromUtf8(p.readAllStandardOutput());
  static const QRegularExpression re(QStringLiteral(
      "<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">([^<]*)"
      "</word>"));
  QList<WordBox> out;
  for (auto it = re.globalMatch(html); it.hasNext();) {
    const auto m = it.next();
    if (m.captured(5).normalized(QString::NormalizationForm_KC) == word)
      out << WordBox{m.captured(1).toDouble(), m.captured(2).toDouble(), m.captured(3).toDouble(),
                     m.captured(4).toDouble()};
  }
  return out;
}

}  // namespace orvelt::test
