#include "exchange/core/importstore.h"

#include <QElapsedTimer>

#include <algorithm>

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

ImportStoreResult storeImport(const ImportSet &set, const ImportBatchRow &batch,
                              const ImportChoices &choices, const ImportStoreCallbacks &cb,
                              const ImportResume &resume) {
  ImportStoreResult res;
  if (set.count() > kImportRecordLimit) {
    res.outcome = ImportStoreResult::Outcome::TooMany;
    return res;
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
  res.batchStored = true;
  int at = std::clamp(resume.startAt, 0, int(set.count()));
  auto fail = [&] {
    res.outcome = ImportStoreResult::Outcome::Failed;
    res.resumeAt = at;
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
      return res;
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
    auto tie = [&] {
      DbStatement st = DbStatement::call(QStringLiteral("updateInputBatch"));
      st.text(r.strMarcNo).text(batch.batch).text(QStringLiteral("0"));
      return LIB_DB_Run(st);
    };
    // The tie waits for the commit and goes with it: one round trip. When
    // it fails there, it runs again by itself to meet its failure.
    int committed = 0;
    if (LIB_DB_DeferWrites() && tie() >= 0) committed = tx.commitDeferred();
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
      LIB_ReportError();
      return fail();
    }
    res.tieNs += part.nsecsElapsed();
    ++res.stored;
    progress(i + 1, false);
  }
  res.resumeAt = int(set.count());
  progress(set.count(), true);
  // The stored count, not the set's: a skipped record was not brought in.
  // A batch that goes on is not counted a second time.
  if (intAddWorkerJobQty(QStringLiteral("212"), resume.batchStored ? 0 : 1, res.stored, 0) < 0)
    LIB_ReportError();
  if (intWriteOperLog(QStringLiteral("20012"), {}, {}, {}, {}, batch.batch,
                      QString::number(res.stored)) < 0)
    LIB_ReportError();
  return res;
}

}  // namespace orvelt::exchange
