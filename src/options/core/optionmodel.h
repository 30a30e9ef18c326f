#pragma once
// What the options dialog keeps of the per-user settings: the keys it
// writes (those of the settings table it owns), the fixed lists of its
// choosers and the rules by which its OK turns boxes into values. The
// values themselves live in the settings table (common/settingsregistry.h);
// there is no second table of defaults here.

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <optional>

namespace orvelt::options {

// The keys OK writes, in table order: every key of the settings table that
// is the dialog's, without the printer keys (written only when chosen).
QStringList optionKeys();
// CardPrinter, BookMarkPrinter, ReportPrinter.
const QStringList &printerKeys();

// CALIS_delay: the leading number of the text (0 for none), rounded half
// to even, held within 15 to 60.
int intCalisDelay(const QString &text);
// SlidDelay, LimitDay: a whole number that fits 16 bits, else nothing.
std::optional<int> wholeNumber16(const QString &text);
// A browser favourite: trimmed; an empty one is the key's default.
QString strBrowserFavorite(const QString &key, const QString &text);
// ProxyMode as OK writes it: "0" when the proxy is off, else as it was.
QString strProxyMode(int useProxy, const QString &mode);

// Withdrawal book status: the six names and their codes, position for
// position.
const QStringList &offPropStatNames();
const QStringList &offPropStatCodes();
// The position of a code, -1 when it is none of the six.
int intOffPropStatIndex(const QString &code);
// What OK stores: "" unless ticked, else the code at the position (the
// first when the position names none).
QString strOffPropStat(bool ticked, int index);
// "" unless ticked with a location chosen, else its code.
QString strOffPropLoca(bool ticked, const QString &chosenCode);

// The subfield delimiter display: the character codes in list order
// (31, 124, 64, 36, 94), and the position of a code (-1 when none).
const QVector<int> &subIdCodes();
int intSubIdIndex(int code);

// The MARC kinds of opened files, position = stored value.
const QStringList &marcFileSelTypeNames();

// A font size as the store keeps it: "12", "10.5".
QString strFontSize(double size);
// A font label: name, a blank, the size and "号" ("宋体 9号").
QString strFontLabel(const QString &name, const QVariant &size);

// A colour as stored: red + 256 * green + 65536 * blue.
int intColorValue(int red, int green, int blue);
void subColorParts(int value, int *red, int *green, int *blue);

// The run's update-centre address: OK sets it, the next opening in the
// same run shows it; never stored.
QString strOrVeltWeb();
void setOrVeltWeb(const QString &address);

struct OptionsSave {
  // The dialog's values by key (program value kinds); keys not listed are
  // not written.
  QHash<QString, QVariant> values;
  // The chosen printers; a printer key without an entry is not written.
  QHash<QString, QString> printers;
};

// Writes the values through saveSettingValue (secrets protected), then
// syncs the store and reads every key back: "" when all are there, else a
// message naming the settings file, or the secrets that could not be
// protected and so were not written (their stored values kept). The program values take the values
// first, so that they apply for the run even when the store refuses them.
QString strSaveOptions(const OptionsSave &save);

}  // namespace orvelt::options
