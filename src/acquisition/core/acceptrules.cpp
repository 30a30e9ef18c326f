/*
 * Turns the holdings field of a vendor record into copies, settles their call numbers, adds the
 * matching fields to the record and writes its rows. An AcceptRecord carries the result from step
 * to step: subParseHoldingsField fills its copies, subSetCallNoFields gives each a final call
 * number and fills callNos, subInsertCallNo writes those entries to call_no_lst, and
 * intInsertCopies writes the copies with the numbers settled before. The marc reads share a global
 * subfield position, and a database failure is read from global error texts before they are
 * cleared. Commit and rollback stay with the caller.
 */
#include "acquisition/core/acceptrules.h"

#include <QSet>

#include <vector>

#include "common/codetables.h"
#include "common/db.h"
#include "common/dblike.h"
#include "common/dbstatement.h"
#include "common/dbtransaction.h"
#include "common/environment.h"
#include "common/locations.h"
#include "common/strutil.h"
#include "common/u8.h"
#include "marc/marcedit.h"
#include "marc/marckeys.h"

namespace orvelt::acquisition {
namespace {

const QChar kSub(MarcSubfieldDelim);

// Starts from the beginning of the record each time, so the answer does not depend on what was
// read before.
QString firstSub(const typMarcRecord &r, const char *spec) {
  subResetFieldCursor();
  return strGetNextSubField(r, QString::fromLatin1(spec));
}

// Reads one subfield from the text of a single copy. The shared position goes back to 1 first, so
// the boxes may be read in any order from the same text; a box without a code gives an empty
// value.
QString itemOf(const QString &copyText, const QString &code) {
  if (code.isEmpty()) return {};
  g_intSubFieldPos = 1;
  return strGetSubFieldOfField(copyText, code);
}

// A statement one by one in the caller's transaction: the layer undoes a
// refused statement by itself (and a procedure whole) on either backend,
// so that a savepoint of its own would only add two commands. A refusal
// leaves the statement and the error text for the log.
int runOne(DbStatement &st, QString *sql, QString *error) {
  if (LIB_DB_Run(st) == 0) return 0;
  *sql = g_strSQL;
  *error = g_strErrText;
  // The statement and error texts are copied out above before this clears the error, so that the
  // next statement starts without it.
  LIB_DB_ClearError();
  return -1;
}

// A statement of a rule as the caller writes them: one by one, or
// queued (a refusal there is no log line: the caller runs them again).
int runWrite(DbStatement &st, AcceptWrites writes, QString *sql, QString *error) {
  // Only the one-by-one path fills sql and error; after a queued refusal they stay as the caller
  // passed them.
  if (writes == AcceptWrites::OneByOne) return runOne(st, sql, error);
  if (LIB_DB_Run(st) == 0) return 0;
  LIB_DB_ClearError();
  return -1;
}

// An empty text goes in as NULL, as the suite's database reads ''.
DbStatement &value(DbStatement &st, const QString &t) {
  // Hands back the statement either way, so that the caller can go on appending to it.
  return t.isEmpty() ? st.null() : st.text(t);
}

void logLine(const AcceptLogLine &log, const QString &line) {
  if (log) log(line);
}

}  // namespace

// The place of a name in this list is the position strAcceptCopyStatus switches on, so the two
// must change together. Position 0 is the one that falls to its default branch.
QStringList acceptStatusNames() {
  return {u8("默认"), u8("正常验收"), u8("在编"), u8("典藏处理"), u8("可借"), u8("阅览")};
}

// Box 8 decides for a run when it is filled. Otherwise the lowest code wins: with box 0 "b" and
// other boxes "A", "c" and "a", "A" is passed over as upper case and "a" is the answer; a digit
// such as "1" would sort before both. An empty box 0 stays empty, as no code sorts before an empty
// text.
QString strFirstSubField(const std::array<QString, AcceptBoxCount> &boxes, bool forRun) {
  if (forRun) {
    const QString first = boxes[BoxFirstSubField].trimmed();
    if (!first.isEmpty()) return first;
  }
  QString choice = boxes[BoxPropNo].trimmed();
  for (int i = 0; i < BoxFirstSubField; ++i) {
    const QString code = boxes[i].trimmed();
    if (!code.isEmpty() && code == code.toLower() && code < choice) choice = code;
  }
  return choice;
}

// Positions 1 to 5 give a fixed status whatever the copy holds. The default looks at the final
// call number, so subSetCallNoFields must have run first; before that every copy would come out as
// 14.
QString strAcceptCopyStatus(int position, const typAcceptCopy &copy) {
  switch (position) {
    case 1: return QStringLiteral("11");
    case 2: return QStringLiteral("16");
    case 3: return QStringLiteral("17");
    case 4: return QStringLiteral("41");
    case 5: return QStringLiteral("43");
    default:
      // A copy needs both a call number and a bar code for 41, the status that also earns it an
      // item row in intInsertCopies.
      return !copy.strCopyFinalCallNo.isEmpty() && !copy.strCopyBarCode.isEmpty()
                 ? QStringLiteral("41")
                 : QStringLiteral("14");
  }
}

// The case of the type letter matters: "C" and "U" read the codes from the record, "c" and "u" get
// fixed ones. With another type both codes stay as they were.
void subSetRecordLangCountry(typMarcRecord &r) {
  const QString type = r.strMarcType;
  if (type == u"C") {
    const QString lang = firstSub(r, "101a").left(3).trimmed();
    const QString country = firstSub(r, "102a").left(2).trimmed();
    // A missing or blank subfield falls back to Chinese and China, each code on its own.
    r.strLangCode = lang.isEmpty() ? QStringLiteral("chi") : lang;
    r.strCountryCode = country.isEmpty() ? QStringLiteral("CN") : country;
  } else if (type == u"U") {
    subResetFieldCursor();
    const QString f008 = strGetNextField(r, QStringLiteral("008"));
    // Field 008 has the language at positions 35 to 37 and the place of publication at 15 to 17,
    // counted from 0. A field too short for them gives empty codes.
    r.strLangCode = f008.mid(35, 3);
    const QString place = f008.mid(15, 3).toUpper().trimmed();
    QString country = place;
    // Three-letter places name a state or province and end in the letter of their country: "nyu"
    // gives US, "onc" CA, "enk" UK. A two-letter place such as "fr " is trimmed to "FR" and kept.
    if (place.size() == 3) {
      const QChar last = place[2];
      if (last == u'U') country = QStringLiteral("US");
      else if (last == u'C') country = QStringLiteral("CA");
      else if (last == u'K') country = QStringLiteral("UK");
      else if (last == u'A') country = QStringLiteral("AU");
      else country = place.left(2);
    }
    r.strCountryCode = country.left(2);
  } else if (type == u"c") {
    r.strLangCode = QStringLiteral("chi");
    r.strCountryCode = QStringLiteral("CN");
  } else if (type == u"u") {
    r.strLangCode = QStringLiteral("eng");
    r.strCountryCode = QStringLiteral("US");
  }
}

QString strGetRecordIsbn(typMarcRecord &r) {
  QString isbn = firstSub(r, r.strMarcType == u"C" ? "010a" : "020a").trimmed().toUpper();
  // The key is normalised before it is cut, so the length limit applies to the form that is kept.
  // A key length not set, or not above 0, counts as 60 bytes.
  isbn = strTrimBlanksDbcs(strNormalizeKey(isbn));
  return isbn.left(intCharsInBytes(isbn, g_intIdxKeyLen > 0 ? g_intIdxKeyLen : 60));
}

// Each appearance of the opening subfield starts a copy that runs to the next one. With "a" as
// opening code, a field holding a P1, b B1, a P2, b B2 gives two copies, P1 with B1 and P2 with
// B2. The copies of all matching fields go into one list, in record order.
void subParseHoldingsField(AcceptRecord &rec, const AcceptOptions &opt, int flag,
                           const AcceptLogLine &log) {
  // Emptied first, so that parsing the same record again does not double its copies.
  rec.copies.clear();
  subResetFieldCursor();
  const QString delim = kSub + opt.firstSubField;
  const auto &box = opt.subFields;
  // The fields first: the item reads move the shared subfield position.
  QStringList fields;
  for (QString f; !(f = strGetNextField(rec.marc, opt.propField)).isEmpty();) fields << f;
  for (const QString &field : std::as_const(fields)) {
    const qsizetype at = field.indexOf(delim);
    // A field without the opening subfield holds no copy, and text before the first one is not
    // read.
    if (at < 0) continue;
    QStringView rest = QStringView(field).mid(at + delim.size());
    for (;;) {
      const qsizetype next = rest.indexOf(delim);
      const QStringView piece = next < 0 ? rest : rest.left(next);
      // Nothing after an opening subfield ends the reading of this field; the next field is still
      // read.
      if (piece.isEmpty()) break;
      // The opening delimiter and code were cut off by the split and go back on, since itemOf can
      // only find a value behind its subfield code.
      const QString copyText = delim + piece.toString();
      typAcceptCopy c;
      c.strCopyPropNo = itemOf(copyText, box[BoxPropNo]).trimmed().toUpper();
      // One subfield may serve as both accession number and bar code; then the value already read
      // is used again.
      c.strCopyBarCode = box[BoxBarCode] == box[BoxPropNo]
                             ? c.strCopyPropNo
                             : itemOf(copyText, box[BoxBarCode]).trimmed().toUpper();
      c.strCopyCallNo = itemOf(copyText, box[BoxCallNo]).trimmed().toUpper();
      QString location = itemOf(copyText, box[BoxLocation]).trimmed();
      // A copy without a location takes the default silently. A given one may be a location's name
      // or its code.
      if (location.isEmpty()) {
        location = opt.defaultLocation;
      } else {
        // Column 1 holds the names and column 0 the codes: a name is replaced by its code here. A
        // text that matches no name is left for the code check below.
        for (int i = 0; i < g_arrLocation.lngRecordCount; ++i)
          if (g_arrLocation.text(1, i) == location) {
            location = g_arrLocation.text(0, i);
            break;
          }
        bool known = false;
        for (int i = 0; i < g_arrLocation.lngRecordCount && !known; ++i)
          known = g_arrLocation.text(0, i) == location;
        // The location is neither a known name nor a known code, so the default replaces it. The
        // log line is built first because it shows the original text.
        if (!known) {
          if (flag == 0)
            logLine(log, u8("馆藏地代码 错误|") + u8("题名：") + rec.title + u8("责任者|") +
                             u8("：") + rec.author + u8("|") + u8("财产号：") + c.strCopyPropNo +
                             u8("|") + u8("条码号：") + c.strCopyBarCode + u8("|") +
                             u8("原馆藏代码：") + location);
          location = opt.defaultLocation;
        }
      }
      c.strCopyLocation = location;
      c.dblCopyPrice = dblFirstNumber(itemOf(copyText, box[BoxPrice]));
      // A copy price that reads as 0 takes the record's price.
      if (c.dblCopyPrice == 0) c.dblCopyPrice = rec.price;
      c.strCopyVolPeri = itemOf(copyText, box[BoxVolPeri]);
      c.strCopyAttachment = itemOf(copyText, box[BoxAttachment]);
      c.strCopyRemark = itemOf(copyText, box[BoxRemark]);
      rec.copies << c;
      if (next < 0) break;
      rest = rest.mid(next + delim.size());
    }
  }
}

// Example: for X with separator "-", where X, X-1 and X-3 are stored, counters 1 and 3 are marked
// and the answer is X-2. When X itself is free it is returned as it is, even if variants of it
// exist.
QString strNextFreeCallNo(const AcceptRecord &rec, const AcceptOptions &opt, const QString &callNo,
                          const QStringList &taken, const AcceptLogLine &log) {
  if (callNo.isEmpty()) return callNo;
  // Only the call number itself and its variants decide the answer; the
  // other numbers it begins (G259.29/1 of G259.29/10 .. /19, /100 ..) are
  // not read.
  const QString prefix = callNo + opt.callNoSplit;
  DbStatement st = DbStatement::sql(u"SELECT call_no FROM call_no_lst WHERE call_no = ");
  st.text(callNo).append(u" OR call_no like ").like(likePattern(prefix, LikeWildcards::Kept));
  typSelectTexts found;
  if (LIB_DB_SelectTexts(st, found) != 0) {
    // The insert meets the duplicate, if there is one, and logs it.
    LIB_DB_ClearError();
    // With nothing read, only the numbers in taken can still force a variant.
    found = typSelectTexts();
  }
  // Only the call number itself and its variants (the separator and a
  // counter in its own digits) can be met: the counters taken are marked,
  // and the first free one is the answer. A counter above the number of
  // values read cannot be the first free one.
  const QVector<QString> none;
  const QVector<QString> &stored = found.intFieldCount > 0 ? found.arrText[0] : none;
  const qsizetype values = stored.size() + taken.size();
  // With k values at most k counters are marked, so one of 1 to k+1 is free. The size k+2 makes
  // k+1 a valid index, and the search below ends inside the vector without a bounds check.
  std::vector<bool> counter(size_t(values) + 2, false);
  bool self = false;
  auto mark = [&](const QString &v) {
    if (v == callNo) {
      self = true;
      return;
    }
    // Drops whatever else the query brought back, and the bare prefix too, which has no digit to
    // look at below.
    if (v.size() <= prefix.size() || !v.startsWith(prefix)) return;
    const QStringView digits = QStringView(v).mid(prefix.size());
    // A counter with a leading zero is a different text from the variants made here: X-01 does not
    // occupy X-1. The limit of 18 digits keeps the sum within a qint64.
    if (digits[0] < u'1' || digits[0] > u'9' || digits.size() > 18) return;
    qint64 n = 0;
    for (const QChar d : digits) {
      if (d < u'0' || d > u'9') return;
      n = n * 10 + (d.unicode() - u'0');
    }
    if (n < qint64(counter.size())) counter[size_t(n)] = true;
  };
  for (const QString &v : stored) mark(v);
  for (const QString &v : taken) mark(v);
  if (!self) return callNo;
  size_t n = 1;
  while (counter[n]) ++n;
  const QString result = prefix + QString::number(n);
  logLine(log, u8("索书号重复|题名：") + rec.title + u8("|责任者：") + rec.author +
                   u8("|原索书号：") + callNo + u8("|新索书号：") + result);
  return result;
}

// Copies with the same original number share one entry and so one lookup. If copies carry X, X and
// Y and only X is stored, the entries are X to X-1 and Y to Y, and the copies end with X-1, X-1
// and Y.
void subSetCallNoFields(AcceptRecord &rec, const AcceptOptions &opt, const AcceptLogLine &log) {
  if (rec.copies.isEmpty()) return;
  rec.callNos.clear();
  // The numbers handed out so far in this record, which the database does not hold yet. If X
  // became X-1 and a later copy asks for X-1 itself, this list turns that one into X-1-1.
  QStringList given;
  for (typAcceptCopy &c : rec.copies) {
    const typCallNoPair *entry = nullptr;
    for (const typCallNoPair &p : rec.callNos)
      if (p.strOrigCallNo == c.strCopyCallNo) {
        entry = &p;
        break;
      }
    if (!entry) {
      typCallNoPair p;
      p.strOrigCallNo = c.strCopyCallNo;
      p.strNewCallNo = strNextFreeCallNo(rec, opt, c.strCopyCallNo, given, log);
      if (!p.strNewCallNo.isEmpty()) given << p.strNewCallNo;
      rec.callNos << p;
      // The pointer is used only until the end of this pass; a later append may move the entries.
      entry = &rec.callNos.last();
    }
    c.strCopyFinalCallNo = entry->strNewCallNo;
  }
  // The first copy decides whether the record gets call-number fields at all. The final numbers of
  // the copies are already set by now.
  if (rec.copies.first().strCopyCallNo.isEmpty()) return;

  typMarcRecord &r = rec.marc;
  const QString blanks = QStringLiteral("  ");
  if (r.strMarcType == u"C") {
    // Chinese records carry the number in 905 d beside the system parameter 14 in a; the others
    // carry it in 090 a. The old field is deleted before one new field per entry is added, so a
    // second call does not pile them up.
    const QString inst = varGetSysPara(14).toString();
    intDeleteField(r, QStringLiteral("905"));
    for (const typCallNoPair &p : rec.callNos)
      intAppendField(r, NewFieldEntry(QStringLiteral("905"), blanks,
                                      kSub + u'a' + inst + kSub + u'd' + p.strNewCallNo));
  } else {
    intDeleteField(r, QStringLiteral("090"));
    for (const typCallNoPair &p : rec.callNos)
      intAppendField(r, NewFieldEntry(QStringLiteral("090"), blanks, kSub + u'a' + p.strNewCallNo));
  }
  const QString code = varGetSysPara(142).toString();
  if (code.isEmpty()) return;
  // The length of the code picks the field. A code of 10 characters gives a 910 with the first
  // call number and the record number, so strMarcNo must be set before this call; another length
  // gives a 920 with only the code and the mode.
  if (code.size() == 10) {
    intDeleteField(r, QStringLiteral("910"));
    intAppendField(r, NewFieldEntry(QStringLiteral("910"), blanks,
                                    kSub + u'a' + code + kSub + u'b' +
                                        rec.callNos.first().strNewCallNo + kSub + u'n' +
                                        r.strMarcNo + kSub + u'z' + opt.illMode));
  } else {
    intDeleteField(r, QStringLiteral("920"));
    intAppendField(r, NewFieldEntry(QStringLiteral("920"), blanks,
                                    kSub + u'a' + code + kSub + u'z' + opt.illMode));
  }
}

// Stops at the first entry refused. Rows written for earlier entries are not undone here, so the
// caller has to deal with them in its transaction.
CallNoClaim subInsertCallNo(const AcceptRecord &rec, const AcceptLogLine &log,
                            AcceptWrites writes, CallNoRefusal *refused) {
  for (const typCallNoPair &p : rec.callNos) {
    const QString &callNo = p.strNewCallNo;
    if (callNo.isEmpty()) continue;
    // "[" is the character after "Z", so this range takes numbers that begin with a capital
    // letter: "TP312" falls in it, "73.87" does not.
    const QString scheme = callNo >= u"A" && callNo <= u"[" ? u8("中图法") : u8("科图法");
    QString clsId;
    for (int i = 0; i < g_arrClsScheme.lngRecordCount; ++i)
      if (g_arrClsScheme.text(1, i) == scheme) {
        clsId = g_arrClsScheme.text(0, i);
        break;
      }
    DbStatement call = DbStatement::call(QStringLiteral("insert_call_no_lst"));
    // The arguments are bound by position, in the order of the procedure's parameters. A scheme
    // missing from the table leaves clsId empty, which goes in as NULL.
    value(call, callNo);
    value(call, clsId).text(QStringLiteral("01"));
    value(call, strGetCircTypeByClass(clsId, callNo)).text(rec.marc.strMarcNo);
    for (int i = 0; i < 6; ++i) call.number(0);
    if (writes == AcceptWrites::Queued) {
      if (LIB_DB_Run(call) == 0) continue;
      LIB_DB_ClearError();
      return CallNoClaim::Refused;
    }
    if (LIB_DB_Run(call) == 0) continue;
    // Its key refused it: another record holds the number now.
    const bool taken =
        g_lngErrNo == 1 && g_strErrText.toUpper().contains(QLatin1String("PK_CALL_NO_LST"));
    const QString sql = g_strSQL, error = g_strErrText;
    LIB_DB_ClearError();
    // Filled for a number taken as well as for other refusals, but not in queued mode. A taken
    // number is not logged here, because the caller is to choose again.
    if (refused) *refused = {callNo, sql, error};
    if (taken) return CallNoClaim::Taken;
    logLine(log, u8("索书号重复|题名：") + rec.title + u8("|责任者：") + rec.author +
                     u8("|索书号：") + callNo + u8("|") + sql + u8("|") + error);
    return CallNoClaim::Refused;
  }
  return CallNoClaim::Claimed;
}

// A refused copy is logged and skipped when writing one by one, so the result can be less than the
// number of copies. In queued mode the first refusal ends the work.
int intInsertCopies(const AcceptRecord &rec, const AcceptOptions &opt, const AcceptLogLine &log,
                    AcceptWrites writes) {
  // The server's clock read once for all of the record's copies, not a
  // round trip a copy; they are stamped alike.
  const QString checkTime = rec.checkTime.isEmpty() ? varGetSysValue(9).toString() : rec.checkTime;
  // The first ten characters of the clock text are the date, used for in_date; check_time keeps
  // the whole text.
  const QString today = checkTime.left(10);
  const QString worker = varGetSysValue(4).toString();
  const QString &no = rec.marc.strMarcNo;
  int written = 0;
  for (const typAcceptCopy &c : rec.copies) {
    const QString status = strAcceptCopyStatus(opt.status, c);
    DbStatement ins = DbStatement::sql(
        u"insert into indi_acct (marc_rec_no,call_no,prop_no,bar_code,location,dis_location,"
        u"remark,vol_peri,attachment,chk_batch_no,fund_src_code,resp_wkr,asord_no,carrier_code,"
        u"get_mode_code,book_stat_code,in_date,check_time,price,bala_ysno) values(");
    // These follow the column list above one for one; price and bala_ysno are added after the
    // loop. location takes the batch's default and dis_location the copy's own, while the item row
    // below has the copy's own in location.
    const QString texts[] = {no,
                             c.strCopyFinalCallNo,
                             c.strCopyPropNo,
                             c.strCopyBarCode,
                             opt.defaultLocation,
                             c.strCopyLocation,
                             c.strCopyRemark,
                             c.strCopyVolPeri,
                             c.strCopyAttachment,
                             opt.batch,
                             QStringLiteral("00001"),
                             worker,
                             rec.asordNo,
                             QStringLiteral("001"),
                             QStringLiteral("01"),
                             status,
                             today,
                             checkTime};
    for (const QString &t : texts) value(ins, t).append(u",");
    ins.decimal(c.dblCopyPrice).append(u",").text(QStringLiteral("0")).append(u")");
    auto failure = [&](const char *kind, const QString &sql, const QString &error) {
      logLine(log, u8(kind) + u8("|题名：") + rec.title + u8("|责任者：") + rec.author +
                       u8("|索书号：") + c.strCopyFinalCallNo + u8("|财产号：") +
                       c.strCopyPropNo + u8("|条码号：") + c.strCopyBarCode + u8("|") + sql +
                       u8("|") + error);
    };
    QString sql, error;
    if (runWrite(ins, writes, &sql, &error) != 0) {
      if (writes == AcceptWrites::Queued) return -1;
      failure("财产错误", sql, error);
      // Without its indi_acct row the copy must not get an item row either.
      continue;
    }
    // Counted before the item row is tried: a copy whose item row is refused still counts, and its
    // indi_acct row stays.
    ++written;
    // Only these two statuses go into circulation; other copies have no item row yet.
    if (status != u"41" && status != u"43") continue;
    DbStatement item = DbStatement::sql(
        u"insert into item (marc_rec_no,call_no,prop_no,bar_code,location,vol_peri,attachment,"
        u"resp_wkr,carrier_code,book_stat_code,book_lend_flag,in_date,price) values(");
    const QString itemTexts[] = {no,
                                 c.strCopyFinalCallNo,
                                 c.strCopyPropNo,
                                 c.strCopyBarCode,
                                 c.strCopyLocation,
                                 c.strCopyVolPeri,
                                 c.strCopyAttachment,
                                 worker,
                                 QStringLiteral("001"),
                                 status,
                                 QStringLiteral("0"),
                                 today};
    for (const QString &t : itemTexts) value(item, t).append(u",");
    item.decimal(c.dblCopyPrice).append(u")");
    if (runWrite(item, writes, &sql, &error) != 0) {
      if (writes == AcceptWrites::Queued) return -1;
      failure("条码错误", sql, error);
    }
  }
  return written;
}

// Several records may be noted under the same content; the lowest record number is the one
// returned. A failed query reads the same as no match.
QString strAcceptedRecordNo(const QString &contentKey) {
  // A key whose record is gone (a batch deleted) counts for nothing.
  DbStatement st = DbStatement::sql(
      u"SELECT k.marc_rec_no FROM marc_content_key k WHERE k.rec_kind = '0' AND k.content_key = ");
  st.text(contentKey).append(
      u" AND EXISTS (SELECT 1 FROM marc m WHERE m.marc_rec_no = k.marc_rec_no) "
      u"ORDER BY k.marc_rec_no");
  typSelectResult r;
  if (LIB_DB_Select(st, r) != 0) {
    LIB_DB_ClearError();
    return {};
  }
  return r.lngRecordCount > 0 ? r.text(0, 0) : QString();
}

int intNoteAccepted(const AcceptRecord &rec, const QString &contentKey, AcceptWrites writes) {
  DbStatement st = DbStatement::sql(
      u"INSERT INTO marc_content_key (rec_kind, content_key, marc_rec_no) VALUES ('0', ");
  st.text(contentKey).append(u", ").text(rec.marc.strMarcNo).append(u")");
  if (LIB_DB_Run(st) == 0) return 0;
  LIB_DB_ClearError();
  // Written one by one, a refused note is let go without a log line and the acceptance goes on.
  // Queued, the caller must hear of it.
  return writes == AcceptWrites::Queued ? -1 : 0;
}

// Tries the number after the last one given first, and only when that fails looks for the lowest
// free one. With D1-0001 and D1-0002 stored and orderSeq 0, the first try D1-0001 is met, the
// search gives D1-0003, and orderSeq becomes 3 so that the next call begins at D1-0004.
QString strNewOrderCheckNo(AcceptRecord &rec, const QString &orderNo) {
  auto candidate = [&](qint64 n) {
    // The counter is padded to four digits; from 10000 on it simply grows longer.
    return orderNo + u'-' + QStringLiteral("%1").arg(n, 4, 10, QChar(u'0'));
  };
  ++rec.orderSeq;
  const QString first = candidate(rec.orderSeq);
  typSelectResult r;
  DbStatement exact = DbStatement::sql(u"SELECT asord_no FROM order_check WHERE asord_no = ");
  exact.text(first);
  if (LIB_DB_Select(exact, r) == 0 && r.lngRecordCount == 0) return first;
  DbStatement like = DbStatement::sql(u"SELECT asord_no FROM order_check WHERE asord_no like ");
  // The pattern also brings back numbers of other orders that begin with the same text. They do no
  // harm, as only whole candidates are looked up in the set.
  like.like(likePattern(orderNo, LikeWildcards::Kept));
  r = typSelectResult();
  if (LIB_DB_Select(like, r) != 0 || r.lngRecordCount == 0) {
    rec.orderSeq = 1;
    return candidate(1);
  }
  QSet<QString> used;
  for (int i = 0; i < r.lngRecordCount; ++i) used.insert(r.text(0, i));
  qint64 n = 1;
  while (used.contains(candidate(n))) ++n;
  rec.orderSeq = n;
  return candidate(n);
}

// Only builds the query text and runs nothing: records ordered from this vendor whose index entry
// in group 05 matches the ISBN.
QString strOrderMarcSqlByIsbn(const AcceptRecord &rec, const QString &isbn, const QString &cata) {
  QString s = QStringLiteral("SELECT marc_rec_no,marc_use_flag,doc_type_code FROM marc ") +
              QStringLiteral("WHERE marc_rec_no IN ") +
              QStringLiteral(" (SELECT marc_rec_no FROM order_record ") +
              QStringLiteral("      WHERE publ_code=") + strSqlQuote(rec.vendorCode);
  // The choice that means all catalogues adds no condition; another value narrows the orders to
  // that one.
  if (cata != u8("全部订购目录")) s += QStringLiteral(" AND asord_cata_no=") + strSqlQuote(cata);
  s += QStringLiteral("  ) ") + QStringLiteral(" AND marc_rec_no IN ");
  // An ISBN with an alternative key is searched in both forms. The brackets around the OR keep the
  // group condition in force for both; without them the second form would match in other index
  // groups too.
  const QString alt = strIsbnAltKey(isbn);
  if (!alt.isEmpty())
    s += QStringLiteral(" (SELECT distinct marc_rec_no FROM marc_idx WHERE marc_idx_grp = '05' ") +
         QStringLiteral(" AND (marc_idx_cont = ") + strSqlQuote(isbn) +
         QStringLiteral("OR marc_idx_cont LIKE ") + strSqlLike(likePattern(alt, LikeWildcards::Kept)) +
         QStringLiteral(") )");
  else
    s += QStringLiteral(" (SELECT distinct marc_rec_no FROM marc_idx WHERE marc_idx_grp = '05' AND "
                        "marc_idx_cont = ") +
         strSqlQuote(isbn) + QStringLiteral(")");
  // Left in the shared statement text as well as returned, so a caller may find it in either
  // place.
  g_strSQL = s;
  return s;
}

}  // namespace orvelt::acquisition
