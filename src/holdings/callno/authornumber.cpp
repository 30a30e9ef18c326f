/*
 * Forms the book number of a call number from an author heading, by table lookups that depend on
 * the rule set and on whether the record type is "C". strAuthorNumber puts the class number and
 * separator first and hands that prefix to one rule function, which appends its part. The Chinese
 * rules find the longest table entry that begins the heading and then use the syllables after it;
 * the Cutter rule walks ever shorter beginnings of the name. A nullopt travels up unchanged to the
 * caller, while a lookup that finds nothing usually returns the text formed so far.
 */
#include "holdings/callno/authornumber.h"

#include <cmath>

#include "common/db.h"
#include "common/dblike.h"
#include "common/codetables.h"
#include "common/dbstatement.h"
#include "common/environment.h"
#include "common/strutil.h"
#include "platform/dbconnection.h"

namespace orvelt::callno {
namespace {

// An empty text is a null to the tables' statements, as it is to Oracle:
// it equals nothing.
DbStatement &value(DbStatement &st, const QString &text) {
  return text.isEmpty() ? st.null() : st.text(text);
}

// Separates a failed query (nullopt) from one that found no rows (an empty result). The return
// code also stays in the shared g_intDbRet.
std::optional<typSelectResult> select(const DbStatement &st) {
  typSelectResult r;
  g_intDbRet = LIB_DB_Select(st, r);
  if (g_intDbRet < 0) return std::nullopt;
  return r;
}

// The table numbers are 16-bit: a value read as a number (the leading
// number of the text, a fraction rounded half to even) and kept only when
// it fits.
std::optional<qint16> number16(double v) {
  const double r = std::nearbyint(v);
  // The range test is negated so that a NaN, which fails every comparison, is refused as well.
  if (!(r >= -32768 && r <= 32767)) return std::nullopt;
  return qint16(r);
}

std::optional<qint16> leading16(const QString &text) {
  return number16(orvelt::codes::leadingNumber(text));
}

// Three digits at least, a sign before them.
QString format000(int n) {
  // 7 gives "007", -7 gives "-007" and 1234 stays "1234".
  const QString digits = QString::number(std::abs(n)).rightJustified(3, u'0');
  return n < 0 ? QLatin1Char('-') + digits : digits;
}

QString separator() {
  return varGetSysPara(20).toString().left(1);
}

QString codeAndFufen(const typSelectResult &r, int row) {
  return r.text(0, row) + QLatin1Char('/') + r.text(1, row);
}

// The leading entry, the first syllable and the two after it.
struct Heading {
  QString firstWord, firstPY, secondPY, thirdPY;
};

// nullopt: the query failed. A heading without an entry has firstWord "".
std::optional<Heading> leadingEntry(const QString &author, const QString &authorPY) {
  // Splits the heading into its table entry and the syllables that follow. With the entry "欧阳" and
  // the pinyin "OU YANG XIU", firstPY is "OU", secondPY "XIU" and thirdPY empty.
  Heading h;
  if (author.isEmpty()) return h;
  const std::optional<typSelectResult> rows = varQueryAuthCharPrefix(author.left(1));
  if (!rows) return std::nullopt;
  // The rows come longest first, so the first one that begins the heading is the most specific:
  // "欧阳" wins over "欧" for "欧阳修".
  for (int i = 0; i < rows->lngRecordCount; ++i) {
    const QString entry = rows->text(0, i);
    if (!entry.isEmpty() && author.startsWith(entry)) {
      h.firstWord = entry;
      break;
    }
  }
  if (h.firstWord.isEmpty()) return h;
  QString py = authorPY;
  // One syllable is taken off for each character of the entry, which leaves py at the first
  // syllable after it. Only the first of them is kept.
  for (qsizetype i = 0; i < h.firstWord.size(); ++i) {
    const QString word = strPopWord(py);
    if (i == 0) h.firstPY = word;
  }
  h.secondPY = strPopWord(py);
  h.thirdPY = strPopWord(py);
  return h;
}

std::optional<QString> chineseStandard(const QString &result, const QString &author,
                                       const QString &authorPY) {
  // The pinyin initial is added before any lookup, so a heading without a table entry still gets
  // class, separator and initial.
  QString out = result + authorPY.left(1);
  const std::optional<Heading> h = leadingEntry(author, authorPY);
  if (!h) return std::nullopt;
  if (h->firstWord.isEmpty()) return out;
  QString code = strAuthCharCode(h->firstWord, h->firstPY, h->secondPY);
  // strPopToken takes the part before the slash out of code and leaves the rest, so base has to be
  // read before fufen.
  const std::optional<qint16> base = leading16(strPopToken(code, QStringLiteral("/")));
  const std::optional<qint16> fufen = leading16(code);
  if (!base || !fufen) return std::nullopt;
  int extra = 0;
  // The addition comes from the first letter of the third syllable (type "S") or else from the
  // last letter of the second (type "D"). After the entry "王", "WANG XIAO MING" looks up "S" with
  // "M", and "WANG WEI" looks up "D" with "I". A second syllable of a single letter adds nothing;
  // a missing one asks with an empty letter, which matches no row.
  if (!h->thirdPY.isEmpty())
    extra = intAuthFufenNum(QString::number(*fufen), QStringLiteral("S"), h->thirdPY.left(1));
  else if (h->secondPY.size() != 1)
    extra = intAuthFufenNum(QString::number(*fufen), QStringLiteral("D"), h->secondPY.right(1));
  // With base 712 and an addition of 3 the number is 715. The sum is formed as a double and
  // checked again, since two values that fit can add up to one that does not.
  const std::optional<qint16> sum = number16(double(*base) + extra);
  if (!sum) return std::nullopt;
  return out + format000(*sum);
}

std::optional<QString> chineseAuthCode(const QString &result, const QString &author,
                                       const QString &authorPY) {
  const QString out = result + authorPY.left(1);
  const std::optional<Heading> h = leadingEntry(author, authorPY);
  if (!h) return std::nullopt;
  if (h->firstWord.isEmpty()) return out;
  const QString code = strAuthCodeByPinyin(h->firstWord, h->firstPY, h->secondPY);
  // The code is read back as a whole number: no code, or one that is no
  // number, leaves the key without effect.
  double v = 0;
  if (!orvelt::codes::isWholeNumber(code, &v)) return std::nullopt;
  const std::optional<qint16> n = number16(v);
  if (!n) return std::nullopt;
  // Written without padding: 7 stays "7", where chineseStandard would write "007".
  return out + QString::number(*n);
}

// Tries four steps from narrow to wide: the first two characters exactly, the first character
// exactly, entries beginning with the first character, and finally the stroke of the second
// character to choose among several such entries. The pinyin initial plays no part in this rule.
std::optional<QString> chineseStrokeCode(const QString &result, const QString &author) {
  if (author.isEmpty()) return result;
  const auto byCharacter = [](const QString &text) {
    DbStatement st = DbStatement::sql(
        u"select \"character\",code from auth_hy_code where "
        u"\"character\"=");
    value(st, text);
    return select(st);
  };
  for (const QString &start : {author.left(2), author.left(1)}) {
    const std::optional<typSelectResult> rows = byCharacter(start);
    if (!rows) return std::nullopt;
    // Only a single row settles the code; several rows for the same text count as no answer and
    // the search goes on.
    if (rows->lngRecordCount == 1) return result + rows->text(1, 0);
  }
  DbStatement like = DbStatement::sql(
      u"select \"character\",code from auth_hy_code where "
      u"\"character\" like ");
  like.like(likePattern(author.left(1), LikeWildcards::Kept));
  const std::optional<typSelectResult> rows = select(like);
  if (!rows) return std::nullopt;
  if (rows->lngRecordCount == 0) return result;
  if (rows->lngRecordCount == 1) return result + rows->text(1, 0);
  DbStatement strokeSt =
      DbStatement::sql(u"select stroke from auth_hy_stroke where \"character\" = ");
  value(strokeSt, author.mid(1, 1));
  // This goes through the shared g_varResult and overwrites what was there; the entries in rows
  // are a local copy and survive.
  g_intDbRet = LIB_DB_Select(strokeSt, g_varResult);
  if (g_intDbRet < 0) return std::nullopt;
  const QString stroke = g_varResult.lngRecordCount > 0 ? g_varResult.text(0, 0) : QString();
  // In these entries the second character is compared with the stroke, not with the heading's
  // second character. Without a stroke row the text is empty, which equals only an entry that has
  // no second character.
  for (int i = 0; i < rows->lngRecordCount; ++i)
    if (rows->text(0, i).mid(1, 1) == stroke) return result + rows->text(1, i);
  return result;
}

std::optional<QString> cutter(const QString &result, const QString &author) {
  const QString name = strNormalizeCutterName(author);
  // The walk compares by character code, so the rows must come in that
  // order whatever the server's collation.
  const orvelt::db::Connection *c = LIB_DB_Connection();
  const QString order = c && c->backend() == orvelt::db::Backend::PostgreSQL
                            ? QStringLiteral(" ORDER BY auth_name COLLATE \"C\"")
                            : QStringLiteral(" ORDER BY auth_name");
  // The longest beginning of the name that has table entries is tried first. If none of its
  // entries can be taken, because the name sorts before the first, the walk goes on with a shorter
  // beginning and so a wider set of neighbours.
  for (qsizetype n = name.size(); n >= 1; --n) {
    QString prefix = name.left(n);
    // A beginning that ends at the comma is looked up without it, so "SMITH," searches for entries
    // beginning with "SMITH".
    if (prefix.endsWith(u',')) prefix.chop(1);
    DbStatement st =
        DbStatement::sql(u"SELECT auth_code,auth_name FROM cartable  WHERE auth_name like ");
    st.like(likePattern(prefix, LikeWildcards::Kept)).append(order);
    const std::optional<typSelectResult> rows = select(st);
    if (!rows) return std::nullopt;
    const int count = rows->lngRecordCount;
    if (count == 0) continue;
    // The comparison text is one character longer than the beginning searched for, so that it can
    // be placed among the entries found. At full length it is the whole name.
    const QString s = name.left(n + 1);
    // An equal entry is taken, otherwise the nearest one below. For "SMITH" with "SMIL" as the
    // only entry under "SMI", s is "SMIT", which sorts after it, so "SMIL" is taken. With only
    // "SMIV" there, nothing fits; under "SM" s becomes "SMI", and "SMA" is taken when it stands
    // directly before "SMIV".
    for (int i = 0; i < count; ++i) {
      const QString entry = rows->text(1, i);
      int taken = -1;
      if (entry == s)
        taken = i;
      else if (i > 0 && rows->text(1, i - 1) < s && s < entry)
        taken = i - 1;
      else if (i == count - 1 && s > entry)
        taken = i;
      if (taken >= 0) return result + name.left(1) + rows->text(0, taken).trimmed();
    }
  }
  return result;
}

}  // namespace

QString strNormalizeCutterName(const QString &name) {
  QString s = name;
  if (s.startsWith(QLatin1String("MC"))) s = QStringLiteral("MAC") + s.mid(2);
  if (s.startsWith(QLatin1String("M'"))) s = QStringLiteral("MAC") + s.mid(2);
  // The loop does not stop at the first hit, so articles in this order fall one after another:
  // "THE A B" becomes "B". The comparison is case-sensitive and expects capitals.
  for (const char *article : {"THE ", "AN ", "A "})
    if (s.startsWith(QLatin1String(article))) s = s.mid(qsizetype(qstrlen(article)));
  s.replace(QChar(0x0419), QChar(0x0418));  // Й -> И
  int start = 0;
  return strReplaceStr(s, QStringLiteral(", "), QStringLiteral(","), start);
}

std::optional<typSelectResult> varQueryAuthCharPrefix(const QString &strHZ) {
  // DISTINCT with an order by an expression outside the select list is a
  // sub-select, which both backends take.
  DbStatement st = DbStatement::sql(
      u"SELECT chn_char FROM (SELECT distinct chn_char FROM auth_char WHERE chn_char like ");
  st.like(likePattern(strHZ, LikeWildcards::Kept)).append(u") t ORDER BY LENGTH(chn_char) DESC");
  return select(st);
}

QString strAuthCharCode(const QString &strFirstWord, const QString &strFirstPY,
                        const QString &strSecondPY) {
  const QString firstPY = strFirstPY.toUpper();
  if (!strSecondPY.isEmpty()) {
    // Shortens the next syllable letter by letter until a row's range holds it: "XIAO", "XIA",
    // "XI", "X". A failed query only moves on to the next shorter beginning.
    for (qsizetype n = strSecondPY.size(); n >= 1; --n) {
      const QString letters = strSecondPY.left(n);
      DbStatement st =
          DbStatement::sql(u"SELECT code_num,fufen_no,pinyin FROM auth_char  WHERE chn_char = ");
      value(st, strFirstWord).append(u" AND top_py<=").text(letters).append(u" AND btm_py>=");
      st.text(letters);
      std::optional<typSelectResult> rows = select(st);
      if (!rows) continue;
      // A pinyin in the first row means the entry has more than one reading to tell apart, so the
      // query is repeated for the heading's own reading.
      if (rows->lngRecordCount > 0 && !rows->text(2, 0).trimmed().isEmpty()) {
        DbStatement reading =
            DbStatement::sql(u"SELECT code_num,fufen_no,pinyin FROM auth_char  WHERE top_py<=");
        reading.text(letters).append(u" AND btm_py>=").text(letters);
        reading.append(u" AND upper(pinyin)=");
        value(reading, firstPY).append(u" AND chn_char = ");
        value(reading, strFirstWord);
        rows = select(reading);
        if (!rows) continue;
      }
      // A single row without a pinyin holds for every reading; otherwise the row's pinyin must
      // equal the first syllable.
      if (rows->lngRecordCount == 1 && rows->text(2, 0).trimmed().isEmpty())
        return codeAndFufen(*rows, 0);
      for (int i = 0; i < rows->lngRecordCount; ++i)
        if (rows->text(2, i).toUpper() == firstPY) return codeAndFufen(*rows, i);
    }
    // With a next syllable there is no falling back to the entry alone, which the statements below
    // are for.
    return {};
  }
  DbStatement st = DbStatement::sql(u"SELECT code_num,fufen_no FROM auth_char  WHERE chn_char = ");
  value(st, strFirstWord);
  // One row for the entry needs no range. With several, the same statement is narrowed to the row
  // without a range and run again.
  if (const auto rows = select(st); rows && rows->lngRecordCount == 1)
    return codeAndFufen(*rows, 0);
  // Oracle keeps no empty texts: a range of two empty texts is no range.
  st.append(u" AND (top_py is null OR top_py = '') AND (btm_py is null OR btm_py = '')");
  if (const auto rows = select(st); rows && rows->lngRecordCount == 1)
    return codeAndFufen(*rows, 0);
  return {};
}

QString strAuthCodeByPinyin(const QString &strFirstWord, const QString &,
                            const QString &strSecondPY) {
  // An empty syllable binds null in the range test, so the first query finds nothing and the
  // entry's rows without regard to range decide.
  const QString letter = strSecondPY.left(1);
  DbStatement st = DbStatement::sql(u"SELECT code_num FROM auth_code  WHERE top_py<=");
  value(st, letter).append(u" AND btm_py>=");
  value(st, letter).append(u" AND chn_char = ");
  value(st, strFirstWord);
  if (const auto rows = select(st); rows && rows->lngRecordCount > 0) return rows->text(0, 0);
  DbStatement any = DbStatement::sql(u"SELECT code_num FROM auth_code  WHERE chn_char = ");
  value(any, strFirstWord);
  if (const auto rows = select(any); rows && rows->lngRecordCount > 0) return rows->text(0, 0);
  return {};
}

int intAuthFufenNum(const QString &FuFen_no, const QString &NameType, const QString &Inial) {
  DbStatement st = DbStatement::sql(u"SELECT num FROM auth_fufen WHERE fufen_no=");
  value(st, FuFen_no).append(u" AND NameType=");
  value(st, NameType).append(u" AND inial=");
  value(st, Inial);
  const std::optional<typSelectResult> rows = select(st);
  if (!rows || rows->lngRecordCount != 1) return 0;
  // A number outside the 16-bit range counts as 0, as a missing row does.
  return leading16(rows->text(0, 0)).value_or(0);
}

std::optional<QString> strAuthorNumber(const QString &strCls, const QString &strAuthor,
                                       const QString &strAuthorPY, const QString &strMarcType) {
  return strAuthorNumber(strCls, strAuthor, strAuthorPY, strMarcType, siteVariant());
}

std::optional<QString> strAuthorNumber(const QString &strCls, const QString &strAuthor,
                                       const QString &strAuthorPY, const QString &strMarcType,
                                       SiteVariant variant) {
  const QString result = strCls + separator();
  const bool chinese = strMarcType == QLatin1String("C");
  // LetterMark uses no tables and so cannot fail: "C" and the pinyin initial, or "L" and the
  // heading's first letter. The other variants differ only for Chinese records; the rest get a
  // Cutter number.
  switch (variant) {
    case SiteVariant::LetterMark:
      return chinese ? result + QLatin1Char('C') + strAuthorPY.left(1)
                     : result + QLatin1Char('L') + strAuthor.left(1);
    case SiteVariant::StrokeCode:
      return chinese ? chineseStrokeCode(result, strAuthor) : cutter(result, strAuthor);
    case SiteVariant::AuthCode:
      return chinese ? chineseAuthCode(result, strAuthor, strAuthorPY) : cutter(result, strAuthor);
    default:
      return chinese ? chineseStandard(result, strAuthor, strAuthorPY) : cutter(result, strAuthor);
  }
}

}  // namespace orvelt::callno
