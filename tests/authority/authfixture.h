/*
 * Turns a text file of named MARC records into rows of the test database. readFixture parses the
 * whole file into a hash without touching the database; storeFixture takes one entry, fills in a
 * typMarcRecord and saves it through intSaveMarc, so the database must be connected by then. The
 * returned number is what ties a fixture name to its stored row, so callers keep it.
 */
#pragma once
// The authority fixture records (tests/fixtures/authority/records.txt)
// stored in the test database: each record by its name, numbered as the
// store numbers it.

#include <gtest/gtest.h>

#include <QFile>
#include <QHash>
#include <QTextStream>

#include "common/db.h"
#include "common/u8.h"
#include "marc/marcfixture.h"
#include "marc/marcsave.h"

namespace authtest {

struct FixtureRecord {
  QString type, flag;
  marctest::Fields fields;
};

inline QString fixturePath() {
  return QStringLiteral(ORVELT_SOURCE_DIR) +
         QStringLiteral("/tests/fixtures/authority/records.txt");
}

inline QHash<QString, FixtureRecord> readFixture() {
  QHash<QString, FixtureRecord> out;
  QFile f(fixturePath());
  EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << fixturePath().toStdString();
  QString name;
  for (const QString &raw : QString::fromUtf8(f.readAll()).split(u'\n')) {
    const QString line = raw;
    if (line.startsWith(u'#') || line.trimmed().isEmpty()) continue;
    if (line.startsWith(u'=')) {
      // A line "=name type flag" opens a record; value() gives an empty string for a part left
      // out.
      const QStringList p = line.mid(1).trimmed().split(u' ');
      name = p.value(0);
      out[name] = {p.value(1), p.value(2), {}};
      continue;
    }
    // Split at the first bar only and not trimmed, so leading blank indicators and later bars stay
    // in the content.
    const qsizetype bar = line.indexOf(u'|');
    out[name].fields.push_back({line.left(bar), line.mid(bar + 1)});
  }
  return out;
}

// Stores a record of the fixture, with its fields in tag order; its number.
inline QString storeFixture(const FixtureRecord &fr, marctest::Fields extra = {}) {
  marctest::Fields fields = fr.fields;
  for (auto &e : extra) fields.push_back(e);
  // Stable, so repeated tags keep their order and extra fields follow the record's own fields of
  // the same tag.
  std::stable_sort(fields.begin(), fields.end(),
                   [](const auto &a, const auto &b) { return a.first < b.first; });
  typMarcRecord r = marctest::record(fields, 0, fr.type);
  // Types c and u keep the fixture's flag; any other type is saved as a catalogue record with flag
  // 3, whatever the file says.
  const bool authority = fr.type == u"c" || fr.type == u"u";
  r.intKind = authority ? MarcKindAuthority : MarcKindBiblio;
  r.strDocType = authority ? QStringLiteral("00") : QStringLiteral("01");
  r.strUseFlag = authority ? fr.flag : QStringLiteral("3");
  EXPECT_EQ(intSaveMarc(r, 0), 0) << g_strErrText.toStdString();
  return r.strMarcNo;
}

}  // namespace authtest
