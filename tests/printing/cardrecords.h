#pragma once
// Records, code tables and card parameters for the card text and layout
// tests. A field is written as one line: the tag, two indicators and the
// subfields with "$" for the delimiter ("2001 $a书名$f著者"); a control field
// is the tag and its value ("0010000000101").

#include <gtest/gtest.h>

#include <QFile>
#include <QStringList>

#include <optional>
#include <vector>

#include "common/codetables.h"
#include "common/environment.h"
#include "marc/marcedit.h"
#include "platform/gbk.h"
#include "printing/core/cardlayout.h"
#include "printing/core/cardparams.h"
#include "support/testenv.h"

namespace orvelt::test {

inline typMarcRecord marcRecord(const QString &type, const QStringList &fields,
                                const QString &docType = QStringLiteral("11")) {
  typMarcRecord r;
  r.strMarcType = type;
  r.strDocType = docType;
  r.strCataOper = QStringLiteral("0012");
  for (const QString &line : fields) {
    const QString tag = line.left(3);
    typMarcFieldEntry e;
    e.strTag = tag;
    if (blnIsControlTag(tag)) {
      e.strData = line.mid(3);
    } else {
      e.strInd = line.mid(3, 2);
      e.strData = line.mid(5);
      e.strData.replace(u'$', QChar(MarcSubfieldDelim));
    }
    EXPECT_EQ(intAppendField(r, e), 0) << line.toStdString();
  }
  return r;
}

// A record of tests/fixtures/cards/records: "key=value" lines (type,
// doctype, doctypename, oper, no, copy=prop_no|dis_location|year|vol_peri),
// field lines, and "#" comments.
struct CardRecordFixture {
  typMarcRecord rec;
  QString strDocTypeName;
  std::vector<CardHoldingRow> copies;
};

inline CardRecordFixture readCardRecord(const QString &name) {
  QFile f(fixture(QStringLiteral("cards/records/") + name));
  EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
  CardRecordFixture out;
  QString type = QStringLiteral("C"), docType = QStringLiteral("11"), oper, no;
  QStringList fields;
  for (const QString &line : QString::fromUtf8(f.readAll()).split(u'\n')) {
    if (line.isEmpty() || line.startsWith(u'#')) continue;
    if (line[0].isDigit()) {
      fields << line;
      continue;
    }
    const QString key = line.section(u'=', 0, 0), value = line.section(u'=', 1);
    if (key == u"type") type = value;
    if (key == u"doctype") docType = value;
    if (key == u"doctypename") out.strDocTypeName = value;
    if (key == u"oper") oper = value;
    if (key == u"no") no = value;
    if (key == u"copy") {
      const QStringList c = value.split(u'|');
      out.copies.push_back({c.value(0), c.value(1), c.value(2), c.value(3)});
    }
  }
  out.rec = marcRecord(type, fields, docType);
  if (!oper.isEmpty()) out.rec.strCataOper = oper;
  out.rec.strMarcNo = no;
  return out;
}

inline typSelectResult textTable(const QStringList &names, const std::vector<QStringList> &rows) {
  typSelectResult t;
  t.intFieldCount = int(names.size());
  t.lngRecordCount = int(rows.size());
  for (const QString &n : names) t.arrCell.append({n, DbTypeText});
  for (const QStringList &row : rows)
    for (int c = 0; c < row.size(); ++c) t.arrCell[c].append(row[c]);
  return t;
}

// Parameter 20, two document types and two locations, as a loaded
// database would give them; cleared again at the end of the test.
class CardTablesTest : public testing::Test {
 protected:
  void SetUp() override {
    g_arrSysPara = textTable({"sys_para_code", "sys_para_value"}, {{"20", "/"}});
    g_arrDocType = textTable(
        {"doc_type_code", "doc_type_name", "doc_type_prop"},
        {{"11", QString::fromUtf8("中文图书"), "1"}, {"12", QString::fromUtf8("外文图书"), "1"}});
    g_arrLocation =
        textTable({"location", "location_name", "location_property", "short_loca_name"},
                  {{"01", "Stack room", "1", "Stack"}, {"02", "Reading room", "1", ""}});
  }
  void TearDown() override {
    g_arrSysPara = {};
    g_arrDocType = {};
    g_arrLocation = {};
  }
};

// The card files shipped in home/: the base parameters and, unless another
// fixture is named, the field parameters.
inline CardParamStore shippedCardParams(const QString &fieldFixture = QString()) {
  CardParamStore p;
  const QString folder = QStringLiteral(ORVELT_SOURCE_DIR "/home/CFG/BM/CardParam/");
  std::optional<CardBaseParams> base =
      orvelt::printing::readCardBaseParamFile(folder + "card.inb", CardBaseParams{});
  EXPECT_TRUE(base);
  if (base) p.cardBase = *base;
  QString why;
  const QString inf =
      fieldFixture.isEmpty() ? folder + "card.inf" : fixture("cards/" + fieldFixture);
  std::optional<CardFieldParams> fields = orvelt::printing::readCardFieldParamFile(inf, &why);
  EXPECT_TRUE(fields) << why.toStdString();
  if (fields) p.cardFields = *fields;
  return p;
}

}  // namespace orvelt::test
