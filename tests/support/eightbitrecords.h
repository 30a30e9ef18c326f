#pragma once
// USMARC records of 8-bit bytes as files from abroad hold them: MARC-8,
// Latin-1 or (leader/09 "a") UTF-8. Built byte by byte, so that the test
// does not depend on the code under test to write them.

#include <QByteArray>

#include <utility>
#include <vector>

namespace eightbit {

// The title "Strækøvelser" in each set: æ and ø are ANSEL's 0xB5 and 0xB2.
inline const QByteArray kTitleMarc8("Str\xB5k\xB2velser");
inline const QByteArray kTitleLatin1("Str\xE6k\xF8velser");
inline const QByteArray kTitleUtf8("Str\xC3\xA6k\xC3\xB8velser");

// A record of the fields (tag, bytes; a data field's bytes begin with its
// indicators, subfields with 0x1F), ended by 0x1D; leader09 is the
// character coding scheme (' ' MARC-8 or another 8-bit set, 'a' UTF-8).
inline QByteArray record(const std::vector<std::pair<QByteArray, QByteArray>> &fields,
                         char leader09 = ' ') {
  QByteArray directory, data;
  for (const auto &[tag, bytes] : fields) {
    const QByteArray field = bytes + '\x1e';
    directory += tag + QByteArray::number(field.size()).rightJustified(4, '0') +
                 QByteArray::number(data.size()).rightJustified(5, '0');
    data += field;
  }
  const qsizetype base = 24 + directory.size() + 1;
  const qsizetype total = base + data.size() + 1;
  QByteArray leader = QByteArray::number(total).rightJustified(5, '0') + "nam " + leader09 + "22" +
                      QByteArray::number(base).rightJustified(5, '0') + " a 4500";
  return leader + directory + '\x1e' + data + '\x1d';
}

// A book of that title, numbered n.
inline QByteArray book(int n, const QByteArray &title, char leader09 = ' ') {
  return record({{"001", "E" + QByteArray::number(n)},
                 {"008", "990101s1999    dk            000 0 dan d"},
                 {"245",
                  "10\x1f"
                  "a" +
                      title +
                      "\x1f"
                      "c"
                      "Bo " +
                      QByteArray::number(n)}},
                leader09);
}

}  // namespace eightbit
