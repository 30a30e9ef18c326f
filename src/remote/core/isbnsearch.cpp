/*
 * Asks a list of web sites in turn for the record of an ISBN and picks the longest decoded answer.
 * isbnSearchOne drives the work through its hooks: it builds the address, fetches, sorts the reply
 * with isbnAnswerKind and decodes a record into the site's entry. The ISBN travels out as
 * hexadecimal codes, and records come back as hexadecimal UTF-16 units. The failure count and
 * active flag live in the caller's site list, so a site switched off in one search is passed over
 * in the next while the flag stays false. strIsbnRecordLine is a separate step that rebuilds a
 * record's text.
 */
#include "remote/core/isbnsearch.h"

#include "common/environment.h"
#include "marc/iso2709.h"
#include "marc/marccodec.h"
#include "platform/gbk.h"

namespace orvelt::remote {

namespace {

// kAttempts limits the requests to one site within a search; kStrikes is the failure count at
// which a site is switched off.
constexpr int kAttempts = 3;
constexpr int kStrikes = 3;

int hexDigit(QChar c) {
  const char16_t u = c.unicode();
  if (u >= u'0' && u <= u'9') return u - u'0';
  if (u >= u'A' && u <= u'F') return u - u'A' + 10;
  if (u >= u'a' && u <= u'f') return u - u'a' + 10;
  return -1;
}

}  // namespace

// "A1" gives "4131" and "中" gives "D6D0". Numbers are not padded, so a byte below 0x10 adds a
// single digit.
QString strHexAnsiCodes(const QString &text) {
  const QByteArray bytes = gbk::encode(text);
  QString out;
  out.reserve(bytes.size() * 2);
  for (qsizetype i = 0; i < bytes.size(); ++i) {
    unsigned code = uchar(bytes[i]);
    // 0x81-0xFE lead a double-byte character; 0x80 (the euro sign) stands alone.
    if (code >= 0x81 && code <= 0xFE && i + 1 < bytes.size()) code = code << 8 | uchar(bytes[++i]);
    out += QString::number(code, 16).toUpper();
  }
  return out;
}

QString strObscureIsbn(const QString &isbn) {
  return strHexAnsiCodes(strScrambleText(isbn));
}

// The hexadecimal text holds only 0-9 and A-F, so it needs no percent-encoding.
QString strIsbnSearchUrl(const QString &address, const QString &isbn) {
  return address + QStringLiteral("/test/reader/opac_search.php?isbn=") + strObscureIsbn(isbn);
}

IsbnAnswer isbnAnswerKind(const QString &answer) {
  // Tested first, so a web page counts as no answer even when its text contains "null".
  if (answer.isEmpty() || answer.contains(QLatin1String("<BODY>"), Qt::CaseInsensitive))
    return IsbnAnswer::None;
  if (answer.contains(QLatin1String("null"))) return IsbnAnswer::NoRecord;
  return IsbnAnswer::Record;
}

// Groups end at ";", and only the last four characters of each count: "&#x4E2D;" gives the unit
// 4E2D, "中". One bad group refuses the whole answer and leaves decoded empty.
bool blnDecodeAnswer(const QString &answer, QString &decoded) {
  decoded.clear();
  const QChar *s = answer.constData();
  qsizetype pos = 0;
  qsizetype end = answer.size();
  QString out;
  out.reserve(answer.size() / 5 + 1);
  bool trimmedEnd = false;
  do {
    qsizetype stop = pos;
    while (stop < end && s[stop] != u';') ++stop;
    // The loop body runs at least once, so an empty answer is refused here too.
    if (stop - pos < 4) return false;
    int unit = 0;
    for (qsizetype i = stop - 4; i < stop; ++i) {
      const int d = hexDigit(s[i]);
      if (d < 0) return false;
      unit = unit << 4 | d;
    }
    out += QChar(char16_t(unit));
    pos = stop < end ? stop + 1 : end;
    // Trailing blanks are cut once, before the first loop test, so that a closing "<br>" followed
    // by blanks is still recognised as the end.
    if (!trimmedEnd) {
      while (end > pos && s[end - 1] == u' ') --end;
      trimmedEnd = true;
    }
    while (pos < end && s[pos] == u' ') ++pos;
  } while (pos < end && !(end - pos == 4 && QStringView(s + pos, 4) == QLatin1String("<br>")));
  decoded = std::move(out);
  return true;
}

QString strDecodeAnswer(const QString &answer) {
  QString decoded;
  blnDecodeAnswer(answer, decoded);
  return decoded;
}

IsbnSearchResult isbnSearchOne(QVector<typWebSite> &sites, const IsbnSearchHooks &hooks) {
  IsbnSearchResult result;
  // The window lets events run between requests, and its list may change
  // meanwhile: every entry is looked up again after each hook.
  for (int k = 0; k < sites.size(); ++k) {
    // Cleared for switched-off sites as well, because the choice at the end looks at every entry.
    sites[k].strAnswer.clear();
    if (!sites[k].blnEnabled || !sites[k].blnActive) continue;
    QString answer, failure;
    IsbnAnswer kind = IsbnAnswer::None;
    for (int attempt = 0; attempt < kAttempts && kind == IsbnAnswer::None; ++attempt) {
      // A false result ends the whole search at once, with no site chosen.
      if (!hooks.yield()) {
        result.ended = true;
        return result;
      }
      if (k >= sites.size()) break;
      const QString url = strIsbnSearchUrl(sites[k].strAddress, hooks.isbn());
      hooks.asking(k);
      IsbnFetch fetched = hooks.get(url);
      hooks.asking(-1);
      answer = std::move(fetched.answer);
      failure = std::move(fetched.failure);
      kind = isbnAnswerKind(answer);
      // A request that failed (no connection, an error status, a time-out,
      // a cut reply) is not made again for the ISBN: a server that is down
      // or drips costs one request, within the time-out.
      if (!failure.isEmpty()) break;
    }
    if (k >= sites.size()) break;
    // However many attempts were made, a site gets one strike per search: three empty replies
    // without a failure text count once.
    if (kind == IsbnAnswer::None) {
      sites[k].strFailure = failure;
      if (++sites[k].intFailures >= kStrikes) {
        sites[k].blnActive = false;
        hooks.connection(k, false);
      }
      continue;
    }
    // NoRecord also comes here, since a site that answers is connected even without a hit.
    sites[k].strFailure.clear();
    hooks.connection(k, true);
    // An answer that does not decode is no record from this server.
    if (kind == IsbnAnswer::Record && k < sites.size()) blnDecodeAnswer(answer, sites[k].strAnswer);
  }
  for (int k = 0; k < sites.size(); ++k) {
    // Only a strictly longer answer replaces the best, so a tie goes to the earlier site and empty
    // answers are never chosen: lengths 0, 812, 812 pick the second.
    const qsizetype best = result.site < 0 ? 0 : sites[result.site].strAnswer.size();
    if (sites[k].strAnswer.size() > best) result.site = k;
  }
  if (result.site >= 0) result.record = sites[result.site].strAnswer;
  return result;
}

// Any step that fails returns the record unchanged; parsed, which may be null, becomes true only
// when the text was rebuilt.
QString strIsbnRecordLine(const QString &record, bool unicode, int editMode, bool *parsed) {
  if (parsed) *parsed = false;
  if (!unicode) return record;
  typMarcRecord r;
  if (intParseIso2709(record, r) != 0 || r.intUnicode != 0) return record;
  namespace mc = orvelt::marc;
  mc::MarcCodecOptions o;
  o.units = mc::MarcUnits::Utf16;
  o.lineBreaks = mc::LineBreakRule::PairsBySetting;
  o.editMode = editMode;
  mc::MarcBuilt built;
  if (!mc::blnBuildMarcRows(r.strLeader, mc::marcRowsFromRecord(r), o, built)) return record;
  if (parsed) *parsed = true;
  return built.isoText();
}

}  // namespace orvelt::remote
