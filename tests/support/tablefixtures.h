#pragma once
// Order files written by the tests: dBase tables by a small writer of our
// own, zip packages part by part (libzip), workbooks through libxlsxwriter.
// Header only: the binaries that include it link libzip and libxlsxwriter.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QVector>

#include <utility>
#include <vector>

#include <xlsxwriter.h>
#include <zip.h>

namespace orvelt::test {

struct DbfField {
  QByteArray name;  // at most 10 bytes
  char type;        // C, N, D, L, M
  int length;
  int decimals = 0;
};

// A dBase III table: each row's first byte is its deletion flag (' ' or
// '*'), then the fields' bytes padded to their lengths.
inline QByteArray dbfBytes(const std::vector<DbfField> &fields,
                           const std::vector<std::pair<char, std::vector<QByteArray>>> &rows,
                           unsigned char language) {
  int recordLength = 1;
  for (const auto &f : fields) recordLength += f.length;
  const int headerLength = 32 + 32 * int(fields.size()) + 1;
  QByteArray out(32, '\0');
  out[0] = 0x03;
  out[1] = 124;
  out[2] = 5;
  out[3] = 2;
  const quint32 n = quint32(rows.size());
  for (int i = 0; i < 4; ++i) out[4 + i] = char((n >> (8 * i)) & 0xFF);
  out[8] = char(headerLength & 0xFF);
  out[9] = char(headerLength >> 8);
  out[10] = char(recordLength & 0xFF);
  out[11] = char(recordLength >> 8);
  out[29] = char(language);
  for (const auto &f : fields) {
    QByteArray d(32, '\0');
    for (int i = 0; i < f.name.size() && i < 10; ++i) d[i] = f.name[i];
    d[11] = f.type;
    d[16] = char(f.length);
    d[17] = char(f.decimals);
    out += d;
  }
  out += '\x0D';
  for (const auto &[flag, cells] : rows) {
    out += flag;
    for (size_t i = 0; i < fields.size(); ++i) {
      QByteArray c = i < cells.size() ? cells[i] : QByteArray();
      c = c.left(fields[i].length);
      if (fields[i].type == 'N')
        c = QByteArray(fields[i].length - c.size(), ' ') + c;  // numbers right-aligned
      else
        c += QByteArray(fields[i].length - c.size(), ' ');
      out += c;
    }
  }
  out += '\x1A';
  return out;
}

inline bool writeFile(const QString &path, const QByteArray &bytes) {
  QFile f(path);
  return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// A zip package of the parts given (name, bytes), deflated.
inline bool writeZip(const QString &path, const QVector<std::pair<QString, QByteArray>> &parts) {
  QFile::remove(path);
  int error = 0;
  zip_t *z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (!z) return false;
  // The bytes must live until the package is closed.
  std::vector<QByteArray> kept;
  kept.reserve(size_t(parts.size()));
  for (const auto &[name, bytes] : parts) {
    kept.push_back(bytes);
    zip_source_t *s = zip_source_buffer(z, kept.back().constData(), zip_uint64_t(kept.back().size()), 0);
    if (!s || zip_file_add(z, name.toUtf8().constData(), s, ZIP_FL_OVERWRITE) < 0) {
      zip_source_free(s);
      zip_discard(z);
      return false;
    }
  }
  return zip_close(z) == 0;
}

// The parts of a one-sheet workbook whose sheet XML is given whole (inline
// strings, damaged references, ...), with no shared strings or styles.
inline QVector<std::pair<QString, QByteArray>> workbookParts(const QByteArray &sheetXml,
                                                             const char *sheetName = "Sheet1") {
  return {
      {"[Content_Types].xml",
       "<?xml version=\"1.0\"?><Types "
       "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>"},
      {"_rels/.rels",
       "<?xml version=\"1.0\"?><Relationships "
       "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship "
       "Id=\"rId1\" "
       "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
       "officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"},
      {"xl/workbook.xml",
       QByteArray("<?xml version=\"1.0\"?><workbook "
                  "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                  "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                  "relationships\"><sheets><sheet name=\"") +
           sheetName + "\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
      {"xl/_rels/workbook.xml.rels",
       "<?xml version=\"1.0\"?><Relationships "
       "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship "
       "Id=\"rId1\" "
       "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
       "Target=\"worksheets/sheet1.xml\"/></Relationships>"},
      {"xl/worksheets/sheet1.xml",
       "<?xml version=\"1.0\"?><worksheet "
       "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>" +
           sheetXml + "</sheetData></worksheet>"},
  };
}

// A workbook of plain sheets through libxlsxwriter: each sheet a name and
// its rows of texts (an empty text leaves the cell out).
inline bool writeXlsx(const QString &path, const QVector<std::pair<QString, QVector<QStringList>>> &sheets) {
  lxw_workbook *wb = workbook_new(QFile::encodeName(path).constData());
  if (!wb) return false;
  for (const auto &[name, rows] : sheets) {
    lxw_worksheet *ws = workbook_add_worksheet(wb, name.toUtf8().constData());
    for (int r = 0; r < rows.size(); ++r)
      for (int c = 0; c < rows[r].size(); ++c)
        if (!rows[r][c].isEmpty())
          worksheet_write_string(ws, lxw_row_t(r), lxw_col_t(c), rows[r][c].toUtf8().constData(),
                                 nullptr);
  }
  return workbook_close(wb) == LXW_NO_ERROR;
}

}  // namespace orvelt::test
