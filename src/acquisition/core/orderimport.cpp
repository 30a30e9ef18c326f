/*
 * Maps source rows through a format into subfield pairs, for the preview and the import run alike,
 * and stores the run's records in the pool. The run checks the format's columns and reads the
 * order row's widths, commits the catalogue header, then takes each row through mapping, value
 * checks, record building, number draw and save. The stages keep that order so that a row found
 * unfit early has cost no number and no write. Helpers tell of trouble by their return values; the
 * run logs the row, asks whether to go on, and takes the next row or returns.
 */
#include "acquisition/core/orderimport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QSet>

#include <algorithm>
#include <cmath>

#include "acquisition/core/acqbasedata.h"
#include "common/db.h"
#include "common/dblike.h"
#include "common/dbstatement.h"
#include "common/dbtransaction.h"
#include "common/environment.h"
#include "common/errorreport.h"
#include "common/messages.h"
#include "common/rights.h"
#include "common/strutil.h"
#include "common/textlog.h"
#include "common/u8.h"
#include "marc/baseparam.h"
#include "marc/marccodec.h"
#include "marc/marcedit.h"
#include "marc/marcsave.h"
#include "platform/gbk.h"
#include "platform/prompter.h"

namespace orvelt::acquisition {

namespace {

constexpr qint64 kEventsMs = 25;

// The leading part of at most maxBytes GBK bytes, trailing blanks dropped.
QString cutBytes(const QString &text, int maxBytes) {
  return text.left(intTextFitBytes(text, maxBytes));
}

}  // namespace

// Tag and subfield are trimmed before they are joined. The transfer flag plays no part: a format
// row that the record leaves out can still supply an order value through mappedValue.
int intGetTransIndex(const typSelectResult &d, const QString &strMarcSegSub) {
  for (int r = 0; r < d.lngRecordCount; ++r)
    if (d.text(TfMarcSeg, r).trimmed() + d.text(TfMarcSub, r).trimmed() == strMarcSegSub)
      return r;
  return -1;
}

QString strMissingColumn(const ImportFormat &format, const tablefiles::Recordset &source) {
  const tablefiles::Table &t = source.table();
  for (int r = 0; r < format.rowCount(); ++r) {
    const QString name = format.field(r, TfFieldCode);
    if (t.columnIndex(name) < 0) return name;
  }
  return {};
}

// Walks the format, not the source's columns, so the pairs come out in format order and source
// columns the format does not name are ignored. A false return leaves row partly filled; it is
// also the answer when the source stands on no row.
bool blnMapSourceRow(const ImportFormat &format, const tablefiles::Recordset &source,
                     MappedRow &row, QString *missing) {
  row = MappedRow();
  const tablefiles::Table &t = source.table();
  const int at = source.position();
  row.pairs.reserve(format.rowCount() + 1);
  for (int r = 0; r < format.rowCount(); ++r) {
    const QString name = format.field(r, TfFieldCode);
    const int col = t.columnIndex(name);
    if (col < 0 || at < 0 || at >= t.rowCount()) {
      if (missing) *missing = name;
      return false;
    }
    const QString &cell = t.cell(at, col);
    // A bad cell may hold no text (a formula without its value): it still
    // fails the row.
    if (t.isBad(at, col) && row.badColumn.isEmpty()) {
      // Only the first bad column is kept. The test comes before the Null and transfer-flag tests
      // below, so a bad cell fails the row even where the format would not have put it into the
      // record.
      row.badColumn = t.columns().value(col);
      row.badReason = t.badReason(at, col);
    }
    // A Null cell gives no pair at all, so the replacement below is not applied to it.
    if (cell.isNull()) continue;
    QString value = cell;
    // A field cannot hold a line break: each break (CR LF as one) is one blank.
    if (value.contains(u'\r') || value.contains(u'\n')) {
      // The pair has to go first: with the single characters replaced before it, A CR LF B would
      // get two blanks between its letters.
      value.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
      value.replace(u'\r', u' ');
      value.replace(u'\n', u' ');
      row.lineBreaks = true;
    }
    const QString trimmed = value.trimmed();
    // Read before the transfer flag is looked at, so a currency column counts even when it is kept
    // out of the record.
    if (name.contains(u8("币种")) || name.contains(u8("币制"))) row.currency = trimmed;
    if (format.field(r, TfTransFlag) != u"0") continue;
    typSubFieldValue p;
    p.strSpec = format.field(r, TfMarcSeg) + format.field(r, TfMarcSub);
    // The replacement needs the whole trimmed value to match: with the condition Y and the content
    // 001, a cell of " Y " gives 001, while YES stays as it is.
    p.strValue = trimmed == format.field(r, TfRepCond) ? format.field(r, TfRepCont) : trimmed;
    row.pairs << p;
  }
  row.pairs << typSubFieldValue();
  return true;
}

QString strPreviewText(const typMarcRecord &record) {
  const QChar shown = chrShownSubfieldDelimiter();
  QStringList lines;
  for (const auto &f : marc::marcRowsFromRecord(record, shown)) lines << f.strTag + f.strInd + f.strData;
  return lines.join(QStringLiteral("\r\n"));
}

int intBuildPreviewRecord(const ImportFormat &format, const tablefiles::Recordset &source,
                          typMarcRecord &record) {
  MappedRow row;
  if (!blnMapSourceRow(format, source, row, nullptr)) return -1;
  typMarcRecord r;
  r.strMarcType = format.m_strMarcType;
  // The preview's record has no document type of its own.
  r.strDocType = QStringLiteral("  ");
  if (intBuildMarcFromFields(row.pairs, r) != 0) return -1;
  intSortFields(r);
  record = std::move(r);
  return 0;
}

// The width comes from the row count, so the serials of one file sort as text in row order: row 7
// of 120 gives 007, row 7 of 9 gives 7.
QString strSerialOf(int row, int rowCount) {
  const int digits = int(QString::number(rowCount).size());
  return QStringLiteral("%1").arg(row, digits, 10, QChar(u'0'));
}

QString strCurrencyCode(const QString &currencyText) {
  const typSelectResult &m = g_arrMoneyType;
  if (m.lngRecordCount == 0) return {};
  if (!currencyText.isEmpty()) {
    // The commas at both ends let an entry match only as a whole item: the text USD becomes
    // ",USD,", in which a code US, looked for as ",US,", is not found.
    const QString list = u',' + currencyText + u',';
    // The table's order decides, not the text's: when the text lists two known currencies, the one
    // nearer the top of g_arrMoneyType wins.
    for (int i = 0; i < m.lngRecordCount; ++i) {
      const QString code = m.text(0, i).trimmed(), name = m.text(1, i).trimmed();
      if ((!code.isEmpty() && list.contains(u',' + code + u',')) ||
          (!name.isEmpty() && list.contains(u',' + name + u',')))
        return m.text(0, i);
    }
  }
  return m.text(0, 0);
}

QString strMakeAsordNoUnique(const QString &text, bool *ok) {
  if (ok) *ok = true;
  // The prefix as a pattern of itself: its wildcards stand for themselves,
  // and the comparison below is exact whatever the backend's LIKE does.
  DbStatement st = DbStatement::sql(u"SELECT asord_no FROM asord_cata_detl WHERE asord_no LIKE ");
  st.like(likePattern(text, LikeWildcards::Literal));
  typSelectResult r;
  if (LIB_DB_Select(st, r) < 0) {
    if (ok) *ok = false;
    return {};
  }
  QSet<QString> found;
  for (int i = 0; i < r.lngRecordCount; ++i) {
    const QString no = r.text(0, i);
    if (no.startsWith(text)) found.insert(no);
  }
  if (found.isEmpty()) return text;
  // Ends because the set is finite. With A1, A1-1 and A1-3 in the table, A1 gives A1-2: a gap left
  // in the counters is filled.
  for (int n = 1;; ++n) {
    const QString candidate = text + u'-' + QString::number(n);
    if (!found.contains(candidate)) return candidate;
  }
}

QString strAutoInLogPath() {
  return varGetSysValue(15).toString() + QStringLiteral("CFAUTOIN.log");
}

int subWriteAutoInLog(const QString &line) {
  QString why;
  QDir().mkpath(varGetSysValue(15).toString());
  if (intAppendTextLine(strAutoInLogPath(), line, TextLogEncoding::Gbk, &why) == 0) return 0;
  // The line is not dropped when the failure log cannot be written: it goes to LIB_WriteLogFile
  // behind the reason.
  LIB_WriteLogFile(QString(), QStringLiteral("CFAUTOIN.log: ") + why + u' ' + line);
  return -1;
}

namespace {

bool askContinue(const OrderImportCallbacks &cb, const QString &question) {
  if (cb.askContinue) return cb.askContinue(question);
  PromptRequest req;
  req.type = u'Q';
  req.icon = PromptIcon::Question;
  req.title = u8(kQuestionTitle);
  req.text = question;
  req.buttons = PromptButtons::YesNo;
  req.defaultAnswer = AnswerYes;
  return prompter().ask(req) == AnswerYes;
}

// The value of the format row for the tag and subfield in the current
// source row: null when there is no such row or its value is Null. The
// column it comes from goes to *column.
QString mappedValue(const ImportFormat &format, const tablefiles::Recordset &source,
                    const QString &segSub, bool *present, QString *column = nullptr) {
  // The cell is returned as the source holds it, without the trimming and replacement
  // blnMapSourceRow applies to its pairs. *present tells a format without such a row from a row
  // whose cell is Null; the returned text is null for both.
  const int i = intGetTransIndex(format.m_varTransDetail, segSub);
  *present = i >= 0;
  if (i < 0) return {};
  const tablefiles::Table &t = source.table();
  const int col = t.columnIndex(format.field(i, TfFieldCode));
  if (col < 0) return {};
  if (column) *column = t.columns().value(col);
  return t.cell(source.position(), col);
}

bool hasDigit(const QString &text) {
  return std::any_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

}  // namespace

// A width whose column the query does not return keeps the value it came with, 0 in a fresh
// struct, and strOrderRowFault then leaves that column unchecked.
bool blnLoadOrderRowWidths(OrderRowWidths *widths) {
  typSelectResult r;
  if (LIB_DB_Select(QStringLiteral("SELECT column_name, data_length FROM user_tab_columns WHERE "
                                   "table_name = 'ASORD_CATA_DETL'"),
                    r) < 0)
    return false;
  for (int i = 0; i < r.lngRecordCount; ++i) {
    const QString name = r.text(0, i).trimmed().toUpper();
    const int width = r.value(1, i).toInt();
    if (name == u"ASORD_NO") widths->asordNo = width;
    else if (name == u"PUB_DATE") widths->pubDate = width;
    else if (name == u"CLS_NO") widths->clsNo = width;
    else if (name == u"MONEY_CODE") widths->moneyCode = width;
  }
  return true;
}

QString strOrderRowFault(const OrderRowValues &v, const OrderRowWidths &w) {
  auto tooWide = [](const QString &value, int width) {
    return width > 0 && !value.isNull() && gbk::width(value) > width;
  };
  auto named = [](const QString &column, const QString &fallback) {
    return column.isEmpty() ? fallback : column;
  };
  if (!v.price.isNull()) {
    if (!hasDigit(v.price))
      return u8("（“%1”列的价格“%2”不是数字）").arg(named(v.priceColumn, u8("价格")), v.price.trimmed());
    // The bound itself is already refused: 9999999999.99 passes, 10000000000 and -10000000000 do
    // not.
    if (std::fabs(dblFirstNumber(v.price)) >= kMaxOrderPrice)
      return u8("（“%1”列的价格“%2”超出范围）").arg(named(v.priceColumn, u8("价格")), v.price.trimmed());
  }
  if (tooWide(v.asordNo, w.asordNo))
    return u8("（“%1”列的征订号超过%2字节）").arg(named(v.asordNoColumn, u8("征订号"))).arg(w.asordNo);
  if (tooWide(v.date, w.pubDate))
    return u8("（“%1”列的出版日期超过%2字节）").arg(named(v.dateColumn, u8("出版日期"))).arg(w.pubDate);
  if (tooWide(v.cls, w.clsNo))
    return u8("（“%1”列的分类号超过%2字节）").arg(named(v.clsColumn, u8("分类号"))).arg(w.clsNo);
  if (tooWide(v.currency, w.moneyCode))
    return u8("（币种代码“%1”超过%2字节）").arg(v.currency).arg(w.moneyCode);
  return {};
}

OrderImportResult intTransMacrAndFixed(const ImportFormat &format, tablefiles::Recordset &source,
                                       const OrderImportParams &p,
                                       const OrderImportCallbacks &cb) {
  OrderImportResult res;
  const QString cata = p.asordCata.trimmed().toUpper();
  const QString worker = varGetSysValue(4).toString();
  // Done before the header is written, so a file that does not suit the format leaves no empty
  // catalogue behind.
  const QString missing = strMissingColumn(format, source);
  if (!missing.isEmpty()) {
    res.outcome = OrderImportResult::Outcome::MissingColumn;
    res.missingColumn = missing;
    return res;
  }

  OrderRowWidths widths;
  if (!blnLoadOrderRowWidths(&widths)) {
    LIB_ReportError();
    res.outcome = OrderImportResult::Outcome::HeaderFailed;
    return res;
  }
  {
    // The block ends this transaction before the rows open theirs. The header is committed by
    // then, so it stays even when rows fail or the run is stopped.
    DbTransaction tx;
    if (!tx.begun()) {
      LIB_ReportError();
      res.outcome = OrderImportResult::Outcome::HeaderFailed;
      return res;
    }
    DbStatement head = DbStatement::call(QStringLiteral("insert_asord_cata"));
    head.text(cata).text(p.publCode).text(varGetSysValue(1).toString()).text(p.endDate)
        .text(p.remark).text(QStringLiteral("0")).text(worker);
    if (LIB_DB_Run(head) < 0) {
      tx.rollback();
      LIB_ReportError();
      res.outcome = OrderImportResult::Outcome::HeaderFailed;
      return res;
    }
    intWriteOperLog(QStringLiteral("10004"), {}, {}, {}, {}, cata);
    if (tx.commit() < 0) {
      LIB_ReportError();
      res.outcome = OrderImportResult::Outcome::HeaderFailed;
      return res;
    }
  }

  const int rowCount = source.RecordCount();
  const bool usmarc = format.m_strMarcType == u"U";
  // Records of a type other than C and U get their tie to the catalogue but no order row.
  const bool writesOrderRow = format.m_strMarcType == u"C" || usmarc;
  QElapsedTimer clock, part;
  clock.start();
  // A full interval in the past, so the first row already runs the message loop.
  qint64 lastEvents = -kEventsMs;
  // The preview may have left the source on another row.
  source.MoveFirst();

  // A failed row: its log line, then the question; false stops the run.
  auto rowFailed = [&](int n, const QString &reason) {
    ++res.failed;
    subWriteAutoInLog(p.fileNameShown + u':' + u8("第") + QString::number(n) +
                      u8("条记录转入失败!"));
    QString q = u8("第") + QString::number(n) + u8("条记录转入失败!");
    if (!reason.isEmpty()) q += reason;
    q += u8("是否继续转入?");
    if (askContinue(cb, q)) return true;
    res.outcome = OrderImportResult::Outcome::Stopped;
    return false;
  };

  // Failed rows pass through ++n too, so n remains the row's place in the source: log lines,
  // questions and generated numbers all refer to it.
  for (int n = 1; !source.isEOF(); ++n, source.MoveNext()) {
    if (cb.progress) cb.progress(n - 1);
    if (cb.events && clock.elapsed() - lastEvents >= kEventsMs) {
      lastEvents = clock.elapsed();
      cb.events();
    }
    // Asked between rows only, where no row's transaction is open.
    if (cb.cancelled && cb.cancelled()) {
      intShowMsg(u8(kCancelledText));
      res.outcome = OrderImportResult::Outcome::Cancelled;
      return res;
    }
    MappedRow row;
    blnMapSourceRow(format, source, row, nullptr);  // every column is there
    if (row.lineBreaks)
      subWriteAutoInLog(p.fileNameShown + u':' + u8("第") + QString::number(n) +
                        u8("条记录的换行符已换为空格"));
    if (!row.badColumn.isEmpty()) {
      const QString why = row.badReason.isEmpty()
                              ? u8("（“%1”列含有无法识别的字符）").arg(row.badColumn)
                              : u8("（“%1”列：%2）").arg(row.badColumn, row.badReason);
      if (!rowFailed(n, why)) return res;
      continue;
    }
    // The order row's values, checked against their columns before
    // anything is drawn or written: the database of either kind would
    // refuse what does not fit, or keep it cut.
    OrderRowValues v;
    bool present = false;
    const QString v092b = mappedValue(format, source, QStringLiteral("092b"), &present, &v.asordNoColumn);
    const bool ownNo = !v092b.isNull();
    // Only a Null or unmapped 092b gets a generated number: catalogue ABC, row 7 of 120, gives
    // ABC-007. The prefix goes to numbers from the source alone.
    if (!ownNo)
      v.asordNo = cata + u'-' + strSerialOf(n, rowCount);
    else
      v.asordNo = (p.asordNoPrefix + v092b.trimmed()).toUpper();
    if (usmarc) {
      v.date = mappedValue(format, source, QStringLiteral("260c"), &present, &v.dateColumn);
      // 264c is tried when the format has no row for 260c, not when the 260c cell is Null.
      if (!present) v.date = mappedValue(format, source, QStringLiteral("264c"), &present, &v.dateColumn);
    } else {
      v.date = mappedValue(format, source, QStringLiteral("210d"), &present, &v.dateColumn);
    }
    // Cut before the width check, so a long date such as 2019-05-01 00:00:00 goes on as 2019-05-01
    // and is measured in that form.
    if (!v.date.isNull()) v.date = cutBytes(v.date, 10);
    v.price = mappedValue(format, source, usmarc ? QStringLiteral("020c") : QStringLiteral("010d"),
                          &present, &v.priceColumn);
    v.cls = mappedValue(format, source, usmarc ? QStringLiteral("093a") : QStringLiteral("690a"),
                        &present, &v.clsColumn);
    if (!usmarc && !v.cls.isNull()) v.cls = cutBytes(v.cls, 20);
    v.currency = strCurrencyCode(row.currency);
    if (const QString fault = strOrderRowFault(v, widths); !fault.isEmpty()) {
      if (!rowFailed(n, fault)) return res;
      continue;
    }
    const QString &date = v.date, &price = v.price, &cls = v.cls, &currency = v.currency;

    typMarcRecord r;
    r.strMarcType = format.m_strMarcType;
    r.strDocType = p.docTypeCode;
    if (intBuildMarcFromFields(row.pairs, r) != 0) {
      LIB_WriteLogFile(QString(), u8("征订目录转入|第%1条：").arg(n) + strMarcLastError());
      if (!rowFailed(n, QString())) return res;
      continue;
    }
    r.intKind = MarcKindAcqPool;
    part.start();
    const QString no = GetNewMarcNo(MarcKindAcqPool);
    res.drawNs += part.nsecsElapsed();
    // No number, no save: a record is never stored under a made-up one.
    if (no.isEmpty()) {
      if (!rowFailed(n, QString())) return res;
      continue;
    }
    // Filled with zeros to ten digits: 4711 becomes 0000004711.
    r.strMarcNo = QStringLiteral("%1").arg(no, 10, QChar(u'0'));

    QString asordNo = v.asordNo;
    // Generated numbers skip this, having the row's serial in them. Each lookup sees the rows
    // committed before it, so three rows numbered X1, new to the table, come out as X1, X1-1 and
    // X1-2.
    if (ownNo && p.uniqueAsordNo) {
      bool ok = true;
      asordNo = strMakeAsordNoUnique(asordNo, &ok);
      if (!ok) {
        LIB_ReportError();
        if (!rowFailed(n, QString())) return res;
        continue;
      }
      // The counter added may take it past its column.
      if (widths.asordNo > 0 && gbk::width(asordNo) > widths.asordNo) {
        if (!rowFailed(n, u8("（“%1”列的征订号超过%2字节）")
                              .arg(v.asordNoColumn.isEmpty() ? u8("征订号") : v.asordNoColumn)
                              .arg(widths.asordNo)))
          return res;
        continue;
      }
    }

    part.start();
    DbTransaction tx;
    if (!tx.begun()) {
      LIB_ReportError();
      if (!rowFailed(n, QString())) return res;
      continue;
    }
    intSortFields(r);
    // Where writes can wait, the record's rows wait for the two calls and
    // the commit, all in one round trip.
    bool waiting = false;
    if (intSaveMarcWaiting(r, &waiting) != 0) {
      tx.rollback();
      if (!rowFailed(n, QString())) return res;
      continue;
    }
    res.saveNs += part.nsecsElapsed();
    part.start();
    auto link = [&] {
      DbStatement st = DbStatement::call(QStringLiteral("updateInputBatch"));
      st.text(r.strMarcNo).text(cata).text(QStringLiteral("1"));
      return LIB_DB_Run(st);
    };
    auto orderRow = [&] {
      DbStatement st = DbStatement::call(QStringLiteral("insert_asord_cata_detl"));
      st.text(asordNo).text(cata);
      if (date.isNull()) st.null(); else st.text(date);
      if (price.isNull())
        st.null();
      else
        st.decimal(dblFirstNumber(usmarc ? price.trimmed() : price));
      st.text(r.strMarcNo).text(currency);
      if (cls.isNull()) st.null(); else st.text(cls);
      st.text(worker).number(0);
      return LIB_DB_Run(st);
    };
    // Both calls wait with the record's rows and go with the commit; when
    // any write fails there, the save and the calls run again one by one to
    // meet the failure where it belongs.
    int committed = 0;
    // 0 stands for not committed and leads into the block below. That block also serves the case
    // where nothing could wait: the record is already saved and only the calls remain.
    if (waiting && link() >= 0 && (!writesOrderRow || orderRow() >= 0))
      committed = tx.commitDeferred();
    if (committed == 0) {
      // Drops the writes still queued before they are issued again; only a save that had been
      // waiting needs to be repeated.
      LIB_DB_DropDeferred();
      if (waiting && intSaveMarc(r, 1) != 0) {
        tx.rollback();
        if (!rowFailed(n, QString())) return res;
        continue;
      }
      // A failed tie ends the whole run without a question, unlike the other failures of a row;
      // this row is rolled back and the ones before it stay.
      if (link() < 0) {
        tx.rollback();
        LIB_ReportError();
        res.outcome = OrderImportResult::Outcome::LinkFailed;
        return res;
      }
      if (writesOrderRow && orderRow() < 0) {
        tx.rollback();
        // An order number already taken is named in the question itself.
        QString reason;
        // Both the error number and the key's name must match, so a different error goes to the
        // ordinary report. The error is cleared here because the question already tells of it.
        if (g_lngErrNo == 1 &&
            g_strErrText.toUpper().contains(QLatin1String("PK_ASORD_CATA_DETL"))) {
          reason = u8("（征订号“%1”已经存在）").arg(asordNo);
          LIB_DB_ClearError();
        } else {
          LIB_ReportError();
        }
        if (!rowFailed(n, reason)) return res;
        continue;
      }
      committed = tx.commit() < 0 ? -1 : 1;
    }
    res.callNs += part.nsecsElapsed();
    if (committed < 0) {
      LIB_ReportError();
      if (!rowFailed(n, QString())) return res;
      continue;
    }
    ++res.imported;
  }
  if (cb.progress) cb.progress(rowCount);
  intAddWorkerJobQty(QStringLiteral("104"), res.imported, 0, 0);
  QString done = u8("I成功转入") + QString::number(res.imported) + u8("条征订记录");
  if (res.failed > 0) done += u8("，") + QString::number(res.failed) + u8("条失败");
  intShowMsg(done);
  return res;
}

}  // namespace orvelt::acquisition
