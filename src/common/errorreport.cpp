#include "common/errorreport.h"

#include <QFile>

#include <utility>

#include "common/db.h"
#include "common/environment.h"
#include "common/messages.h"
#include "platform/gbk.h"
#include "suitedb/procedures.h"

namespace {

std::function<QDateTime()> &logClock() {
  static std::function<QDateTime()> clock;
  return clock;
}

QDateTime now() {
  return logClock() ? logClock()() : QDateTime::currentDateTime();
}

QString masked(QString text) {
  if (!g_strDbPassword.isEmpty()) text.replace(g_strDbPassword, QStringLiteral("******"));
  return text;
}

// A control character in a log line is written as its code ("\x00"): a
// file read in the wrong encoding brings NULs, which cut the line for every
// reader. Tab, the line breaks, ESC and MARC's own marks 0x1D-0x1F stay.
QString visibleControls(const QString &text) {
  auto kept = [](char16_t c) {
    return c >= 0x20 || c == u'\t' || c == u'\n' || c == u'\r' || c == 0x1B ||
           (c >= 0x1D && c <= 0x1F);
  };
  qsizetype i = 0;
  while (i < text.size() && kept(text[i].unicode())) ++i;
  if (i == text.size()) return text;
  QString out = text.left(i);
  for (; i < text.size(); ++i) {
    const char16_t c = text[i].unicode();
    if (kept(c))
      out += QChar(c);
    else
      out += QString::asprintf("\\x%02x", unsigned(c));
  }
  return out;
}

struct ConstraintMessage {
  const char *name;
  const char *message;
};
// Searched in this order: a name that is a prefix of a later one comes first
// only where the later one cannot be mistaken for it.
const ConstraintMessage kUniqueMessages[] = {
    {"INDI_BARCODE_IDX", "E条码号重复!"},
    {"PK_INDI_ACCT", "E财产号重复!"},
    {"PK_CALL_NO_LST", "E索书号重复!"},
    {"PK_WORKSPACE", "E工作区名称重复!"},
    {"PK_MAX_CLASS_SERIAL", "E该分类种次最大已存在!"},
    {"PK_ORDER_CHECK", "E验收记录重复，该订购号已验收!"},
    {"PK_ORDER", "E订购号重复!"},
    {"PK_ASORD_CATA_DETL", "E征订号重复!"},
    {"PK_ASORD_CATA)", "E征订目录号重复!"},
    {"PK_INPUT_BATCH", "E批次号重复!"},
    {"PK_CHECK_ACCT", "E验收批次号重复!"},
    {"PK_RECYCLE_SEC", "E财产号废号重复!"},
    {"PK_INVO", "E发票号码及发票代码重复!"},
    {"PK_READER_CERT", "E读者条码号重复!"},
    {"PK_READER", "E读者证件号重复!"},
    {"PK_LOCATION_FUND_DETL", "E订户经费重复!"},
    {"PK_PRESS", "ESC110"},
};

const ConstraintMessage kReferencedMessages[] = {
    {"ITEM", "E该财产已经被相关记录引用!"},
    {"CALL", "E该索书号已经被相关记录引用!"},
    {"MARC", "E该MARC已经被相关记录引用!"},
    {"READER", "E该读者已经被相关记录引用!"},
};

DbSharedState &reportedFailure() {
  static DbSharedState failure;
  return failure;
}

void reconnectDialogue() {
  if (intShowMsg(QString::fromUtf8("S网络非正常中断，重新连接数据库？")) != 1) return;
  for (;;) {
    g_intDbRet = LIB_DB_Connect();
    if (g_intDbRet >= 0) {
      intShowMsg(QString::fromUtf8("I数据库连接成功！"));
      return;
    }
    if (intShowMsg(QString::fromUtf8("S数据库连接失败，重新连接数据库？")) != 1) return;
  }
}

// The name in the first brackets of a driver's text without its owner:
// ("LIB"."MARC_TRANSFORM"."PUBL_CODE") gives MARC_TRANSFORM.PUBL_CODE,
// (LIB.FK_X) gives FK_X.
QString bracketedName(const QString &text) {
  const qsizetype open = text.indexOf(u'(');
  const qsizetype close = open < 0 ? -1 : text.indexOf(u')', open);
  if (close < 0) return {};
  QStringList parts = text.mid(open + 1, close - open - 1).remove(u'"').split(u'.');
  if (parts.size() > 1) parts.removeFirst();
  return parts.join(u'.');
}

// What the database refused of the data and why, in words a cataloguer
// reads; empty for the failures that are no refusal of the data (a table
// missing, a statement wrong), which the log file describes.
QString refusalReason(int oraNo, const QString &text) {
  const QString first = text.section(u'\n', 0, 0);
  switch (oraNo) {
    case 1400:
      return QString::fromUtf8("必填项“%1”为空").arg(bracketedName(first));
    case 2291:
      return QString::fromUtf8("所引用的数据不存在（%1）").arg(bracketedName(first));
    case 2290:
      return QString::fromUtf8("数据不符合规则（%1）").arg(bracketedName(first));
    case 12899:
      return QString::fromUtf8("内容超出了字段的长度");
    case 1722:
      return QString::fromUtf8("应为数字的内容不是数字");
    case 60:
      return QString::fromUtf8("与其他工作站的操作相互等待，请重试");
    case 1653:
      return QString::fromUtf8("数据库空间已满");
    default:
      return {};
  }
}

void showStatementFailure(int oraNo, const QString &text) {
  const QString upper = text.toUpper();
  switch (oraNo) {
    case 1:
      for (const auto &c : kUniqueMessages) {
        if (upper.contains(QLatin1String(c.name))) {
          intShowMsg(QString::fromUtf8(c.message));
          return;
        }
      }
      intShowMsg(QStringLiteral("ECM010"));
      return;
    case 28:
    case 1041:
    case 3113:
    case 3114:
      reconnectDialogue();
      return;
    case 54:
      intShowMsg(QString::fromUtf8("E该记录已经被锁定!"));
      return;
    case orvelt::suitedb::kOraClassSerialMoved:
      intShowMsg(QStringLiteral("EBM750"));
      return;
    case 2292: {
      const qsizetype re = upper.indexOf(QLatin1String("_RE"));
      for (const auto &c : kReferencedMessages) {
        const qsizetype at = upper.indexOf(QLatin1String(c.name));
        if (at >= 0 && (re < 0 || at > re)) {
          intShowMsg(QString::fromUtf8(c.message));
          return;
        }
      }
      intShowMsg(QStringLiteral("ECM011"));
      return;
    }
    default: {
      const QString why = refusalReason(oraNo, text);
      if (why.isEmpty())
        intShowMsg(QStringLiteral("ECM012"));
      else
        intShowMsg(QString::fromUtf8("E数据库操作失败：%1。详细情况已写入日志文件。").arg(why));
      return;
    }
  }
}

}  // namespace

namespace orvelt {
void setLogClock(std::function<QDateTime()> clock) {
  logClock() = std::move(clock);
}
}  // namespace orvelt

int LIB_WriteLogFile(const QString &, const QString &text, int mode) {
  const QDateTime t = now();
  const QString folder = varGetSysValue(15).toString();
  const auto fail = [](int no, const QString &why) {
    LIB_Beep();
    g_intErrKind = ErrLogWrite;
    g_lngErrNo = no;
    g_strErrText = why;
    g_strErrRoutine = QStringLiteral("LIB_WriteLogFile");
    return -1;
  };
  if (folder.isEmpty()) return fail(QFileDevice::OpenError, QString::fromUtf8("日志文件夹未设定"));
  QFile file(folder + t.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral("_Log.log"));
  const QIODevice::OpenMode how =
      mode == 1 ? QIODevice::WriteOnly | QIODevice::Truncate : QIODevice::Append;
  if (!file.open(how))
    return fail(file.error(), file.fileName() + QStringLiteral(": ") + file.errorString());
  QByteArray line = gbk::encode(t.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")) + u';' +
                                visibleControls(masked(text)));
  line += "\r\n";
  if (file.write(line) != line.size() || !file.flush())
    return fail(file.error(), file.fileName() + QStringLiteral(": ") + file.errorString());
  return 0;
}

DbSharedState takeReportedFailure() {
  return std::exchange(reportedFailure(), DbSharedState());
}

int LIB_ReportError() {
  LIB_RestorePointer();
  if (g_intErrKind == ErrNone && g_strErrText.isEmpty()) return 0;
  reportedFailure() = saveDbSharedState();
  // Taken before the messages: the reconnect dialogue runs statements of its
  // own, and the log must name the failure that was reported.
  const int kind = g_intErrKind;
  const int oraNo = g_lngErrNo;
  const QString text = g_strErrText;
  const QString statement = g_strSQL;
  const bool logging = varGetSysValue(8).toBool();
  switch (kind) {
    case ErrConnect:
      intShowMsg(QString::fromUtf8("与数据库连接失败，启动失败！"));
      if (logging) LIB_WriteLogFile(QStringLiteral("LIB_ReportError"), text);
      break;
    case ErrSelect:
    case ErrExecute:
      showStatementFailure(oraNo, text);
      if (logging) {
        LIB_WriteLogFile(QStringLiteral("LIB_ReportError"), text);
        LIB_WriteLogFile(QStringLiteral("LIB_ReportError"), statement);
      }
      break;
    default:
      intShowMsg(QStringLiteral("ECM002"));
      if (logging) LIB_WriteLogFile(QStringLiteral("LIB_ReportError"), text);
      break;
  }
  LIB_DB_ClearError();
  return 0;
}
