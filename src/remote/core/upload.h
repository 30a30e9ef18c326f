#pragma once
// The record window's uploads to the union catalogues: over Z39.50
// (Upload_CALIS, the answers of its client Z39Up and the time-out tmrCalis)
// and to the national union catalogue as a signed MARCXML request over HTTP
// (Upload_NLC), both booked by Upload_CALIS_Finish. The window is reached
// only through UploadWindow, the client through a factory, so the whole of
// it runs against scripted windows and servers as well as the real ones.
//
// One upload at a time per window: the window's upload-in-progress flag is
// set from the start of an upload to its end, whichever way it ends, and
// the window's Upload button is enabled exactly while it is clear. Every
// phase of the Z39.50 upload (connect, init, update) is bounded by
// CALIS_delay seconds; the HTTP request by the same, and by the size of its
// reply.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>

#include "common/pagefetch.h"
#include "marc/marcrecord.h"
#include "remote/core/z39client.h"

class QTimer;

namespace orvelt::z39 {

// What an upload asks of its record window.
class UploadWindow {
 public:
  virtual ~UploadWindow() = default;
  // The record on show (m_typCurMarc), which the grid conversions fill.
  virtual typMarcRecord &record() = 0;
  virtual bool uploading() const = 0;
  // The flag, and the Upload button enabled exactly while it is clear.
  virtual void setUploading(bool on) = 0;
  virtual int checkRecord() = 0;     // MARC_EDIT_bCheck(1)
  virtual int save(int mode) = 0;    // MARC_EDIT_iSave: 0 ordinary, 1 audit
  // Whether that save checks the record again (and says its warnings).
  virtual bool saveChecks(int mode) const = 0;
  virtual void clearModified() = 0;  // the editor's changed flag
  virtual void replaceListCopy() = 0;
  virtual void setEditToolState(const QString &key, bool enabled) = 0;
  virtual void refreshParentRow() = 0;
  virtual void autoSizeDataCol() = 0;
  virtual void recordInfoLine() = 0;
  // The editor grid: row 1 the leader, the last row rows() - 1.
  virtual int gridRows() const = 0;
  virtual QString gridTag(int row) const = 0;
  virtual QString gridData(int row) const = 0;
  virtual void setGridData(int row, const QString &text) = 0;
  virtual void deleteGridRow(int row) = 0;
  virtual void insertGridField(const typMarcFieldEntry &entry) = 0;  // at its place in tag order
  virtual QChar displayDelimiter() const = 0;                        // g_intSubIdRep
  // The grid into record(): UTF-16 widths or GBK ones, stamped or not; 0,
  // or -1 after the conversion said why.
  virtual int gridToRecord(bool unicode, bool stamp) = 0;
  // strZ39Status and subShowCaptionStatus.
  virtual void setStatus(const QString &status) = 0;
  // frmNLCUploadSelect: "mu", "lu", "ld", or "" when cancelled.
  virtual QString chooseNlcMode() = 0;
  // tmrCalis.
  virtual QTimer *calisTimer() = 0;
};

struct UploadSettings {
  bool unicode = false;  // CALIS_UNICODE 1
  int delaySeconds = 10;
  short calisCheck = 1;
  QString autoAudit = QStringLiteral("1");  // BM_AutoAudit
  bool useProxy = false;
  QString proxyAddress, proxyPort, proxyUser, proxyPassword;
  QString nlcSignWord;  // CFG/Site.ini NlcSignWord
  qint64 nlcMaxReplyBytes = 1 << 20;
  static UploadSettings fromSettings();
};

// The Z39.50 upload's values by the record (the Part's tables): the level
// of a use flag ("0", "1" S; "2" J; "3", "4" X; else ""); the kind (3 for a
// document type named 日文, else 1 for CNMARC, 2 for the others); the
// bytes sent, UTF-16 low byte first or GBK; the serial flag, 1 when leader
// position 7 of the ISO 2709 text is "s" or "S".
QString strUploadLevel(const QString &useFlag);
short intUploadKind(const QString &marcType, const QString &docTypeName);
QByteArray uploadRecordBytes(const QString &isoText, bool unicode);
short intSerialFlag(const QString &isoText);

// The national request: address and body in the union catalogue's order,
// unescaped; mode "mn", "mu", "lu" or "ld".
struct NlcRequest {
  QString url;
  QString body;
};
NlcRequest nlcRequest(const QStringList &items, const QString &mode, const QString &signature,
                      const QString &xml);
// The upper-case MD5 of user name, signature word and the server date as
// yyyymmdd, one byte per character; "" when a character takes two.
QString strNlcSignature(const QString &user, const QString &word, const QString &serverDate);
// The six items of an upload parameter (missing ones empty), "@" removed
// from the sixth.
QStringList nlcItems(const QString &parameter);
// Percent-encoding by code-page bytes: a double-byte character as "%HH%LL",
// other characters as they are, then every blank as "%20".
QString URLEncode(const QString &text);

class Upload : public QObject {
  Q_OBJECT
 public:
  using ClientFactory = std::function<Z39Client *()>;
  Upload(UploadWindow &window, UploadSettings settings, ClientFactory factory = {},
         QObject *parent = nullptr);
  ~Upload() override;

  // The settings the next upload works with (the window reads them afresh
  // for each).
  void setSettings(UploadSettings settings) { s = std::move(settings); }

  void Upload_CALIS(const QString &strParam);
  void Upload_NLC(const QString &strParam);
  // kind 0: accepted, text the union catalogue's number; -1: failed, text
  // why. Any other kind does nothing.
  void Upload_CALIS_Finish(short kind, const QString &text);
  void subParseUploadTarget(const QString &strParam);
  // The POST and its reply body decoded by charset ("" the bytes two to a
  // character); "" on any failure.
  QString GetBody(const QString &url, const QString &body, const QString &charset);

  void OnConnect(short status);
  void OnInit(qint32 errorCode, const QString &errorText);
  void OnUpdate(const QString &message, short status);
  void OnClose(short code, short reason);
  void tmrCalis_Timer();

  Z39Client *client() const { return m_client; }
  QString strUpDatabase, strUpUser, strUpPassword, strUpCtlField;

 private:
  enum class Phase { None, Connect, Init, Update };
  UploadWindow &w;
  UploadSettings s;
  ClientFactory m_factory;
  QPointer<Z39Client> m_client;
  Phase m_phase = Phase::None;
  QString m_level;
  short m_kind = 0, m_serial = 0;
  bool m_retriedLevel = false;
  void setStatus(const QString &status);
  void startTimer(Phase phase);
  void stopTimer();
  void end();  // flag cleared, Upload enabled, nothing pending
  bool saveForUpload(int mode);
  void fixLeader();
  int useRowOfTag(const QString &tag, const QString &lacking) const;
  bool sendUpdate();
  void updateNotSent();
  void saveAgainByUseFlag();
  void replaceControlField(const QString &tag, const QString &data);
  Z39Client *clientFor();
};

}  // namespace orvelt::z39
