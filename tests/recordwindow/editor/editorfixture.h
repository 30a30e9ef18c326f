#pragma once
// Records and grids for the editor tests. Data is spelled with "$" for the
// subfield delimiter where a test writes it out (marcfixture.h).

#include <gtest/gtest.h>

#include <QFile>
#include <QXmlStreamReader>

#include "marc/cataparam.h"
#include "marc/marcfixture.h"
#include "recordwindow/editor/editorgrid.h"
#include "support/testenv.h"

namespace editortest {

using orvelt::editor::EditorGrid;
using orvelt::editor::EditorValues;

// A record read from one of the MARCXML files of tests/fixtures/marc, in
// GBK widths (unicode 0) or UTF-16 bytes (-1). The files write a blank as
// "^" in the leader and in data.
inline typMarcRecord fixtureRecord(const QString &name, int unicode) {
  QFile f(orvelt::test::fixture("marc/" + name));
  EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
  QXmlStreamReader x(&f);
  QString leader;
  marctest::Fields fields;
  QString tag, data;
  while (!x.atEnd()) {
    x.readNext();
    if (x.isStartElement()) {
      const auto n = x.name();
      if (n == u"leader") {
        leader = x.readElementText().replace(u'^', u' ');
      } else if (n == u"controlfield") {
        fields.push_back(
            {x.attributes().value("tag").toString(), x.readElementText().replace(u'^', u' ')});
      } else if (n == u"datafield") {
        tag = x.attributes().value("tag").toString();
        data = x.attributes().value("ind1").toString() + x.attributes().value("ind2").toString();
      } else if (n == u"subfield") {
        // The code before the text: reading the text moves the reader on.
        const QString code = x.attributes().value("code").toString();
        data += u'$' + code + x.readElementText().replace(u'^', u' ');
      }
    } else if (x.isEndElement() && x.name() == u"datafield") {
      fields.push_back({tag, data});
    }
  }
  EXPECT_FALSE(x.hasError()) << x.errorString().toStdString();
  const QString type = name.startsWith("us") ? "U" : "C";
  typMarcRecord r = marctest::record(fields, unicode, type);
  if (!leader.isEmpty()) {
    // The file's leader with the record's own numbers.
    r.strLeader = r.strLeader.left(5) + leader.mid(5, 7) + r.strLeader.mid(12, 5) + leader.mid(17);
  }
  return r;
}

// The display delimiter for one test, back to the default afterwards.
class DelimiterScope {
 public:
  explicit DelimiterScope(short code) : m_old(g_intSubIdRep) { g_intSubIdRep = code; }
  ~DelimiterScope() { g_intSubIdRep = m_old; }

 private:
  short m_old;
};

// A grid row as a test reads it: tag, indicators and data with "$" for the
// display delimiter 31.
inline QString rowText(EditorGrid &g, int row) {
  QString d = g.varGetGridTag(row) + "|" + g.varGetGridInd(row) + "|" + g.strGetGridData(row);
  d.replace(QChar(MarcSubfieldDelim), u'$');
  return d;
}

inline QStringList allRows(EditorGrid &g) {
  QStringList out;
  for (int r = orvelt::editor::FirstFieldRow; r < g.rows(); ++r) out << rowText(g, r);
  return out;
}

}  // namespace editortest
