/*
 * Produces the text lines of the link views and answers which tags count as headings. The tag
 * lists come from the index group table g_arrIdxGroup, picked by format and row. Authority lines
 * are found by walking the record with a shared field cursor, bibliographic lines by asking for
 * four display items.
 */
#include "authority/core/authviews.h"

#include "marc/displayitem.h"
#include "marc/marcidxparam.h"

namespace orvelt::authority {

namespace {

// A format outside the table or a row past its groups gives an empty list, so callers simply find
// no tags.
QString groupFields(int format, int row) {
  if (format < 0 || format >= int(g_arrIdxGroup.size())) return {};
  const QVector<typIdxGroup> &groups = g_arrIdxGroup[size_t(format)];
  return row < groups.size() ? groups[row].strFields : QString();
}

}  // namespace

QString strHeadingList(int marcFormat) {
  return groupFields(marcFormat, 1);
}

bool blnInHeadingList(const QString &headingList, const QString &tag) {
  return headingList.contains(tag);
}

QStringList authorityRecordLines(const typMarcRecord &record) {
  QStringList lines;
  const int format = intMarcFormat(record);
  typMarcCursor cursor;
  MarcCursorScope scope(cursor);
  // Indexed by row number; entry 0 is a filler because the rows start at 1.
  static const char *const lead[] = {"", "  ", "  <  ", "  << ", "  "};
  for (int row = 1; record.intFieldCount > 0 && row <= 4; ++row) {
    // Items of the list five characters apart: a tag (with its code in row 4).
    QString rest = groupFields(format, row);
    while (!rest.trimmed().isEmpty()) {
      const QString item = rest.left(row == 4 ? 4 : 3);
      rest = rest.mid(5);
      // Each item searches from the first field again; without the reset it would go on where the
      // previous item stopped.
      subResetFieldCursor();
      for (;;) {
        const QString value =
            row == 4 ? strGetNextSubField(record, item) : strGetNextField(record, item);
        // The search ends at the first blank value, whether it means no more matches or a field
        // holding only blanks.
        if (value.trimmed().isEmpty()) break;
        lines << QLatin1String(lead[row]) + (row == 4 ? value : strFieldTextNoCodes(value));
      }
    }
  }
  lines << QString(51, u'-');
  return lines;
}

QStringList biblioRecordLines(const QString &marcNo, typMarcRecord &record) {
  const QString indent(12, u' ');
  return {marcNo + QStringLiteral("  ") + strGetDisplayItem(record, 0),
          indent + strGetDisplayItem(record, 1), indent + strGetDisplayItem(record, 2),
          indent + strGetDisplayItem(record, 3), QString(52, u'-')};
}

}  // namespace orvelt::authority
