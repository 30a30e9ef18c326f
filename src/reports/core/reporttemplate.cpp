/*
 * Saves a report template as three files and reads them back. On saving, one fresh mark goes into
 * both JSON files, the set-up table is also written as escaped GBK lines, and the three byte
 * strings go to temporary files that are then renamed over the targets. On loading, all three
 * files are read first, the two JSON documents are checked and their marks compared, and then the
 * text file's cells are laid over the set-up table. That order matters, because the text is judged
 * by the rows and boxes the JSON gave. The result reaches the caller's template only after the
 * last check.
 */
#include "reports/core/reporttemplate.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>

#include <cstdio>

#include "common/u8.h"
#include "platform/gbk.h"

namespace orvelt::reports {

namespace {

// Written by head() and compared by readDocument(), so changing it makes files saved earlier
// unreadable.
const char *const kKind = "orvelt-report-template";

// --- JSON pieces -----------------------------------------------------------

QString colorText(const QColor &c) {
  // An invalid colour means "none set" and is written as an empty string, which readColor turns
  // back into an invalid colour. A valid one is written as "#rrggbb", without its alpha.
  return c.isValid() ? c.name(QColor::HexRgb) : QString();
}

// A missing key arrives as an undefined value, which is not a string, and is refused; an empty
// string is a legal "no colour". On false *c is left as it was.
bool readColor(const QJsonValue &v, QColor *c) {
  if (!v.isString()) return false;
  const QString t = v.toString();
  if (t.isEmpty()) {
    *c = QColor();
    return true;
  }
  const QColor parsed = QColor::fromString(t);
  if (!parsed.isValid()) return false;
  *c = parsed;
  return true;
}

// The keys must stay the same as those readFont looks up: without "name" or "size" the font is
// refused, while a missing flag quietly reads as false.
QJsonObject fontObject(const ReportFont &f) {
  return {{"name", f.strName},        {"size", f.dblSize},
          {"bold", f.blnBold},        {"italic", f.blnItalic},
          {"underline", f.blnUnderline}, {"strike", f.blnStrikethrough}};
}

bool readFont(const QJsonValue &v, ReportFont *f) {
  if (!v.isObject()) return false;
  const QJsonObject o = v.toObject();
  if (!o.value("name").isString() || !o.value("size").isDouble()) return false;
  f->strName = o.value("name").toString();
  f->dblSize = o.value("size").toDouble();
  f->blnBold = o.value("bold").toBool();
  f->blnItalic = o.value("italic").toBool();
  f->blnUnderline = o.value("underline").toBool();
  f->blnStrikethrough = o.value("strike").toBool();
  // The fields are already filled when the size is judged, so *f is to be used only when this
  // returns true.
  return f->dblSize > 0;
}

bool readInt(const QJsonObject &o, const char *key, int *v) {
  const QJsonValue x = o.value(QLatin1String(key));
  if (!x.isDouble()) return false;
  const double d = x.toDouble();
  // JSON numbers come as doubles, so a fraction has to be caught here: 2.5 is refused because its
  // whole part, 2, differs from it.
  if (d != double(qint64(d)) || d < -2147483647.0 || d > 2147483647.0) return false;
  *v = int(d);
  return true;
}

bool readText(const QJsonObject &o, const char *key, QString *v) {
  const QJsonValue x = o.value(QLatin1String(key));
  if (!x.isString()) return false;
  *v = x.toString();
  return true;
}

bool readBool(const QJsonObject &o, const char *key, bool *v) {
  const QJsonValue x = o.value(QLatin1String(key));
  if (!x.isBool()) return false;
  *v = x.toBool();
  return true;
}

QJsonObject cellStyleObject(const ReportGridFormat::CellStyle &s) {
  QJsonObject o{{"back", colorText(s.back)},
                {"fore", colorText(s.fore)},
                {"alignment", s.alignment},
                {"textStyle", s.textStyle}};
  // The key is left out when the cell has no font of its own; readCellStyle tells "no font" from
  // "a font" by the key being there.
  if (s.font) o.insert("font", fontObject(*s.font));
  return o;
}

bool readCellStyle(const QJsonValue &v, ReportGridFormat::CellStyle *s) {
  if (!v.isObject()) return false;
  const QJsonObject o = v.toObject();
  if (!readColor(o.value("back"), &s->back) || !readColor(o.value("fore"), &s->fore) ||
      !readInt(o, "alignment", &s->alignment) || !readInt(o, "textStyle", &s->textStyle))
    return false;
  // Cleared first, so that a style without the key ends with no font even if *s held one before.
  s->font.reset();
  if (o.contains("font")) {
    ReportFont f;
    if (!readFont(o.value("font"), &f)) return false;
    s->font = f;
  }
  return true;
}

// The fields common to both JSON files. "file" tells the format from the set-up, so one put in the
// other's place is refused, and "save" holds the mark that ties the two together.
QJsonObject head(const char *what, const QString &mark) {
  return {{"kind", QLatin1String(kKind)}, {"file", QLatin1String(what)}, {"version", 1},
          {"save", mark}};
}

// The document of one of the JSON files, its kind and version checked.
bool readDocument(const QByteArray &bytes, const char *what, QJsonObject *o, QString *mark,
                  QString *why) {
  QJsonParseError e;
  const QJsonDocument d = QJsonDocument::fromJson(bytes, &e);
  if (e.error != QJsonParseError::NoError || !d.isObject()) {
    *why = u8("内容不完整或格式错误（%1）").arg(e.errorString());
    return false;
  }
  *o = d.object();
  // A missing or wrongly typed field reads as an empty string or 0 here and so fails the
  // comparison, without a test of its own.
  if (o->value("kind").toString() != QLatin1String(kKind) ||
      o->value("file").toString() != QLatin1String(what) || o->value("version").toInt() != 1 ||
      !readText(*o, "save", mark)) {
    *why = u8("不是本程序的模板文件");
    return false;
  }
  return true;
}

// Every key is required, so a key added here must also be written by bytFormatJson, and files
// saved without it will be refused. On false *f may be half filled; intLoadTemplate passes a local
// template for that reason.
bool readFormat(const QJsonObject &o, ReportGridFormat *f) {
  if (!readColor(o.value("back"), &f->back) || !readColor(o.value("fore"), &f->fore) ||
      !readColor(o.value("line"), &f->line) || !readColor(o.value("border"), &f->border) ||
      !readColor(o.value("fixedBack"), &f->fixedBack) ||
      !readColor(o.value("fixedFore"), &f->fixedFore) ||
      !readColor(o.value("fixedLine"), &f->fixedLine) || !readInt(o, "lineStyle", &f->lineStyle) ||
      !readInt(o, "lineWidth", &f->lineWidth) || !readInt(o, "textStyle", &f->textStyle) ||
      !readInt(o, "fixedLineStyle", &f->fixedLineStyle) || !readFont(o.value("font"), &f->font))
    return false;
  const QJsonValue cols = o.value("columns");
  if (!cols.isArray()) return false;
  // The array's order is the order of the report columns; no index is stored with them.
  f->columns.clear();
  for (const QJsonValue &v : cols.toArray()) {
    if (!v.isObject()) return false;
    const QJsonObject c = v.toObject();
    ReportGridFormat::Column col;
    if (!readText(c, "content", &col.content) || !readInt(c, "width", &col.width) ||
        !readInt(c, "alignment", &col.alignment) || !readBool(c, "merge", &col.merge) ||
        !readBool(c, "hidden", &col.hidden) || !readCellStyle(c.value("header"), &col.header))
      return false;
    f->columns.push_back(col);
  }
  return true;
}

bool readSetup(const QJsonObject &o, SetupTable *t) {
  const QJsonValue caps = o.value("captions");
  if (!caps.isArray()) return false;
  t->captions.clear();
  for (const QJsonValue &v : caps.toArray()) {
    if (!v.isString()) return false;
    t->captions << v.toString();
  }
  // blnLoadGridText later puts the text file's first line into the captions by column number and
  // relies on this count.
  if (t->captions.size() != kSetupCols - 1) return false;
  if (!readInt(o, "sequenceFlag", &t->sequenceFlag) || !readText(o, "pageSetup", &t->pageSetup) ||
      !readBool(o, "boxColumn", &t->hasBoxColumn))
    return false;
  // Parsed only as a test: the table keeps the text itself, and the values are dropped. An empty
  // text is accepted as no page set-up.
  PageSetupValues page;
  if (!t->pageSetup.isEmpty() && !blnParsePageSetup(t->pageSetup, &page)) return false;
  const QJsonValue rows = o.value("rows");
  const QJsonValue boxes = o.value("boxes");
  if (!rows.isArray() || !boxes.isArray()) return false;
  t->rows.clear();
  for (const QJsonValue &v : rows.toArray()) {
    if (!v.isObject()) return false;
    const QJsonObject r = v.toObject();
    SetupRow row;
    if (!readText(r, "content", &row.content) || !readText(r, "name", &row.name) ||
        !readBool(r, "output", &row.output) || !readText(r, "sort", &row.sort) ||
        !readText(r, "align", &row.align) || !readInt(r, "inputCol", &row.inputCol) ||
        !readInt(r, "width", &row.width) || !readBool(r, "newField", &row.newField) ||
        !readBool(r, "hidden", &row.hidden) || row.inputCol < 0)
      return false;
    t->rows.push_back(row);
  }
  t->boxes.clear();
  for (const QJsonValue &v : boxes.toArray()) {
    if (!v.isObject()) return false;
    const QJsonObject b = v.toObject();
    SetupBox box;
    if (!readText(b, "text", &box.text) || !readBool(b, "hidden", &box.hidden) ||
        !readFont(b.value("font"), &box.font) || !readColor(b.value("fore"), &box.fore))
      return false;
    t->boxes.push_back(box);
  }
  if (t->hasBoxColumn && t->boxes.size() != size_t(kSetupBoxRows)) return false;
  if (t->hasBoxColumn && t->rows.size() + 1 < size_t(kSetupBoxRows)) return false;
  return true;
}

// --- the text file ------------------------------------------------------------

bool gbkHolds(QChar c) {
  if (c.unicode() < 0x20) return false;
  if (c.isSurrogate()) return false;
  // Must come before the test below, which takes the answer "?" as a sign that the character has
  // no GBK form; a real question mark would otherwise look like a failure.
  if (c == u'?') return true;
  return gbk::encode(QStringView(&c, 1)) != QByteArrayLiteral("?");
}

// The highest column number a text line may fill. blnLoadGridText refuses a line with more cells
// than this.
int lastTextCol(const SetupTable &t) {
  return t.hasBoxColumn ? kSetupBoxCol : kSetupCols - 1;
}

// The cells of row r (0 the captions), columns 1 to the last.
QStringList rowCells(const SetupTable &t, size_t r) {
  QStringList cells;
  if (r == 0) {
    cells = t.captions;
  } else {
    const SetupRow &row = t.rows[r - 1];
    // A hidden row with neither content nor name gets an empty tick cell in place of "0". It reads
    // back as not ticked, since the loader takes nothing but "-1" as a tick.
    const bool pad = row.hidden && row.content.isEmpty() && row.name.isEmpty();
    cells << row.content << row.name
          << (pad ? QString() : row.output ? QStringLiteral("-1") : QStringLiteral("0"))
          << row.sort << row.align;
  }
  // Boxes are indexed by line, not by row: box 0 stands on the caption line and box 1 beside
  // rows[0]. Lines past the last box get an empty cell, so the cell count stays the same.
  if (t.hasBoxColumn) cells << (r < t.boxes.size() ? t.boxes[r].cellText() : QString());
  return cells;
}

// Splits a decoded line at the bars that are not escaped and unescapes each piece. For example
// a\|b|-1| gives the two cells "a|b" and "-1". An empty line gives one empty cell. On false *cells
// may hold the cells read so far.
bool parseLine(const QString &line, QStringList *cells) {
  cells->clear();
  if (line.isEmpty()) {
    *cells << QString();
    return true;
  }
  QString cell;
  // True while characters have been read since the last closing bar; if it is still true at the
  // end of the line, the last cell was cut short.
  bool open = false;
  for (qsizetype i = 0; i < line.size(); ++i) {
    const QChar c = line[i];
    open = true;
    if (c == u'|') {
      QString text;
      if (!blnUnescapeCell(cell, &text)) return false;
      *cells << text;
      cell.clear();
      open = false;
      continue;
    }
    cell += c;
    if (c == u'\\') {
      // The character after a backslash is taken along unseen, so that an escaped bar does not end
      // the cell and the second of two backslashes does not start a new escape. Its meaning is
      // left to blnUnescapeCell.
      if (++i >= line.size()) return false;
      cell += line[i];
    }
  }
  // Every cell ends with "|": a line cut short does not.
  return !open;
}

}  // namespace

// The backslash must be escaped as well as the bar, or a cell that really holds the two characters
// "\n" would come back as a line feed.
QString strEscapeCell(const QString &text) {
  QString out;
  out.reserve(text.size() + 8);
  for (const QChar c : text) {
    switch (c.unicode()) {
      case u'\\': out += QStringLiteral("\\\\"); break;
      case u'|': out += QStringLiteral("\\|"); break;
      case u'\r': out += QStringLiteral("\\r"); break;
      case u'\n': out += QStringLiteral("\\n"); break;
      default:
        if (gbkHolds(c))
          out += c;
        else
          out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
    }
  }
  return out;
}

// Undoes strEscapeCell and is strict: a bare bar, a lone backslash at the end, an unknown escape
// letter or a bad digit gives false. *text then holds only the part decoded before the fault.
bool blnUnescapeCell(const QString &written, QString *text) {
  text->clear();
  for (qsizetype i = 0; i < written.size(); ++i) {
    const QChar c = written[i];
    if (c == u'|') return false;
    if (c != u'\\') {
      *text += c;
      continue;
    }
    if (++i >= written.size()) return false;
    switch (written[i].unicode()) {
      case u'\\': *text += u'\\'; break;
      case u'|': *text += u'|'; break;
      case u'r': *text += u'\r'; break;
      case u'n': *text += u'\n'; break;
      case u'u': {
        if (i + 4 >= written.size()) return false;
        uint code = 0;
        for (qsizetype k = i + 1; k <= i + 4; ++k) {
          const char16_t h = written[k].unicode();
          uint d;
          if (h >= u'0' && h <= u'9')
            d = h - u'0';
          else if (h >= u'a' && h <= u'f')
            d = h - u'a' + 10;
          else if (h >= u'A' && h <= u'F')
            d = h - u'A' + 10;
          else
            return false;
          // For 4e2d the code goes 4, 78, 1250, 20013, which is 0x4E2D.
          code = code * 16 + d;
        }
        *text += QChar(char16_t(code));
        // Leaves i on the last digit; the loop's own step moves past it.
        i += 4;
        break;
      }
      default:
        return false;
    }
  }
  return true;
}

// Six numbers in the order blnParsePageSetup reads them. Paper 9, portrait, side margins of 1440
// and top and bottom of 1080 give "9;0;1440;1440;1080;1080".
QString strPageSetup(const PageSetupValues &v) {
  return QStringLiteral("%1;%2;%3;%4;%5;%6")
      .arg(v.paper)
      .arg(v.orientation)
      .arg(v.left)
      .arg(v.right)
      .arg(v.top)
      .arg(v.bottom);
}

bool blnParsePageSetup(const QString &text, PageSetupValues *v) {
  const QStringList parts = text.split(u';');
  // Empty parts are kept by split, so "9;0;;0;0;0" does have six parts and fails below, where the
  // empty one is not a number.
  if (parts.size() != 6) return false;
  int n[6];
  for (int i = 0; i < 6; ++i) {
    bool ok = false;
    // Blanks around a number are allowed. *v is assigned only after all six have parsed, so it is
    // unchanged on false.
    n[i] = parts[i].trimmed().toInt(&ok);
    if (!ok) return false;
  }
  *v = {n[0], n[1], n[2], n[3], n[4], n[5]};
  return true;
}

// The name is joined to the folder path as it stands, so a "/" would lead into another folder and
// "." or ".." would name a folder, not a file.
QString strTemplateNameFault(const QString &name) {
  if (name.isEmpty()) return u8("模板名称为空");
  if (name == u"." || name == u"..") return u8("模板名称“%1”不能用作文件名").arg(name);
  if (name.contains(u'/')) return u8("模板名称“%1”含有“/”").arg(name);
  if (name.contains(QChar(0))) return u8("模板名称含有空字符");
  return {};
}

// Only builds the paths and touches no disk. "CFG" and "CFG/" give the same result: for the name
// "a", a file "a" in each folder and "a.txt" beside the second.
TemplateFiles templateFiles(const QString &cfgFolder, const QString &name) {
  QString cfg = cfgFolder;
  if (!cfg.endsWith(u'/')) cfg += u'/';
  TemplateFiles f;
  f.folder1 = cfg + u8(kTemplateFolder1);
  f.folder2 = cfg + u8(kTemplateFolder2);
  f.format = f.folder1 + u'/' + name;
  f.setup = f.folder2 + u'/' + name;
  f.text = f.setup + QStringLiteral(".txt");
  return f;
}

// Writes the keys readFormat asks for; the two must be changed together.
QByteArray bytFormatJson(const ReportGridFormat &f, const QString &mark) {
  QJsonObject o = head("format", mark);
  o.insert("back", colorText(f.back));
  o.insert("fore", colorText(f.fore));
  o.insert("line", colorText(f.line));
  o.insert("border", colorText(f.border));
  o.insert("lineStyle", f.lineStyle);
  o.insert("lineWidth", f.lineWidth);
  o.insert("textStyle", f.textStyle);
  o.insert("fixedBack", colorText(f.fixedBack));
  o.insert("fixedFore", colorText(f.fixedFore));
  o.insert("fixedLine", colorText(f.fixedLine));
  o.insert("fixedLineStyle", f.fixedLineStyle);
  o.insert("font", fontObject(f.font));
  QJsonArray cols;
  for (const auto &c : f.columns)
    cols.append(QJsonObject{{"content", c.content},
                            {"width", c.width},
                            {"alignment", c.alignment},
                            {"merge", c.merge},
                            {"hidden", c.hidden},
                            {"header", cellStyleObject(c.header)}});
  o.insert("columns", cols);
  return QJsonDocument(o).toJson(QJsonDocument::Indented);
}

// Holds the whole table, including what the text file has no place for: widths, input columns,
// hidden marks of rows, and the boxes' fonts and colours.
QByteArray bytSetupJson(const SetupTable &t, const QString &mark) {
  QJsonObject o = head("setup", mark);
  o.insert("captions", QJsonArray::fromStringList(t.captions));
  o.insert("sequenceFlag", t.sequenceFlag);
  o.insert("pageSetup", t.pageSetup);
  o.insert("boxColumn", t.hasBoxColumn);
  QJsonArray rows;
  for (const SetupRow &r : t.rows)
    rows.append(QJsonObject{{"content", r.content},
                            {"name", r.name},
                            {"output", r.output},
                            {"sort", r.sort},
                            {"align", r.align},
                            {"inputCol", r.inputCol},
                            {"width", r.width},
                            {"newField", r.newField},
                            {"hidden", r.hidden}});
  o.insert("rows", rows);
  QJsonArray boxes;
  for (const SetupBox &b : t.boxes)
    boxes.append(QJsonObject{{"text", b.text},
                             {"hidden", b.hidden},
                             {"font", fontObject(b.font)},
                             {"fore", colorText(b.fore)}});
  o.insert("boxes", boxes);
  return QJsonDocument(o).toJson(QJsonDocument::Indented);
}

QByteArray bytGridText(const SetupTable &t) {
  QByteArray out;
  for (size_t r = 0; r <= t.rows.size(); ++r) {
    QString line;
    for (const QString &cell : rowCells(t, r)) line += strEscapeCell(cell) + u'|';
    out += gbk::encode(line);
    out += "\r\n";
  }
  return out;
}

bool blnLoadGridText(const QByteArray &bytes, SetupTable &t, QString *why) {
  if (!bytes.isEmpty() && !bytes.endsWith("\r\n")) {
    *why = u8("文本文件不完整");
    return false;
  }
  // Splitting the bytes before decoding cannot cut a character, because a GBK second byte is 0x40
  // or above. The bar and the backslash can occur as second bytes, so cells are split only after
  // decoding.
  QList<QByteArray> lines = bytes.split('\n');
  // The last line's LF leaves an empty piece after it. An empty file comes down to no lines at all
  // and then fails the count, since the captions alone need one.
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  if (size_t(lines.size()) != t.rows.size() + 1) {
    *why = u8("文本文件的行数（%1）与设置表（%2）不符").arg(lines.size()).arg(t.rows.size() + 1);
    return false;
  }
  // The cells go into a copy, so a fault in a late line leaves t untouched.
  SetupTable out = t;
  const int last = lastTextCol(t);
  for (qsizetype r = 0; r < lines.size(); ++r) {
    QByteArray bytesOfLine = lines[r];
    if (!bytesOfLine.endsWith('\r')) {
      *why = u8("文本文件第%1行的行尾不是回车换行").arg(r + 1);
      return false;
    }
    bytesOfLine.chop(1);
    QStringList cells;
    // A line with fewer cells than columns is accepted; the columns it lacks keep what the table
    // held.
    if (!parseLine(gbk::decode(bytesOfLine), &cells) || cells.size() > last) {
      *why = u8("文本文件第%1行无法读出").arg(r + 1);
      return false;
    }
    for (int i = 0; i < cells.size(); ++i) {
      const int col = i + 1;
      const QString &text = cells[i];
      if (col == kSetupBoxCol) {
        if (size_t(r) >= out.boxes.size()) continue;
        SetupBox &box = out.boxes[size_t(r)];
        const bool hidden = text == u8(kHiddenBoxText);
        // A hidden box keeps the text it had; the cell only says it hides.
        if (!(hidden && box.hidden)) box.text = text;
        // Set after the text was decided, as that test needs the box's former state.
        box.hidden = hidden;
        continue;
      }
      if (r == 0) {
        out.captions[col - 1] = text;
        continue;
      }
      // Line r belongs to rows[r - 1]. These texts replace the ones from the JSON, so where the
      // two files differ the text file's content, name, tick, sort and alignment win.
      SetupRow &row = out.rows[size_t(r - 1)];
      switch (col) {
        case 1: row.content = text; break;
        case 2: row.name = text; break;
        case 3: row.output = text == u"-1"; break;
        case 4: row.sort = text; break;
        case 5: row.align = text; break;
      }
    }
  }
  t = std::move(out);
  return true;
}

namespace {

bool readWhole(const QString &path, QByteArray *bytes, QString *why) {
  QFile f(path);
  if (!f.exists()) {
    *why = u8("文件不存在：%1").arg(QDir::toNativeSeparators(path));
    return false;
  }
  if (!f.open(QIODevice::ReadOnly)) {
    *why = u8("无法读取%1（%2）").arg(QDir::toNativeSeparators(path), f.errorString());
    return false;
  }
  *bytes = f.readAll();
  // readAll returns just the bytes it got when a read fails midway, so the error state has to be
  // asked for separately.
  if (f.error() != QFileDevice::NoError) {
    *why = u8("无法读取%1（%2）").arg(QDir::toNativeSeparators(path), f.errorString());
    return false;
  }
  return true;
}

bool makeFolder(const QString &folder, QString *why) {
  const QFileInfo info(folder);
  // A plain file of that name is not a folder; mkdir then fails on it and the error below is
  // reported.
  if (info.isDir()) return true;
  // One level, as the CFG folder's own subfolder.
  if (QDir().mkdir(folder)) return true;
  *why = u8("无法建立文件夹%1").arg(QDir::toNativeSeparators(folder));
  return false;
}

// A temporary file written in full and the name it is to take.
struct Pending {
  QString target;
  QString temp;
};

void removeTemps(const std::vector<Pending> &p) {
  for (const Pending &x : p) QFile::remove(x.temp);
}

// Writes the bytes beside the target under a name with 12 random hexadecimal digits, in the same
// folder so that the later rename stays within it. The pair is added to *done only after a
// complete write; a failed one removes its own file, so the caller has just the earlier ones to
// clear.
bool writeTemp(const QString &target, const QByteArray &bytes, std::vector<Pending> *done,
               QString *why) {
  const QString temp = target + QStringLiteral(".new-") +
                       QUuid::createUuid().toString(QUuid::Id128).left(12);
  QFile f(temp);
  bool ok = f.open(QIODevice::WriteOnly | QIODevice::NewOnly);
  // Without the flush, bytes could still sit in Qt's buffer and a full disk would not show up
  // here.
  if (ok) ok = f.write(bytes) == bytes.size() && f.flush();
  // Taken before close(), which can reset it.
  const QString error = f.errorString();
  f.close();
  if (ok) ok = f.error() == QFileDevice::NoError;
  if (!ok) {
    QFile::remove(temp);
    *why = u8("无法写入%1（%2）").arg(QDir::toNativeSeparators(target), error);
    return false;
  }
  done->push_back({target, temp});
  return true;
}

}  // namespace

int intSaveTemplate(const QString &cfgFolder, const QString &name, const ReportTemplate &t,
                    QString *why) {
  if (const QString fault = strTemplateNameFault(name); !fault.isEmpty()) {
    *why = fault;
    return -1;
  }
  const TemplateFiles files = templateFiles(cfgFolder, name);
  if (!makeFolder(files.folder1, why) || !makeFolder(files.folder2, why)) return -1;
  // One mark for both JSON files, new at each save; intLoadTemplate compares the two.
  const QString mark = QUuid::createUuid().toString(QUuid::WithoutBraces);
  std::vector<Pending> pending;
  if (!writeTemp(files.format, bytFormatJson(t.format, mark), &pending, why) ||
      !writeTemp(files.setup, bytSetupJson(t.setup, mark), &pending, why) ||
      !writeTemp(files.text, bytGridText(t.setup), &pending, why)) {
    removeTemps(pending);
    return -1;
  }
  // Renames within a folder replace each file at once; a pair left from
  // two saves (a rename that failed) is refused when applied, by the mark.
  for (size_t i = 0; i < pending.size(); ++i) {
    const QByteArray from = QFile::encodeName(pending[i].temp);
    const QByteArray to = QFile::encodeName(pending[i].target);
    // On POSIX systems std::rename replaces an existing target, which QFile::rename refuses to do.
    if (std::rename(from.constData(), to.constData()) != 0) {
      *why = u8("无法替换%1").arg(QDir::toNativeSeparators(pending[i].target));
      // The files before i already bear their target names, so only the temporary ones from i on
      // are left to remove: if the second rename fails, those are the second and the third.
      removeTemps(std::vector<Pending>(pending.begin() + qsizetype(i), pending.end()));
      return -1;
    }
  }
  return 0;
}

int intLoadTemplate(const QString &cfgFolder, const QString &name, ReportTemplate *t,
                    QString *why) {
  if (const QString fault = strTemplateNameFault(name); !fault.isEmpty()) {
    *why = fault;
    return -1;
  }
  const TemplateFiles files = templateFiles(cfgFolder, name);
  QByteArray format, setup, text;
  // The reads stop at the first failure, and readWhole has then already put the path into *why.
  if (!readWhole(files.format, &format, why) || !readWhole(files.setup, &setup, why) ||
      !readWhole(files.text, &text, why))
    return -1;
  ReportTemplate read;
  QJsonObject o;
  QString mark1, mark2;
  // The reason passed in may be *why itself: the new text is built in full before it is assigned.
  auto broken = [&](const QString &file, const QString &reason) {
    *why = QDir::toNativeSeparators(file) + u8("：") + reason;
    return -1;
  };
  if (!readDocument(format, "format", &o, &mark1, why)) return broken(files.format, *why);
  if (!readFormat(o, &read.format)) return broken(files.format, u8("内容不完整"));
  if (!readDocument(setup, "setup", &o, &mark2, why)) return broken(files.setup, *why);
  if (!readSetup(o, &read.setup)) return broken(files.setup, u8("内容不完整"));
  // Compared before the text file is applied; the text file carries no mark of its own.
  if (mark1 != mark2) return broken(files.format, u8("与%1不是同一次保存的").arg(name));
  // Needs read.setup filled, since its row count and boxes decide whether the text fits.
  if (!blnLoadGridText(text, read.setup, why)) return broken(files.text, *why);
  *t = std::move(read);
  return 0;
}

}  // namespace orvelt::reports
