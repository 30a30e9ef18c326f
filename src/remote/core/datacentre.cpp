/*
 * Builds the request addresses for a union-catalogue data centre and takes its text replies apart.
 * A search reply first goes through blnDataCentreReply, which splits off the marker line; the rest
 * is what blnParseDataCentreList reads. The download address found there is the base for
 * strDataCentreRecordUrl, and the reply to that request is read by blnParseDataCentreRecord. Both
 * parsers walk their text with the Lines cursor. Nothing is kept between calls, so the caller
 * passes the gbk choice to each address builder.
 */
#include "remote/core/datacentre.h"

#include "common/sitesettings.h"
#include "marc/displayitem.h"
#include "platform/gbk.h"

namespace orvelt::remote {

bool blnDataCentreGbk() {
  return strSiteSetting(QStringLiteral("DataCentreGbk")).trimmed() == QLatin1String("1");
}

// With gbk false "中" becomes %E4%B8%AD, with gbk true %D6%D0. The encoded bytes are plain ASCII,
// so fromLatin1 loses nothing.
QString strDataCentreEncode(const QString &value, bool gbk) {
  return QString::fromLatin1(
      (gbk ? gbk::encode(value) : value.toUtf8()).toPercentEncoding(QByteArray(), QByteArray("~")));
}

QString strDataCentreSearchUrl(const QString &address, const QString &type, const QString &text,
                               bool gbk) {
  const QString content = text.trimmed();
  // The type is compared as text, not as a number: "02" and "15" pass, while "3" sorts after "20"
  // and gives no address.
  if (content.isEmpty() || type.isEmpty() || type > QLatin1String("20")) return QString();
  return address + QStringLiteral("?search_type=") + strDataCentreEncode(type, gbk) +
         QStringLiteral("&search_cont=") + strDataCentreEncode(content, gbk);
}

// A reply without a line feed is compared whole and leaves data empty. data is set even when the
// marker does not match, so the result must be checked before it is used.
bool blnDataCentreReply(const QString &reply, QString &data) {
  const qsizetype lf = reply.indexOf(u'\n');
  const QStringView marker = lf < 0 ? QStringView(reply) : QStringView(reply).left(lf);
  data = lf < 0 ? QString() : reply.mid(lf + 1);
  return marker == QStringView(kDataCentreMarker);
}

namespace {

// Takes the text before the next line feed off the front of the rest.
class Lines {
 public:
  // Only a reference is held, and next() returns views into it, so the text must outlive both the
  // cursor and the views.
  explicit Lines(const QString &text) : m_text(text) {}
  QStringView next() {
    // Reading past the end gives empty lines instead of failing; the list parser relies on this
    // for a last row that is cut short.
    if (m_pos >= m_text.size()) return {};
    const qsizetype lf = m_text.indexOf(u'\n', m_pos);
    const qsizetype end = lf < 0 ? m_text.size() : lf;
    const QStringView line = QStringView(m_text).mid(m_pos, end - m_pos);
    m_pos = lf < 0 ? m_text.size() : lf + 1;
    return line;
  }
  bool atEnd() const { return m_pos >= m_text.size(); }
  // Nothing but line breaks and blanks is left.
  bool onlyBlankLeft() const { return QStringView(m_text).mid(m_pos).trimmed().isEmpty(); }

 private:
  const QString &m_text;
  qsizetype m_pos = 0;
};

}  // namespace

// Reads the address, the count n, then rows of n lines each until only blanks are left. On refusal
// the list already holds strUrl but no rows.
bool blnParseDataCentreList(const QString &data, DataCentreList &list, QString &error) {
  list = DataCentreList();
  // A reply of the marker alone lists nothing.
  if (data.trimmed().isEmpty()) return true;
  Lines lines(data);
  list.strUrl = lines.next().toString();
  const QString count = lines.next().trimmed().toString();
  bool ok = !count.isEmpty();
  // isDigit also accepts digits of other scripts, hence the ASCII test beside it.
  for (QChar c : count) ok = ok && c.isDigit() && c.unicode() < 128;
  // More than four characters become 0, which the range test below refuses, so toInt cannot
  // overflow.
  const int n = ok && count.size() <= 4 ? count.toInt() : 0;
  if (n < kDataCentreMinFields || n > kDataCentreMaxFields) {
    error = QString::fromUtf8("E数据中心返回的数据格式不正确：每条记录的行数应为%1到%2，而不是“%3”。")
                .arg(kDataCentreMinFields)
                .arg(kDataCentreMaxFields)
                .arg(count.left(20));
    return false;
  }
  list.intFields = n;
  for (int row = 0;; ++row) {
    // Index 0 stays empty, so an index is the list's column number. As n is at least 5, the
    // highest index written below, 6, exists.
    QStringList cells(n + 3);
    for (int field = 1; field <= n; ++field) {
      const QString text = lines.next().toString();
      switch (field) {
        case 1:
        case 2:
          cells[field] = text;
          break;
        case 3: {
          // The title row is cut at a bare "/", a hit only at "/ ", so a slash inside a title
          // survives: "A/B / C" gives "A/B" and "C". This split moves the later fields one column
          // on.
          const QString cut = row == 0 ? QStringLiteral("/") : QStringLiteral("/ ");
          const qsizetype at = text.indexOf(cut);
          cells[3] = (at < 0 ? text : text.left(at)).trimmed();
          cells[4] = at < 0 ? QString() : text.mid(at + cut.size()).trimmed();
          break;
        }
        case 4:
          cells[5] = text;
          break;
        case 5:
          // The heading is fixed; a hit keeps what stands before the first slash, so "I247.5/123"
          // gives "I247.5".
          cells[6] = row == 0 ? QString::fromUtf8("分类号") : text.section(u'/', 0, 0);
          break;
        // Further fields are still read, which keeps the cursor in step with the rows, but their
        // cells stay empty.
        default:
          break;
      }
    }
    list.rows.append(cells);
    if (lines.atEnd() || lines.onlyBlankLeft()) break;
  }
  return true;
}

QString strDataCentreRecordUrl(const QString &url, const QString &marcNo, const QString &libId,
                               bool gbk) {
  return url + QStringLiteral("?marc_no=") + strDataCentreEncode(marcNo, gbk) +
         QStringLiteral("&lib_id=") + strDataCentreEncode(libId, gbk);
}

namespace {

// The format decides: 801 is dropped from CNMARC and kept in USMARC, 040 the other way round.
bool isLocalField(const QString &tag, bool usmarc) {
  if (tag.startsWith(u'9')) return true;
  static const QStringList cn{"001", "005", "092", "098", "099", "801"};
  static const QStringList us{"001", "005", "040", "090", "092", "094", "095", "096", "099"};
  return (usmarc ? us : cn).contains(tag);
}

}  // namespace

bool blnParseDataCentreRecord(const QString &reply, DataCentreRecord &record) {
  record = DataCentreRecord();
  Lines lines(reply);
  auto line = [&lines] {
    QStringView l = lines.next();
    if (l.endsWith(u'\r')) l.chop(1);
    return l;
  };
  QStringView leader;
  while (!lines.atEnd()) {
    leader = line();
    if (!leader.trimmed().isEmpty()) break;
  }
  if (leader.trimmed().isEmpty()) return false;
  record.strLeader = leader.toString();
  bool usmarc = false;
  while (!lines.atEnd()) {
    const QStringView text = line();
    if (text.trimmed().isEmpty()) break;
    QString field = text.toString();
    // Done before the line is split, so fixed and variable fields are treated alike. A line "2001
    // $aTitle" then gives tag 200, indicators "1 " and data starting with the delimiter.
    field.replace(u'$', QChar(MarcSubfieldDelim));
    orvelt::marc::MarcRow row;
    row.strTag = field.left(3);
    if (blnIsFixedField(row.strTag)) {
      row.strData = field.mid(3);
    } else {
      row.strInd = field.mid(3, 2);
      row.strData = field.mid(5);
    }
    if (row.strTag == QLatin1String("008")) usmarc = true;
    record.rows.append(row);
  }
  // The last line before the end is no field.
  if (!record.rows.isEmpty()) record.rows.removeLast();
  if (usmarc) {
    record.strMarcType = QStringLiteral("U");
    record.strDocType = QStringLiteral("02");
  }
  // Filtering waits until the format is known and the last row is gone; done earlier, a local
  // field at the end would cost a wanted field its place.
  QVector<orvelt::marc::MarcRow> kept;
  kept.reserve(record.rows.size());
  for (const orvelt::marc::MarcRow &r : record.rows)
    if (!isLocalField(r.strTag, usmarc)) kept.append(r);
  record.rows = std::move(kept);
  return true;
}

}  // namespace orvelt::remote
