/*
 * Searches a list of Z39.50 targets one after another and hands their records to the window. One
 * target goes through connectCurrent, OnConnect, OnInit, OnSearch and then OnPresent, once per
 * answered request; a failure on the way leads to intConnectNextTarget, which also ends the search
 * after the last target. The handlers share intZ39Current, the limit and position of that target,
 * and the flags m_searching and m_closing, by which late events are dropped. A full-record request
 * runs beside this and is answered through the same OnPresent. intCloseClients starts the closing
 * and closeTimer finishes it.
 */
#include "remote/core/z39search.h"

#include <QCoreApplication>

#include "common/codetables.h"
#include "common/settingsregistry.h"
#include "common/strutil.h"
#include "marc/displayitem.h"
#include "marc/iso2709.h"
#include "marc/marcedit.h"
#include "platform/gbk.h"

using namespace Qt::Literals::StringLiterals;

namespace orvelt::z39 {

namespace {

bool hasCalis(const QString &name) {
  return name.contains(u"calis"_s, Qt::CaseInsensitive);
}

// A received record is taken only in a whole answer's worth: what was
// answered beyond it is passed over, and the target goes on at the next
// position.
constexpr int kExtraRecords = 5;

}  // namespace

Z39SearchSettings Z39SearchSettings::fromSettings() {
  SettingValues &v = settings();
  Z39SearchSettings s;
  s.calisUnicode = v.integer(u"CALIS_UNICODE"_s) == 1;
  s.pyMode = v.integer(u"PyMode"_s);
  s.filterFields = v.text(u"Z3950FilterField"_s);
  s.delaySeconds = intCalisDelaySeconds();
  s.proxyAddress = v.text(u"ProxyAddress"_s);
  s.proxyPort = v.text(u"ProxyPort"_s);
  // The proxy counts as in use only when the switch is on and both address and port are filled in.
  s.useProxy = !s.proxyAddress.isEmpty() && v.integer(u"UseProxy"_s) == 1 && !s.proxyPort.isEmpty();
  s.proxyUser = v.text(u"ProxyUserName"_s);
  s.proxyPassword = v.text(u"ProxyUserPwd"_s);
  return s;
}

Z39Search::Z39Search(Z39SearchWindow &window, Z39SearchSettings settings, ClientFactory factory,
                     QObject *parent)
    : QObject(parent), w(window), s(std::move(settings)), m_factory(std::move(factory)) {
  // An empty factory falls back to the ZOOM client; a caller that passes its own decides which
  // client is made for each target.
  if (!m_factory) m_factory = [] { return new ZoomZ39Client; };
}

// The clients are made without a parent and kept as plain pointers, so they are deleted here.
Z39Search::~Z39Search() {
  qDeleteAll(m_clients);
}

// The same answer picks the character set in OnConnect, the query form in OnInit and the decoding
// of the records, so these three stay in step. An index outside the table gives false.
bool Z39Search::unicodeMode(int i) const {
  return s.calisUnicode && i >= 0 && i < arrZ39Client.size() &&
         arrZ39Client[i].strTargetName.contains(u"CALIS"_s, Qt::CaseInsensitive);
}

void Z39Search::setStatus(const QString &status) {
  strZ39Status = status;
  subShowCaptionStatus();
}

void Z39Search::subShowCaptionStatus() {
  w.showCaptionStatus(strZ39Status);
}

// Clients belong to a position in the target list, not to a site: they are made on first need, up
// to position i, and used again by later searches.
Z39Client *Z39Search::clientFor(int i) {
  while (m_clients.size() <= i) {
    Z39Client *c = m_factory();
    // The handlers capture this number by value, so an event reports the position of its client,
    // whatever target is current when it arrives.
    const int n = int(m_clients.size());
    c->setTimeoutSeconds(s.delaySeconds);
    connect(c, &Z39Client::OnConnect, this, [this, n](short st) { OnConnect(n, st); });
    connect(c, &Z39Client::OnInit, this,
            [this, n](auto &, auto &, auto &, auto &, auto &, auto &, bool r, qint32 code,
                      const QString &text) { OnInit(n, r, code, text); });
    connect(c, &Z39Client::OnSearch, this,
            [this, n](auto &, qint64 hits, auto &, bool r, qint32 code, const QString &text,
                      auto &) { OnSearch(n, hits, r, code, text); });
    connect(c, &Z39Client::OnPresent, this,
            [this, n](auto &, qint32 count, auto &, qint32 status, const QString &text) {
              OnPresent(n, count, status, text);
            });
    connect(c, &Z39Client::OnClose, this,
            [this, n](short code, short reason) { OnClose(n, code, reason); });
    connect(c, &Z39Client::OnWarning, this, [this](const QString &text) { w.showMessage(text); });
    m_clients << c;
  }
  return m_clients[i];
}

bool Z39Search::start(const QString &searchAddr, const QStringList &targetNames,
                      const QString &query, const QString &queryUnicode) {
  if (searchAddr.isEmpty()) return false;
  m_searchAddr = searchAddr;
  m_names = targetNames;
  m_query = query;
  m_queryUnicode = queryUnicode;
  m_closing = false;
  // Set before the first connection, since the handlers ignore events while it is false.
  m_searching = true;
  subParseSearchTargets();
  if (targetCount() < 1) {
    m_searching = false;
    return false;
  }
  QStringList names;
  for (int i = 0; i < targetCount(); ++i) names << name(i);
  // The window gets its target rows before anything connects, because the counts are later set by
  // index.
  w.setTargets(names);
  intZ39Current = 0;
  // When no target can be connected to, this call already runs through the whole list and ends the
  // search; start still returns true.
  connectCurrent();
  return true;
}

// Splits the joined addresses at "@" into arrZ39Client. A faulty address is not dropped but keeps
// its place with a reason in strError, so that the indexes still match the names and the clients;
// connectCurrent reports it when its turn comes.
void Z39Search::subParseSearchTargets() {
  arrZ39Client.clear();
  QString rest = m_searchAddr;
  for (int i = 0;; ++i) {
    QString one = strPopToken(rest, u"@"_s);
    // The table is kept one entry longer than the targets read so far.
    arrZ39Client.resize(i + 2);
    typZ39Client &c = arrZ39Client[i];
    // Counted before the parts are taken off, as that uses the text up. A complete
    // "host/210/db/user/password/" has five slashes, even when user and password are empty.
    const int items = int(one.count(u'/'));
    c.strHost = strPopToken(one, u"/"_s);
    c.strPort = strPopToken(one, u"/"_s);
    c.strDatabase = strPopToken(one, u"/"_s);
    c.strUser = strPopToken(one, u"/"_s);
    c.strPassword = strPopToken(one, u"/"_s);
    c.strTargetName = i < m_names.size() ? m_names[i] : c.strHost + u'/' + c.strDatabase;
    bool portOk = false;
    const int port = c.strPort.toInt(&portOk);
    if (items < 5)
      c.strError = u"站点地址不完整"_s;
    else if (c.strHost.trimmed().isEmpty())
      c.strError = u"站点地址没有主机名"_s;
    else if (!portOk || port <= 0 || port > 65535)
      c.strError = u"端口不是数字：%1"_s.arg(c.strPort);
    Z39Client *client = clientFor(i);
    // Set for each target in both cases, since a client may still hold the value of an earlier
    // search.
    client->ProxyEnabled = s.useProxy;
    if (s.useProxy) {
      client->ProxyServer = s.proxyAddress;
      client->ProxyServerPort = s.proxyPort.toInt();
      client->ProxyLogin = s.proxyUser;
      client->ProxyLoginPassword = s.proxyPassword;
    }
    if (rest.isEmpty()) break;
  }
}

void Z39Search::connectCurrent() {
  const int i = intZ39Current;
  // The list covers one target only; intConnectNextTarget has reported the previous one by now.
  m_unreadable.clear();
  Z39Client *c = clientFor(i);
  const typZ39Client &t = arrZ39Client[i];
  c->Host = t.strHost;
  c->Port = t.strPort;
  // The full-record command is off while a CALIS target is being searched; intConnectNextTarget
  // turns it on again.
  w.setFullMarcEnabled(!hasCalis(t.strTargetName));
  // An address error found while parsing comes first, and Connect is then not tried. ErrorText is
  // read only after Connect has failed.
  QString why = t.strError;
  if (why.isEmpty() && !c->Connect()) why = c->ErrorText;
  if (!why.isEmpty()) {
    // The address names no target: said, and the next one is searched.
    w.setFullMarcEnabled(true);
    strZ39Status = t.strTargetName + u"连接失败"_s;
    subShowCaptionStatus();
    w.showMessage(u"E"_s + t.strTargetName + u"连接失败："_s + why);
    // This calls back into connectCurrent for the next target, so a run of bad addresses nests one
    // level per target and stops at the end of the list.
    intConnectNextTarget();
    return;
  }
  setStatus(t.strTargetName + u"正在连接"_s);
}

// Returns 0 when a next target was taken up, -1 when the search is over or the window is closing.
int Z39Search::intConnectNextTarget() {
  w.setFullMarcEnabled(true);
  if (m_closing) {
    m_searching = false;
    return -1;
  }
  // Must come before the index moves on, since the message names the current target. Closing can
  // have begun while it was shown, so the flag is tested again afterwards.
  subSayUnreadable();
  if (m_closing) {
    m_searching = false;
    return -1;
  }
  if (intZ39Current >= targetCount() - 1) {
    // The flag is cleared before searchEnded, so a further call at the end of the list does not
    // announce the end twice.
    if (m_searching) {
      m_searching = false;
      w.setFullMarcEnabled(true);
      w.searchEnded();
    }
    return -1;
  }
  ++intZ39Current;
  connectCurrent();
  return 0;
}

void Z39Search::OnConnect(int i, short status) {
  // Drops events of a target already left behind, and those that arrive after the search has ended
  // or closing has begun.
  if (i != intZ39Current || !m_searching || m_closing) return;
  Z39Client *c = client(i);
  if (status != 0) {
    w.setFullMarcEnabled(true);
    strZ39Status = name(i) + u"连接失败"_s;
    subShowCaptionStatus();
    w.showMessage(u"EError"_s + QString::number(status) + u"  "_s + strZ39Status);
    intConnectNextTarget();
    return;
  }
  // The tag follows the connection: "0" is connected, "1" is asked to close, "2" has answered the
  // close. intCloseClients closes only clients tagged "0".
  c->Tag = u"0"_s;
  setStatus(name(i) + u"已连接"_s);
  // The flag is 1 for a database with "_CAT" in its name in either case, such as "jp_cat".
  const int flag = arrZ39Client[i].strDatabase.toUpper().contains(u"_CAT"_s) ? 1 : 0;
  if (!c->Init(arrZ39Client[i].strUser, arrZ39Client[i].strPassword,
               unicodeMode(i) ? u"Unicode"_s : QString(), flag))
    intConnectNextTarget();
}

void Z39Search::OnInit(int i, bool result, qint32 errorCode, const QString &errorText) {
  if (i != intZ39Current || !m_searching || m_closing) return;
  if (!result) {
    w.setFullMarcEnabled(true);
    strZ39Status = name(i) + u"初始化失败"_s;
    subShowCaptionStatus();
    w.showMessage(u"EError"_s + QString::number(errorCode) + u' ' + errorText + u' ' +
                  strZ39Status);
    intConnectNextTarget();
    return;
  }
  setStatus(name(i) + u"初始化成功"_s);
  Z39Client *c = client(i);
  if (!c->Search(name(i), QString(), arrZ39Client[i].strDatabase,
                 unicodeMode(i) ? m_queryUnicode : m_query)) {
    strZ39Status = name(i) + u"查询失败"_s;
    subShowCaptionStatus();
    // The client's own reason (a query it cannot send) rather than the
    // initialisation's, which succeeded.
    w.showMessage(u"EError"_s + QString::number(errorCode) + u' ' + c->ErrorText + u' ' + name(i) +
                  u"查询失败"_s);
    w.setFullMarcEnabled(true);
    intConnectNextTarget();
  }
}

void Z39Search::OnSearch(int i, qint64 hits, bool result, qint32 errorCode,
                         const QString &errorText) {
  if (i != intZ39Current || !m_searching || m_closing) return;
  if (!result) {
    w.setFullMarcEnabled(true);
    w.showMessage(u"EError"_s + QString::number(errorCode) + u' ' + errorText + u' ' + name(i) +
                  u"查询失败"_s);
    intConnectNextTarget();
    return;
  }
  // From here on this is the number of positions to fetch: the hits, or 1000 when the user accepts
  // the first thousand of a larger result. Exactly 1000 hits are fetched without a question.
  lngZ39Limit = hits;
  if (hits > 1000) {
    const short answer =
        w.showMessage(u"Q"_s + name(i) + u"查询命中"_s + QString::number(hits) +
                      u"条，大于1000条。建议您添加更多的检索条件。是否显示前1000条？"_s);
    // The search may have been closed or ended while the question was open; the answer then no
    // longer counts.
    if (m_closing || !m_searching) return;
    if (answer != 1) {
      intConnectNextTarget();
      return;
    }
    lngZ39Limit = 1000;
  }
  arrZ39Client[i].intReturned = 0;
  w.setTargetCount(i, 0);
  intZ39Returned = 0;
  setStatus(name(i) + u"命中结果"_s + QString::number(hits) + u"条"_s +
            (lngZ39Limit > 0 ? u",等待返回结果..."_s : QString()));
  if (hits == 0) {
    intConnectNextTarget();
    return;
  }
  // Positions start at 1. Records are requested one at a time, and OnPresent asks for the next
  // when an answer has been taken.
  intZ39NextPos = 1;
  if (!client(i)->Present(name(i), QString(), 1, 1, QString())) intConnectNextTarget();
}

void Z39Search::OnPresent(int i, qint32 recordCount, qint32 status, const QString &text) {
  if (m_closing) return;
  // A reply of the full-record request comes from that record's target; a
  // brief answer of the target being searched is never taken for it.
  const bool fullReply = w.fullRecordPending() && i == intZ39FullClient;
  if (!fullReply && (i != intZ39Current || !m_searching)) return;
  // A failed full-record request only resets the window's state and leaves the running search
  // alone; a failed brief request gives up the rest of that target.
  if (status != 0) {
    // The caption keeps why (a time-out, a lost connection, a refusal).
    const QString caption =
        name(i) + u"提取marc失败"_s + (text.isEmpty() ? QString() : u"："_s + text);
    if (fullReply) {
      w.stopDownloadTimer();
      w.setFullRecordPending(false);
      w.setFullMarcEnabled(true);
      w.setCaption(caption);
      return;
    }
    w.setCaption(caption);
    intConnectNextTarget();
    return;
  }
  if (fullReply) {
    w.stopDownloadTimer();
    subReplaceWithFullRecord(i);
    w.showPointerRecord();
    w.setFullMarcEnabled(true);
    w.setFullRecordPending(false);
    if (typMarcRecord *r = w.recordBeingCompleted()) w.fullRecordTaken(strGetDisplayItem(*r, 0));
    return;
  }
  Z39Client *c = client(i);
  // Takes the current record first and then asks for another. With a recordCount of 1 at most six
  // records are taken from one answer, the one announced and five more.
  for (int taken = 0;; ++taken) {
    subAddBriefRecord(i);
    if (m_closing) return;
    // Only the very first record of the list is brought up by itself; later ones do not move the
    // user's place.
    if (w.recordCount() == 1 && taken == 0) w.showRecordAt(1);
    // More than the answer's count and a few: the rest is passed over.
    const bool more = taken + 1 < recordCount + kExtraRecords && c->NextRecord();
    if (more) continue;
    // The position moves on once per answer, not per record taken. With a limit of 3 it goes 1, 2,
    // 3, and then the next target follows.
    if (intZ39NextPos < lngZ39Limit) {
      ++intZ39NextPos;
      // The records that came with this one are taken in the same turn.
      if (c->PresentCached(intZ39NextPos)) {
        // The loop's increment turns this into 0, so the cached record is counted like the first
        // of a new answer.
        taken = -1;
        recordCount = 1;
        continue;
      }
      if (!c->Present(name(i), QString(), intZ39NextPos, 1, QString())) {
        w.setFullMarcEnabled(true);
        intConnectNextTarget();
      }
    } else {
      strZ39Status.clear();
      intConnectNextTarget();
    }
    break;
  }
  w.setFullMarcVisible(w.currentIsZ39());
  if (w.recordCount() >= 1) w.showBrowseToolbarIfEditHidden();
}

// Returns the record as text, or an empty string with the reason in why. Unicode records must
// begin with the bytes FE FF and go on in big-endian pairs: FE FF 4E 2D gives U+4E2D. Their text
// gets a leading "U", which GBK records do not have.
QString Z39Search::strRecordText(const QByteArray &bytes, bool unicode, QString *why) {
  auto refuse = [why](const QString &text) {
    if (why) *why = text;
    return QString();
  };
  if (unicode) {
    if (bytes.size() < 2 || uchar(bytes[0]) != 0xFE || uchar(bytes[1]) != 0xFF)
      return refuse(u"记录缺少Unicode标记"_s);
    const qsizetype n = bytes.size() - 2;
    // An odd count would leave half a character at the end. The length limit below is compared
    // with the bytes after the mark, not with characters.
    if (n % 2 != 0) return refuse(u"记录的UTF-16字节数为奇数"_s);
    if (n > MarcRecordMaxUnits) return refuse(u"记录超过ISO 2709的长度"_s);
    QString text(n / 2, Qt::Uninitialized);
    for (qsizetype k = 0; k < n / 2; ++k)
      text[k] = QChar(char16_t((uchar(bytes[2 + 2 * k]) << 8) | uchar(bytes[3 + 2 * k])));
    return u"U"_s + text;
  }
  if (bytes.size() > MarcRecordMaxUnits) return refuse(u"记录超过ISO 2709的长度"_s);
  return gbk::decode(bytes);
}

QString Z39Search::recordTextOf(int i, bool unicode, QString *why) {
  QString text = strRecordText(client(i)->RecordBytes(), unicode, why);
  // 0x1F begins a subfield, so this renames subfield 9 to A throughout the record. One character
  // replaces another, so the lengths and offsets in the record's directory still hold.
  if (s.pyMode == 0 && text.contains(u"\x1f"
                                     "9"_s))
    text.replace(
        u"\x1f"
        "9"_s,
        u"\x1f"
        "A"_s);
  return text;
}

// Removes the fields listed in the settings, tags separated by commas. An empty item ends the
// list.
void Z39Search::dropFilteredFields(typMarcRecord &record) const {
  QString list = s.filterFields;
  for (;;) {
    const QString tag = strPopToken(list, u","_s);
    if (tag.isEmpty()) break;
    intDeleteField(record, tag);
  }
}

// Why the client's current record of target i cannot be read: refused by
// the client, no record by its bytes, or refused by the parser.
QString Z39Search::strUnreadableWhy(int i, const QString &why) const {
  if (const QString refusal = client(i)->RecordRefusal(); !refusal.isEmpty()) return refusal;
  return !why.isEmpty() ? why : u"记录格式错误"_s;
}

// Shows the limit, then the records taken, then those that could not be read: "120之5，2条无法读取".
// Unreadable ones are not part of the 5.
void Z39Search::subReturnedStatus(int i) {
  strZ39Status = name(i) + u"返回"_s + QString::number(lngZ39Limit) + u"之"_s +
                 QString::number(intZ39Returned) +
                 (m_unreadable.isEmpty() ? QString()
                                         : u"，%1条无法读取"_s.arg(m_unreadable.size()));
}

void Z39Search::subSayUnreadable() {
  if (m_unreadable.isEmpty()) return;
  constexpr int kNamed = 10;
  QStringList items;
  for (const Unreadable &u : std::as_const(m_unreadable)) {
    // Only the first ten are named; the count in the message covers them all.
    if (items.size() == kNamed) break;
    items << u"第%1条（%2）"_s.arg(u.position).arg(u.why);
  }
  const QString text = u"W"_s + name(intZ39Current) + u"有%1条记录无法读取："_s.arg(m_unreadable.size()) +
                       items.join(u'；') + (m_unreadable.size() > kNamed ? u"等"_s : QString());
  // Emptied before the message is shown, so that a call made meanwhile finds nothing left to
  // report.
  m_unreadable.clear();
  w.showMessage(text);
}

void Z39Search::subAddBriefRecord(int i) {
  Z39Client *c = client(i);
  typMarcRecord r;
  QString why;
  const QString text = recordTextOf(i, unicodeMode(i), &why);
  // An unreadable record is noted with its position and the search goes on; it raises neither the
  // returned count nor the number of rows.
  if (text.isEmpty() || intParseIso2709(text, r) != 0) {
    m_unreadable.append({intZ39NextPos, strUnreadableWhy(i, why)});
    w.recordRejected();
    subReturnedStatus(i);
    subShowCaptionStatus();
    return;
  }
  ++intZ39Returned;
  ++arrZ39Client[i].intReturned;
  w.setTargetCount(i, arrZ39Client[i].intReturned);
  subReturnedStatus(i);
  // Done before the columns are built, so that they show the record without the filtered fields.
  dropFilteredFields(r);
  // The kind carries the target's index, from which the record's origin can be told; the result
  // position is kept beside it.
  r.intKind = MarcKindZ3950 + i;
  r.intResultPos = intZ39NextPos;
  const QString &db = arrZ39Client[i].strDatabase;
  // This object identifier is the UNIMARC record syntax; a record in another syntax gets type "U".
  if (c->RecordSyntax() == u"1.2.840.10003.5.1"_s) {
    r.strMarcType = u"C"_s;
    r.strDocType = db == u"jp_cat"_s ? u"03"_s : u"01"_s;
  } else {
    r.strMarcType = u"U"_s;
    r.strDocType = db == u"ru_cat"_s ? u"04"_s : u"02"_s;
  }
  // The window counts these columns from 1: target and number, level, MARC type, then the six
  // display items. subReplaceWithFullRecord relies on this order when it rewrites columns 2 and 4.
  QStringList cols;
  cols << name(i) + u' ' + QString::number(lngZ39Limit) + u"之"_s + QString::number(intZ39Returned);
  cols << (arrZ39Client[i].strTargetName.contains(u"CALIS"_s, Qt::CaseInsensitive)
               ? u"简单记录 级别"_s + QString::number(c->RecordLevel())
               : QString());
  cols << strMarcTypeName(r.strMarcType);
  for (const short item : {7, 0, 1, 3, 2, 8}) cols << strGetDisplayItem(r, item);
  w.appendRecord(r, cols);
  subShowCaptionStatus();
}

void Z39Search::subReplaceWithFullRecord(int) {
  const int f = intZ39FullClient;
  QString why;
  const QString text = recordTextOf(f, unicodeMode(f), &why);
  Z39Client *c = client(f);
  const bool answered = c->RecordLength() > 0 || !c->RecordRefusal().isEmpty();
  const QString unreadable = strUnreadableWhy(f, why);
  // Passes over up to three further records of the answer. Text, length and refusal are read above
  // because they belong to the client's current record.
  for (int k = 0; k < 3 && c->NextRecord(); ++k) {
  }
  typMarcRecord *target = w.recordBeingCompleted();
  typMarcRecord parsed;
  // Parsed into a separate record first, so a failure leaves the brief one as it was.
  if (target && !text.isEmpty() && intParseIso2709(text, parsed) == 0) {
    // The head columns stay those of the brief record.
    typMarcRecord &r = *target;
    r.intUnicode = parsed.intUnicode;
    r.strLeader = parsed.strLeader;
    r.intFieldCount = parsed.intFieldCount;
    r.arrDir = parsed.arrDir;
    r.strData = parsed.strData;
    subMarcRecordEdited(r);
    dropFilteredFields(r);
    r.intKind = MarcKindZ3950 + f;
    // strGetNextField searches on from a shared cursor, so that is reset before field 008 is
    // looked up. A record with 008 becomes type "U", one without it "C", in place of the type set
    // from the record syntax.
    subResetFieldCursor();
    r.strMarcType = strGetNextField(r, u"008"_s).isEmpty() ? u"C"_s : u"U"_s;
    const QString col1 = w.pointerRowText(1);
    if (col1.toUpper().contains(u"CALIS"_s)) {
      const QString col2 = w.pointerRowText(2);
      // The level is the last character of the old text: "简单记录 级别3" becomes "详细记录 级别3". A last
      // character that is no digit gives 0.
      w.setPointerRowText(2, u"详细记录 级别"_s + QString::number(col2.right(1).toInt()));
    }
    w.setPointerRowText(4, strGetDisplayItem(r, 7));
  } else if (target) {
    w.recordRejected();
    // The brief record stays; why the full one could not be taken is said.
    if (answered)
      w.showMessage(u"E"_s + name(f) + u"第%1条完整记录无法读取："_s.arg(m_fullPosition) +
                    unreadable);
  }
  w.showSource();
}

void Z39Search::OnClose(int i, short code, short reason) {
  Z39Client *c = client(i);
  if (!c) return;
  if (code != 0) {
    if (c->Tag == u"1"_s) return;  // the close timer drops it
    w.showMessage(u"E"_s + QString::number(code));
    // Only the loss of the current target moves the search on; another client's close is just
    // reported.
    if (i == intZ39Current) intConnectNextTarget();
    return;
  }
  strZ39Status.clear();
  if (reason != 7) c->Disconnect();
  // Tells subDropClosingClients that this client has answered and needs no disconnecting.
  if (c->Tag == u"1"_s) c->Tag = u"2"_s;
}

// Target and position are stored before the request goes out, so that OnPresent can match the
// reply and name the record. The window's pending flag is not set here, and without it the reply
// is not taken for a full record.
bool Z39Search::requestFullRecord(int target, int position) {
  Z39Client *c = client(target);
  if (!c || m_closing) return false;
  intZ39FullClient = target;
  m_fullPosition = position;
  return c->PresentFull(name(target), QString(), position, 1);
}

// Returns how many clients were asked to close. The flags are set first, so that events arriving
// meanwhile start nothing new.
int Z39Search::intCloseClients() {
  m_closing = true;
  m_searching = false;
  int n = 0;
  for (Z39Client *c : std::as_const(m_clients)) {
    if (c->Tag != u"0"_s) continue;
    c->Tag = u"1"_s;
    c->Close(u"0"_s, 0);
    ++n;
  }
  return n;
}

// Pending events run first, so that close answers already received can change their tag to "2";
// clients still tagged "1" are then disconnected.
void Z39Search::closeTimer() {
  QCoreApplication::processEvents();
  subDropClosingClients();
}

void Z39Search::subDropClosingClients() {
  for (Z39Client *c : std::as_const(m_clients))
    if (c->Tag == u"1"_s) c->Disconnect();
}

}  // namespace orvelt::z39
