#pragma once
// The Z39.50 side of a load-mode-1 record window: the targets searched one
// after another, each hit appended as a brief record and list row, the full
// record fetched on request in place of the brief one, and the connections
// closed with the window. The window is reached only through
// Z39SearchWindow, the clients only through Z39Client, so the whole of it
// runs against a scripted window and scripted clients as well as the real
// ones.

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

#include "marc/marcrecord.h"
#include "remote/core/z39client.h"

namespace orvelt::z39 {

// What the search asks of its record window.
class Z39SearchWindow {
 public:
  virtual ~Z39SearchWindow() = default;
  virtual int recordCount() const = 0;  // m_iMarcTotalNum
  // A new entry at index recordCount() and its list row: columns 1 to 9
  // (columns[0] is column 1); the window writes the last column itself.
  virtual void appendRecord(const typMarcRecord &record, const QStringList &columns) = 0;
  virtual void recordRejected() = 0;  // a received record did not parse
  virtual void setTargets(const QStringList &names) = 0;
  virtual void setTargetCount(int target, int count) = 0;
  // The full-record request: the entry being completed (null when none).
  virtual bool fullRecordPending() const = 0;
  virtual void setFullRecordPending(bool pending) = 0;
  virtual typMarcRecord *recordBeingCompleted() = 0;
  virtual void stopDownloadTimer() = 0;
  // The list row of the number in txtPointer: a column's text, rewritten.
  virtual QString pointerRowText(int col) const = 0;
  virtual void setPointerRowText(int col, const QString &text) = 0;
  virtual void showRecordAt(int n) = 0;  // sets txtPointer to n and shows it
  virtual void showPointerRecord() = 0;  // the record whose number txtPointer holds
  virtual bool currentIsZ39() const = 0;
  virtual void setFullMarcEnabled(bool enabled) = 0;
  virtual void setFullMarcVisible(bool visible) = 0;
  virtual void showBrowseToolbarIfEditHidden() = 0;
  virtual short showMessage(const QString &text) = 0;  // intShowMsg
  virtual void setCaption(const QString &text) = 0;
  virtual void showCaptionStatus(const QString &status) = 0;
  virtual void showSource() = 0;  // MARC_Edit_ShowSrc
  // The search is over: the search-running flag cleared, columns fitted.
  virtual void searchEnded() = 0;
  // A full record was taken: job 216 and log 20016 with its title.
  virtual void fullRecordTaken(const QString &title) = 0;
};

struct Z39SearchSettings {
  bool calisUnicode = false;  // CALIS_UNICODE 1
  int pyMode = 0;
  QString filterFields;   // Z3950FilterField
  int delaySeconds = 15;  // CALIS_delay
  bool useProxy = false;  // UseProxy 1, ProxyAddress and ProxyPort given
  QString proxyAddress, proxyPort, proxyUser, proxyPassword;
  static Z39SearchSettings fromSettings();
};

// One target of the search (typZ39Client).
struct typZ39Client {
  QString strTargetName, strHost, strPort, strUser, strPassword, strDatabase;
  int intReturned = 0;
  QString strError;  // why the address names no target ("" it does)
};

class Z39Search : public QObject {
  Q_OBJECT
 public:
  using ClientFactory = std::function<Z39Client *()>;
  Z39Search(Z39SearchWindow &window, Z39SearchSettings settings, ClientFactory factory = {},
            QObject *parent = nullptr);
  ~Z39Search() override;

  // Starts the search over the joined target addresses; the names are the
  // search set's display names in the same order. False: no target.
  bool start(const QString &searchAddr, const QStringList &targetNames, const QString &query,
             const QString &queryUnicode);

  void subParseSearchTargets();
  int intConnectNextTarget();
  void OnConnect(int i, short status);
  void OnInit(int i, bool result, qint32 errorCode, const QString &errorText);
  void OnSearch(int i, qint64 hits, bool result, qint32 errorCode, const QString &errorText);
  // text: why the present failed, as the client says it.
  void OnPresent(int i, qint32 recordCount, qint32 status, const QString &text = QString());
  void OnClose(int i, short code, short reason);
  void subAddBriefRecord(int i);
  void subReplaceWithFullRecord(int i);
  void subShowCaptionStatus();

  // The full record of entry position pos of target n: false when it
  // could not be asked for.
  bool requestFullRecord(int target, int position);
  // The window closes: every connected client is asked to close; how many.
  int intCloseClients();
  // tmrClose: pending answers are let in, then the clients still closing
  // are dropped.
  void closeTimer();
  // The clients still closing dropped at once.
  void subDropClosingClients();

  bool blnSearching() const { return m_searching; }
  const QVector<typZ39Client> &clients() const { return arrZ39Client; }
  Z39Client *client(int i) const { return i >= 0 && i < m_clients.size() ? m_clients[i] : nullptr; }
  QString strZ39Status;

  // The text of the client's current record as the parser takes it: in
  // Unicode mode "U" and the UTF-16 text, else the GBK bytes decoded. ""
  // with why when the bytes are no record (a missing mark, an odd count, a
  // length no ISO 2709 record has).
  static QString strRecordText(const QByteArray &bytes, bool unicode, QString *why = nullptr);

 private:
  Z39SearchWindow &w;
  Z39SearchSettings s;
  ClientFactory m_factory;
  QVector<typZ39Client> arrZ39Client;
  QVector<Z39Client *> m_clients;
  QStringList m_names;
  QString m_searchAddr, m_query, m_queryUnicode;
  int intZ39Current = 0;
  qint64 lngZ39Limit = 0;
  int intZ39Returned = 0;
  int intZ39NextPos = 0;
  int intZ39FullClient = 0;
  bool m_searching = false;
  bool m_closing = false;
  // The records of the target being searched that could not be read: the
  // position and why, said once the target is done.
  struct Unreadable {
    int position;
    QString why;
  };
  QVector<Unreadable> m_unreadable;
  int m_fullPosition = 0;
  void subReturnedStatus(int i);
  void subSayUnreadable();
  QString strUnreadableWhy(int i, const QString &why) const;
  int targetCount() const { return int(arrZ39Client.size()) - 1; }
  bool unicodeMode(int i) const;
  QString name(int i) const { return arrZ39Client[i].strTargetName; }
  Z39Client *clientFor(int i);
  void setStatus(const QString &status);
  void connectCurrent();
  QString recordTextOf(int i, bool unicode, QString *why = nullptr);
  void dropFilteredFields(typMarcRecord &record) const;
};

}  // namespace orvelt::z39
