/*
 * Builds import input as bytes and reads back what an import left behind. Field lists become
 * record bytes, which writeFile puts into a caller's temporary directory for an importer to open.
 * The SQL helpers query the shared LIB_DB_Connection(), so that connection must be open first; a
 * failed query or file open marks the test failed but does not stop it.
 */
#pragma once
// Import files as vendors send them, and the database rows an import
// leaves, for the tests of the acquisition-pool import.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include "common/db.h"
#include "common/u8.h"
#include "exchange/core/importreader.h"
#include "marc/marcfixture.h"
#include "platform/dbconnection.h"
#include "platform/gbk.h"

namespace importtest {

using marctest::Fields;

inline const QString kUsLeader = QStringLiteral("00000nam a2200000   4500");
inline const QString k008 = QStringLiteral("240101s2024    cc            000 0 eng d");

// One GBK record with its terminator, no line end.
inline QByteArray gbkRecord(const Fields &f, const QString &leader = marctest::kLeader) {
  return gbk::encode(marctest::isoText(f, false, leader));
}

// Two bytes per UTF-16 code unit in the host's byte order, with no byte order mark added; a
// surrogate pair takes four bytes.
inline QByteArray utf16Bytes(const QString &text) {
  return QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
}

// A small CNMARC record numbered n.
inline Fields cnFields(int n) {
  return {{"001", QStringLiteral("F%1").arg(n)},
          {"101", "0 $achi"},
          {"200", u8("1 $a采访书名") + QString::number(n) + "$9cai fang"}};
}

// The file is flushed and closed when f goes out of scope, so the path is ready to read on return,
// but only while dir lives.
inline QString writeFile(const QTemporaryDir &dir, const QByteArray &bytes,
                         const char *name = "vendor.iso") {
  const QString path = dir.filePath(QString::fromLatin1(name));
  QFile f(path);
  EXPECT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
  return path;
}

// No rows gives -1, which keeps an empty result apart from a real count of 0.
inline qint64 count(const QString &sql) {
  orvelt::db::Rows r;
  EXPECT_TRUE(LIB_DB_Connection()->query(sql, r)) << sql.toStdString();
  return r.rows.isEmpty() ? -1 : r.rows[0][0].toLongLong();
}

inline QStringList column(const QString &sql) {
  orvelt::db::Rows r;
  EXPECT_TRUE(LIB_DB_Connection()->query(sql, r)) << sql.toStdString();
  QStringList out;
  for (const auto &row : r.rows) {
    QStringList cells;
    // NULL becomes ~ so that it differs from an empty string: a row of NULL and 5 reads "~|5".
    for (const QVariant &v : row) cells << (v.isNull() ? QStringLiteral("~") : v.toString());
    out << cells.join(u'|');
  }
  return out;
}

inline QString yazMarcdump() {
  return QStandardPaths::findExecutable(QStringLiteral("yaz-marcdump"));
}

// Runs yaz-marcdump: its output and its complaints, or a failure that says why.
inline testing::AssertionResult yaz(const QStringList &args, QByteArray *out,
                                    QByteArray *err = nullptr) {
  const QString program = yazMarcdump();
  if (program.isEmpty())
    return testing::AssertionFailure()
           << "yaz-marcdump is not installed (Debian package yaz, see scripts/install-deps)";
  QProcess p;
  p.start(program, args);
  // The wait is in milliseconds and also returns false if the program never started. On failure
  // neither out nor err is written.
  if (!p.waitForFinished(60000) || p.exitCode() != 0)
    return testing::AssertionFailure() << "yaz-marcdump " << args.join(' ').toStdString()
                                       << " failed: " << p.readAllStandardError().toStdString();
  *out = p.readAllStandardOutput();
  if (err) *err = p.readAllStandardError();
  return testing::AssertionSuccess();
}

}  // namespace importtest
