/*
 * Picks single values out of a MARC record or the editor grid, with the tags chosen by the record
 * type: "C" has its own set and other types share a second one. Repeated reads move a shared
 * cursor forward through the fields, so a search for a first value must reset it beforehand, and
 * the functions that read a record also reset it when they finish. A value that is not found comes
 * back as an empty string, not as an error.
 */
#include "recordwindow/editor/fieldvalues.h"

#include "common/strutil.h"
#include "marc/marcidxparam.h"
#include "marc/marckeys.h"

namespace orvelt::editor {

namespace {

// The spec is a tag with its subfield code, such as "701a". Without the reset the search would go
// on from the last match and could miss the first one.
QString firstSubfield(const typMarcRecord &record, const QString &spec) {
  subResetFieldCursor();
  return strGetNextSubField(record, spec);
}

}  // namespace

typAuthorNumberInputs authorNumberInputs(const typMarcRecord &record) {
  typAuthorNumberInputs out;
  out.strMarcType = record.strMarcType;
  const bool cn = record.strMarcType == QLatin1String("C");
  QString tag;
  // The smaller of the two counts, so a field count larger than the directory cannot lead past its
  // end.
  const int n = std::min<int>(record.intFieldCount, int(record.arrDir.size()));
  for (int i = 0; i < n && tag.isEmpty(); ++i) {
    const QString t = record.arrDir[i].strTag;
    // Directory order decides, not the order of the tags here: a 711 standing before a 701 is
    // taken.
    if (cn ? (t == u"701" || t == u"711" || t == u"721") : t.startsWith(u'1')) tag = t;
  }
  subResetFieldCursor();
  QString author =
      tag.isEmpty() ? QString() : firstSubfield(record, tag + u'a').trimmed().toUpper();
  if (cn) {
    QString py;
    if (!tag.isEmpty()) {
      py = firstSubfield(record, tag + u'A').trimmed().toUpper();
      // The pinyin comes from $A, and from $9 only when $A is empty.
      if (py.isEmpty()) py = firstSubfield(record, tag + u'9').trimmed().toUpper();
      out.strCNCart = strStripStopChars(firstSubfield(record, tag + u'g').trimmed().toUpper());
    }
    author = strStripStopChars(author);
    py = strStripStopChars(py);
    // Leading single-byte characters (a bracketed prefix, Latin letters) are
    // no part of the heading the number is made from; the pinyin loses as
    // many.
    const qsizetype chars = author.size();
    // One character goes from both strings per turn: "AB王" with "ABWANG" becomes "王" with "WANG".
    // The starting length bounds the loop, so a heading without any double-byte character ends up
    // empty.
    for (qsizetype k = 0; k < chars; ++k) {
      if (!author.isEmpty() && blnIsDoubleByteChar(author.at(0))) break;
      author = author.mid(1).trimmed();
      py = py.mid(1).trimmed();
    }
    out.strAuthorPY = py;
  } else if (author.isEmpty()) {
    author = firstSubfield(record, QStringLiteral("245a")).trimmed().toUpper();
  }
  subResetFieldCursor();
  // "O'NEIL-SMITH" becomes "ONEIL,SMITH"; the $g value is treated alike below.
  author.remove(u'\'');
  author.replace(u'-', u',');
  out.strCNCart.remove(u'\'');
  out.strCNCart.replace(u'-', u',');
  out.strAuthor = author;
  return out;
}

QString strClassNumber(EditorGrid &grid, const QString &marcType, const QString &scheme,
                       const QString &separators) {
  grid.subResetGridCursor();
  const bool cn = marcType == QLatin1String("C");
  QString spec;
  if (scheme == QString::fromUtf8("中图法"))
    spec = cn ? QStringLiteral("690a") : QStringLiteral("093a");
  else if (scheme == QString::fromUtf8("科图法"))
    spec = cn ? QStringLiteral("692a") : QStringLiteral("094a");
  if (spec.isEmpty()) return {};
  const QString v = grid.strGetGridSubField(spec).trimmed();
  // The separators follow only a real number, so a blank one does not come back as bare
  // separators.
  return v.isEmpty() ? QString() : v + separators;
}

QString strAttachmentNote(EditorGrid &grid, const QString &marcType) {
  grid.subResetGridCursor();
  return grid.strGetGridSubField(marcType == QLatin1String("C") ? QStringLiteral("215e")
                                                                : QStringLiteral("300e"));
}

QStringList searchCondValues(const typMarcRecord &record, const QVector<QStringList> &attributes) {
  const int format = intMarcFormat(record);
  const bool cn = record.strMarcType == QLatin1String("C");
  const bool us = record.strMarcType == QLatin1String("U");
  const QChar sep(31);
  QStringList out;
  const QVector<typIdxGroup> &items = g_arrDisplayItem[size_t(format)];
  for (const QStringList &attr : attributes) {
    const QString group = attr.value(2).trimmed();
    const typIdxGroup *row = nullptr;
    for (int j = 0; j < g_intIdxGroupMax && j < items.size() && !row; ++j)
      if (items[j].strGrp == group) row = &items[j];
    // One entry is added per attribute even when its group is unknown or has no value, which keeps
    // the result in step with the attributes.
    QString entry;
    if (row) {
      QString list = row->strFields;
      while (!list.isEmpty()) {
        const QString spec = strPopToken(list, QStringLiteral(",")).trimmed();
        if (spec.isEmpty()) continue;
        const QString tag = spec.left(3);
        // Embedded subfields need up to eight characters of the spec and a reader of their own;
        // ordinary ones use four, the tag and the code.
        const bool embedded = (cn && tag >= u"401" && tag <= u"499") || (us && tag == u"880");
        subResetFieldCursor();
        // The cursor is reset once per spec, so each turn gives the next occurrence until an empty
        // one ends the loop. Trimming comes after that test, so a value of blanks does not stop
        // it.
        for (;;) {
          QString v = embedded ? strGetEmbedSubField(record, spec.left(8))
                               : strGetNextSubField(record, spec.left(4));
          if (v.isEmpty()) break;
          if (!embedded) {
            v = v.trimmed();
            if (us && spec.left(4) == u"020a") {
              // Drops a qualifier behind the number: "0123456789(pbk.)" gives "0123456789".
              const qsizetype k = v.indexOf(u'(');
              if (k >= 0) v = v.left(k);
            }
          }
          entry += v + sep;
        }
      }
      if (!entry.isEmpty()) entry.chop(1);
    }
    out << entry;
  }
  subResetFieldCursor();
  return out;
}

}  // namespace orvelt::editor
