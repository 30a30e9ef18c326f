#pragma once
// The upload targets the edit toolbar's Upload menu offers, worked out
// without widgets from the Z39.50 target list: the databases that take the
// shown record's format, at most five, the default targets marked.

#include <QString>
#include <QStringList>
#include <QVector>

namespace orvelt::recordwindow {

// One database of a Z39.50 server, as the target list holds it.
struct typZ39Database {
  QString strName;
  QString strAddress;  // host/port
  QString strUser;
  QString strPassword;
  int intOption = 0;
  // "N" none, "A" any record, "C" CNMARC records, "U" USMARC records.
  QString strUploadType;
  QString strControlField;
};

struct typZ39Server {
  QString strName;
  QVector<typZ39Database> arrDatabases;
};

// host/port/database/user/password/control field: what an upload takes
// and the default-target settings hold. It carries the password.
QString strUploadParameter(const typZ39Database &db);

struct UploadMenuEntry {
  QString caption;    // server "-" database, "(默认)" for a default target
  QString parameter;  // the upload parameter text; "" for the placeholder
  bool enabled = true;
};

inline constexpr int kUploadMenuItems = 5;

// The caption of the one disabled entry when nothing can take the record.
QString strNoUploadTarget();

// The entries for a record of type letter marcType ("C", "U"), in server
// and database order, at most kUploadMenuItems; defaults are the settings
// BM_Z3950_Upload0 and BM_Z3950_Upload1. None matching gives one disabled
// entry that says so.
QVector<UploadMenuEntry> uploadMenuEntries(const QVector<typZ39Server> &servers,
                                           const QString &marcType, const QStringList &defaults);

// The default upload target of CNMARC (0, BM_Z3950_Upload0) or USMARC (1,
// BM_Z3950_Upload1) records: the program's value, which start-up read
// through the secret store, or the store itself before that; "" for none.
QString strDefaultUploadTarget(int index);

}  // namespace orvelt::recordwindow
