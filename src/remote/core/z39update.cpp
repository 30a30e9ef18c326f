#include "remote/core/z39update.h"

#include <QStringDecoder>

#include "platform/gbk.h"

using namespace Qt::Literals::StringLiterals;

namespace orvelt::z39 {

namespace {

// ZOOM's own error numbers (the connection, not the target) start here.
constexpr int kZoomErrorBase = 10000;

}  // namespace

QString strPeerText(const QByteArray &bytes) {
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  const QString text = utf8(bytes);
  if (!utf8.hasError()) return text;
  return gbk::decode(bytes);
}

QList<QPair<QByteArray, QByteArray>> z39UpdatePackageOptions(const Z39UpdateRequest &r) {
  const QByteArray note = QStringLiteral("kind=%1;serial=%2;level=%3;check=%4;library=%5")
                              .arg(r.kind)
                              .arg(r.serial)
                              .arg(r.level)
                              .arg(r.check)
                              .arg(r.libraryCode)
                              .toUtf8();
  return {{"action", "specialUpdate"},
          {"databaseName", r.database.toUtf8()},
          {"syntax", r.syntaxOid.toLatin1()},
          {"record", r.record},
          {"correlationInfo.note", note}};
}

Z39UpdateReply z39UpdateReply(int errorCode, const QString &errorText, const QByteArray &addInfo,
                              const QByteArray &operationStatus, const QByteArray &replyText) {
  Z39UpdateReply out;
  if (errorCode >= kZoomErrorBase || errorCode < 0) {
    // The exchange itself failed (connection lost, a reply that does not
    // decode): a refusal, never an acceptance.
    out.status = kUpdateRefused;
    out.message = u"EError"_s + QString::number(errorCode) + u' ' + errorText;
    if (!addInfo.isEmpty()) out.message += u": "_s + strPeerText(addInfo);
    return out;
  }
  if (errorCode != 0 || operationStatus == "failure") {
    QString text = strPeerText(addInfo);
    if (text.isEmpty()) text = errorText;
    if (text.isEmpty()) text = u"E书目中心拒绝了该记录"_s;
    // The catalogue refuses a record it wants at another level: the
    // update counts as not sent, and the window tries once more.
    if (text.contains(u"简编"_s)) {
      out.status = kUpdateNotSent;
      out.errorText = text;
      return out;
    }
    out.status = kUpdateRefused;
    out.message = text;
    return out;
  }
  out.status = 0;
  out.message = strPeerText(replyText);
  if (out.message.isEmpty()) out.message = u"I书目中心未返回信息"_s;
  return out;
}

}  // namespace orvelt::z39
