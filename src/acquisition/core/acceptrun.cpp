#include "acquisition/core/acceptrun.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSet>

#include <cmath>
#include <utility>

#include "common/commitmark.h"
#include "common/db.h"
#include "common/dbstatement.h"
#include "common/dbtransaction.h"
#include "common/environment.h"
#include "common/errorreport.h"
#include "common/rights.h"
#include "common/strutil.h"
#include "common/textlog.h"
#include "common/u8.h"
#include "common/windowglobals.h"
#include "marc/contentkey.h"
#include "marc/displayitem.h"
#include "marc/iso2709.h"
#include "marc/marccodec.h"
#include "marc/marcedit.h"
#include "marc/marclinereader.h"
#include "marc/marcsave.h"
#include "marc/marcstreamfile.h"
#include "platform/gbk.h"

namespace orvelt::acquisition {
namespace {

// A UTF-16 record in GBK widths, as the window's hidden grid rebuilt it:
// no stamps, every line break of the data dropped.
bool rebuildInGbkWidths(typMarcRecord &r) {
  marc::MarcCodecOptions o;
  o.units = marc::MarcUnits::Gbk;
  o.lineBreaks = marc::LineBreakRule::AllBreaks;
  o.marcType = r.strMarcType;
  return marc::intMarcRowsToRecord(r.strLeader, marc::marcRowsFromRecord(r), o, r) == 0;
}

QString firstSub(const typMarcRecord &r, const char *spec) {
  subResetFieldCursor();
  return strGetNextSubField(r, QString::fromLatin1(spec));
}

// What else the save refuses a new record for, by its own rules, in the
// words of its message: found before the record's transaction holds the
// database, so that no message waits inside it. "" when the save takes it.
QString strSaveRefusal(const typMarcRecord &r) {
  for (const QString *head : {&r.strLeader, &r.strMarcType, &r.strDocType, &r.strLangCode,
                              &r.strCountryCode, &r.strUseFlag})
    if (const QString cause = strUnstorableText(*head); !cause.isEmpty())
      return u8("记录的头信息含有") + cause + u8("，记录不能保存！");
  if (r.strData.contains(u'\r') || r.strData.contains(u'\n'))
    return u8("记录含有换行符（CR或LF），记录不能保存！");
  // As it stands, and with the 001 the save gives it (an edit that would
  // make the record too long is refused).
  typMarcRecord numbered = r;
  intDeleteField(numbered, QStringLiteral("001"));
  if (intAppendField(numbered, NewFieldEntry(QStringLiteral("001"), QString(), QString(10, u'0'))) != 0)
    return u8("记录长度超过99999字节，不能保存！");
  const typMarcRecord *const forms[] = {&r, &numbered};
  for (const typMarcRecord *form : forms) {
    typIso2709Fit fit;
    if (blnFitsIso2709(*form, &fit)) continue;
    if (fit.intField >= 0 && fit.intField < form->arrDir.size())
      return u8("字段") + form->arrDir[fit.intField].strTag +
             u8("的长度超过9999字节，记录不能保存！");
    return u8("记录长度超过99999字节，不能保存！");
  }
  return {};
}

}  // namespace

VendorFile::VendorFile(const QString &fileName, bool unicode)
    : m_file(fileName), m_unicode(unicode) {}

VendorFile::~VendorFile() = default;

bool VendorFile::open(QString *why) {
  if (!m_file.open(QIODevice::ReadOnly)) {
    if (why) *why = m_file.errorString();
    return false;
  }
  m_lines = std::make_unique<marc::MarcLineReader>(m_file, m_unicode);
  return true;
}

bool VendorFile::nextLine() {
  m_from = 0;
  m_inLine = false;
  if (m_lines) {
    const marc::MarcLineReader::Next next = m_lines->nextLine(m_line);
    m_inLine = next == marc::MarcLineReader::Next::Data;
    if (next == marc::MarcLineReader::Next::Failed)
      m_error = QDir::toNativeSeparators(m_file.fileName()) + u8("：") + m_lines->errorString();
  }
  if (m_inLine && m_unicode)
    m_units = QString::fromUtf16(reinterpret_cast<const char16_t *>(m_line.constData()),
                                 m_line.size() / 2);
  return m_inLine;
}

bool VendorFile::nextRecord(QByteArray *gbk, QString *text) {
  if (!m_inLine) return false;
  qsizetype end;
  if (m_unicode) {
    end = m_units.indexOf(QChar(MarcRecordEnd), m_from);
    if (end > m_from) *text = u'U' + m_units.mid(m_from, end - m_from);
  } else {
    end = m_line.indexOf(char(MarcRecordEnd), m_from);
    if (end > m_from) *gbk = m_line.mid(m_from, end - m_from);
  }
  // No terminator left, or an empty record: the line is done.
  if (end <= m_from) {
    m_inLine = false;
    return false;
  }
  m_from = end + 1;
  return true;
}

void VendorFile::dropLine() {
  m_inLine = false;
}

QString VendorFile::error() const {
  return m_error;
}

QString strAcceptBatchFault(const QString &batch) {
  if (batch.isEmpty()) return u8("E请输入验收批次");
  if (batch.size() > 40) return u8("E验收批次最多40个字符");
  for (const QChar c : batch)
    if (c == u'/' || c == u'\\' || c.unicode() < 0x20 || c.unicode() == 0x7F)
      return u8("E验收批次不能包含“/”、“\\”或控制字符");
  return {};
}

QString strAcceptLogPath(const QString &date, const QString &batch) {
  return QDir(varGetSysValue(15).toString()).filePath(date + batch + QStringLiteral(".log"));
}

bool blnParseVendorRecord(typMarcRecord &r, QString &text, const QByteArray &gbkBytes,
                          bool unicode, bool usmarc) {
  int parsed = unicode ? intParseIso2709(text, r)
                       : intParseIso2709Gbk(gbkBytes.constData(), gbkBytes.size(), r, &text);
  // USMARC: a "?" in 010 or 020 stood for a double-byte character; the
  // field gets the bytes back, with its directory counted anew.
  if (usmarc && (parsed != 0 || marc::blnHasQuestionMarkIn010Or020(r))) {
    if (text.isEmpty()) text = gbk::decode(gbkBytes);
    if (marc::blnRepairQuestionMarks(r, parsed == 0, text, marc::QuestionMarkRule::FirstOfField))
      parsed = 0;
  }
  return parsed == 0;
}

bool blnPrepareVendorRecord(AcceptRecord &rec, bool unicode, const QString &marcType,
                            const QString &docType) {
  typMarcRecord &r = rec.marc;
  r.strMarcNo.clear();
  r.strMarcType = marcType;
  rec.title = strGetDisplayItem(r, 0);
  rec.author = strGetDisplayItem(r, 1);
  if (marcType == u"U") {
    bool ok = false;
    rec.price = firstSub(r, "020c").trimmed().toDouble(&ok);
    if (!ok) rec.price = 0;
  } else {
    rec.price = dblFirstNumber(firstSub(r, "010d"));
  }
  // The server's clock once for the record: its date here, its copies'
  // stamps later.
  rec.checkTime = varGetSysValue(9).toString();
  r.strCataDate = rec.checkTime.left(10);
  r.strCataOper = varGetSysValue(4).toString();
  r.intKind = MarcKindBiblio;
  r.strDocType = docType;
  subSetRecordLangCountry(r);
  return !unicode || r.intUnicode == 0 || rebuildInGbkWidths(r);
}

void subAcceptVolume(const AcceptRecord &rec, int written, int *volume, double *price) {
  QSet<QString> distinct;
  double sum = 0;
  for (const typAcceptCopy &c : rec.copies) {
    distinct.insert(c.strCopyFinalCallNo);
    sum += c.dblCopyPrice;
  }
  int v = written;
  if (rec.callNos.size() > 1 && !rec.callNos.isEmpty())
    v = int(std::nearbyint(double(rec.copies.size()) / double(rec.callNos.size())));
  *volume = v;
  *price = v == 0 ? 0 : std::round(sum / v * 100) / 100;
}

AcceptRunResult intRunAcceptance(const AcceptRunRequest &req, AcceptRunHost &host) {
  AcceptRunResult res;
  AcceptOptions opt = req.options;
  QString fault = strAcceptBatchFault(opt.batch);
  if (fault.isEmpty() && req.fileName.trimmed().isEmpty()) fault = u8("E请选择数据文件");
  if (fault.isEmpty() && opt.propField.trimmed().size() != 3)
    fault = u8("E馆藏字段必须为三个字符");
  if (!fault.isEmpty()) {
    res.message = fault;
    return res;
  }
  opt.propField = opt.propField.trimmed();
  opt.firstSubField = strFirstSubField(opt.subFields, true);
  g_blnMarcFileUnicode = req.unicode;

  const QString fileName = req.fileName.trimmed();
  VendorFile input(fileName, req.unicode);
  QString openFault;
  if (!input.open(&openFault)) {
    res.message = u8("E无法打开数据文件%1：%2").arg(QDir::toNativeSeparators(fileName), openFault);
    res.finalText = u8("导入0条MARC,0个财产。");
    return res;
  }
  // The path is taken once: the final text names the file written, also
  // past midnight.
  const QDateTime started = QDateTime::currentDateTime();
  QDir().mkpath(varGetSysValue(15).toString());
  res.logPath = strAcceptLogPath(started.toString(QStringLiteral("yyyy-MM-dd")), opt.batch);
  const TextLogEncoding encoding = req.unicode ? TextLogEncoding::Utf16 : TextLogEncoding::Gbk;
  QString why;
  if (intAppendTextLine(res.logPath,
                        started.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")) + u8(" 导入") +
                            fileName + u8("文件"),
                        encoding, &why) != 0) {
    res.message = u8("E无法写入日志文件") + QDir::toNativeSeparators(res.logPath) + u8("：") + why;
    res.logPath.clear();
    return res;
  }
  res.outcome = AcceptRunResult::Outcome::Done;
  QString logFault;
  const AcceptLogLine log = [&](const QString &line) {
    QString w;
    if (intAppendTextLine(res.logPath, line, encoding, &w) != 0 && logFault.isEmpty())
      logFault = w;
  };
  host.progress(QString());

  const bool us = req.marcType == u"U";
  AcceptRecord rec;
  int volume = 0;
  auto showProgress = [&] {
    host.progress(u8("正在导入第") + QString::number(res.read) + u8("条记录，已导入 ") +
                  QString::number(res.kept) + u8(" 条MARC ") + QString::number(res.copies) +
                  u8(" 个财产。"));
  };

  // The attempts a record makes at its call numbers while other
  // workstations take them: each taken one is read again as taken.
  constexpr int kClaimAttempts = 20;

  auto acceptOne = [&](QString text, const QByteArray &gbkBytes) {
    typMarcRecord &r = rec.marc;
    const bool parsed = blnParseVendorRecord(r, text, gbkBytes, req.unicode, us);
    auto textNow = [&] { return text.isEmpty() ? gbk::decode(gbkBytes) : text; };
    if (!parsed) {
      const QString t = textNow();
      log(u8("MARC错误|") + t);
      log(req.unicode ? t.mid(1) : t);
      return host.goOnAfterBadRecord();
    }
    // What the file holds for the record, before anything is done to it.
    const QString contentKey = strMarcContentKey(r);
    if (!blnPrepareVendorRecord(rec, req.unicode, req.marcType, req.docType)) {
      log(u8("MARC写入错误|题名:") + rec.title + u8("|责任者:") + rec.author + u8("|ISBN:") +
          strGetRecordIsbn(r) + u8("||") + strMarcLastError());
      log(textNow().mid(1));
      return true;
    }
    subParseHoldingsField(rec, opt, 0, log);
    if (req.delField) intDeleteField(r, opt.propField);
    const bool hasCallNo = !rec.copies.isEmpty() && !rec.copies.first().strCopyCallNo.isEmpty();
    r.strUseFlag = hasCallNo ? QStringLiteral("3") : QStringLiteral("2");
    rec.asordNo.clear();
    const QString isbn = strGetRecordIsbn(r);
    auto recordLine = [&] { log(req.unicode ? textNow().mid(1) : textNow()); };
    auto saveFailure = [&](const QString &sql, const QString &error) {
      log(u8("MARC写入错误|题名:") + rec.title + u8("|责任者:") + rec.author + u8("|ISBN:") + isbn +
          u8("|") + sql + u8("|") + error);
      recordLine();
    };
    // A record of the same content accepted before (the file run again)
    // is not stored a second time.
    if (const QString earlier = strAcceptedRecordNo(contentKey); !earlier.isEmpty()) {
      log(u8("已验收|题名:") + rec.title + u8("|责任者:") + rec.author + u8("|ISBN:") + isbn +
          u8("|MARC号:") + earlier);
      ++res.skipped;
      return true;
    }
    const typMarcRecord prepared = r;
    const QVector<typAcceptCopy> parsedCopies = rec.copies;

    // One attempt at the record: true when it is done (stored, logged as
    // failed), false when a call number it chose was taken meanwhile and
    // it is to choose again. Its log lines wait until it is done.
    auto attempt = [&](bool last) {
      r = prepared;
      rec.copies = parsedCopies;
      rec.callNos.clear();
      QStringList lines;
      const AcceptLogLine held = [&lines](const QString &l) { lines << l; };
      auto flush = [&] {
        for (const QString &l : std::as_const(lines)) log(l);
        lines.clear();
      };
      // One transaction a record: its save, call numbers, copies, workload
      // and log stand or fall together, so that no record is left half
      // written and no copy is stored under a record that is not.
      DbTransaction tx;
      if (!tx.begun()) {
        const DbSharedState failure = saveDbSharedState();
        LIB_ReportError();
        saveFailure(failure.strSQL, failure.strErrText);
        return true;
      }
      // The free call numbers are read inside the transaction, and each is
      // claimed by its row below before a copy is written with it.
      subSetCallNoFields(rec, opt, held);
      intSortFields(r);
      // A record the database cannot hold as it is goes to the log with
      // the reason, without a message: the run goes on. The save's own
      // checks and messages come before it writes anything.
      QString unstorable = strUnstorableText(r.strData);
      if (unstorable.isEmpty()) unstorable = strSaveRefusal(r);
      if (!unstorable.isEmpty()) {
        tx.rollback();
        flush();
        saveFailure(QString(), unstorable);
        return true;
      }
      takeReportedFailure();
      if (intSaveMarc(r, 0) != 0) {  // reported by the save
        DbSharedState failure = saveDbSharedState();
        const DbSharedState reported = takeReportedFailure();
        if (failure.strErrText.isEmpty()) failure = reported;
        if (failure.strErrText.isEmpty()) failure.strErrText = strMarcLastError();
        tx.rollback();
        flush();
        saveFailure(failure.strSQL, failure.strErrText);
        LIB_DB_ClearError();
        return true;
      }
      const QString no = r.strMarcNo;
      const bool claims = !rec.callNos.isEmpty();
      // The record's count of work and its log entry, once its copies are in.
      auto countWork = [&](int written) {
        double price = 0;
        subAcceptVolume(rec, written, &volume, &price);
        rec.price = price;
        if (intAddWorkerJobQty(QStringLiteral("110"), 1, volume, volume * price) != 0)
          LIB_DB_ClearError();
        // The copies are cataloguing's work too: the cataloguer's workload
        // counts them as copies added, at their prices.
        if (written > 0) {
          double each = 0;
          for (const typAcceptCopy &c : rec.copies) each += c.dblCopyPrice;
          each /= double(rec.copies.size());
          if (intAddWorkerJobQty(QStringLiteral("207"), 0, written,
                                 std::round(written * each * 100) / 100) != 0)
            LIB_DB_ClearError();
        }
        if (intWriteOperLog(QStringLiteral("10010"), no, {}, {}, rec.asordNo, opt.batch,
                            QString::number(volume)) != 0)
          LIB_DB_ClearError();
      };
      auto committed = [&](int written) {
        ++res.kept;
        res.copies += written;
      };
      // A commit that failed: when the connection went with it the server
      // may have committed all the same, and the mark, read once connected
      // again, tells which; the log says what happened.
      auto commitFailed = [&](const QString &mark, int written, bool retained) {
        const DbSharedState failure = saveDbSharedState();
        flush();
        if (!blnDbCommitOutcomeUnknown()) {
          saveFailure(failure.strSQL, failure.strErrText);
          LIB_DB_ClearError();
          return;
        }
        LIB_ReportError();  // offers to connect again
        switch (intCommitMarkStood(mark)) {
          case 1:
            log((retained ? u8("提交后连接中断，记录已写入|题名:")
                          : u8("提交后连接中断，无财产的记录已删除|题名:")) +
                rec.title + u8("|责任者:") + rec.author + u8("|ISBN:") + isbn + u8("|MARC号:") +
                no + u8("|") + failure.strErrText);
            if (retained) committed(written);
            return;
          case 0:
            saveFailure(failure.strSQL, failure.strErrText);
            return;
          default:
            log(u8("MARC写入结果不明|题名:") + rec.title + u8("|责任者:") + rec.author +
                u8("|ISBN:") + isbn + u8("|MARC号:") + no + u8("|") + failure.strSQL + u8("|") +
                failure.strErrText);
            recordLine();
            return;
        }
      };

      // Where writes can wait, all of the record's rows go with its commit in
      // one round trip, as though every call number and copy were taken;
      // when one is refused none of them stands and they are written again
      // one by one below.
      if (!rec.copies.isEmpty() && LIB_DB_DeferWrites()) {
        const int all = int(rec.copies.size());
        // The lines of the choice of call numbers stay; those of the
        // queued writes are met again one by one.
        const qsizetype chosen = lines.size();
        int sent = 0;
        QString mark;
        if ((!claims || subInsertCallNo(rec, held, AcceptWrites::Queued) == CallNoClaim::Claimed) &&
            intInsertCopies(rec, opt, held, AcceptWrites::Queued) == all &&
            intNoteAccepted(rec, contentKey, AcceptWrites::Queued) == 0) {
          countWork(all);
          mark = strWriteCommitMark();
          if (!mark.isEmpty()) sent = tx.commitDeferred();
          if (sent == 0) sent = intEndDeferredCommitLost(tx);
        }
        if (sent > 0) {
          flush();
          committed(all);
          return true;
        }
        if (sent < 0) {
          commitFailed(mark, all, true);
          return true;
        }
        LIB_DB_DropDeferred();
        lines.remove(chosen, lines.size() - chosen);
      }

      // The copies' transaction could not begin or commit: the record goes
      // with it, and the statement that failed is logged.
      auto copiesFailed = [&] {
        tx.rollback();
        flush();
        const DbSharedState failure = saveDbSharedState();
        saveFailure(failure.strSQL, failure.strErrText);
        LIB_DB_ClearError();
      };
      int written = 0;
      {
        // The call numbers and copies, undone together when no copy stays.
        DbTransaction copies;
        if (!copies.begun()) {
          copiesFailed();
          return true;
        }
        if (claims) {
          CallNoRefusal refused;
          const CallNoClaim claim = subInsertCallNo(rec, held, AcceptWrites::OneByOne, &refused);
          if (claim != CallNoClaim::Claimed) {
            copies.rollback();
            tx.rollback();
            if (claim == CallNoClaim::Taken && !last) return false;
            // No copy is written with a call number the record could not
            // claim: the record is not stored.
            if (claim == CallNoClaim::Taken)
              held(u8("索书号重复|题名：") + rec.title + u8("|责任者：") + rec.author +
                   u8("|索书号：") + refused.callNo + u8("|") + refused.sql + u8("|") +
                   refused.error);
            flush();
            saveFailure(refused.sql, refused.error);
            return true;
          }
        }
        written = intInsertCopies(rec, opt, held);
        if (!req.saveMarc && written == 0) {
          copies.rollback();
        } else if (copies.commit() != 0) {
          copiesFailed();
          return true;
        }
      }
      if (!req.saveMarc && written == 0) {
        DbStatement call = DbStatement::call(QStringLiteral("BM_DeleteWholeMarc"));
        call.text(no);
        DbTransaction sp;
        if (!sp.begun() || LIB_DB_Run(call) != 0 || sp.commit() != 0) {
          const DbSharedState failure = saveDbSharedState();
          sp.rollback();
          restoreDbSharedState(failure);
          held(u8("删除MARC 错误|题名:") + rec.title + u8("|责任者:") + rec.author + u8("|ISBN:") +
               isbn + u8("|MARC号:") + no + u8("|") + g_strSQL + u8("|") + g_strErrText);
          LIB_DB_ClearError();
        }
        // A removed record counts for no work; its log entry stays.
        if (intWriteOperLog(QStringLiteral("10010"), no, {}, {}, rec.asordNo, opt.batch,
                            QStringLiteral("0")) != 0)
          LIB_DB_ClearError();
        const QString mark = strWriteCommitMark();
        if (tx.commit() != 0) {
          commitFailed(mark, 0, false);
          return true;
        }
        flush();
        return true;
      }
      countWork(written);
      intNoteAccepted(rec, contentKey);
      const QString mark = strWriteCommitMark();
      if (tx.commit() != 0) {
        commitFailed(mark, written, true);
        return true;
      }
      flush();
      committed(written);
      return true;
    };
    for (int n = 1; !attempt(n == kClaimAttempts); ++n) {
    }
    return true;
  };

  for (;;) {
    host.events();
    if (host.stopped()) break;
    if (!input.nextLine()) {
      if (!input.error().isEmpty()) log(u8("文件读取错误|") + input.error());
      break;
    }
    QByteArray bytes;
    QString text;
    while (input.nextRecord(&bytes, &text)) {
      const bool goOn = acceptOne(text, bytes);
      ++res.read;
      showProgress();
      if (!goOn) input.dropLine();
    }
  }
  subDropCommitMark();
  if (res.skipped > 0) log(u8("跳过已验收的记录|") + QString::number(res.skipped) + u8("条"));
  res.finalText = u8("导入") + QString::number(res.kept) + u8("条MARC,") +
                  QString::number(res.copies) + u8("个财产") +
                  (res.skipped > 0 ? u8(",跳过已验收的记录") + QString::number(res.skipped) + u8("条")
                                   : QString()) +
                  u8("。日志文件:") + QDir::toNativeSeparators(res.logPath);
  if (!logFault.isEmpty()) res.finalText += u8("（日志未能写全：") + logFault + u8("）");
  host.progress(res.finalText);
  return res;
}

}  // namespace orvelt::acquisition
