#pragma once
// The catalogue the export tests write out: the search tests' small
// catalogue with its copies, on SQLite or PostgreSQL, in Unicode or GBK
// storage, and readers of what the exports write (the record window's
// stream reader, yaz-marcdump, xlsx2csv).

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <vector>

#include "common/db.h"
#include "marc/cataparam.h"
#include "marc/marccodec.h"
#include "marc/marcload.h"
#include "marc/marcstreamfile.h"
#include "platform/gbk.h"
#include "search/searchfixture.h"

namespace exporttest {

using orvelt::test::Backend;

struct Storage {
  Backend backend;
  bool unicode;
};

inline std::string storageName(const testing::TestParamInfo<Storage> &info) {
  return std::string(info.param.backend == Backend::SQLite ? "SQLite" : "PostgreSQL") +
         (info.param.unicode ? "Unicode" : "Gbk");
}

inline auto allStorages() {
  return testing::Values(Storage{Backend::SQLite, true}, Storage{Backend::SQLite, false},
                         Storage{Backend::PostgreSQL, true}, Storage{Backend::PostgreSQL, false});
}

// A field's text as the reader gives it: indicators and data, no terminator.
using FieldList = std::vector<std::pair<QString, QString>>;

inline FieldList fieldsOf(const typMarcRecord &r) {
  FieldList out;
  for (const auto &row : orvelt::marc::marcRowsFromRecord(r))
    out.emplace_back(row.strTag, row.strInd + row.strData);
  return out;
}

// Every record of a stream file, as the record window reads it.
inline testing::AssertionResult readStream(const QString &file, bool unicode,
                                           std::vector<typMarcRecord> *out) {
  orvelt::marc::MarcStreamFile f(file, unicode, QStringLiteral("C01"), QString());
  if (!f.open()) return testing::AssertionFailure() << f.errorString().toStdString();
  for (;;) {
    typMarcRecord r;
    switch (f.next(r)) {
      case orvelt::marc::MarcStreamFile::Step::Record:
        out->push_back(r);
        continue;
      case orvelt::marc::MarcStreamFile::Step::BadRecord:
        return testing::AssertionFailure() << "bad record: " << f.badText().toStdString();
      case orvelt::marc::MarcStreamFile::Step::Failed:
        return testing::AssertionFailure() << f.errorString().toStdString();
      case orvelt::marc::MarcStreamFile::Step::End:
        return testing::AssertionSuccess();
    }
  }
}

inline QByteArray readAll(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline void writeFile(const QString &path, const QByteArray &bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

// Runs a tool of the machine: its standard output and error.
inline testing::AssertionResult runTool(const QString &name, const QStringList &args,
                                        QByteArray *out, QByteArray *err = nullptr) {
  const QString program = QStandardPaths::findExecutable(name);
  if (program.isEmpty())
    return testing::AssertionFailure() << name.toStdString()
                                       << " is not installed (see scripts/install-deps)";
  QProcess p;
  p.start(program, args);
  if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
    return testing::AssertionFailure() << name.toStdString() << " " << args.join(' ').toStdString()
                                       << " failed: " << p.readAllStandardError().toStdString();
  *out = p.readAllStandardOutput();
  if (err) *err = p.readAllStandardError();
  return testing::AssertionSuccess();
}

// A workbook's sheet as rows of cells, read by xlsx2csv; sheetName gets the
// name of its one sheet.
inline testing::AssertionResult readWorkbook(const QString &file, std::vector<QStringList> *rows,
                                             QString *sheetName = nullptr) {
  QByteArray out;
  if (sheetName) {
    // "-n NAME" fails for a missing sheet: list them by reading all.
    testing::AssertionResult all = runTool(QStringLiteral("xlsx2csv"),
                                           {QStringLiteral("-a"), QStringLiteral("-d"),
                                            QStringLiteral("tab"), file},
                                           &out);
    if (!all) return all;
    const QString text = QString::fromUtf8(out);
    const qsizetype head = text.indexOf(QStringLiteral("-------- 1 - "));
    if (head < 0) return testing::AssertionFailure() << "no sheet in " << text.toStdString();
    const qsizetype end = text.indexOf(u'\n', head);
    *sheetName = text.mid(head + 13, end - head - 13).trimmed();
  }
  testing::AssertionResult one =
      runTool(QStringLiteral("xlsx2csv"),
              {QStringLiteral("-d"), QStringLiteral("tab"), QStringLiteral("-s"), QStringLiteral("1"), file},
              &out);
  if (!one) return one;
  rows->clear();
  QString text = QString::fromUtf8(out);
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  for (const QString &line : text.split(u'\n', Qt::SkipEmptyParts)) rows->push_back(line.split(u'\t'));
  return testing::AssertionSuccess();
}

// The search tests' catalogue and the layer's connection to it.
class ExportDatabase {
 public:
  explicit ExportDatabase(const Storage &s) : d(s.backend, s.unicode) {}
  bool ready() {
    if (!d.ready()) return false;
    cat.fill(d);
    return intInitCataParam(0) == 0 && !testing::Test::HasFailure();
  }
  searchtest::SearchDatabase d;
  searchtest::Catalogue cat;
};

// This connection's summary list, as the book search makes it.
inline void createSummaryList(searchtest::SearchDatabase &d) {
  LIB_DB_Execute(QStringLiteral("DROP TABLE tmp_marc_list"));
  LIB_DB_ClearError();
  d.exec(u8("CREATE TEMP TABLE tmp_marc_list AS SELECT marc_rec_no MARC号,m_title 题名,m_author "
            "责任者,m_publisher 出版社,m_pub_year 出版年,m_isbn ISBN,m_call_no 索书号 FROM marc  "
            "WHERE 1=2"));
}

}  // namespace exporttest
