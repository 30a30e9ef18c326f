#include "workspace/core/marcfilefill.h"

#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include "common/db.h"
#include "common/dbtransaction.h"
#include "common/environment.h"
#include "common/errorreport.h"
#include "common/rights.h"
#include "common/u8.h"
#include "marc/eightbitmarc.h"
#include "marc/iso2709.h"
#include "marc/marccodec.h"
#include "marc/marcedit.h"
#include "marc/marclinereader.h"
#include "marc/marcsave.h"
#include "marc/marcstreamfile.h"
#include "marc/marctextfile.h"
#include "platform/gbk.h"
#include "common/messages.h"
#include "common/settingsregistry.h"
#include "workspace/core/workspacestore.h"

namespace orvelt::workspace {
namespace {

constexpr qint64 kEventsMs = 25;
constexpr qint64 kProgressMs = 100;
// A record holds at most 99,999 units; of a longer piece this much is kept
// for the log, and the rest of it is skipped.
constexpr qsizetype kPieceKept = 256 * 1024;

QString pieceText(const QByteArray &piece, bool unicode) {
  if (!unicode) return gbk::decode(piece);
  return u'U' + QString::fromUtf16(reinterpret_cast<const char16_t *>(piece.constData()),
                                   piece.size() / 2);
}

// A UTF-16 record in the storage form, GBK widths, as the creation dialog's
// hidden editor grid rebuilt it: no stamps, CR LF pairs by the EditMode
// setting, the delimiter kept as itself.
bool rebuildInGbkWidths(typMarcRecord &r, int editMode) {
  marc::MarcCodecOptions o;
  o.units = marc::MarcUnits::Gbk;
  o.lineBreaks = marc::LineBreakRule::PairsBySetting;
  o.editMode = editMode;
  o.marcType = r.strMarcType;
  return marc::intMarcRowsToRecord(r.strLeader, marc::marcRowsFromRecord(r), o, r) == 0;
}

QString firstValue(const typMarcRecord &r, const char *spec) {
  subResetFieldCursor();
  return strGetNextSubField(r, QString::fromLatin1(spec));
}

}  // namespace

QString strMarcFillLogName(const QString &date, const QString &name) {
  QString safe = name;
  for (QChar &c : safe)
    if (c == u'/' || c == u'\\' || c.unicode() < 0x20 || c.unicode() == 0x7F) c = u'_';
  return date + safe + QStringLiteral(".log");
}

MarcFillResult intCreateByMarcFile(const MarcFillRequest &req, MarcFillHost &host) {
  MarcFillResult res;
  QFile file(req.fileName);
  if (!req.source &&
      (req.fileName.trimmed().isEmpty() || !file.open(QIODevice::ReadOnly))) {
    res.refusal = u8("E无法打开MARC文件%1：%2")
                      .arg(QDir::toNativeSeparators(req.fileName), file.errorString());
    return res;
  }
  QIODevice &input = req.source ? *req.source : file;
  const QString fault = strWorkSpaceNameFault(req.name);
  if (!fault.isEmpty()) {
    res.refusal = fault;
    return res;
  }
  // The log is named by the day the import starts, on this computer.
  const QDateTime started = QDateTime::currentDateTime();
  const QString folder = varGetSysValue(15).toString();
  QDir().mkpath(folder);
  res.logPath = QDir(folder).filePath(
      strMarcFillLogName(started.toString(QStringLiteral("yyyy-MM-dd")), req.name));
  marc::MarcTextFile log(res.logPath, req.unicode);
  if (!log.open()) {
    res.refusal = u8("E无法写入日志文件：") + log.errorString();
    return res;
  }

  // The work space and its log entry stand before the first record.
  {
    DbTransaction tx;
    if (!tx.begun()) return res;
    if (intCreateWorkSpace(req.name, req.remark, req.shared) != 0) {
      const DbSharedState failure = saveDbSharedState();
      tx.rollback();
      restoreDbSharedState(failure);
      log.discard();
      return res;
    }
    if (intWriteOperLog(QStringLiteral("20021"), {}, {}, {}, req.name) != 0) LIB_DB_ClearError();
    if (tx.commit() != 0) {
      log.discard();
      return res;
    }
  }
  res.outcome = MarcFillResult::Outcome::Done;
  log.writeLine(u8("日志  ") + started.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")) +
                u8(" 导入") + req.fileName + u8("文件"));

  const QString worker = varGetSysValue(4).toString();
  // Read once: the save stamps each record with the server's date itself.
  const QString today = varGetSysValue(1).toString();
  const int editMode = orvelt::settings().integer(QStringLiteral("EditMode"));
  const bool us = req.marcType == u"U";
  QElapsedTimer clock;
  clock.start();
  qint64 lastEvents = -kEventsMs, lastProgress = -kProgressMs;
  auto progressLine = [&] {
    return u8("正在导入第") + QString::number(res.found) + u8("条记录，已导入 ") +
           QString::number(res.imported) + u8(" 条MARC ");
  };
  auto showProgress = [&](bool force) {
    const qint64 now = clock.elapsed();
    if (!force && now - lastProgress < kProgressMs) return;
    lastProgress = now;
    ++res.progressUpdates;
    host.progress(progressLine());
  };
  auto storeFailure = [&](const typMarcRecord &r, const QString &text) {
    const bool cn = r.strMarcType != u"U";
    log.writeLine(u8("MARC 错误|题名：") + firstValue(r, cn ? "200a" : "245a") + u8("|责任者：") +
                  firstValue(r, cn ? "200f" : "100a") + u8("|Marc：") + text);
  };

  // The working record: what the steps do not set stays from the record
  // before, as it did.
  typMarcRecord r;
  // The pieces of the file: the text before each record terminator of a
  // line. An empty piece ends its line; what follows the last terminator
  // of a line is dropped.
  marc::MarcLineReader reader(input, req.unicode, kPieceKept);
  QByteArray piece;
  bool cut = false;
  bool eightBitAsked = false;
  for (;;) {
    if (clock.elapsed() - lastEvents >= kEventsMs) {
      lastEvents = clock.elapsed();
      host.events();
    }
    if (host.stopped()) break;
    const marc::MarcLineReader::Next next = reader.nextPiece(piece, &cut);
    if (next == marc::MarcLineReader::Next::End) break;
    if (next == marc::MarcLineReader::Next::Failed) {
      res.readError = QDir::toNativeSeparators(req.fileName) + u8("：") +
                      (reader.errorString().isEmpty() ? u8("读取失败") : reader.errorString());
      log.writeLine(u8("文件读取错误|") + res.readError);
      break;
    }
    ++res.found;
    showProgress(false);
    if (piece.isEmpty()) continue;

    QString text;
    int parsed;
    if (cut) {
      parsed = -1;
    } else if (req.unicode) {
      text = pieceText(piece, true);
      parsed = intParseIso2709(text, r);
    } else {
      parsed = intParseIso2709Gbk(piece.constData(), piece.size(), r, &text);
    }
    // USMARC: a "?" in 010 or 020 stood for a double-byte character of
    // its file; the record window's reader gives it its bytes back, also
    // where the shorter field kept the record from parsing.
    if (us && !cut && (parsed != 0 || marc::blnHasQuestionMarkIn010Or020(r))) {
      if (text.isEmpty()) text = pieceText(piece, req.unicode);
      if (marc::blnRepairQuestionMarks(r, parsed == 0, text, marc::QuestionMarkRule::FirstOfText))
        parsed = 0;
    }
    if (parsed != 0) {
      if (text.isEmpty()) text = pieceText(piece, req.unicode);
      log.writeLine(u8("marc错误|") + text);
      if (!host.goOnAfterBadRecord()) break;
      continue;
    }
    // A USMARC record of MARC-8 or Latin-1 reads as GBK without a byte
    // refused, its letters changed: asked once, before it is stored.
    if (us && !req.unicode && !eightBitAsked && marc::blnLooksEightBit(piece)) {
      eightBitAsked = true;
      if (!host.goOnAsGbk(marc::strEightBitSample(piece))) break;
    }
    subResetFieldCursor();
    r.strMarcNo.clear();
    r.strMarcType = req.marcType;
    r.strCataDate = today;
    r.strCataOper = worker;
    r.intKind = MarcKindBiblio;
    r.strDocType = req.docType;
    subFillLangCountry(r);
    auto recordText = [&] { return text.isEmpty() ? pieceText(piece, req.unicode) : text; };
    if (req.unicode && !rebuildInGbkWidths(r, editMode)) {
      storeFailure(r, recordText());
      // Named once in the summary, not a box per record.
      res.unconverted << u8("第%1条：").arg(res.found) + strMarcLastError();
      continue;
    }
    r.strUseFlag = req.useFlag;
    if (!us) intSortFields(r);

    // The number is drawn inside the record's transaction: a record that
    // is not stored gives its number back, and each record costs one
    // commit.
    QElapsedTimer part;
    part.start();
    DbTransaction tx;
    if (!tx.begun()) {
      LIB_ReportError();
      storeFailure(r, recordText());
      res.outcome = MarcFillResult::Outcome::Failed;
      break;
    }
    const QString drawn = GetNewMarcNo(MarcKindBiblio);
    res.drawNs += part.nsecsElapsed();
    if (drawn.isEmpty()) {  // reported
      tx.rollback();
      storeFailure(r, recordText());
      res.outcome = MarcFillResult::Outcome::Failed;
      break;
    }
    const QString no = QStringLiteral("%1").arg(drawn, 10, QChar(u'0'));
    r.strMarcNo = no;
    intDeleteField(r, QStringLiteral("001"));
    intAppendField(r, NewFieldEntry(QStringLiteral("001"), QString(), no));
    intMove001First(r);

    // Where writes can wait, the record's rows wait, and its member row,
    // workload and logs go with them and the commit in one round trip;
    // when one fails there, all run again as they come to meet it.
    part.start();
    bool waiting = false;
    if (intSaveMarcWaiting(r, &waiting) != 0) {  // reported by the save
      tx.rollback();
      storeFailure(r, recordText());
      continue;
    }
    res.saveNs += part.nsecsElapsed();
    part.start();
    // A log that cannot be written is let go, as the creation's is.
    auto member = [&] { return intAddWorkSpaceMember(req.name, no); };
    auto rest = [&] {
      if (intAddWorkerJobQty(QStringLiteral("203"), 1, 0, 0) != 0) LIB_DB_ClearError();
      if (intWriteOperLog(QStringLiteral("20003"), no) != 0) LIB_DB_ClearError();
      if (intWriteOperLog(QStringLiteral("20024"), no, {}, {}, req.name) != 0) LIB_DB_ClearError();
    };
    int committed = 0;
    if (waiting && member() == 0) {
      rest();
      committed = tx.commitDeferred();
    }
    if (committed == 0) {
      if (waiting) {
        LIB_DB_DropDeferred();
        if (intSaveMarc(r, 1) != 0) {
          tx.rollback();
          storeFailure(r, recordText());
          continue;
        }
      }
      if (member() != 0) {
        const DbSharedState failure = saveDbSharedState();
        tx.rollback();
        restoreDbSharedState(failure);
        LIB_ReportError();
        storeFailure(r, recordText());
        res.outcome = MarcFillResult::Outcome::Failed;
        break;
      }
      rest();
      committed = tx.commit() == 0 ? 1 : -1;
    }
    if (committed < 0) {
      LIB_ReportError();
      storeFailure(r, recordText());
      res.outcome = MarcFillResult::Outcome::Failed;
      break;
    }
    res.restNs += part.nsecsElapsed();
    ++res.imported;
  }
  showProgress(true);
  if (!req.source) file.close();
  const bool whole = res.readError.isEmpty();
  QString text =
      whole ? u8("创建成功，导入 ") + QString::number(res.imported) + u8(" 条MARC 。日志文件") +
                  QDir::toNativeSeparators(res.logPath)
            : u8("MARC文件未能读完，导入到此为止（%1）：读到第 %2 条记录，已导入 %3 条MARC。日志文件")
                      .arg(res.readError)
                      .arg(res.found)
                      .arg(res.imported) +
                  QDir::toNativeSeparators(res.logPath);
  const bool logged = log.close();
  if (!logged) text += u8("（日志文件未能写入：") + log.errorString() + u8("）");
  if (!res.unconverted.isEmpty()) {
    constexpr int kListed = 20;
    text += u8("\n以下 %1 条记录无法转换，未导入：\n").arg(res.unconverted.size()) +
            res.unconverted.mid(0, kListed).join(u'\n');
    if (res.unconverted.size() > kListed) text += u8("\n……");
  }
  host.summary(text, whole);
  if (logged) host.openLog(res.logPath);
  return res;
}

}  // namespace orvelt::workspace
