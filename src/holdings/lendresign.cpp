#include "holdings/lendresign.h"

#include <QDate>
#include <QRegularExpression>
#include <QTime>

#include "common/db.h"
#include "common/dbstatement.h"
#include "common/errorreport.h"
#include "common/md5.h"
#include "common/sitesettings.h"

QString strLendProofWord() {
  static const QRegularExpression form(QStringLiteral("^[A-Za-z0-9]{10}$"));
  const QString word = strSiteSetting(QStringLiteral("LendProofWord"));
  return form.match(word).hasMatch() ? word : QString();
}

QString strLendCheckValue(const QString &lendDate, const QString &proofWord,
                          const QString &propNo) {
  // The forms the suite writes a loan's time in: months, days and hours of
  // one digit or two, the time of day optional, seconds with a fraction
  // (which the signed text has never held).
  static const QRegularExpression form(QStringLiteral(
      "^(\\d{4})-(\\d{1,2})-(\\d{1,2})(?:[ T]+(\\d{1,2}):(\\d{1,2})(?::(\\d{1,2})(?:\\.\\d*)?)?)?$"));
  const QRegularExpressionMatch m = form.match(lendDate.trimmed());
  if (!m.hasMatch()) return {};
  // Date and time apart: a wall-clock time is signed as written, whatever
  // the time zone makes of it.
  const QDate day(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
  const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
  if (!day.isValid() || !time.isValid()) return {};
  QString number = propNo;
  while (!number.isEmpty() && number.back() == u' ') number.chop(1);
  const QString signedText = day.toString(QStringLiteral("yyyy-MM-dd")) +
                             time.toString(QStringLiteral("HH:mm:ss")) + proofWord + number;
  clsMD5Chi md5;
  const QString digest = md5.Md5_String_Calc(signedText);
  return digest.size() == 32 ? digest.mid(5, 20) : QString();
}

namespace {

int failed(const QString &why) {
  g_intErrKind = ErrExecute;
  g_lngErrNo = 0;
  g_strErrText = why;
  g_strErrRoutine = QStringLiteral("intResignLendFlags");
  return -1;
}

}  // namespace

int intResignLendFlags(const QString &strPropNo) {
  DbStatement query = DbStatement::sql(
      u"SELECT lend_date, lend_id, prop_no FROM lend_lst WHERE "
      u"prop_no = ");
  query.text(strPropNo);
  // A result of its own: nothing else runs meanwhile, but nothing else's
  // scratch result is taken either.
  typSelectResult loans;
  g_intDbRet = LIB_DB_Select(query, loans);
  if (g_intDbRet < 0) return -1;
  if (loans.lngRecordCount == 0) return 0;
  const QString word = strLendProofWord();
  if (word.isEmpty())
    return failed(QString::fromUtf8("流通校验字（LendProofWord）未设置，借阅记录不能重新签名。"));
  for (int r = 0; r < loans.lngRecordCount; ++r) {
    const QString value = strLendCheckValue(loans.text(0, r), word, loans.text(2, r));
    if (value.isEmpty()) {
      // One loan whose date cannot be read does not hold up the change: it
      // keeps its check value, and the log says which loan.
      LIB_WriteLogFile(QStringLiteral("intResignLendFlags"),
                       QString::fromUtf8("借阅记录%1（财产号%2）的借阅日期“%3”无法识别，未重新签名")
                           .arg(loans.text(1, r), loans.text(2, r), loans.text(0, r)));
      continue;
    }
    DbStatement update = DbStatement::sql(u"UPDATE lend_lst SET lend_flag = ");
    update.text(value).append(u" WHERE lend_id = ").number(loans.value(1, r).toLongLong());
    g_intDbRet = LIB_DB_Run(update);
    if (g_intDbRet < 0) return -1;
  }
  return 0;
}
