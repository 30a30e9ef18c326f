// Outside bytes as a workbook: byte 0 chooses what they are. 0: the whole
// package. 1: the worksheet's XML inside a package that is otherwise
// whole; 2: its shared strings beside a sheet that uses them. The reader
// must end (libFuzzer's -timeout bounds each input), refuse with a reason
// or give sheets whose rows all have their columns.

#include <QByteArray>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

#include "support/tablefixtures.h"
#include "tablefiles/xlsxfile.h"

namespace {
void check(bool ok) {
  if (!ok) std::abort();
}

QByteArray packageWith(int mode, const QByteArray &bytes) {
  static QTemporaryDir dir;
  auto parts = orvelt::test::workbookParts(
      mode == 1 ? bytes
                : QByteArray("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\">"
                             "<v>1</v></c></row><row r=\"2\"><c r=\"A2\" t=\"s\"><v>2</v></c></row>"));
  if (mode == 2) {
    parts.push_back({"xl/sharedStrings.xml", bytes});
    for (auto &p : parts)
      if (p.first == QLatin1String("xl/_rels/workbook.xml.rels"))
        p.second.replace("</Relationships>",
                         "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/"
                         "officeDocument/2006/relationships/sharedStrings\" "
                         "Target=\"sharedStrings.xml\"/></Relationships>");
  }
  const QString path = dir.filePath(QStringLiteral("f.xlsx"));
  if (!orvelt::test::writeZip(path, parts)) return {};
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1) return 0;
  const int mode = data[0] % 3;
  QByteArray bytes(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
  if (mode != 0) bytes = packageWith(mode, bytes);
  QString why;
  const auto wb = orvelt::tablefiles::openXlsxBytes(bytes, &why);
  if (!wb) {
    check(!why.isEmpty());
    return 0;
  }
  for (const QString &name : wb->tableNames()) {
    const auto t = wb->readTable(name, &why);
    if (!t) {
      check(!why.isEmpty());
      continue;
    }
    check(t->rowCount() == 0 || t->columnCount() > 0);
  }
  return 0;
}
