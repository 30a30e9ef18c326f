/*
 * Moves authority links between the marc_au table and a list held in memory, and turns records and
 * links into display text. Loading builds a fresh list and hands it over only when the query
 * succeeded; additions then go into that list, and saving passes number and tag of each link to
 * the authority code, the heading staying behind. The code here relies on the empty spare entry at
 * the end of a list, so loops must take their bound from intAuthLinkCount and not from size(). No
 * list is kept between calls: the caller owns it.
 */
#include "recordwindow/editor/authlinks.h"

#include "authority/core/headingchange.h"
#include "common/codetables.h"
#include "common/db.h"
#include "common/dbstatement.h"
#include "marc/marcidxparam.h"

namespace orvelt::editor {

namespace {

bool isBiblioType(const QString &t) {
  return t == u"C" || t == u"U";
}
bool isAuthorityType(const QString &t) {
  return t == u"c" || t == u"u";
}

QString item(const QString &label, const QString &value) {
  return QStringLiteral("[ ") + label + u':' + value + QStringLiteral(" ]");
}

}  // namespace

int intAuthLinkCount(const QVector<typAuLink> &links) {
  // A vector of size 0, without even the spare entry, also counts as no links instead of -1.
  return std::max(0, int(links.size()) - 1);
}

QStringList authLinkNumbers(const QVector<typAuLink> &links) {
  QStringList numbers;
  for (int i = 0; i < intAuthLinkCount(links); ++i) numbers << links[i].strLinkNo;
  return numbers;
}

int intLoadAuthLinks(const QString &marcType, const QString &marcNo, QVector<typAuLink> &links) {
  const bool biblio = isBiblioType(marcType);
  if (!biblio && !isAuthorityType(marcType)) return -1;
  // Serial, then the pair: links written at once on two workstations may
  // share a serial and still come back in one order.
  DbStatement st =
      DbStatement::sql(biblio ? u"SELECT au_marc_rec_no, field FROM marc_au WHERE marc_rec_no = "
                              : u"SELECT marc_rec_no, field FROM marc_au WHERE au_marc_rec_no = ");
  st.text(marcNo).append(biblio ? u" ORDER BY link_serial, au_marc_rec_no"
                                : u" ORDER BY link_serial, marc_rec_no");
  typSelectResult r;
  if (LIB_DB_Select(st, r) < 0) return -1;
  QVector<typAuLink> read;
  read.reserve(r.lngRecordCount + 1);
  for (int i = 0; i < r.lngRecordCount; ++i) read.append({r.text(0, i), r.text(1, i), QString()});
  // The spare entry goes on even when no row came back, so a record without links yields a list of
  // size 1.
  read.append(typAuLink());
  links = std::move(read);
  return 0;
}

bool blnAddAuthLink(QVector<typAuLink> &links, const QString &strLinkNo, const QString &strField,
                    const QString &strHeading) {
  const int n = intAuthLinkCount(links);
  // Only the number is compared: a record already linked through one tag is refused for a second
  // tag as well.
  for (int i = 0; i < n; ++i)
    if (links[i].strLinkNo == strLinkNo) return false;
  // With two links the size is 3 and stays 3; the new link takes over the spare at index 2 and a
  // new spare makes the size 4. An empty vector grows to 1 first, so it works too.
  links.resize(n + 1);
  links[n] = {strLinkNo, strField, strHeading};
  links.append(typAuLink());
  return true;
}

int intSaveAuthLinks(const QString &marcNo, const QVector<typAuLink> &links, bool replaceStored) {
  const int n = intAuthLinkCount(links);
  // This comes before replaceStored is looked at, so an empty list does not delete the stored
  // links.
  if (n == 0) return 0;
  QVector<orvelt::authority::typAuthLinkRef> refs;
  refs.reserve(n);
  for (int i = 0; i < n; ++i) refs.append({links[i].strLinkNo, links[i].strField});
  return orvelt::authority::intWriteAuthLinks(marcNo, refs, !replaceStored);
}

QString strAuthorityHeading(const typMarcRecord &record, int marcFormat) {
  if (marcFormat < 0 || marcFormat >= int(g_arrIdxGroup.size())) return {};
  const QVector<typIdxGroup> &groups = g_arrIdxGroup[size_t(marcFormat)];
  if (groups.size() < 2) return {};
  // Items of five characters ("200a,"): the tag, a code and a separator.
  QString rest = groups[1].strFields;
  typMarcCursor cursor;
  MarcCursorScope scope(cursor);
  while (!rest.isEmpty()) {
    const QString tag = rest.left(3);
    // For "200a,210a," the first pass takes tag 200 and leaves "210a,". A last item without its
    // separator also ends the loop, as mid(5) is then empty.
    rest = rest.mid(5);
    // Each tag is searched from the start of the record, whatever order the group lists the tags
    // in.
    subResetFieldCursor();
    const QString data = strGetNextField(record, tag);
    if (!data.trimmed().isEmpty()) return data;
  }
  return {};
}

QStringList headingChangeLines(const QVector<typAuLink> &links, const QString &oldHeading) {
  const QString oldText = strFieldTextNoCodes(oldHeading);
  QStringList lines;
  for (int i = 0; i < intAuthLinkCount(links); ++i)
    lines << links[i].strLinkNo + QStringLiteral("  ") + links[i].strField + QStringLiteral("  ") +
                 oldText;
  return lines;
}

QString strRecordInfoLine(const typMarcRecord &r, LinkItem link) {
  QStringList items;
  items << item(QString::fromUtf8("MARC 类型"), strMarcTypeName(r.strMarcType));
  if (r.intKind != MarcKindBiblio) {
    if (!r.strDocType.trimmed().isEmpty())
      items << item(QString::fromUtf8("文献类型"), strDocTypeName(r.strDocType));
    return items.join(u' ');
  }
  items << item(QString::fromUtf8("文献类型"), strDocTypeName(r.strDocType))
        << item(QString::fromUtf8("状态"), strMarcStatusName(strFixedText(r.strUseFlag, 1)))
        << item(QString::fromUtf8("版本"), strFixedText(r.strCataDate, 10))
        << item(QString::fromUtf8("工号"), strFixedText(r.strCataOper, 4));
  if (!r.strCreateOper.trimmed().isEmpty())
    items << item(QString::fromUtf8("源编日期"), strFixedText(r.strCreateDate, 10))
          << item(QString::fromUtf8("源编"), strFixedText(r.strCreateOper, 4));
  items << item(QString::fromUtf8("编目级别"), strFixedText(r.strCatalogLevel, 1));
  // Only the flag "0" adds the item; a blank or other flag adds nothing.
  if (strFixedText(r.strOpacFlag, 1) == u"0")
    items << item(QStringLiteral("opac"), QString::fromUtf8("不可见"));
  if (link != LinkItem::None)
    items << item(QString::fromUtf8("规范"),
                  link == LinkItem::Linked ? QStringLiteral(" Y") : QStringLiteral(" N"));
  return items.join(u' ');
}

}  // namespace orvelt::editor
