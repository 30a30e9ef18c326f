#include "marc/marcsave.h"

#include "common/db.h"
#include "common/dbstatement.h"
#include "common/dbtransaction.h"
#include "common/environment.h"
#include "common/errorreport.h"
#include "common/messages.h"
#include "common/serverdate.h"
#include "common/session.h"
#include "marc/marcedit.h"
#include "marc/marcindex.h"
#include "marc/marcsummary.h"
#include "platform/dbconnection.h"
#include "platform/gbk.h"

#include <QDateTime>
#include <QElapsedTimer>

#include <optional>

namespace {

struct StoreProcs {
  const char *remove, *update, *insert, *data, *number;
};

// The procedures of each record store: the head row's delete, update and
// insert, a data row, and the record-number counter.
const StoreProcs *procsOf(int kind) {
  static const StoreProcs procs[] = {
      {"BM_DeleteMarc", "Update01_Marc", "Insert_Marc", "insert_marc_data", "SP_reg_marc_number"},
      {"BM_DeleteAsordMarc", "Update01_Asord_Marc", "Insert_Asord_Marc", "insert_asord_marc_data",
       "SP_reg_asord_marc_number"},
      {"BM_DeleteAUMarc", "Update01_AU_Marc", "Insert_AU_Marc", "insert_AU_marc_data",
       "SP_reg_au_marc_number"},
  };
  return kind >= 0 && kind <= 2 ? &procs[kind] : nullptr;
}

// The head row. A rewrite gives the summary columns' values after the
// head's own, in place of a summary update of its own; a new record's head
// is inserted as it stands and updated last.
DbStatement headCall(const StoreProcs *p, const typMarcRecord &r, bool insert,
                     const QString &serverDate, const typMarcSummary &summary) {
  const QString lang = r.strLangCode.toUpper();
  const QString country = r.strCountryCode.toUpper();
  DbStatement st = DbStatement::call(QLatin1String(insert ? p->insert : p->update));
  st.text(r.strMarcNo);
  switch (r.intKind) {
    case MarcKindBiblio:
      st.text(r.strDocType)
          .text(r.strUseFlag)
          .text(r.strMarcType)
          .text(varGetSysValue(4).toString())
          .text(serverDate)
          .text(lang)
          .text(country)
          .text(r.strOpacFlag)
          .text(r.strCatalogLevel);
      break;
    case MarcKindAcqPool:
      st.text(r.strDocType).text(lang).text(country).text(r.strMarcType);
      if (insert)
        st.text(QString()).text(QString());
      else
        st.null().null();
      break;
    default:
      st.text(r.strDocType)
          .text(r.strUseFlag)
          .text(r.strMarcType)
          .text(lang)
          .text(country)
          .text(varGetSysValue(4).toString())
          .text(serverDate);
      break;
  }
  for (qsizetype i = 0; i < summary.values.size(); ++i) {
    // The display texts are record text; the year is plain.
    if (summary.columns[i] == u"pub_year")
      st.text(summary.values[i]);
    else
      st.stored(summary.values[i]);
  }
  return st;
}

DbStatement dataCall(const StoreProcs *p, const QString &no, int serial, const QString &p1,
                     const QString &p2, const QString &p3) {
  DbStatement st = DbStatement::call(QLatin1String(p->data));
  st.text(no).number(serial);
  for (const QString *piece : {&p1, &p2, &p3}) {
    if (piece->isEmpty())
      st.null();
    else
      st.stored(*piece);
  }
  return st;
}

// Runs one statement of the save; on failure a mode-0 save is undone before
// the failure is reported, so that no other workstation waits on a message
// box. The caller returns -1 when this is false.
bool step(DbTransaction *tx, DbStatement st) {
  g_intDbRet = LIB_DB_Run(st);
  if (g_intDbRet >= 0) return true;
  if (tx) tx->rollback();
  LIB_ReportError();
  return false;
}

// What a save writes once its number is drawn and its old rows are gone:
// the head row (a new record's; a rewrite's goes first, on its own), the
// data rows, the index rows and a new record's summary.
struct Rows {
  const StoreProcs *p;
  const typMarcRecord &r;
  bool update;
  const QString &serverDate;
  const typMarcIdxRows &keys;
  const typMarcSummary &summary;
  QStringList pieces;

  QList<DbStatement> statements() const {
    QList<DbStatement> out;
    if (!update) out << headCall(p, r, true, serverDate, {});
    for (qsizetype i = 0, serial = 0; i < pieces.size(); i += 3, ++serial)
      out << dataCall(p, r.strMarcNo, int(serial), pieces[i],
                      i + 1 < pieces.size() ? pieces[i + 1] : QString(),
                      i + 2 < pieces.size() ? pieces[i + 2] : QString());
    return out;
  }
  bool summaryStep() const { return !update && !summary.columns.isEmpty(); }
};

// The rows as they come: false at the first failure, reported (a mode-0
// save undone first).
bool writeRows(DbTransaction *tx, const Rows &w) {
  for (DbStatement &st : w.statements())
    if (!step(tx, std::move(st))) return false;
  // The index step reports its own failure; the guard undoes the save.
  if (intWriteMarcIdx(w.keys) < 0) return false;
  return !w.summaryStep() || step(tx, stmMarcSummaryUpdate(w.r, w.summary));
}

enum class Sent { No, Stored, Committed, CommitFailed };

// intSaveMarcWaiting: the rows are left waiting for the caller's commit.
bool s_leaveWaiting = false;
bool s_leftWaiting = false;

// The rows as writes that wait, which PostgreSQL takes in one round trip,
// with the commit of the save's own guard when there is one:
// Stored or Committed when all are stored; No, with none of them stored
// and nothing reported, when any failed or nothing can wait; CommitFailed
// when the commit failed (set as the error, not yet reported).
Sent sendRows(const Rows &w, DbTransaction *commit) {
  if (!LIB_DB_DeferWrites()) return Sent::No;
  bool ok = true;
  for (DbStatement &st : w.statements()) ok = ok && LIB_DB_Run(st) == 0;
  ok = ok && blnQueueMarcIdx(w.keys);
  if (ok && w.summaryStep()) {
    DbStatement summary = stmMarcSummaryUpdate(w.r, w.summary);
    ok = LIB_DB_Run(summary) == 0;
  }
  if (ok && !commit && s_leaveWaiting) {
    s_leftWaiting = true;
    return Sent::Stored;
  }
  if (ok && !commit && LIB_DB_SendDeferred()) return Sent::Stored;
  if (ok && commit) {
    const int committed = commit->commitDeferred();
    if (committed != 0) return committed > 0 ? Sent::Committed : Sent::CommitFailed;
  }
  LIB_DB_DropDeferred();
  return Sent::No;
}

// The directory and leader give a field's length in four digits and the
// record's in five: a longer one would be stored but never read back.
bool fitsIso2709(const typMarcRecord &r) {
  typIso2709Fit fit;
  if (blnFitsIso2709(r, &fit)) return true;
  if (fit.intField >= 0)
    intShowMsg(QStringLiteral("E字段%1的长度超过9999字节，记录不能保存！")
                   .arg(r.arrDir[fit.intField].strTag));
  else
    intShowMsg(QStringLiteral("E记录长度超过99999字节，不能保存！"));
  return false;
}

// A record counted in UTF-16 bytes (as read from a UTF-16 file) is stored
// in the units of the store, its directory and base address counted anew;
// stored as it stands it would no longer load.
bool toStorageUnits(typMarcRecord &r) {
  if (r.intUnicode != -1) return true;
  QString why;
  if (!blnMarcDirMatchesData(r, &why)) {
    subMarcSetError(QStringLiteral("intSaveMarc"), why);
    intShowMsg(QStringLiteral("E记录的目次与数据不符（%1），不能保存！").arg(why));
    return false;
  }
  QVector<typMarcDirEntry> dir = r.arrDir;
  qint64 at = 0;
  for (int i = 0; i < r.intFieldCount; ++i) {
    qsizetype start = 0, length = 0;
    blnMarcFieldSpan(r, i, &start, &length);
    const qint64 width = gbk::width(QStringView(r.strData).mid(start, length));
    dir[i].lngStart = qint32(at);
    dir[i].lngLength = qint32(width);
    at += width;
  }
  r.arrDir = std::move(dir);
  r.intUnicode = 0;
  subMarcRecordEdited(r);
  r.strLeader = strFixedText(r.strLeader, 24);
  r.strLeader.replace(12, 5,
                      QStringLiteral("%1").arg(25 + 12 * r.intFieldCount, 5, 10, QChar(u'0')));
  return true;
}

// NUL and half of a surrogate pair are text no column holds as it is:
// SQLite ends a text at NUL and PostgreSQL refuses it, and a lone half
// comes back as "?" or paired anew. A line break is stored, but the
// loaders make it a blank, so a record saved, loaded and saved again would
// change in silence. Such a record is refused by name before anything is
// written, never stored changed.
bool storableTexts(const typMarcRecord &r) {
  auto refuse = [](const QString &what, const QString &cause) {
    subMarcSetError(QStringLiteral("intSaveMarc"), what + QStringLiteral(": ") + cause);
    intShowMsg(QStringLiteral("E%1含有%2，记录不能保存！").arg(what, cause));
    return false;
  };
  for (int i = 0; i < r.intFieldCount && i < r.arrDir.size(); ++i) {
    qsizetype start = 0, length = 0;
    if (!blnMarcFieldSpan(r, i, &start, &length)) continue;
    const QStringView data = QStringView(r.strData).mid(start, length);
    QString cause = strUnstorableText(data);
    if (cause.isEmpty() && (data.contains(u'\r') || data.contains(u'\n')))
      cause = QStringLiteral("换行符（CR或LF）");
    if (!cause.isEmpty()) return refuse(QStringLiteral("字段") + r.arrDir[i].strTag, cause);
  }
  const QString inData = strUnstorableText(r.strData);
  if (!inData.isEmpty()) return refuse(QStringLiteral("记录数据"), inData);
  const QString inLeader = strUnstorableText(r.strLeader);
  if (!inLeader.isEmpty()) return refuse(QStringLiteral("头标区"), inLeader);
  for (const QString *head :
       {&r.strMarcNo, &r.strMarcType, &r.strDocType, &r.strLangCode, &r.strCountryCode,
        &r.strUseFlag, &r.strOpacFlag, &r.strCatalogLevel}) {
    const QString cause = strUnstorableText(*head);
    if (!cause.isEmpty()) return refuse(QStringLiteral("记录的头信息"), cause);
  }
  return true;
}

// n in at least width digits, zeros in front, as QString::arg pads.
void appendPadded(QString &out, qint64 n, int width) {
  if (n < 0) {
    out += QStringLiteral("%1").arg(n, width, 10, QChar(u'0'));
    return;
  }
  char16_t digits[24];
  int k = 0;
  do {
    digits[k++] = char16_t(u'0' + n % 10);
    n /= 10;
  } while (n);
  // Written at once: an append per digit costs more than the digits.
  char16_t text[48];
  int m = 0;
  for (int pad = width - k; pad > 0 && m < 24; --pad) text[m++] = u'0';
  while (k) text[m++] = digits[--k];
  out.append(reinterpret_cast<const QChar *>(text), m);
}

}  // namespace

QString strMarcStoreText(typMarcRecord &r) {
  QString dir;
  dir.reserve(12 * r.intFieldCount + 1);
  for (int i = 0; i < r.intFieldCount && i < r.arrDir.size(); ++i) {
    const typMarcDirEntry &e = r.arrDir[i];
    const QString &tag = e.strTag;
    if (tag.size() == 3)
      dir += tag;
    else
      dir += strFixedText(tag, 3);
    appendPadded(dir, e.lngLength, 4);
    appendPadded(dir, e.lngStart, 5);
  }
  dir += QChar(MarcFieldEnd);
  const qint64 length = 24 + dir.size() + lngMarcUnits(r, r.strData);
  r.strLeader = strFixedText(r.strLeader, 24);
  r.strLeader.replace(0, 5, QStringLiteral("%1").arg(length, 5, 10, QChar(u'0')));
  QString text = r.strLeader + dir + r.strData;
  qsizetype end = text.size();
  while (end > 0 && text[end - 1] == u' ') --end;
  text.truncate(end);
  return text;
}

QStringList arrCutMarcPieces(const QString &text) {
  QStringList pieces;
  const qsizetype n = text.size();
  qsizetype from = 0;
  while (from < n) {
    int bytes = 0;
    qsizetype to = from;
    while (to < n) {
      const int w = gbk::charWidth(text[to].unicode());
      if (bytes + w > MarcPieceBytes) break;
      bytes += w;
      ++to;
    }
    // A surrogate pair's low half counts nothing and stays with its high half.
    while (to < n && text[to].isLowSurrogate()) ++to;
    if (to < n) {
      // Blanks at the cut go to the next piece, unless the piece is all
      // blanks: then the run is cut where the width runs out.
      qsizetype cut = to;
      while (cut > from && text[cut - 1] == u' ') --cut;
      if (cut > from) to = cut;
    }
    pieces << text.mid(from, to - from);
    from = to;
  }
  return pieces;
}

int intSaveMarcWaiting(typMarcRecord &r, bool *waiting, int intMode) {
  // A rewrite's delete of its old rows and its head wait with the rest.
  if (intMode == 2 && LIB_DB_DeferWrites()) {
    const int rc = intSaveMarc(r, 2);
    if (rc != 0) LIB_DB_DropDeferred();
    if (waiting) *waiting = rc == 0;
    return rc;
  }
  s_leaveWaiting = true;
  s_leftWaiting = false;
  const int rc = intSaveMarc(r, intMode);
  s_leaveWaiting = false;
  if (waiting) *waiting = rc == 0 && s_leftWaiting;
  return rc;
}

QString GetNewMarcNo(int intKind) {
  const StoreProcs *p = procsOf(intKind);
  if (!p) return {};
  // Outside a transaction the draw is one statement that commits itself; a
  // transaction of its own would cost a round trip more for its commit.
  const orvelt::db::Connection *c = LIB_DB_Connection();
  std::optional<DbTransaction> tx;
  if (!c || c->inTransaction()) {
    tx.emplace();
    if (!tx->begun()) {
      LIB_ReportError();
      return {};
    }
  }
  LIB_ORA_AddParam(QStringLiteral("MARCNO"), 0);
  g_strSQL = QStringLiteral("Begin %1(:MARCNO); end;").arg(QLatin1String(p->number));
  g_intDbRet = LIB_DB_Execute(g_strSQL);
  const QString no = LIB_ORA_GetParamValue(QStringLiteral("MARCNO")).toString();
  LIB_ORA_RemoveParam(QStringLiteral("MARCNO"));
  bool ok = false;
  const qlonglong value = no.toLongLong(&ok);
  if (g_intDbRet < 0 || !ok || value <= 0) {
    if (tx) tx->rollback();
    if (g_intDbRet >= 0) {
      g_intDbRet = -1;
      g_intErrKind = ErrExecute;
      g_strErrText = QStringLiteral("%1 returned no number").arg(QLatin1String(p->number));
      g_strErrRoutine = QStringLiteral("GetNewMarcNo");
    }
    LIB_ReportError();
    return {};
  }
  // A number whose draw was not committed may be drawn again by another
  // workstation.
  if (tx && tx->commit() < 0) {
    g_intDbRet = -1;
    LIB_ReportError();
    return {};
  }
  return QString::number(value);
}

void subFillLangCountry(typMarcRecord &r) {
  QString lang, country;
  const QString type = r.strMarcType.left(1);
  if (type == u"C") {
    subResetFieldCursor();
    lang = strGetNextSubField(r, QStringLiteral("101a")).trimmed();
    subResetFieldCursor();
    country = strGetNextSubField(r, QStringLiteral("102a")).trimmed();
    if (lang.isEmpty()) lang = QStringLiteral("chi");
    if (country.isEmpty()) country = QStringLiteral("CN");
  } else if (type == u"U") {
    subResetFieldCursor();
    const QString f008 = strGetNextField(r, QStringLiteral("008"));
    lang = f008.mid(35, 3).trimmed().isEmpty() ? QString() : f008.mid(35, 3);
    QString place = f008.mid(15, 3).toUpper().trimmed();
    if (place.size() == 3) {
      const QChar last = place[2];
      if (last == u'U')
        place = QStringLiteral("US");
      else if (last == u'C')
        place = QStringLiteral("CA");
      else if (last == u'K')
        place = QStringLiteral("UK");
      else if (last == u'A')
        place = QStringLiteral("AU");
      else
        place = place.left(2);
    }
    country = place;
    if (lang.isEmpty()) lang = QStringLiteral("eng");
    if (country.isEmpty()) country = QStringLiteral("US");
  } else if (type == u"c") {
    lang = QStringLiteral("chi");
    country = QStringLiteral("CN");
  } else if (type == u"u") {
    lang = QStringLiteral("eng");
    country = QStringLiteral("US");
  } else {
    return;
  }
  r.strLangCode = strFixedText(lang, 3);
  r.strCountryCode = strFixedText(country, 2);
}

int intSaveMarc(typMarcRecord &r, int intMode, int intYearGiven, const QString &strPubYear) {
  const StoreProcs *p = procsOf(r.intKind);
  if (!p || intMode < 0 || intMode > 2) {
    subMarcSetError(
        QStringLiteral("intSaveMarc"),
        QStringLiteral("record kind %1 or mode %2 cannot be saved").arg(r.intKind).arg(intMode));
    return -1;
  }
  if (!toStorageUnits(r) || !storableTexts(r)) return -1;
  subFillLangCountry(r);
  if (r.strOpacFlag != u"0") r.strOpacFlag = QStringLiteral("1");
  if (r.intKind == MarcKindBiblio) r.strCatalogLevel = strFixedText(g_strCatalogLevel, 1);
  if (!fitsIso2709(r)) return -1;

  // Read before the transaction: a failure of its own, and a reconnect it
  // may lead to, must not come between the save's statements.
  QString serverDate;
  if (r.intKind != MarcKindAcqPool) {
    serverDate = strServerDateSteady();
    if (serverDate.isEmpty()) return -1;  // reported
  }

  const bool update = !r.strMarcNo.isEmpty() && intMode != 1;
  // A mode-0 save holds its own transaction: every way out before the
  // commit undoes it.
  std::optional<DbTransaction> tx;
  DbTransaction *own = nullptr;
  auto begin = [&] {
    own = &tx.emplace();
    if (own->begun()) return true;
    LIB_ReportError();
    return false;
  };
  if (update) {
    if (intMode == 0 && !begin()) return -1;
    DbStatement remove = DbStatement::call(QLatin1String(p->remove));
    remove.text(r.strMarcNo);
    if (!step(own, std::move(remove))) return -1;
  } else {
    if (intMode == 0) {
      const QString no = GetNewMarcNo(r.intKind);
      // Without a number there is no record to store.
      if (no.isEmpty()) return -1;
      r.strMarcNo = QStringLiteral("%1").arg(no, 10, QChar(u'0'));
      intDeleteField(r, QStringLiteral("001"));
      intAppendField(r, NewFieldEntry(QStringLiteral("001"), QString(), r.strMarcNo));
      intMove001First(r);
      if (!fitsIso2709(r)) return -1;
      if (!begin()) return -1;
    } else if (r.strMarcNo.isEmpty()) {
      subMarcSetError(QStringLiteral("intSaveMarc"), QStringLiteral("the record has no number"));
      intShowMsg(QStringLiteral("E记录没有记录号，不能保存！"));
      return -1;
    }
  }
  // Every row is made and checked before the first is written.
  typMarcIdxRows keys;
  typMarcSummary summary;
  // The year of the server's date read above bounds a year found in the
  // record: the summary asks the server no more.
  if (intMakeMarcIdx(r, &keys) < 0 ||
      !blnMarcSummary(r, intYearGiven, strPubYear, &summary, serverDate.left(4).toInt()))
    return -1;
  // A rewrite's head tells whether the record is there at all.
  if (update && !step(own, headCall(p, r, false, serverDate, summary))) return -1;
  const Rows rows{p, r, update, serverDate, keys, summary, arrCutMarcPieces(strMarcStoreText(r))};
  // Sent together where they can be, a mode-0 save with its commit; when
  // that fails, run again as they come, so that the failure is met and
  // reported where it belongs.
  const Sent sent = sendRows(rows, own);
  if (sent == Sent::No && !writeRows(own, rows)) return -1;
  if (sent == Sent::CommitFailed) {
    g_intDbRet = -1;
    LIB_ReportError();
    return -1;
  }
  if (own && sent != Sent::Committed && own->commit() < 0) {
    g_intDbRet = -1;
    LIB_ReportError();
    return -1;
  }
  return 0;
}
