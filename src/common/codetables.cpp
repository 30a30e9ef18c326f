/*
 * Loads the code tables from the database into global arrays and answers questions about them: the
 * name for a code, its row, or a property. Column 0 of an array is the key the searches compare,
 * and the other columns follow the order of its SELECT. intLoadBaseCodes has to fill the arrays
 * before the lookups can find anything. A few fixed code lists are compiled in and need no
 * loading. The number reader at the top serves both key comparison and the rounding of a property.
 */
#include "common/codetables.h"

#include <cmath>
#include <exception>

#include "common/db.h"
#include "common/errorreport.h"

// Shared by the whole program and replaced one by one in intLoadBaseCodes. A row index is good
// only until the next load.
typSelectResult g_arrLocation;
typSelectResult g_arrCircType;
typSelectResult g_arrCircTypeSort;
typSelectResult g_arrClsScheme;
typSelectResult g_arrClsGroup;
typSelectResult g_arrDocType;
typSelectResult g_arrCarrier;
typSelectResult g_arrGetMode;
typSelectResult g_arrLanguage;
typSelectResult g_arrCountry;
typSelectResult g_arrReaderType;
typSelectResult g_arrLendGrade;
typSelectResult g_arrWorker;
typSelectResult g_arrDepartment;
typSelectResult g_arrCircRule;
typSelectResult g_arrRuleComp;
typSelectResult g_arrStatType;
typSelectResult g_arrStatTemplate;
typSelectResult g_arrViolate;
typSelectResult g_arrCloseDay;
typSelectResult g_arrOpenTime;
// Only departments in use; g_arrDepartment holds all of them, so names of departments no longer
// used can still be found.
typSelectResult g_arrDepartmentUsed;
typSelectResult g_arrLocaGroup;
typSelectResult g_arrGroupRuleComp;
typSelectResult g_arrLimitType;

namespace orvelt::codes {

namespace {

// Only space and tab count; a line break ends a number.
bool isBlank(QChar c) {
  return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

// Reads the number at the start of text into digits; returns the position
// after it.
qsizetype scanNumber(const QString &text, QString *digits) {
  // Blanks are skipped even between digits. " - 1 2.5x" puts "-12.5" into digits and returns 8,
  // the position of the x. The position follows the last digit or point taken, so trailing blanks
  // are not included.
  qsizetype i = 0;
  const qsizetype n = text.size();
  auto skip = [&] {
    while (i < n && isBlank(text.at(i))) ++i;
  };
  skip();
  if (i < n && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-'))) {
    digits->append(text.at(i++));
    skip();
  }
  bool point = false;
  bool anyDigit = false;
  qsizetype end = i;
  for (; i < n; ++i) {
    const QChar c = text.at(i);
    if (isBlank(c)) continue;
    // isDigit() also accepts digits of other scripts; the limit of 128 keeps to ASCII.
    if (c.isDigit() && c.unicode() < 128) {
      digits->append(c);
      anyDigit = true;
      end = i + 1;
    } else if (c == QLatin1Char('.') && !point) {
      // Only one point is taken, so "1.2.3" reads as 1.2.
      digits->append(c);
      point = true;
      end = i + 1;
    } else {
      break;
    }
  }
  // digits may already hold a sign or a point here, so callers must check for 0 before using it.
  if (!anyDigit) return 0;
  // An exponent counts only when at least one digit follows it.
  if (i < n && QStringLiteral("eEdD").contains(text.at(i))) {
    // Looks ahead without moving end: "1e" stays 1 and the e counts as following text. Blanks are
    // not skipped inside the exponent.
    qsizetype j = i + 1;
    QString exp = QStringLiteral("e");
    if (j < n && (text.at(j) == QLatin1Char('+') || text.at(j) == QLatin1Char('-')))
      exp.append(text.at(j++));
    qsizetype k = j;
    while (k < n && text.at(k).isDigit() && text.at(k).unicode() < 128) exp.append(text.at(k++));
    if (k > j) {
      digits->append(exp);
      end = k;
    }
  }
  return end;
}

}  // namespace

// Text after the number is ignored, so "12abc" gives 12. No number at all, or one too large for a
// double, gives 0.
double leadingNumber(const QString &text) {
  QString digits;
  if (scanNumber(text, &digits) == 0) return 0;
  bool ok = false;
  const double v = digits.toDouble(&ok);
  return ok && std::isfinite(v) ? v : 0;
}

// The whole text must form one number, though not an integer: "1.5" passes and "12 ab" does not.
// value must not be null; it is left alone when no number is found or other text follows.
bool isWholeNumber(const QString &text, double *value) {
  QString digits;
  const qsizetype end = scanNumber(text, &digits);
  if (end == 0 || !text.mid(end).trimmed().isEmpty()) return false;
  bool ok = false;
  *value = digits.toDouble(&ok);
  return ok && std::isfinite(*value);
}

}  // namespace orvelt::codes

namespace {

// One table to load. tested tells whether a failed select stops the whole load or is passed over.
struct CodeSelect {
  typSelectResult *target;
  const char *sql;
  bool tested;
};

// In this order; the use flags compare with the literal '1'.
const CodeSelect kBaseCodeSelects[] = {
    {&g_arrCircRule,
     "SELECT rule_no, rule_name, time_unit, norm_term, limt_lend_qty, max_lend_qty, perg_ysno, "
     "renew_ysno, max_renew_times, renew_bef_exp_days, fst_renew_days, add_renew_days, "
     "preg_keep_days, min_use_days, use_bef_exp_days, use_aft_asback_days, max_excd_times, "
     "fst_notice, snd_notice, thd_notice, unfine_ext_days, fst_fine_days, fst_fine_price, "
     "other_fine_price, tech_fee, serv_fee, fst_notice_no, snd_notice_no, thd_notice_no, "
     "preg_notice_no, keep_book_qty, renew_calc_flag, rule_flag, reg_day, upt_day, resp_wkr, "
     "rele_keep_days FROM circ_rule ORDER BY rule_no",
     true},
    {&g_arrRuleComp,
     "SELECT no, rule_no, loca_code_c, circ_type_code_c, redr_type_code_c, r_dep_id "
     "FROM rule_comp ORDER BY no DESC",
     true},
    {&g_arrStatType, "SELECT stat_type_name, stat_type_code FROM stat_type_code", true},
    {&g_arrLocation,
     "SELECT location, location_name, location_property, short_loca_name, loca_use "
     "FROM location_lst ORDER BY location_name",
     true},
    {&g_arrCircType,
     "SELECT circ_type_code, circ_type_name, remark FROM circ_type_code "
     "WHERE code_use_flag = '1' ORDER BY circ_type_code",
     true},
    {&g_arrCircTypeSort,
     "SELECT cls_id, circ_type_code, class FROM circ_type_sort ORDER BY cls_id, circ_type_code",
     true},
    {&g_arrClsScheme,
     "SELECT cls_id, cls_name, marc_field FROM classifica_code "
     "WHERE code_use_flag = '1' ORDER BY cls_id",
     true},
    {&g_arrClsGroup, "SELECT grp_code, grp_name FROM cls_group ORDER BY grp_code", true},
    {&g_arrStatTemplate, "SELECT DISTINCT template_no, template_name, cls_id FROM stat_template",
     false},
    {&g_arrDocType,
     "SELECT doc_type_code, doc_type_name, doc_type_prop FROM doc_type_code "
     "WHERE code_use_flag = '1' ORDER BY doc_type_sort",
     true},
    {&g_arrCarrier,
     "SELECT carrier_code, carrier_name FROM carrier_code "
     "WHERE code_use_flag = '1' ORDER BY carrier_code",
     true},
    {&g_arrGetMode,
     "SELECT get_mode_code, get_mode_name FROM get_mode_code "
     "WHERE code_use_flag = '1' ORDER BY get_mode_code",
     true},
    {&g_arrLanguage,
     "SELECT lang_code, lang_name FROM language_code WHERE code_use_flag = '1' ORDER BY lang_code",
     true},
    {&g_arrCountry,
     "SELECT country_code, country_name FROM country_code "
     "WHERE code_use_flag = '1' ORDER BY country_code",
     true},
    {&g_arrReaderType,
     "SELECT redr_type_code, redr_type_name, chk_validity_period, max_lend_qty, max_debt_amt, "
     "max_preg_qty, max_preg_days, deposit_base, deposit_ratio, redr_attr_1, redr_attr_2, "
     "redr_attr_3, UNION_CIRC_FLAG, max_rele_qty, max_rele_days FROM reader_type "
     "WHERE code_use_flag = '1' ORDER BY redr_type_code",
     true},
    {&g_arrLendGrade,
     "SELECT lend_grd, remark FROM lend_grd WHERE code_use_flag = '1' ORDER BY lend_grd", true},
    {&g_arrViolate,
     "SELECT volt_code, volt_name, df_type, df_value FROM violate_code "
     "WHERE code_use_flag = '1' ORDER BY volt_code",
     true},
    {&g_arrWorker, "SELECT wkr_no, wkr_name FROM lib_worker ORDER BY wkr_name", true},
    {&g_arrCloseDay,
     "SELECT close_bgn_day, close_end_day, ext_days, location FROM CLOSE_DAY "
     "ORDER BY location, close_bgn_day",
     true},
    {&g_arrOpenTime,
     "SELECT morn_open_time, aftn_open_time, even_open_time, week, location FROM open_time "
     "ORDER BY week",
     true},
    {&g_arrDepartmentUsed,
     "SELECT dep_id, dep_name FROM department WHERE use_flag = '1' ORDER BY dep_id", true},
    {&g_arrDepartment, "SELECT dep_id, dep_name FROM department ORDER BY dep_id", true},
    {&g_arrLocaGroup,
     "SELECT group_id, group_name FROM loca_group WHERE use_flag = '1' ORDER BY group_id", true},
    {&g_arrGroupRuleComp,
     "SELECT r_group_id, redr_type_code_r, max_lend_qty, circ_type_code_r FROM group_rule_comp "
     "ORDER BY r_group_id",
     true},
    {&g_arrLimitType,
     "SELECT limit_type_code, limit_type_name FROM limit_type WHERE limit_use_flag = '1' "
     "ORDER BY limit_type_code",
     true},
};

bool isNumericCell(const typSelectResult &a, int field) {
  const int t = a.fieldType(field);
  return t == DbTypeInteger || t == DbTypeLong || t == DbTypeDouble;
}

// In a numeric column the key is compared by value, so "01" and "1.0" both match 1. Elsewhere the
// texts must be identical, and "01" does not match "1". A null numeric cell also takes the text
// path, where it equals an empty key.
bool keyMatches(const typSelectResult &a, int record, const QVariant &key) {
  const QVariant &cell = a.value(0, record);
  if (isNumericCell(a, 0) && !cell.isNull()) {
    // A key that is not a number never equals a numeric cell.
    double k = 0;
    if (key.typeId() == QMetaType::QString || key.typeId() == QMetaType::QByteArray) {
      // Text goes through the strict reader, because a key such as "1x" must not match 1.
      if (!orvelt::codes::isWholeNumber(key.toString(), &k)) return false;
    } else {
      bool ok = false;
      k = key.toDouble(&ok);
      if (!ok) return false;
    }
    return cell.toDouble() == k;
  }
  return cell.toString() == key.toString();
}

// The column of the first record whose key equals the code; found tells
// whether there was one.
QString lookup(const typSelectResult &a, const QVariant &key, int field, bool *found) {
  // A record that is found but lacks the column gives an empty text with found still true.
  const int i = intArrayIndex(a, key);
  *found = i >= 0;
  return i >= 0 && field < a.intFieldCount ? a.text(field, i) : QString();
}

// Falls back to the code only when there is no record; a record with an empty name gives the empty
// name.
QString nameOrCode(const typSelectResult &a, const QString &code, int field) {
  bool found = false;
  const QString name = lookup(a, code, field, &found);
  return found ? name : code;
}

}  // namespace

// Returns 0, or -1 at the first tested select that fails or on an exception. Tables loaded before
// that keep their new contents and the later ones their old, so a failure can leave a mix.
// g_strSQL and g_intDbRet are overwritten on the way.
int intLoadBaseCodes() {
  try {
    for (const CodeSelect &s : kBaseCodeSelects) {
      // Selecting into a local result keeps the global table intact until the select has
      // succeeded.
      typSelectResult result;
      g_strSQL = QString::fromUtf8(s.sql);
      g_intDbRet = LIB_DB_Select(g_strSQL, result);
      if (g_intDbRet < 0 && s.tested) {
        LIB_ReportError();
        return -1;
      }
      // A failed stat_template select leaves its table as it was.
      if (g_intDbRet >= 0) *s.target = std::move(result);
    }
    return 0;
  } catch (const std::exception &) {
    LIB_WriteLogFile(QStringLiteral("intLoadBaseCodes"),
                     QStringLiteral("初始化系统基本代码出错，请与代码管理员联系。"));
    return -1;
  }
}

// Searches from the top, so the first of several equal keys wins. Returns -1 when nothing matches
// or the result has no key column.
int intArrayIndex(const typSelectResult &array, const QVariant &key) {
  if (array.intFieldCount < 1) return -1;
  for (int r = 0; r < array.lngRecordCount; ++r)
    if (keyMatches(array, r, key)) return r;
  return -1;
}

QString strLocationName(const QString &code) {
  return nameOrCode(g_arrLocation, code, 1);
}

// Tries the short name, then the full name, and gives the code itself only for an unknown
// location.
QString strLocationShortName(const QString &code) {
  const int i = intArrayIndex(g_arrLocation, code);
  if (i < 0) return code;
  const QString shortName = g_arrLocation.text(3, i);
  return shortName.isEmpty() ? g_arrLocation.text(1, i) : shortName;
}

QString strDepartmentName(const QString &code) {
  return nameOrCode(g_arrDepartment, code, 1);
}
// The load takes only document types in use, so any other code comes back unchanged.
QString strDocTypeName(const QString &code) {
  return nameOrCode(g_arrDocType, code, 1);
}
QString strReaderTypeName(const QString &code) {
  return nameOrCode(g_arrReaderType, code, 1);
}
QString strWorkerName(const QString &code) {
  return nameOrCode(g_arrWorker, code, 1);
}
QString strClsGroupName(const QString &code) {
  return nameOrCode(g_arrClsGroup, code, 1);
}
QString strCarrierName(const QString &code) {
  return nameOrCode(g_arrCarrier, code, 1);
}
QString strClsSchemeName(const QString &code) {
  return nameOrCode(g_arrClsScheme, code, 1);
}

// Unlike the name lookups this never falls back to the key: an unknown scheme and an empty field
// both give an empty text.
QString strClsSchemeMarcField(const QVariant &schemeId) {
  bool found = false;
  return lookup(g_arrClsScheme, schemeId, 2, &found);
}

int intDocTypeProp(const QString &code) {
  // An unknown code gives 0, as does a property without a leading number. A stored 2.5 gives 2 and
  // 3.5 gives 4.
  const int i = intArrayIndex(g_arrDocType, code);
  if (i < 0) return 0;
  // Halves to even, as the stored property has always been rounded.
  return static_cast<int>(std::nearbyint(orvelt::codes::leadingNumber(g_arrDocType.text(2, i))));
}

int intClsGroupIndex(const QString &code) {
  return intArrayIndex(g_arrClsGroup, code);
}

// An unknown code gives row 0, not the -1 of the other index functions, so the result does not
// tell whether the code exists.
int intCircTypeIndex(const QString &code) {
  const int i = intArrayIndex(g_arrCircType, code);
  return i < 0 ? 0 : i;
}

int intDocTypeIndex(const QString &code) {
  return intArrayIndex(g_arrDocType, code);
}
int intClsSchemeIndex(const QVariant &schemeId) {
  return intArrayIndex(g_arrClsScheme, schemeId);
}
int intLendGradeIndex(const QString &code) {
  return intArrayIndex(g_arrLendGrade, code);
}
int intCarrierIndex(const QString &code) {
  return intArrayIndex(g_arrCarrier, code);
}
int intGetModeIndex(const QString &code) {
  return intArrayIndex(g_arrGetMode, code);
}

namespace {

struct CodeName {
  const char *code;
  const char *name;
};

// The comparison is case-sensitive, which the MARC type lists depend on: "C" and "c" are different
// types. otherwise is returned when no entry matches.
QString fromList(const CodeName *list, size_t n, const QString &code, const QString &otherwise) {
  for (size_t i = 0; i < n; ++i)
    if (code == QString::fromUtf8(list[i].code)) return QString::fromUtf8(list[i].name);
  return otherwise;
}

// Takes the length from the array itself, so adding an entry needs no count changed.
template <size_t N>
QString fromList(const CodeName (&list)[N], const QString &code, const QString &otherwise = {}) {
  return fromList(list, N, code, otherwise);
}

const CodeName kMarcTypes[] = {
    {"C", "CN"}, {"N", "CN"}, {"U", "US"}, {"c", "CN规范"}, {"u", "US规范"}};
// Not a full inverse of the list above: C and N both show as CN, and CN always turns back into C.
const CodeName kMarcTypeCodes[] = {{"CN", "C"}, {"US", "U"}, {"CN规范", "c"}, {"US规范", "u"}};
const CodeName kMarcStatus[] = {
    {"0", "待订"}, {"1", "订购"}, {"2", "待编"}, {"3", "已编"}, {"4", "审校"}};
// The codes are compared as text because some contain letters, such as 3A.
const CodeName kItemStatus[] = {
    {"11", "正常验收"}, {"12", "赠送验收"}, {"13", "交换验收"}, {"14", "自采验收"},
    {"15", "送编验收"}, {"16", "在编"},     {"17", "典藏处理"}, {"33", "书刊修补"},
    {"34", "破损报废"}, {"35", "剔旧报废"}, {"36", "赠送出"},   {"37", "交换出"},
    {"38", "丢失"},     {"39", "遗失赔偿"}, {"3A", "下架装订"}, {"3B", "声明丢失"},
    {"3C", "停借"},     {"41", "可借"},     {"42", "非可借"},   {"43", "阅览"},
    {"44", "业务用书"}, {"45", "保留本"},   {"46", "分馆藏书"}};
const CodeName kLendStates[] = {{"0", "在馆"},     {"1", "借出"},     {"2", "预约回馆"},
                                {"3", "委托借出"}, {"4", "馆际借出"}, {"5", "馆际还回"}};

}  // namespace

QString strMarcTypeName(const QString &code) {
  return fromList(kMarcTypes, code);
}
QString strMarcTypeCode(const QString &name) {
  return fromList(kMarcTypeCodes, name);
}
QString strMarcStatusName(const QString &code) {
  return fromList(kMarcStatus, code);
}
// An unknown status gives an empty text.
QString strItemStatusName(const QString &code) {
  return fromList(kItemStatus, code);
}
// Passes the code as the fallback too, so an unknown state shows as its code and not as an empty
// text.
QString strLendStateName(const QString &code) {
  return fromList(kLendStates, code, code);
}
