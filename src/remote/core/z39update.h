#pragma once
// The union catalogue's record update over Z39.50, as one adapter between
// the record window's Update call and an Extended Services update package.
//
// Provisional: the union catalogue's own profile is not known. The values
// its update takes beside the record (kind, serial flag, level, check flag,
// library code) have no slot in the standard package, and its answers are
// texts ("I0000012345提交成功", a refusal naming "简编"). Until the profile
// is known they travel as this file says, and only this file changes when
// it is:
// - the package: action specialUpdate, the database, the record with its
//   syntax (its length given, so UTF-16 with NULs goes whole), and the
//   other values as "kind=1;serial=0;level=S;check=1;library=XXXXXXXXXX" in
//   the supplied record's correlation note;
// - the answer: an accepted package (operation status done or accepted)
//   carries its text as the task package's octets; a refused one its
//   diagnostic, whose additional information is the text. Texts are read
//   as UTF-8 when they are valid UTF-8, else as GBK.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

namespace orvelt::z39 {

struct Z39UpdateRequest {
  QString database;
  QString syntaxOid;  // RecordSyntax
  QByteArray record;  // the bytes written with SetRecordSize and RecordByte
  short kind = 0;
  short serial = 0;
  QString level;
  short check = 0;
  QString libraryCode;  // LibraryCode
};

// OnUpdate's status: the update was refused (the Part's 3), or it was not
// taken in (nothing sent, or a refusal that asks for another level), with
// ErrorText saying why.
inline constexpr short kUpdateRefused = 3;
inline constexpr short kUpdateNotSent = -1;

struct Z39UpdateReply {
  QString message;  // as OnUpdate gives it: its first letter is the message type
  short status = 0;
  QString errorText;  // for kUpdateNotSent: what ErrorText is to hold
};

// The package's options, in the order they are set.
QList<QPair<QByteArray, QByteArray>> z39UpdatePackageOptions(const Z39UpdateRequest &request);

// What the target answered, as the update's result: the connection's error
// (0 none) with its text and additional information, the package's
// operation status and its reply octets ("xmlUpdateDoc").
Z39UpdateReply z39UpdateReply(int errorCode, const QString &errorText, const QByteArray &addInfo,
                              const QByteArray &operationStatus, const QByteArray &replyText);

// A reply text as the peer sent it: UTF-8 when valid, else GBK.
QString strPeerText(const QByteArray &bytes);

}  // namespace orvelt::z39
