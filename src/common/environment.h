#pragma once
// What the program knows before and just after it reaches the database: the
// connection values and program folders from orvelt.ini, the message and
// system-parameter tables, the session values by code, the text scrambler
// and the news-channel list.

#include <QString>
#include <QVariant>
#include <QVector>

#include <optional>

#include "common/dbresult.h"

// The eleven program folders, each ending with "/"; read them through
// varGetSysValue codes 10 to 20. Empty until intReadEnvironment has run.
extern QVector<QString> g_arrPath;

// msg_mst (msg_id, msg_content) by msg_id descending, and sys_comm_para
// (sys_para_code, sys_para_value) by code, loaded once at start-up.
extern typSelectResult g_arrMsg;
extern typSelectResult g_arrSysPara;

struct typChannel {
  QString strName;
  QString strUrl;
  short intFlag = 0;
};
// Channels 0 .. N-1 and an empty end element N.
extern QVector<typChannel> g_arrChannels;

namespace orvelt {
// The program home, without a trailing "/": ORVELT_HOME; else the
// executable's folder when it holds orvelt.ini; else the first of the
// fallback homes that does; else the executable's folder.
QString programHome();
// Where a program started without ORVELT_HOME looks after its own folder
// (the program sets the checkout's home/ it was built from).
void setFallbackHomes(const QStringList &folders);
// The folders programHome looked in, in order (ORVELT_HOME alone when set).
QStringList programHomesLookedIn();

// Why the program home cannot serve, in one line naming the file or folder
// (empty when it can): the home or its log and temporary folders missing or
// not writable, orvelt.ini missing, unreadable or without a database. Call
// after intReadEnvironment; the detail goes to the log when it can.
QString strEnvironmentTrouble();
}  // namespace orvelt

// Reads orvelt.ini of the program home into g_strDbName, g_strDbUser,
// g_strDbPassword and fills g_arrPath. A missing file or key is no error
// here (strEnvironmentTrouble names it); 0, or -1 when PWD cannot be
// read (logged, never shown). PWD is kept protected with the key of the
// user who runs the program (platform/secretstore.h); the older scrambled
// form is still read, and written back protected into a file that user
// owns.
short intReadEnvironment();

// Loads g_arrMsg and g_arrSysPara; 0, or -1 after reporting the failure.
int intLoadMsgAndSysPara();

// A system parameter by number, converted by number (truth value, double,
// text, or the integer -1 for an empty 28); an invalid QVariant when no row
// has an unconverted number.
QVariant varGetSysPara(short number);

// Session values: 0 server date-time "yyyy-mm-ddhh:mm:ss", 1 date, 2 time,
// 3 location, 4 worker, 7 year, 8 the log switch (true), 9 "yyyy-mm-dd
// hh:mm:ss", 10 to 20 the program folders; empty text for any other code or
// when the server date cannot be read.
QVariant varGetSysValue(short code);

// The four values of the text scrambler. They are deployment data shared
// with whatever writes the PWD value of orvelt.ini and with the web catalogue
// that reads scrambled ISBNs, so they live in one file of the program home,
// CFG/scrambler.ini, section [Scrambler]: DataRotation, CheckRotation,
// CheckDigits (the last decimal digits of the codes that carry a check
// character) and GroupLength.
struct ScramblerKey {
  int dataRotation = 0;
  int checkRotation = 0;
  QString checkDigits;
  int groupLength = 1;
};
namespace orvelt {
// The key of the program home; nullopt (and a log line) when the file is
// missing or a value is out of range.
std::optional<ScramblerKey> scramblerKey();
QString scrambleText(const QString &text, const ScramblerKey &key);
// Empty text when a check character does not match.
QString unscrambleText(const QString &text, const ScramblerKey &key);
}  // namespace orvelt

// With the key of the program home; empty text when there is no usable key.
QString strScrambleText(const QString &text);
QString strUnscrambleText(const QString &text);

// Rebuilds g_arrChannels from orvelt_channel.txt in folder code 20. 0, or -1
// when a line's flag is not a whole number (the list is then left empty).
int subLoadChannelList();

// The channel file: orvelt_channel.txt in folder code 20 ("" before the
// folders are known).
QString strChannelListPath();
// Writes the channels (without the spare end element) whole, GBK, one
// "flag,name,address" line each ended by CR LF; a line break inside a name
// or address becomes a blank. false when the file cannot be written (the
// old file is then whole).
bool blnWriteChannelList(const QVector<typChannel> &channels);
