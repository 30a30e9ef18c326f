#pragma once
// The copy cataloguer's peers and records: a Zebra server over a fixture of
// a few thousand USMARC and CNMARC records (generated ones with Chinese
// text beside the real records of YAZ's test server), the scripted Z39.50
// server answering as a union catalogue, a listener that never answers and
// the loopback HTTP fixture; each started once for a suite on a free
// loopback port and stopped by its process id.

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>

#include "dayfixture.h"
#include "marc/iso2709reader.h"
#include "support/httpfixture.h"
#include "support/z39peers.h"
#include "support/z39servers.h"

namespace daytest {

// What the path searches for remotely: a title the catalogue, Zebra and
// the union catalogue all hold, and an ISBN held by Zebra and the
// catalogue (its check digit right: the editor checks it).
inline constexpr int kZebraTitleHits = 4;
inline constexpr int kUnionRecords = 3;
inline const QString kIsbn = QStringLiteral("9787501399994");
// The record the path downloads from the union catalogue, by its title.
inline const QString kUnionTitle = QString::fromUtf8("编目实践与联合编目");

// An ISO 2709 record as GBK bytes, fields as "tag", "indicators$a...".
inline QByteArray gbkIso(const QString &leader, const QVector<FieldText> &fields) {
  typMarcRecord r;
  r.intKind = MarcKindFile;
  r.intUnicode = 0;
  r.strLeader = leader;
  r.strData = QChar(MarcRecordEnd);
  for (const FieldText &f : fields) {
    QString d = f.data;
    d.replace(u'$', QChar(MarcSubfieldDelim));
    intAppendField(r, NewFieldEntry(QString::fromLatin1(f.tag), QString(), d));
  }
  return gbk::encode(strBuildIso2709(r));
}

// A union-catalogue record: CNMARC with the cataloguing level in leader
// position 17, a complete description the editor's check takes.
inline QByteArray unionRecord(int i) {
  QString leader = QStringLiteral("00000nam0 2200000   450 ");
  leader[17] = u'3';
  const QString title = i == 0 ? kUnionTitle : kUnionTitle + QString::fromUtf8("·续编") +
                                                   QString::number(i);
  return gbkIso(leader, {{"001", QStringLiteral("CAL0120%1").arg(i, 5, 10, QChar(u'0'))},
                         {"010", QStringLiteral("  $a") + (i == 0 ? kIsbn : QStringLiteral("978750130000%1").arg(i)) +
                                     u8("$dCNY48.00")},
                         {"100", QStringLiteral("  $a20240101d2024    em y0chiy0110    ea")},
                         {"101", QStringLiteral("0 $achi")},
                         {"200", QStringLiteral("1 $a") + title + u8("$f李明著")},
                         {"210", u8("  $a北京$c国家图书馆出版社$d2024")},
                         {"215", u8("  $a312页$d24cm")},
                         {"690", QStringLiteral("  $aG254.3$v5")},
                         {"701", u8(" 0$a李明")},
                         {"801", u8(" 0$aCN$bCALIS$c20240101")}});
}

// The Zebra fixture: generated CNMARC records with Chinese titles and
// USMARC records, kZebraTitleHits of them under the path's title and two
// under its ISBN, and the real records of YAZ's test server.
// Zebra reads the GBK text as bytes, so a generated title sharing a
// character with the path's title can match its search: they share none.
inline QString zebraHan(int seed, int length) {
  QString t = hanText(seed, length);
  for (QChar c : kPrefix + kUnionTitle) t.replace(c, QChar(u'学'));
  return t;
}
inline QVector<QByteArray> zebraFixture(int generated) {
  QVector<QByteArray> out;
  const QString cnLeader = QStringLiteral("00000nam0 2200000   450 ");
  const QString usLeader = QStringLiteral("00000nam a2200000 a 4500");
  for (int i = 0; i < kZebraTitleHits; ++i)
    out << gbkIso(cnLeader, {{"001", QStringLiteral("Z%1").arg(i)},
                             {"010", QStringLiteral("  $a978711500%1%1%1%1").arg(i)},
                             {"200", QStringLiteral("1 $a") + kPrefix + u8("远程第") +
                                         QString::number(i + 1) + u8("册$f王五著")},
                             {"210", u8("  $a上海$c上海图书馆$d2023")},
                             {"701", u8(" 0$a王五")}});
  for (int i = 0; i < 2; ++i)
    out << gbkIso(i ? usLeader : cnLeader,
                  {{"001", QStringLiteral("ZI%1").arg(i)},
                   {i ? "020" : "010", QStringLiteral("  $a") + kIsbn},
                   {i ? "245" : "200", i ? QStringLiteral("10$aCataloguing at a distance")
                                         : QStringLiteral("1 $a") + zebraHan(77, 8)}});
  for (int i = 0; i < generated; ++i) {
    if (i % 3 == 2)
      out << gbkIso(usLeader, {{"001", QStringLiteral("ZU%1").arg(i)},
                               {"008", QStringLiteral("240101s2024    nyu           000 0 eng d")},
                               {"020", QStringLiteral("  $a97800000%1").arg(i, 5, 10, QChar(u'0'))},
                               {"100", QStringLiteral("1 $aWriter, A%1").arg(i)},
                               {"245", QStringLiteral("10$aRemote studies %1").arg(i)}});
    else
      out << gbkIso(cnLeader, {{"001", QStringLiteral("ZC%1").arg(i)},
                               {"010", QStringLiteral("  $a97875000%1").arg(i, 5, 10, QChar(u'0'))},
                               {"200", QStringLiteral("1 $a") + zebraHan(9000 + i, 6 + i % 4) +
                                           u8("$f") + zebraHan(4000 + i, 3)},
                               {"701", QStringLiteral(" 0$a") + zebraHan(4000 + i, 3)}});
  }
  for (const typMarcRecord &r : yazTestServerRecords()) out << gbk::encode(strBuildIso2709(r));
  return out;
}

// The peers of a suite.
struct CopyPeers {
  orvelt::test::ZebraServer zebra;
  orvelt::test::ScriptedZ39Server scripted;
  orvelt::test::SilentListener silent;
  orvelt::test::HttpFixture http;
  QString unionRecords;  // the scripted server's records file
  // The scripted server's script: the union catalogue's records under
  // database "CALIS", then the given lines.
  QString script(const QString &more = QString()) const {
    return QStringLiteral("records CALIS unimarc %1\n").arg(unionRecords) + more;
  }
  // Zebra is indexed and started when a case first needs it.
  bool zebraUp(QString &why) {
    if (zebra.port()) return true;
    if (zebra.start(zebraFixture(2900))) return true;
    why = zebra.error();
    return false;
  }
  bool start(QString &why) {
    if (!scripted.start()) {
      why = scripted.error();
      return false;
    }
    QVector<QByteArray> records;
    for (int i = 0; i < kUnionRecords; ++i) records << unionRecord(i);
    unionRecords = scripted.writeRecords(QStringLiteral("union"), records);
    return scripted.setScript(script());
  }
};

// The hex of a text's UTF-8 bytes, as the scripted server's replies take it.
inline QString hexUtf8(const QString &text) {
  return orvelt::test::ScriptedZ39Server::hex(text.toUtf8());
}

// The records of an ISO 2709 file, read with the program's own reader:
// the titles (200 $a or 245 $a) and the count of pieces refused.
inline QStringList readMarcFile(const QString &file, bool unicode, int *refused = nullptr,
                                QVector<typMarcRecord> *records = nullptr) {
  QFile f(file);
  if (!f.open(QIODevice::ReadOnly)) {
    ADD_FAILURE() << "cannot read " << file.toStdString();
    return {};
  }
  if (unicode) {
    EXPECT_EQ(f.read(2), QByteArray("\xFF\xFE", 2)) << file.toStdString();
  }
  Iso2709Reader reader(&f, unicode ? Iso2709Reader::Encoding::Utf16 : Iso2709Reader::Encoding::Gbk);
  reader.setLineEnds(true);
  QStringList titles;
  int bad = 0;
  typMarcRecord r;
  Iso2709Reader::Piece p;
  while (reader.next(r, p)) {
    if (!p.parsed) {
      ++bad;
      continue;
    }
    QString t = strGetFirstValue(r, QStringLiteral("200a"));
    if (t.isEmpty()) t = strGetFirstValue(r, QStringLiteral("245a"));
    titles << t;
    if (records) *records << r;
  }
  if (refused) *refused = bad;
  return titles;
}

}  // namespace daytest
