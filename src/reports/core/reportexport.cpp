/*
 * Turns a report sheet into a plain table of texts and writes that table as GBK text, GBK HTML or
 * UTF-8 XML. reportExportTable picks the visible cells; each writer then escapes or encodes them
 * and passes the bytes to a WholeFile, which buffers them and replaces the target only on commit.
 * A writer must open first, ask row before adding each data row, and commit last. Errors and the
 * count of changed characters travel in the ReportExportResult that the writer returns.
 */
#include "reports/core/reportexport.h"

#include <QSaveFile>

#include "common/u8.h"
#include "platform/gbk.h"
#include "reports/core/reportpage.h"

namespace orvelt::reports {

namespace {

// One fault for the whole process, shared by setReportWriteFault and WholeFile::row. As a
// function-local static it is built on first use, so it does not depend on the order in which
// statics start.
ReportWriteFault &writeFault() {
  static ReportWriteFault f;
  return f;
}

// A file written whole or not at all, in pieces of about a megabyte.
class WholeFile {
 public:
  explicit WholeFile(const QString &name) : m_file(name) {}

  bool open(ReportExportResult &r) {
    if (m_file.fileName().isEmpty()) return fail(r, u8("没有文件名，无法写入文件。"));
    if (!m_file.open(QIODevice::WriteOnly))
      return fail(r, u8("无法写入文件 %1：%2").arg(m_file.fileName(), m_file.errorString()));
    return true;
  }
  void add(const QByteArray &bytes) {
    m_buffer += bytes;
    // A write that fails here is only remembered in m_failed; the caller hears of it at the next
    // row or at commit.
    if (m_buffer.size() >= (1 << 20)) flush();
  }
  // Asked before each data row: false when the row cannot be written.
  bool row(ReportExportResult &r, qint64 n) {
    // An installed fault is asked before the real state, so it can fail a chosen row even when the
    // disk has room.
    if (writeFault() && writeFault()(n)) {
      m_file.cancelWriting();
      return fail(r, u8("写入文件 %1 失败：磁盘已满").arg(m_file.fileName()));
    }
    if (m_failed) {
      m_file.cancelWriting();
      return fail(r, u8("写入文件 %1 失败：%2").arg(m_file.fileName(), m_file.errorString()));
    }
    return true;
  }
  bool commit(ReportExportResult &r) {
    // The last piece is still in the buffer, so it has to go out before m_failed is tested;
    // otherwise a failure in that piece would be missed.
    flush();
    if (m_failed) {
      m_file.cancelWriting();
      return fail(r, u8("写入文件 %1 失败：%2").arg(m_file.fileName(), m_file.errorString()));
    }
    if (!m_file.commit())
      return fail(r, u8("写入文件 %1 失败：%2").arg(m_file.fileName(), m_file.errorString()));
    return true;
  }

 private:
  void flush() {
    if (m_buffer.isEmpty() || m_failed) return;
    // A short write counts as a failure too. Once m_failed is set nothing more is written, so no
    // later piece can land after a gap.
    if (m_file.write(m_buffer) != m_buffer.size()) m_failed = true;
    m_buffer.clear();
  }
  static bool fail(ReportExportResult &r, const QString &why) {
    r.ok = false;
    r.error = why;
    return false;
  }

  QSaveFile m_file;
  QByteArray m_buffer;
  // Set by flush and never reset: after one failed write the file cannot be committed.
  bool m_failed = false;
};

// GBK bytes of a line, counting the characters that became "?" (a "?"
// byte is never the second byte of a double-byte code).
QByteArray gbkCounted(const QString &text, qint64 &changed) {
  const QByteArray bytes = gbk::encode(text);
  // Only the surplus counts: a text with one "?" of its own and one character GBK lacks encodes to
  // two "?" bytes and adds 1.
  changed += bytes.count('?') - text.count(u'?');
  return bytes;
}

// Multi-line box texts keep their lines, each ended as the file ends them.
QString crlf(QString text) {
  // Pairs are first reduced to a bare line feed; without this step "\r\n" would come out of the
  // next one as "\r\r\n".
  text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  text.replace(u'\n', QLatin1String("\r\n"));
  return text;
}

bool inGbk(char16_t c) {
  if (c < 0x80) return true;
  if (gbk::charWidth(c) == 2) return true;
  const QChar ch(c);
  // For characters that charWidth does not report as double-byte, the encoder decides: a lone "?"
  // means GBK has no code. ASCII has already returned, so a real "?" is not mistaken for a missing
  // character.
  return gbk::encode(QStringView(&ch, 1)) != "?";
}

// The text for the page: the markup characters as entities, a character
// GBK lacks as its numeric reference.
void appendHtml(QString &out, const QString &text, qint64 &changed) {
  // Most cells need nothing done: double-byte GBK and plain ASCII only.
  bool plain = true;
  for (QChar c : text) {
    const char16_t u = c.unicode();
    // This test may send a character to the slow path that needs no change, but it must not let
    // one through that does; the loop below decides exactly.
    if (u == u'&' || u == u'<' || u == u'>' || (u >= 0x80 && gbk::charWidth(u) != 2)) {
      plain = false;
      break;
    }
  }
  if (plain) {
    out += text;
    return;
  }
  const qsizetype n = text.size();
  for (qsizetype i = 0; i < n; ++i) {
    const QChar c = text[i];
    switch (c.unicode()) {
      case u'&': out += QLatin1String("&amp;"); continue;
      case u'<': out += QLatin1String("&lt;"); continue;
      case u'>': out += QLatin1String("&gt;"); continue;
      default: break;
    }
    // A pair is one character, so it gives one reference and one count: D83D DE00 becomes
    // "&#128512;". The extra step of i keeps the low half from being taken as a stray.
    if (c.isHighSurrogate() && i + 1 < n && text[i + 1].isLowSurrogate()) {
      out += QStringLiteral("&#%1;").arg(QChar::surrogateToUcs4(c, text[i + 1]));
      ++i;
      ++changed;
    } else if (c.isSurrogate()) {
      // Half a pair names no character, so there is no number to refer to.
      out += u'?';
      ++changed;
    } else if (inGbk(c.unicode())) {
      out += c;
    } else {
      out += QStringLiteral("&#%1;").arg(c.unicode());
      ++changed;
    }
  }
}

bool xmlAllowed(char32_t c) {
  // The gap from D800 to DFFF leaves out the surrogates; FFFE and FFFF are barred as well.
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
         (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

// Text or attribute content, escaped; what XML 1.0 forbids becomes "?".
// Line ends and tabs are written as references so that a reader keeps them.
void appendXml(QString &out, const QString &text, bool attribute, qint64 &changed) {
  bool plain = true;
  for (QChar c : text) {
    const char16_t u = c.unicode();
    // Must catch at least what the loop below changes. A quote or tab in element text takes the
    // slow path too and comes out as it was.
    if (u < 0x20 || u == u'&' || u == u'<' || u == u'>' || u == u'"' || c.isSurrogate() ||
        u >= 0xFFFE) {
      plain = false;
      break;
    }
  }
  if (plain) {
    out += text;
    return;
  }
  const qsizetype n = text.size();
  for (qsizetype i = 0; i < n; ++i) {
    const QChar c = text[i];
    switch (c.unicode()) {
      case u'&': out += QLatin1String("&amp;"); continue;
      case u'<': out += QLatin1String("&lt;"); continue;
      case u'>': out += QLatin1String("&gt;"); continue;
      case u'"':
        out += attribute ? QLatin1String("&quot;") : QLatin1String("\"");
        continue;
      // An XML parser turns a literal carriage return into a line feed, in element text as well,
      // so it is a reference in both cases.
      case u'\r': out += QLatin1String("&#13;"); continue;
      case u'\n':
        // In an attribute a parser would read a literal line feed or tab as a space, so there they
        // need references; element text keeps them as they are.
        out += attribute ? QLatin1String("&#10;") : QLatin1String("\n");
        continue;
      case u'\t':
        out += attribute ? QLatin1String("&#9;") : QLatin1String("\t");
        continue;
      default: break;
    }
    if (c.isHighSurrogate() && i + 1 < n && text[i + 1].isLowSurrogate()) {
      // Both halves are copied together, which lets toUtf8 later encode them as one character.
      out += c;
      out += text[++i];
    } else if (c.isSurrogate() || !xmlAllowed(c.unicode())) {
      out += u'?';
      ++changed;
    } else {
      out += c;
    }
  }
}

// The pieces are joined with nothing between them, so any space needed must stand inside a piece.
// They are read as Latin-1, and the charset named here has to agree with the gbk::encode calls in
// writeReportHtml.
const char *const kHtmlHead[] = {
    "<html><head>",
    " <meta http-equiv=Content-Type content='text/html; charset=gb2312'>",
    " <link href='style.css' rel='stylesheet' type='text/css'><STYLE>",
    " a,a:link  { font-family: 'Tahoma', 'Verdana', 'Arial'; color: gray; text-decoration: none; }",
    " a:visited { font-family: 'Tahoma', 'Verdana', 'Arial'; color: gray; text-decoration: none; }",
    " a:active  { font-family: 'Tahoma', 'Verdana', 'Arial'; color: black; text-decoration: none; }",
    " a:hover   { font-family: 'Tahoma', 'Verdana', 'Arial'; color: black; text-decoration: none; }",
    " body,td,select,input,div,form,textarea,center,option,pre,br {",
    " Font -family: 'Tahoma', 'Verdana', 'Arial'; font-size: ",
    "9pt",
    "; color: black; }",
    " body      { margin-top: 2px; margin-right: 2px; margin-bottom: 2px; margin-left: 2px;",
    " scrollbar-face-color: white;scrollbar-shadow-color: gainsboro;",
    " scrollbar-darkshadow-color: whitesmoke;scrollbar-highlight-color: gainsboro;",
    " scrollbar-3dlight-color: whitesmoke;scrollbar-track-color: white;",
    " scrollbar-arrow-color: gainsboro;overflow: auto; }",
    " .button   { font-family: 'Tahoma', 'Verdana', 'Arial'; background-color: white; height: 20px;",
    " border-width: 1px; border-style: solid; border-color: black; }",
    " .input    { font-family: 'Tahoma', 'Verdana', 'Arial'; background-color: white;",
    " border-width: 1px; border-style: solid; border-color: black; }  }",
    " .c1 {background: #e8f0ff;}",
    " .c2 {background: #e8f0ff;}",
    " .c3 {background: #e8f0ff;}",
    " </STYLE><title></title></head><body>",
};

}  // namespace

void setReportWriteFault(ReportWriteFault fault) {
  writeFault() = std::move(fault);
}

QString reportRuleLine() {
  return QString(81, u'=');
}

ReportExportTable reportExportTable(const ReportSheet &sheet) {
  ReportExportTable t;
  // A missing box is filled with an empty text, so there are seven entries and an index means the
  // same box for any sheet.
  for (int i = 0; i < 7; ++i)
    t.boxes << (size_t(i) < sheet.boxes.size() ? sheet.boxes[size_t(i)].text : QString());
  const ReportGrid &g = sheet.grid;
  std::vector<int> cols;
  // The kept column indexes are gathered once and used for titles and rows alike, so that entry i
  // of a row belongs under title i.
  for (int c = g.fixedCols; c < int(g.cols.size()); ++c)
    if (!g.cols[size_t(c)].hidden) cols.push_back(c);
  for (int c : cols) t.titles << g.cell(0, c);
  // With two header rows the data starts at grid row 2, while the titles come from row 0 alone.
  for (int r = g.headerRows; r < int(g.rows.size()); ++r) {
    QStringList row;
    row.reserve(qsizetype(cols.size()));
    for (int c : cols) row << g.cell(r, c);
    t.rows.push_back(std::move(row));
  }
  return t;
}

ReportExportResult writeReportText(const QString &fileName, const ReportExportTable &t) {
  ReportExportResult r;
  WholeFile f(fileName);
  if (!f.open(r)) return r;
  const QByteArray eol("\r\n");
  const QByteArray rule = reportRuleLine().toLatin1() + eol;
  f.add(gbkCounted(crlf(t.box(0)), r.changed) + eol);
  f.add(rule);
  for (int i = 1; i <= 5; ++i) f.add(gbkCounted(crlf(t.box(i)), r.changed) + eol);
  f.add(rule);
  f.add(gbkCounted(crlf(t.titles.join(u'|')), r.changed) + eol);
  qint64 n = 0;
  for (const QStringList &row : t.rows) {
    // On failure row has already filled r, and leaving without commit keeps the target file as it
    // was.
    if (!f.row(r, ++n)) return r;
    f.add(gbkCounted(crlf(row.join(u'|')), r.changed) + eol);
  }
  // The return value can be dropped because commit puts its failure into r.
  f.commit(r);
  return r;
}

ReportExportResult writeReportHtml(const QString &fileName, const ReportExportTable &t) {
  ReportExportResult r;
  WholeFile f(fileName);
  if (!f.open(r)) return r;
  QString page;
  for (const char *piece : kHtmlHead) page += QLatin1String(piece);
  page += QLatin1String("<div align='center'><p><width='20' height='23'> <strong><font ");
  page += QLatin1String("size='5'>");
  appendHtml(page, t.box(0), r.changed);
  page += QLatin1String("</font></strong></p></div>");
  page += QLatin1String("<div align='center'><p><width='20' height='23'> <font ");
  page += QLatin1String("size='3.5'>");
  QStringList labels;
  for (int i = 1; i <= 5; ++i) labels << t.box(i);
  // The joined labels are escaped in one go; an empty box still leaves its space.
  appendHtml(page, labels.join(u' '), r.changed);
  page += QLatin1String("</font></p></div>");
  page += QLatin1String("<table width='100%' border='1' cellpadding='0' cellspacing='2'>");
  const auto addRow = [&](const QStringList &cells) {
    page += QLatin1String(" <tr> ");
    for (const QString &cell : cells) {
      page += QLatin1String("<td class='c2'>");
      appendHtml(page, cell, r.changed);
      page += QLatin1String("</td>");
    }
    page += QLatin1String("</tr>");
  };
  addRow(t.titles);
  qint64 n = 0;
  for (const QStringList &row : t.rows) {
    if (!f.row(r, ++n)) return r;
    addRow(row);
    // Whatever the page holds now is in GBK: it goes out in pieces.
    if (page.size() >= (1 << 19)) {
      // Encoded without gbkCounted, since appendHtml has already counted the changes. The cut
      // falls after a finished row, so no tag or character is split between pieces.
      f.add(gbk::encode(page));
      page.clear();
    }
  }
  page += QLatin1String("</table><br>");
  page += QLatin1String("</body></html>");
  f.add(gbk::encode(page) + "\r\n");
  f.commit(r);
  return r;
}

ReportExportResult writeReportXml(const QString &fileName, const ReportExportTable &t) {
  ReportExportResult r;
  WholeFile f(fileName);
  if (!f.open(r)) return r;
  f.add("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<aa>\n");
  // The titles once, escaped, then used in every row.
  std::vector<QString> titles;
  // Counted apart from the rows: a title with one forbidden character counts as 1, whether it is
  // repeated in 500 rows or in none.
  qint64 titleChanges = 0;
  for (const QString &title : t.titles) {
    QString a;
    appendXml(a, title, true, titleChanges);
    titles.push_back(a);
  }
  r.changed += titleChanges;
  QString out;
  qint64 n = 0;
  for (const QStringList &row : t.rows) {
    if (!f.row(r, ++n)) return r;
    out += QLatin1String(" <bb>");
    // Bounded by both lists, so a short row gives fewer elements and cells past the last title are
    // left out.
    for (qsizetype c = 0; c < row.size() && c < qsizetype(titles.size()); ++c) {
      out += QLatin1String("<c t=\"");
      out += titles[size_t(c)];
      out += QLatin1String("\">");
      appendXml(out, row[c], false, r.changed);
      out += QLatin1String("</c>");
    }
    out += QLatin1String("</bb>\n");
    if (out.size() >= (1 << 19)) {
      // The text is cut only between rows, so a surrogate pair is never divided between two
      // conversions.
      f.add(out.toUtf8());
      out.clear();
    }
  }
  out += QLatin1String("</aa>\n");
  f.add(out.toUtf8());
  f.commit(r);
  return r;
}

QString reportExportDoneText(const ReportExportResult &r, bool references) {
  // The flag only picks the wording: true suits the page, whose lost characters mostly become
  // references, false the writers that put "?".
  QString text = u8("文件导出完毕！");
  if (r.changed > 0)
    text += references ? u8("\n有%1个字符不能直接写入，已写成字符引用或“?”。").arg(r.changed)
                       : u8("\n有%1个字符不能写入，已写成“?”。").arg(r.changed);
  return text;
}

}  // namespace orvelt::reports
