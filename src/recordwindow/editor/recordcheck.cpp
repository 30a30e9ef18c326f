/*
 * Runs a record in the editor grid through its checks and gathers one row per problem and a single
 * result code. checkRecordGrid looks for missing mandatory fields, sends each field row through
 * intCheckField, then has the codes and the ISBNs looked up. The stages append to one shared list,
 * and a later stage changes the code only where its finding outranks what is already there. The
 * subfield searches move a cursor kept in the grid, so it is reset before each new search.
 */
#include "recordwindow/editor/recordcheck.h"

#include "common/codetables.h"
#include "common/u8.h"
#include "marc/cataparam.h"
#include "marc/displayitem.h"
#include "marc/isbn.h"

namespace orvelt::editor {

namespace {

// Gives null for a format outside the table. intCheckField dereferences the result without a test,
// which depends on intFindFieldInfo having found a rule for that format first.
const QVector<typFieldInfo> *rulesOf(int format) {
  return format >= 0 && format < int(g_arrFieldInfo.size()) ? &g_arrFieldInfo[size_t(format)]
                                                            : nullptr;
}

// Takes the smaller of the stored count and the real table size, so an index below the result is
// valid in the vector. An unknown format such as -1 gives 0, and the mandatory loop of
// checkRecordGrid then does nothing.
int ruleCount(int format) {
  const QVector<typFieldInfo> *rules = rulesOf(format);
  return rules ? std::min<int>(g_intFieldInfoCount[size_t(format)], int(rules->size())) : 0;
}

// A flag's numeric value; false when the flag is no number.
bool flagValue(const QString &flag, double *value) {
  return orvelt::codes::isWholeNumber(flag, value);
}

// Compares column 0 without regard to case by upper-casing both sides, row by row. The code is not
// trimmed, so blanks in it count as characters.
bool inCodeTable(const typSelectResult &table, const QString &code) {
  const QString wanted = code.toUpper();
  for (int r = 0; r < table.lngRecordCount; ++r)
    if (table.text(0, r).toUpper() == wanted) return true;
  return false;
}

}  // namespace

// The letters are matched in upper case, so the caller upper-cases and trims first: "NYU" gives
// "US", "ENK" gives "UK", and "FR", left two long by the trim, comes back as it is.
QString strUsPlaceCountry(const QString &place) {
  if (place.size() != 3) return place;
  switch (place.at(2).unicode()) {
    case u'U':
      return QStringLiteral("US");
    case u'C':
      return QStringLiteral("CA");
    case u'K':
      return QStringLiteral("UK");
    case u'A':
      return QStringLiteral("AU");
    default:
      return place.left(2);
  }
}

// The first problems return at once, because the later tests need a rule, some data and a leading
// delimiter. From the repeat test on, failures are collected in one flag, so a single call can
// report several problems of the row.
int intCheckField(EditorGrid &grid, int row, int format, QVector<CheckRow> &rows) {
  const QString tag = grid.varGetGridTag(row);
  auto add = [&](const QString &message) { rows.append({tag, message}); };
  const int ruleRow = intFindFieldInfo(format, tag);
  if (ruleRow < 0) {
    add(u8("不存在该字段"));
    return 0;
  }
  const typFieldInfo &rule = (*rulesOf(format))[ruleRow];
  const QString data = grid.strGetGridData(row);
  const QString trimmed = data.trimmed();
  if (trimmed.isEmpty()) {
    add(u8("字段内容为空"));
    return 0;
  }
  const QChar delim = grid.displayDelimiter();
  // Tags 001 and 003 and the fixed fields hold plain data without subfields, so they are exempt.
  // Reading the first character relies on the empty case having returned above.
  if (tag != u"001" && tag != u"003" && !blnIsFixedField(tag) && trimmed.at(0) != delim) {
    add(u8("字段内容开始缺少子字段标识"));
    return 0;
  }

  // A rule whose repeatable flag is no number cannot be applied: the row
  // fails, and says why, rather than refusing a save with no reason shown.
  double repeatable = 0;
  if (!flagValue(rule.strRepeatable, &repeatable)) {
    add(u8("字段规则有误：可重复标志“") + rule.strRepeatable + u8("”不是数字"));
    return 0;
  }
  bool failed = false;
  if (repeatable == 0) {
    // Looks only at the rows below, so a pair of equal tags is reported once. With the tag on rows
    // 5, 8 and 9, row 5 adds two messages, row 8 one and row 9 none.
    for (int r = row + 1; r < grid.rows(); ++r) {
      if (grid.varGetGridTag(r) != tag) continue;
      add(u8("该字段不可以重复"));
      failed = true;
    }
  }

  const QString ind = grid.varGetGridInd(row);
  // Blanks are turned into underscores because the rule's list of allowed values writes a blank
  // that way. A one-character indicator is tested against both lists, and an empty one skips both
  // tests.
  if (!ind.isEmpty()) {
    auto blankAsUnderscore = [](QChar c) { return c == u' ' ? QChar(u'_') : c; };
    const QChar i1 = blankAsUnderscore(ind.front());
    const QChar i2 = blankAsUnderscore(ind.back());
    if (!rule.strInd1.contains(i1)) {
      add(u8("第一位指示符不正确"));
      failed = true;
    }
    if (!rule.strInd2.contains(i2)) {
      add(u8("第二位指示符不正确"));
      failed = true;
    }
  }

  // Each display delimiter starts a subfield: the character after it is the
  // code, the value runs up to the next delimiter or the end.
  QString codes;
  // Part 0 is the text before the first delimiter, so the loop starts at 1. With "$" as the
  // delimiter, "$aTitle$b" gives the codes "ab" and reports b as empty. The parts are views into
  // data, which must stay unchanged while they are used.
  const QList<QStringView> parts = QStringView(data).split(delim);
  for (qsizetype i = 1; i < parts.size(); ++i) {
    const QString code = parts[i].left(1).toString();
    codes += code;
    if (parts[i].mid(1).trimmed().isEmpty()) {
      add(code + u8("子字段为空"));
      failed = true;
    }
  }

  QString leftover = codes;
  // Removing each ruled code in all its occurrences leaves just the codes that have no rule:
  // "aabx" with rules for a and b leaves "x". Repeats are counted in codes, which stays whole, so
  // a is still seen twice there.
  for (const typSubFieldInfo &sub : rule.arrSubField) {
    const QString &code = sub.strCode;
    if (!code.isEmpty()) leftover.remove(code, Qt::CaseSensitive);
    if (sub.strMandatory == u"1" && !codes.contains(code, Qt::CaseSensitive)) {
      add(u8("必备子字段不存在"));
      failed = true;
    }
    if (sub.strRepeatable == u"0" && !code.isEmpty() && codes.count(code, Qt::CaseSensitive) >= 2) {
      add(u8("不可重复子字段重复"));
      failed = true;
    }
  }

  // Fields that embed other fields carry any codes.
  const bool embeds = (tag >= u"400" && tag < u"500") || tag == u"604";
  if (!embeds && !leftover.isEmpty()) {
    add(leftover + u8("为不应该存在的子字段"));
    failed = true;
  }
  return failed ? 0 : -1;
}

// Reads the first 101 $a and 102 $a; later occurrences are not looked at. The reset before each
// lets the second search start at the top, wherever the first one stopped.
int intCheckLangCountry(EditorGrid &grid, const QString &marcType, QVector<CheckRow> &rows) {
  QString lang, country;
  const bool cn = marcType == u"C";
  if (cn) {
    grid.subResetGridCursor();
    lang = grid.strGetGridSubField(QStringLiteral("101a"));
    grid.subResetGridCursor();
    country = grid.strGetGridSubField(QStringLiteral("102a"));
  } else if (marcType == u"U") {
    // A row number at or past the end means the field was not found. Data too short for the
    // positions gives empty text, which passes as absent. The country is trimmed, so three blanks
    // pass too, while a language of three blanks is looked up as it stands.
    const int row = grid.intFindGridRow(QStringLiteral("008"));
    const QString f = row < grid.rows() ? grid.strGetGridData(row) : QString();
    lang = f.mid(35, 3);
    country = strUsPlaceCountry(f.mid(15, 3).toUpper().trimmed());
  } else {
    return -1;
  }

  int result = -1;
  if (!lang.isEmpty() && !inCodeTable(g_arrLanguage, lang)) {
    rows.append(
        cn ? CheckRow{QStringLiteral("101"),
                      u8("a子字段的内容不在语种代码表中,请修改正确或在系统管理中添加新的语种代码")}
           : CheckRow{QStringLiteral("008"),
                      u8("35-37位不在语种代码表中,请修改正确或在系统管理中添加新的语种代码")});
    result = 0;
  }
  if (!country.isEmpty() && !inCodeTable(g_arrCountry, country)) {
    rows.append(
        cn ? CheckRow{QStringLiteral("102"),
                      u8("a子字段的内容不在国家代码表中,请修改正确或在系统管理中添加新的国家代码")}
           : CheckRow{QStringLiteral("008"),
                      u8("15-17位不在国家代码表中,请修改正确或在系统管理中添加新的国家代码")});
    result = 0;
  }
  return result;
}

// The code keeps the gravest finding: -1 is never overwritten, and -2 replaces -3. A record with
// an unknown language and a bad ISBN returns -2; with a mandatory field missing as well it returns
// -1.
CheckResult checkRecordGrid(EditorGrid &grid, const QString &marcType, int format) {
  CheckResult out;
  const int n = grid.rows();

  // Mandatory fields; the first two rules of a table are never reported.
  const int count = ruleCount(format);
  for (int i = 2; i < count; ++i) {
    const typFieldInfo &rule = (*rulesOf(format))[i];
    double mandatory = 0;
    // A mandatory flag that is no number skips the rule here, unlike the repeatable flag, which
    // fails the row.
    if (!flagValue(rule.strMandatory, &mandatory) || mandatory != 1) continue;
    bool present = false;
    for (int r = LeaderRow; r < n && !present; ++r) present = grid.varGetGridTag(r) == rule.strTag;
    if (!present) {
      out.arrRows.append({rule.strTag, u8("必备字段不存在")});
      out.intCode = -1;
    }
  }

  for (int r = FirstFieldRow; r < n; ++r)
    if (intCheckField(grid, r, format, out.arrRows) == 0) out.intCode = -1;

  if (intCheckLangCountry(grid, marcType, out.arrRows) == 0 && out.intCode != -1) out.intCode = -3;

  QString spec, tag;
  if (marcType == u"C") {
    spec = QStringLiteral("010a");
    tag = QStringLiteral("010");
  } else if (marcType == u"U") {
    spec = QStringLiteral("020a");
    tag = QStringLiteral("020");
  }
  if (!spec.isEmpty()) {
    grid.subResetGridCursor();
    // Each call continues from the cursor to the next occurrence, and an empty answer ends the
    // loop. Without the reset above, the search would start wherever the country lookup left the
    // cursor.
    for (;;) {
      const QString value = grid.strGetGridSubField(spec);
      if (value.isEmpty()) break;
      const QString isbn = value.toUpper().trimmed();
      if (bCheckIsbn(isbn)) continue;
      out.arrRows.append({tag, QStringLiteral("ISBN ") + isbn + u8(" 存在错误")});
      if (out.intCode != -1) out.intCode = -2;
    }
  }
  return out;
}

}  // namespace orvelt::editor
