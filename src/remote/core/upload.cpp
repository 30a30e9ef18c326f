/*
 * Sends the window's record to a union catalogue, either through a Z39 client in steps driven by
 * its signals or as one HTTP post. Upload_CALIS checks and saves the record, then connecting,
 * initialising and updating follow, each answer coming back through its own handler. m_phase names
 * the answer awaited; the connect, init and update handlers drop one that comes in another phase,
 * and the window's timer withdraws a step that takes too long. Upload_CALIS_Finish books successes
 * and failures in the database. Window calls can destroy the uploader, so a QPointer is tested
 * before its members are used again.
 */
#include "remote/core/upload.h"

#include <QTimer>

#include "common/codetables.h"
#include "common/db.h"
#include "common/dbstatement.h"
#include "common/environment.h"
#include "common/errorreport.h"
#include "common/md5.h"
#include "common/messages.h"
#include "common/rights.h"
#include "common/settingsregistry.h"
#include "common/sitesettings.h"
#include "common/strutil.h"
#include "marc/iso2709.h"
#include "marc/marcxml.h"
#include "platform/gbk.h"
#include "remote/core/z39search.h"
#include "remote/core/z39update.h"

using namespace Qt::Literals::StringLiterals;

namespace orvelt::z39 {

namespace {

const QString kDbName = u"CALIS"_s;

bool savedForUpload(const QString &useFlag) {
  return useFlag == u"3"_s || useFlag == u"4"_s;
}

// One statement of the bookkeeping; a failure is reported, and the
// upload stands.
void runBooking(DbStatement &st) {
  g_strSQL = st.literalText();
  if (LIB_DB_Run(st) != 0) LIB_ReportError();
}

// Empty text is written as NULL, and the statement is returned so that calls can be chained.
DbStatement &textOrNull(DbStatement &st, const QString &value) {
  return value.isEmpty() ? st.null() : st.text(value);
}

}  // namespace

// With unicode set, each UTF-16 unit goes out low byte first and without a byte order mark: U+4E2D
// becomes 2D 4E. Otherwise the text is sent as GBK.
QByteArray uploadRecordBytes(const QString &text, bool unicode) {
  if (!unicode) return gbk::encode(text);
  QByteArray out;
  out.reserve(text.size() * 2);
  for (const QChar c : text) {
    out += char(c.unicode() & 0xFF);
    out += char(c.unicode() >> 8);
  }
  return out;
}

// Upload_CALIS lets a record through with flag 3 or 4, so a first attempt goes at "X";
// updateNotSent may lower that to "J". An unknown flag gives an empty level.
QString strUploadLevel(const QString &flag) {
  if (flag == u"0"_s || flag == u"1"_s) return u"S"_s;
  if (flag == u"2"_s) return u"J"_s;
  if (flag == u"3"_s || flag == u"4"_s) return u"X"_s;
  return QString();
}

// The document type is tested first, so a Japanese type gives 3 even for a record of MARC type
// "C".
short intUploadKind(const QString &marcType, const QString &docTypeName) {
  if (docTypeName.contains(u"日文"_s)) return 3;
  return marcType == u"C"_s ? 1 : 2;
}

// Index 7 of the ISO 2709 text is the bibliographic level in the leader, where "s" marks a serial.
// Text of 7 characters or fewer gives 0.
short intSerialFlag(const QString &text) {
  return text.size() > 7 && (text[7] == u'S' || text[7] == u's') ? 1 : 0;
}

UploadSettings UploadSettings::fromSettings() {
  SettingValues &v = settings();
  const Z39SearchSettings z = Z39SearchSettings::fromSettings();
  UploadSettings s;
  s.unicode = z.calisUnicode;
  s.delaySeconds = z.delaySeconds;
  s.calisCheck = short(v.integer(u"CalisCheck"_s));
  s.autoAudit = v.text(u"BM_AutoAudit"_s);
  s.useProxy = z.useProxy;
  s.proxyAddress = z.proxyAddress;
  s.proxyPort = z.proxyPort;
  s.proxyUser = z.proxyUser;
  s.proxyPassword = z.proxyPassword;
  s.nlcSignWord = strSiteSetting(u"NlcSignWord"_s);
  return s;
}

// The list has six entries whatever the parameter holds, so callers may index 0 to 5 directly. The
// last is the tag of the control field, freed of its "@": "@001" becomes "001".
QStringList nlcItems(const QString &parameter) {
  QString rest = parameter;
  QStringList items;
  for (int i = 0; i < 6; ++i) items << strPopToken(rest, u"/"_s);
  items[5].remove(u'@');
  return items;
}

// The dashes go before signing, so 2024-01-05 is signed as 20240105. Upload_NLC takes an empty
// result to mean that the name or word cannot be signed.
QString strNlcSignature(const QString &user, const QString &word, const QString &serverDate) {
  QString date = serverDate;
  date.remove(u'-');
  clsMD5 md5;
  return md5.DigestStrToHexStr(user + word + date);
}

// The first letter of mode picks the operation: "m" sends the bibliographic record, others the
// holdings. The action is N for "mn", D for "ld" and U for the rest. items.value() gives empty
// text for a missing item instead of failing.
NlcRequest nlcRequest(const QStringList &items, const QString &mode, const QString &signature,
                      const QString &xml) {
  const bool record = mode.startsWith(u'm');
  const QString action = mode == u"mn"_s ? u"N"_s : mode == u"ld"_s ? u"D"_s : u"U"_s;
  NlcRequest r;
  r.url = u"http://"_s + items.value(0) + u':' + items.value(1) + u"/X?"_s;
  r.body = u"op="_s + (record ? u"update-doc-ucs"_s : u"update-hol-ucs"_s) + u"&LIBRARY="_s +
           items.value(2) + u"&CON_LNG=chi"_s + u"&USER_NAME="_s + items.value(3) +
           u"&USER_PASSWORD="_s + items.value(4) + u"&ACTION="_s + action +
           u"&XML_SCHEMA=MARCXML"_s + (record ? u"&DOC_FORMAT=BK&SN="_s : u"&SN="_s) + signature +
           u"&XML_FULL_REQ="_s + xml;
  return r;
}

QString URLEncode(const QString &text) {
  QString out;
  for (const QChar c : text) {
    const QByteArray b = gbk::encode(QStringView(&c, 1));
    if (b.size() == 2) {
      // In each half the first % is literal and the marker after it takes one byte in hex: 中 is D6
      // D0 in GBK and becomes %D6%D0.
      out += QStringLiteral("%%1%%2")
                 .arg(uchar(b[0]), 2, 16, QChar(u'0'))
                 .arg(uchar(b[1]), 2, 16, QChar(u'0'))
                 .toUpper();
    } else {
      out += c;
    }
  }
  return out.replace(u' ', u"%20"_s);
}

Upload::Upload(UploadWindow &window, UploadSettings settings, ClientFactory factory,
               QObject *parent)
    : QObject(parent), w(window), s(std::move(settings)), m_factory(std::move(factory)) {
  if (!m_factory) m_factory = [] { return new ZoomZ39Client; };
  if (QTimer *t = w.calisTimer()) {
    t->setSingleShot(true);
    // A timeout that arrives when no phase is under way is ignored; otherwise it would disconnect
    // and book a failure for an upload already finished.
    connect(t, &QTimer::timeout, this, [this] {
      if (m_phase != Phase::None) tmrCalis_Timer();
    });
  }
}

Upload::~Upload() {
  delete m_client;
}

// The client is made on first use and kept for later uploads, so its signals are connected once;
// connecting again on each upload would run every handler several times.
Z39Client *Upload::clientFor() {
  if (m_client) return m_client;
  m_client = m_factory();
  // The window's own timer ends each phase first; the client's later one
  // only backs it up.
  m_client->setTimeoutSeconds(2 * s.delaySeconds);
  connect(m_client, &Z39Client::OnConnect, this, [this](short st) { OnConnect(st); });
  connect(m_client, &Z39Client::OnInit, this,
          [this](auto &, auto &, auto &, auto &, auto &, auto &, bool, qint32 code,
                 const QString &text) { OnInit(code, text); });
  connect(m_client, &Z39Client::OnUpdate, this,
          [this](auto &, const QString &message, short status, auto &, auto &, auto &) {
            OnUpdate(message, status);
          });
  connect(m_client, &Z39Client::OnClose, this,
          [this](short code, short reason) { OnClose(code, reason); });
  connect(m_client, &Z39Client::OnWarning, this, [](const QString &text) { intShowMsg(text); });
  return m_client;
}

void Upload::setStatus(const QString &status) {
  w.setStatus(status);
}

// Each phase gets the full delay afresh. The phase is set here, before the caller starts the
// client's step, so an answer that comes during that very call is accepted.
void Upload::startTimer(Phase phase) {
  m_phase = phase;
  if (QTimer *t = w.calisTimer()) t->start(s.delaySeconds * 1000);
}

void Upload::stopTimer() {
  if (QTimer *t = w.calisTimer()) t->stop();
}

// The common way out of an upload: with the phase cleared, late answers fall at the handlers'
// first test, and with the uploading flag cleared a new upload may start. The connection is left
// as it is.
void Upload::end() {
  stopTimer();
  m_phase = Phase::None;
  w.setUploading(false);
}

// The parameter is read from left to right as host/port/database/user/password/control field. The
// database, user and password stay in members because the later handlers need them.
void Upload::subParseUploadTarget(const QString &strParam) {
  Z39Client *c = clientFor();
  c->setTimeoutSeconds(2 * s.delaySeconds);
  QString rest = strParam;
  c->Host = strPopToken(rest, u"/"_s);
  c->Port = strPopToken(rest, u"/"_s);
  strUpDatabase = strPopToken(rest, u"/"_s);
  strUpUser = strPopToken(rest, u"/"_s);
  strUpPassword = strPopToken(rest, u"/"_s);
  strUpCtlField = strPopToken(rest, u"/"_s);
  strUpCtlField.remove(u'@');
  // Set whether or not a proxy is used, since the client is kept between uploads.
  c->ProxyEnabled = s.useProxy;
  if (s.useProxy) {
    c->ProxyServer = s.proxyAddress;
    c->ProxyServerPort = s.proxyPort.toInt();
    c->ProxyLogin = s.proxyUser;
    c->ProxyLoginPassword = s.proxyPassword;
  }
}

// Gives the first row of the tag whose data does not contain the given text, or -1. Row 0 is
// skipped, as in the other loops over the grid.
int Upload::useRowOfTag(const QString &tag, const QString &lacking) const {
  for (int r = 1; r < w.gridRows(); ++r)
    if (w.gridTag(r) == tag && !w.gridData(r).contains(lacking)) return r;
  return -1;
}

bool Upload::saveForUpload(int mode) {
  QPointer<QObject> self(this);
  // The result and the object are both tested, since the save may have destroyed the uploader; the
  // window's marks are then reset for a successful save alone.
  if (w.save(mode) != 0 || !self) return false;
  w.clearModified();
  w.replaceListCopy();
  w.setEditToolState(u"Save"_s, false);
  if (mode == 1) w.setEditToolState(u"Audit"_s, false);
  w.refreshParentRow();
  w.autoSizeDataCol();
  return true;
}

// Grid row 1 holds the leader. Its first 20 characters are kept and the last four set to "4500"
// for type U or "450 " for type C; other types stay untouched.
void Upload::fixLeader() {
  const QString type = w.record().strMarcType;
  if (w.gridRows() < 2) return;
  const QString leader = w.gridData(1);
  if (type == u"U"_s)
    w.setGridData(1, leader.left(20) + u"4500"_s);
  else if (type == u"C"_s)
    w.setGridData(1, leader.left(20) + u"450 "_s);
}

void Upload::Upload_CALIS(const QString &strParam) {
  // A parameter that names field 049 and contains "UCS" in any case takes the HTTP way; the rest
  // of this method serves the Z39 client.
  if (strParam.contains(u"049"_s) && strParam.toUpper().contains(u"UCS"_s)) {
    Upload_NLC(strParam);
    return;
  }
  if (!blnCheckRight(u"2024"_s, 0, true)) return;
  // A second start during a running upload is ignored. Once the flag is set, each early return
  // below must go through end(), or the window would stay locked.
  if (w.uploading()) return;
  w.setUploading(true);
  QPointer<QObject> self(this);
  subParseUploadTarget(strParam);
  const int check = w.checkRecord();
  if (!self) return;
  if (check == -1) {
    intShowMsg(u"EBM002"_s);
    end();
    return;
  }
  // Mode 1 saves with audit. It drops to 0 when BM_AutoAudit reads as 0 (empty text or a word does
  // too), some 099 row lacks "bu" and the use flag is not yet 4.
  int mode = 1;
  if (s.autoAudit.trimmed().toInt() == 0 && useRowOfTag(u"099"_s, u"bu"_s) >= 0 &&
      w.record().strUseFlag != u"4"_s)
    mode = 0;
  // The warnings are said once: by the save when it checks again.
  if (check == -2 && !w.saveChecks(mode)) intShowMsg(u"EBM008"_s);
  if (!self) return;
  if (!saveForUpload(mode)) {
    if (self) end();
    return;
  }
  // The flag is read again here because the save may have changed it; a record without flag 3 or 4
  // goes no further.
  if (!savedForUpload(w.record().strUseFlag)) {
    intShowMsg(u"EBM014"_s);
    if (self) end();
    return;
  }
  // Changes the grid after the save; the new leader ending reaches the sent record through
  // gridToRecord in OnInit.
  fixLeader();
  // Allows one retry at level "J" for each upload, not for each client.
  m_retriedLevel = false;
  Z39Client *c = clientFor();
  startTimer(Phase::Connect);
  setStatus(strUpDatabase + u"正在连接"_s);
  // An address that names no target fails as a connection does.
  if (!c->Connect()) OnConnect(-1);
}

void Upload::OnConnect(short status) {
  if (m_phase != Phase::Connect) return;
  stopTimer();
  if (status == 0) {
    setStatus(strUpDatabase + u"已连接"_s);
    // The test ignores case, so a database called "calis" gives flag 1.
    const int flag = strUpDatabase.toUpper().contains(u"CA"_s) ? 1 : 0;
    startTimer(Phase::Init);
    setStatus(strUpDatabase + u"正在初始化"_s);
    if (!m_client->Init(strUpUser, strUpPassword, s.unicode ? u"Unicode"_s : QString(), flag))
      OnInit(-1, m_client->ErrorText);
    return;
  }
  // The phase is cleared before the message is shown, so a timer or a late answer arriving
  // meanwhile does nothing.
  end();
  setStatus(strUpDatabase + u"连接失败"_s);
  intShowMsg(u"EError"_s + QString::number(status) + u' ' + strUpDatabase + u"连接失败"_s);
  Upload_CALIS_Finish(-1,
                      u"Error"_s + QString::number(status) + u' ' + strUpDatabase + u"连接失败"_s);
}

void Upload::OnInit(qint32 errorCode, const QString &errorText) {
  if (m_phase != Phase::Init) return;
  stopTimer();
  // Goes to the same handler as the window's timer, so both kinds of time-out are withdrawn, said
  // and booked alike.
  if (errorCode == 10007) {  // the client's own time-out
    tmrCalis_Timer();
    return;
  }
  if (errorCode != 0) {
    end();
    setStatus(strUpDatabase + u"初始化失败"_s);
    const QString text =
        QString::number(errorCode) + u' ' + errorText + u' ' + strUpDatabase + u"初始化失败"_s;
    intShowMsg(u"EError"_s + text);
    Upload_CALIS_Finish(-1, u"Error"_s + text);
    return;
  }
  setStatus(strUpDatabase + u"初始化成功"_s);
  QPointer<QObject> self(this);
  // The grid is turned into the record after the login, in the character form the server is to
  // receive. On failure the open connection has to be dropped here, as no later step would do it.
  if (w.gridToRecord(s.unicode, false) != 0) {
    // The conversion said why; nothing is sent.
    if (self) {
      m_client->Disconnect();
      end();
      setStatus(QString());
    }
    return;
  }
  const typMarcRecord &r = w.record();
  const QString text = strBuildIso2709(r);
  // The serial flag, kind and level are kept in members because a retry sends them again without
  // building the record anew.
  m_serial = intSerialFlag(text);
  const QByteArray bytes = uploadRecordBytes(text, s.unicode);
  Z39Client *c = m_client;
  // The size is set before the bytes are written by index. The cast to uchar keeps bytes from 0x80
  // up from turning negative.
  c->SetRecordSize(int(bytes.size()));
  for (int i = 0; i < bytes.size(); ++i) c->SetRecordByte(i, uchar(bytes[i]));
  c->LibraryCode = varGetSysPara(142).toString();
  const bool cn = r.strMarcType == u"C"_s;
  // Among the Z39.50 record syntaxes, the first identifier is UNIMARC and the second USMARC.
  c->SetRecordSyntax(cn ? u"1.2.840.10003.5.1"_s : u"1.2.840.10003.5.10"_s);
  m_kind = intUploadKind(r.strMarcType, strDocTypeName(r.strDocType));
  m_level = strUploadLevel(r.strUseFlag);
  c->Database = strUpDatabase;
  setStatus(strUpDatabase + u"正在上载"_s);
  if (!sendUpdate()) updateNotSent();
}

// Used for the first attempt and the retry, each with a fresh timer. On false the timer is stopped
// but the phase stays Update, so the caller must go on to updateNotSent, which retries or ends.
bool Upload::sendUpdate() {
  startTimer(Phase::Update);
  if (m_client->Update(strUpDatabase, 1, m_kind, m_serial, m_level, s.calisCheck)) return true;
  stopTimer();
  return false;
}

// Update not taken in: a refusal that asks for another level is tried
// once more at level "J"; otherwise it is said and nothing is booked.
void Upload::updateNotSent() {
  // Reached both when Update refuses at once and when the refusal comes later through OnUpdate.
  // The flag is set before sending, so a second refusal naming 简编 falls through to the message
  // instead of looping.
  if (!m_retriedLevel && m_client->ErrorText.contains(u"简编"_s)) {
    m_retriedLevel = true;
    m_level = u"J"_s;
    if (sendUpdate()) return;
  }
  // Read after the retry, so the message gives the reason of the latest attempt.
  const QString why = m_client->ErrorText;
  end();
  setStatus(QString());
  intShowMsg(u"ECalis Marc Error "_s + why);
}

void Upload::OnUpdate(const QString &message, short status) {
  if (m_phase != Phase::Update) return;
  stopTimer();
  if (status == kUpdateTimedOut) {
    tmrCalis_Timer();
    return;
  }
  if (status == kUpdateNotSent) {
    updateNotSent();
    return;
  }
  // From here the answer is final. A time-out and an update not sent returned above, because the
  // one ends the upload itself and the other may start a new attempt.
  end();
  setStatus(QString());
  QPointer<QObject> self(this);
  if (status == kUpdateRefused) {
    intShowMsg(message);
    if (!self) return;
    Upload_CALIS_Finish(-1, message);
  } else {
    // The first character of the server's message is replaced by "I"; the number read below skips
    // it too.
    intShowMsg(u"I"_s + message.mid(1));
    if (!self) return;
    const qsizetype at = message.indexOf(u"提交成功"_s);
    if (at < 0) return;  // only said: nothing booked, the connection stays
    // The number stands between the first character and 提交成功. For "I12345提交成功", at is 6 and mid(1,
    // 5) gives 12345.
    const QString number = message.mid(1, at - 1);
    replaceControlField(strUpCtlField, QString(w.displayDelimiter()) + u'a' + number);
    // Carries the new control field from the grid into the record before Upload_CALIS_Finish saves
    // it; if that fails, the success is not booked.
    if (w.gridToRecord(false, true) != 0 || !self) return;
    Upload_CALIS_Finish(0, number);
    if (!self) return;
    saveAgainByUseFlag();
  }
  // Reached after a refusal as well as after a booked success; OnClose then drops the connection.
  if (self && m_client) m_client->Close(QString(), 0);
}

// Leaves exactly one field of this tag. Rows are deleted from the bottom up because a deletion
// shifts those below: with the tag in rows 3 and 4, row 4 goes first and row 3 keeps its place.
void Upload::replaceControlField(const QString &tag, const QString &data) {
  for (int r = w.gridRows() - 1; r >= 1; --r)
    if (w.gridTag(r) == tag) w.deleteGridRow(r);
  w.insertGridField(typMarcFieldEntry{tag, u"  "_s, data});
}

// Runs after Upload_CALIS_Finish, which has saved already but does not call clearModified. Flag 3
// saves in mode 0 and flag 4 with audit in mode 1; a record with another flag is left alone.
void Upload::saveAgainByUseFlag() {
  const QString flag = w.record().strUseFlag;
  QPointer<QObject> self(this);
  if (flag == u"3"_s) {
    if (w.save(0) == 0 && self) {
      w.clearModified();
      w.setEditToolState(u"Save"_s, false);
      w.setUploading(false);
      w.refreshParentRow();
    }
  } else if (flag == u"4"_s) {
    if (w.save(1) == 0 && self) {
      w.clearModified();
      w.replaceListCopy();
      w.setEditToolState(u"Save"_s, false);
      w.setEditToolState(u"Audit"_s, false);
      w.refreshParentRow();
    }
  } else {
    return;
  }
  if (self) w.autoSizeDataCol();
}

void Upload::OnClose(short, short reason) {
  if (reason != 7 && m_client) m_client->Disconnect();
}

void Upload::tmrCalis_Timer() {
  // Whatever the phase, what is under way is withdrawn: no late answer
  // acts on the window afterwards.
  if (m_client) m_client->Disconnect();
  end();
  setStatus(strUpDatabase + u"上载超时"_s);
  // Booked before the message is shown; the message comes last, so no member is used after it even
  // if the window closes meanwhile.
  Upload_CALIS_Finish(-1, u"上载超时!"_s);
  intShowMsg(u"ECALIS上载超时!"_s);
}

// Kind -1 adds a failure row and returns without saving the record. Kind 0 counts the job, logs
// it, books the upload and saves; any other kind does nothing. For -1 the text is the error, for 0
// the number given by the catalogue.
void Upload::Upload_CALIS_Finish(short kind, const QString &text) {
  const QString marcNo = w.record().strMarcNo;
  const QString date = varGetSysValue(9).toString();
  const QString worker = varGetSysValue(4).toString();
  if (kind == -1) {
    DbStatement st = DbStatement::sql(
        u"INSERT INTO upload_err_lst (marc_rec_no, db_name, err_msg, upload_date, wkr_no) "
        u"VALUES (");
    st.text(marcNo).append(u", ").text(kDbName).append(u", ");
    textOrNull(st, text.left(64)).append(u", ");
    textOrNull(st, date).append(u", ");
    textOrNull(st, worker).append(u")");
    runBooking(st);
    return;
  }
  if (kind != 0) return;
  intAddWorkerJobQty(u"215"_s, 1, 0, 0);
  intWriteOperLog(u"20015"_s, marcNo);
  DbStatement ins = DbStatement::sql(
      u"INSERT INTO upload_lst (marc_rec_no, uni_marc_rec_no, db_name, upload_date, wkr_no) "
      u"VALUES (");
  ins.text(marcNo).append(u", ");
  // A holdings upload passes no number, so NULL is stored; longer text is cut to 64 characters, as
  // with the error text above.
  textOrNull(ins, text.left(64)).append(u", ").text(kDbName).append(u", ");
  textOrNull(ins, date).append(u", ");
  textOrNull(ins, worker).append(u")");
  runBooking(ins);
  // A success clears all earlier failures of this record: after three failed attempts, three rows
  // go.
  DbStatement del = DbStatement::sql(u"DELETE FROM upload_err_lst WHERE marc_rec_no=");
  del.text(marcNo);
  runBooking(del);
  QPointer<QObject> self(this);
  const bool audit = w.record().strUseFlag == u"4"_s;
  w.setEditToolState(u"Save"_s, false);
  if (audit) w.setEditToolState(u"Audit"_s, false);
  // The mode follows the use flag as it stands now, so an audited record is saved as audited.
  if (w.save(audit ? 1 : 0) == 0 && self) {
    w.replaceListCopy();
    w.recordInfoLine();
    w.setEditToolState(u"Save"_s, false);
    w.refreshParentRow();
  }
  if (self) w.autoSizeDataCol();
}

// A failed fetch and an empty reply both give empty text, so a caller cannot tell them apart. A
// charset other than UTF-8 returns the text as fetch decoded it.
QString Upload::GetBody(const QString &url, const QString &body, const QString &charset) {
  FetchRequest q;
  q.address = url;
  q.post = true;
  q.body = body.toUtf8();
  q.timeoutMs = s.delaySeconds * 1000;
  q.maxBytes = s.nlcMaxReplyBytes;
  const FetchResult r = fetch(q);
  if (!r.ok) return QString();
  if (charset.isEmpty()) {
    QString raw;
    // Without a charset the bytes are paired low byte first: 41 00 becomes "A". An odd last byte
    // is dropped.
    for (qsizetype i = 0; i + 1 < r.bytes.size(); i += 2)
      raw += QChar(char16_t(uchar(r.bytes[i]) | (uchar(r.bytes[i + 1]) << 8)));
    return raw;
  }
  if (charset.compare(u"UTF-8"_s, Qt::CaseInsensitive) == 0) return QString::fromUtf8(r.bytes);
  return r.text;
}

void Upload::Upload_NLC(const QString &strParam) {
  if (!blnCheckRight(u"2024"_s, 0, true)) return;
  if (w.uploading()) return;
  w.setUploading(true);
  QPointer<QObject> self(this);
  const QStringList items = nlcItems(strParam);
  // The signature is checked before anything is saved: without the word
  // agreed with the catalogue, or with a name it cannot sign, nothing goes.
  if (s.nlcSignWord.isEmpty()) {
    end();
    intShowMsg(u"E没有设置联编中心的签名字（CFG/Site.ini的NlcSignWord），不能上载。"_s);
    return;
  }
  // A trial signature with a fixed date tests the name and the word alone; the real one needs the
  // server date, which is read after the save.
  if (strNlcSignature(items[3], s.nlcSignWord, u"00000000"_s).isEmpty()) {
    end();
    intShowMsg(u"E联编中心的用户名或签名字含有不能签名的字符，不能上载。"_s);
    return;
  }
  const int check = w.checkRecord();
  if (!self) return;
  if (check == -1) {
    intShowMsg(u"EBM002"_s);
    if (self) end();
    return;
  }
  // A plain upload is "mn". The window is asked for a mode once, at the first 049 row that has a
  // subfield b, and an empty answer calls the upload off.
  QString mode = u"mn"_s;
  const QString withHoldings = QString(w.displayDelimiter()) + u'b';
  for (int r = 1; r < w.gridRows(); ++r) {
    if (w.gridTag(r) == u"049"_s && w.gridData(r).contains(withHoldings)) {
      mode = w.chooseNlcMode();
      if (!self) return;
      break;
    }
  }
  if (mode.isEmpty()) {
    end();
    return;
  }
  const QString useFlag = w.record().strUseFlag;
  // Record uploads are saved with audit whatever the setting. With flag 3 and mode "ld",
  // BM_AutoAudit "1" gives mode 1 and anything else mode 0.
  const bool audit = useFlag == u"4"_s || mode.startsWith(u'm') ||
                     (mode.startsWith(u'l') && s.autoAudit == u"1"_s);
  // The warnings are said once: by the save when it checks again.
  if (check == -2 && !w.saveChecks(audit ? 1 : 0)) intShowMsg(u"EBM008"_s);
  if (!self) return;
  if (!saveForUpload(audit ? 1 : 0)) {
    if (self) end();
    return;
  }
  if (!savedForUpload(w.record().strUseFlag)) {
    intShowMsg(u"EBM014"_s);
    if (self) end();
    return;
  }
  fixLeader();
  // Must follow fixLeader, since the XML below is built from the record and not from the grid.
  if (w.gridToRecord(false, false) != 0) {
    if (self) end();
    return;
  }
  if (!self) return;
  const QString serverDate = varGetSysValue(1).toString();
  if (serverDate.isEmpty()) {
    // The failed read was reported; no signature can be made without it.
    end();
    return;
  }
  const QString sn = strNlcSignature(items[3], s.nlcSignWord, serverDate);
  MarcXmlFaults faults;
  const bool record = mode.startsWith(u'm');
  const QString xml =
      record ? strBuildMarcXml(w.record(), faults) : strMarcXmlLocalFields(w.record(), faults);
  // Faults found while building the XML stop the upload before anything is sent, but the record
  // has been saved by then.
  if (const QString refusal = strMarcXmlUploadRefusal(faults); !refusal.isEmpty()) {
    end();
    intShowMsg(refusal);
    return;
  }
  const NlcRequest req = nlcRequest(items, mode, sn, xml);
  setStatus(u"联编中心正在上载"_s);
  FetchRequest q;
  q.address = req.url;
  q.post = true;
  q.body = req.body.toUtf8();
  q.timeoutMs = s.delaySeconds * 1000;
  q.maxBytes = s.nlcMaxReplyBytes;
  // No phase or window timer is used on this way: the request's own timeout limits it, and the
  // uploading flag keeps a second start out until end().
  const FetchResult result = fetch(q);
  if (!self) return;
  end();
  setStatus(QString());
  if (!result.ok) {
    // No whole reply with a 2xx status is no success: said and booked.
    const QString why = strFetchFailureText(result);
    intShowMsg(u"E联编中心 错误"_s + why);
    if (self) Upload_CALIS_Finish(-1, u"联编中心 "_s + why);
    return;
  }
  const QString reply = QString::fromUtf8(result.bytes);
  // Callers must have found the opening tag first, as its position is not tested. Without a
  // closing tag the rest of the reply is taken.
  auto between = [&reply](const QString &open, const QString &close) {
    const qsizetype a = reply.indexOf(open);
    const qsizetype from = a + open.size();
    const qsizetype b = reply.indexOf(close, from);
    return b < 0 ? reply.mid(from) : reply.mid(from, b - from);
  };
  // Tested before <olcc>, so a reply that holds both counts as a failure.
  if (reply.contains(u"<error>"_s)) {
    const QString text = between(u"<error>"_s, u"</error>"_s);
    intShowMsg(u"联编中心 错误"_s + text);
    if (self) Upload_CALIS_Finish(-1, text);
    return;
  }
  if (reply.contains(u"<olcc>"_s)) {
    const QString raw = between(u"<olcc>"_s, u"</olcc>"_s);
    if (record) {
      // The number is read with the real subfield mark, whatever the
      // display delimiter is; the field goes in in display form.
      QString marked = raw;
      marked.replace(u"$$"_s, QString(QChar(MarcSubfieldDelim)));
      // For "$$aX$$b123" the number booked is 123, while the whole text, with the display
      // delimiter for "$$", goes into the control field.
      const QString number = strGetSubFieldOfField(marked, u"b"_s);
      QString shown = raw;
      shown.replace(u"$$"_s, QString(w.displayDelimiter()));
      replaceControlField(items[5], shown);
      if (w.gridToRecord(false, true) != 0 || !self) return;
      Upload_CALIS_Finish(0, number);
    } else {
      Upload_CALIS_Finish(0, QString());
    }
    if (!self) return;
    intShowMsg(u"I联编中心上载成功"_s);
    if (self) saveAgainByUseFlag();
    return;
  }
  // An empty reply to a successful request counts as a success too. There is no number to put into
  // the grid, so the field stays and NULL is booked.
  if (reply.contains(u"<reply>ok</reply>"_s) || reply.isEmpty()) {
    intShowMsg(u"I联编中心上载成功"_s);
    if (self) Upload_CALIS_Finish(0, QString());
    return;
  }
  // Any other reply is a failure: the message shows it whole, the booking keeps its first 64
  // characters.
  intShowMsg(u"联编中心 错误"_s + reply);
  if (self) Upload_CALIS_Finish(-1, reply);
}

}  // namespace orvelt::z39
