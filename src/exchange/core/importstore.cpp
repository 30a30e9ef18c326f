#include "exchange/core/importstore.h"

#include <QElapsedTimer>
#include <QSet>

#include <algorithm>
#include <utility>

#include "common/commitmark.h"
#include "common/db.h"
#include "common/dbstatement.h"
#include "common/dbtransaction.h"
#include "common/errorreport.h"
#include "common/rights.h"
#include "marc/marccodec.h"
#include "marc/marcsave.h"

namespace orvelt::exchange {

namespace {

constexpr qint64 kEventsMs = 25;
constexpr qint64 kProgressMs = 100;

QString quoted(const QString &s) {
  return strSqlQuote(s);
}

// A UTF-16 record in the storage form: counted in GBK widths, leader
// 20-23 by type. -1 with the reason as the last MARC error.
int intToGbkWidths(typMarcRecord &r) {
  marc::MarcCodecOptions options;
  options.units = marc::MarcUnits::Gbk;
  options.marcType = r.strMarcType;
  return marc::intMarcRowsToRecord(r.strLeader, marc::marcRowsFromRecord(r), options, r);
}

}  // namespace

QString strImportContentFault(const typMarcRecord &r) {
  QString why;
  if (!blnMarcDirMatchesData(r, &why))
    return QStringLiteral("记录的目次与数据不符（%1）").arg(why);
  for (int i = 0; i < r.intFieldCount && i < r.arrDir.size(); ++i) {
    qsizetype start = 0, length = 0;
    if (!blnMarcFieldSpan(r, i, &start, &length)) continue;
    const QStringView data = QStringView(r.strData).mid(start, length);
    QString cause = strUnstorableText(data);
    if (cause.isEmpty() && (data.contains(u'\r') || data.contains(u'\n')))
      cause = QStringLiteral("换行符（CR或LF）");
    if (!cause.isEmpty()) return QStringLiteral("字段%1含有%2").arg(r.arrDir[i].strTag, cause);
  }
  const QString inData = strUnstorableText(r.strData);
  if (!inData.isEmpty()) return QStringLiteral("记录数据含有") + inData;
  const QString inLeader = strUnstorableText(r.strLeader);
  if (!inLeader.isEmpty()) return QStringLiteral("头标区含有") + inLeader;
  typIso2709Fit fit;
  if (!blnFitsIso2709(r, &fit)) {
    if (fit.intField >= 0 && fit.intField < r.arrDir.size())
      return QStringLiteral("字段%1的长度超过9999字节").arg(r.arrDir[fit.intField].strTag);
    return QStringLiteral("记录长度超过99999字节");
  }
  return {};
}

namespace {

// The keys of the set's records that records of the pool still have.
QSet<QString> keysInPool(const QStringList &keys) {
  QSet<QString> found;
  constexpr qsizetype chunk = 500;
  for (qsizetype from = 0; from < keys.size(); from += chunk) {
    DbStatement st = DbStatement::sql(
        u"SELECT k.content_key FROM marc_content_key k WHERE k.rec_kind = '1' AND "
        u"k.content_key IN (");
    for (qsizetype i = from; i < qMin(keys.size(), from + chunk); ++i) {
      if (i > from) st.append(u",");
      st.text(keys[i]);
    }
    st.append(u") AND EXISTS (SELECT 1 FROM asord_marc m WHERE m.asord_marc_rec_no = "
              u"k.marc_rec_no)");
    typSelectTexts r;
    // Not found is not stored: the import goes on and stores it.
    if (LIB_DB_SelectTexts(st, r) != 0) {
      LIB_DB_ClearError();
      continue;
    }
    if (r.intFieldCount > 0)
      for (const QString &k : std::as_const(r.arrText[0])) found.insert(k);
  }
  return found;
}

}  // namespace

ImportStoreResult storeImport(const ImportSet &set, const ImportBatchRow &batch,
                              const ImportChoices &choices, const ImportStoreCallbacks &cb,
                              const ImportResume &resume) {
  ImportStoreResult res;
  if (set.count() > kImportRecordLimit) {
    res.outcome = ImportStoreResult::Outcome::TooMany;
    return res;
  }
  const int from = std::clamp(resume.startAt, 0, int(set.count()));
  // Records of the set that an earlier import stored (the same file again,
  // after a stop): the cataloguer says whether they are skipped. A batch
  // that goes on asks only of the records still to come.
  QStringList keys;
  keys.reserve(set.count());
  for (int i = 0; i < set.count(); ++i) keys << set.contentKey(i);
  QSet<QString> skip = keysInPool(keys.mid(from));
  if (!skip.isEmpty()) {
    int inPool = 0;
    for (int i = from; i < keys.size(); ++i) inPool += skip.contains(keys[i]) ? 1 : 0;
    if (cb.skipStored && !cb.skipStored(inPool)) skip.clear();
  }
  if (!resume.batchStored) {
    DbTransaction tx;
    if (!tx.begun()) {
      LIB_ReportError();
      res.outcome = ImportStoreResult::Outcome::BatchRefused;
      return res;
    }
    g_intDbRet = LIB_DB_CallProc(
        QStringLiteral("insert_input_batch ") +
        QStringList{quoted(batch.batch), quoted(batch.source), quoted(batch.date),
                    quoted(batch.worker), quoted(batch.remark)}
            .join(u','));
    if (g_intDbRet < 0) {
      tx.rollback();
      LIB_ReportError();
      res.outcome = ImportStoreResult::Outcome::BatchRefused;
      return res;
    }
    if (tx.commit() < 0) {
      LIB_ReportError();
      res.outcome = ImportStoreResult::Outcome::BatchRefused;
      return res;
    }
  }

  QElapsedTimer clock;
  clock.start();
  qint64 lastEvents = -kEventsMs, lastProgress = 0;
  QElapsedTimer part;
  auto progress = [&](int done, bool force) {
    if (!cb.progress) return;
    const qint64 now = clock.elapsed();
    if (!force && now - lastProgress < kProgressMs) return;
    lastProgress = now;
    ++res.progressUpdates;
    cb.progress(done);
  };
  // The workload and the log of what was stored, also when the import
  // stopped; after a failure of the database quietly, since it has been
  // reported already. A batch that goes on is not counted a second time.
  auto bookkeeping = [&](bool report) {
    const bool counted = intAddWorkerJobQty(QStringLiteral("212"), resume.batchStored ? 0 : 1,
                                            res.stored, 0) >= 0;
    if (!counted && report) LIB_ReportError();
    const bool logged = intWriteOperLog(QStringLiteral("20012"), {}, {}, {}, {}, batch.batch,
                                        QString::number(res.stored)) >= 0;
    if (!logged && report) LIB_ReportError();
    LIB_DB_ClearError();
  };
  res.batchStored = true;
  int at = from;
  auto fail = [&] {
    res.outcome = ImportStoreResult::Outcome::Failed;
    res.resumeAt = at;
    bookkeeping(false);
    return res;
  };

  for (int i = at; i < set.count(); at = ++i) {
    if (cb.events && clock.elapsed() - lastEvents >= kEventsMs) {
      lastEvents = clock.elapsed();
      cb.events();
    }
    if (cb.cancelled && cb.cancelled()) {
      res.outcome = ImportStoreResult::Outcome::Cancelled;
      res.resumeAt = i;
      bookkeeping(true);
      return res;
    }
    if (skip.contains(keys[i])) {
      ++res.inPool;
      progress(i + 1, false);
      continue;
    }
    typMarcRecord r = set.record(i);
    r.intKind = MarcKindAcqPool;
    r.strMarcType = choices.marcType;
    r.strLangCode = choices.langCode;
    r.strCountryCode = choices.countryCode;
    r.strDocType = choices.docType;
    QString fault;
    if (r.intUnicode == -1 && intToGbkWidths(r) != 0) fault = strMarcLastError();
    if (fault.isEmpty()) fault = strImportContentFault(r);
    if (!fault.isEmpty()) {
      res.skipped.append({i + 1, fault});
      LIB_WriteLogFile(QString(), QStringLiteral("MARC错误|第%1条：").arg(i + 1) + fault);
      progress(i + 1, false);
      continue;
    }

    part.start();
    const QString no = GetNewMarcNo(MarcKindAcqPool);
    res.drawNs += part.nsecsElapsed();
    if (no.isEmpty()) return fail();  // reported
    r.strMarcNo = QStringLiteral("%1").arg(no, 10, QChar(u'0'));

    part.start();
    DbTransaction tx;
    if (!tx.begun()) {
      LIB_ReportError();
      return fail();
    }
    if (intSaveMarc(r, 1) != 0) {
      tx.rollback();
      return fail();  // reported by the save
    }
    res.saveNs += part.nsecsElapsed();
    part.start();
    // The tie to the batch, and the note of the record's content.
    auto tie = [&] {
      DbStatement st = DbStatement::call(QStringLiteral("updateInputBatch"));
      st.text(r.strMarcNo).text(batch.batch).text(QStringLiteral("0"));
      if (LIB_DB_Run(st) < 0) return -1;
      DbStatement key = DbStatement::sql(
          u"INSERT INTO marc_content_key (rec_kind, content_key, marc_rec_no) VALUES ('1', ");
      key.text(keys[i]).append(u", ").text(r.strMarcNo).append(u")");
      return LIB_DB_Run(key);
    };
    // The tie waits for the commit and goes with it: one round trip. When
    // it fails there, it runs again by itself to meet its failure.
    int committed = 0;
    if (LIB_DB_DeferWrites() && tie() >= 0) {
      committed = tx.commitDeferred();
      if (committed == 0) committed = intEndDeferredCommitLost(tx);
    }
    if (committed == 0) {
      LIB_DB_DropDeferred();
      g_intDbRet = tie();
      if (g_intDbRet >= 0) committed = tx.commit() < 0 ? -1 : 1;
    }
    if (committed == 0) {
      g_intDbRet = -1;
      tx.rollback();
      LIB_ReportError();
      return fail();
    }
    if (committed < 0) {
      g_intDbRet = -1;
      const bool unknown = blnDbCommitOutcomeUnknown();
      LIB_ReportError();  // offers to connect again after a lost connection

      // The answer lost with the connection: the record's tie to the batch,
      // under a number drawn for it alone, says whether it stood.
      if (unknown) {
        DbStatement st =
            DbStatement::sql(u"SELECT asord_marc_rec_no FROM asord_marc WHERE asord_marc_rec_no = ");
        st.text(r.strMarcNo).append(u" AND input_batch = ").text(batch.batch);
        typSelectResult found;
        if (LIB_DB_Select(st, found) == 0 && found.lngRecordCount > 0) {
          ++res.stored;
          ++at;  // it stood: the batch goes on after it
        }
        LIB_DB_ClearError();
      }
      return fail();
    }
    res.tieNs += part.nsecsElapsed();
    ++res.stored;
    progress(i + 1, false);
  }
  res.resumeAt = int(set.count());
  progress(set.count(), true);
  // The stored count, not the set's: a skipped record was not brought in.
  bookkeeping(true);
  return res;
}

}  // namespace orvelt::exchange
