/*
 * Turns the option dialog's inputs into stored values and back, and saves them. The chooser lists
 * are fixed and their order carries meaning, since a position is what the helpers translate to a
 * code. Saving sets the program's values first, writes the store next and finally reads the store
 * back, because a failed write gives no sign of its own.
 */
#include "options/core/optionmodel.h"

#include <QDir>

#include <cmath>

#include "common/settingsregistry.h"
#include "platform/secretstore.h"
#include "platform/settings.h"

using namespace Qt::Literals::StringLiterals;

namespace orvelt::options {

const QStringList &printerKeys() {
  static const QStringList keys = {u"CardPrinter"_s, u"BookMarkPrinter"_s, u"ReportPrinter"_s};
  return keys;
}

QStringList optionKeys() {
  QStringList keys;
  for (const SettingDef &d : settingsTable()) {
    const QString key = QLatin1String(d.key);
    // Printer keys are left out here because strSaveOptions writes them from a separate map.
    if (!d.notByOptions && !printerKeys().contains(key)) keys << key;
  }
  return keys;
}

int intCalisDelay(const QString &text) {
  // The leading number: optional blanks and sign, digits, one decimal point.
  const QString t = text.trimmed();
  qsizetype i = 0;
  if (i < t.size() && (t[i] == u'+' || t[i] == u'-')) ++i;
  bool digits = false, point = false;
  for (; i < t.size(); ++i) {
    const char16_t c = t[i].unicode();
    if (c >= u'0' && c <= u'9') {
      digits = true;
    } else if (c == u'.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  double v = 0;
  // "20.5s" stops at the "s" and gives 20.5, which rounds to 20; "1e9" stops at the "e" and ends
  // as 15. A lone sign or point has no digits and leaves 0, so it ends as 15 too.
  if (digits) v = t.left(i).toDouble();
  // A digit run too long for a double becomes infinite and is treated as no number.
  if (!std::isfinite(v)) v = 0;
  v = std::nearbyint(v);  // the default rounding mode: a half to the even neighbour
  // Both limits are applied before the cast, so the value always fits an int.
  if (v > 60) return 60;
  if (v < 15) return 15;
  return int(v);
}

std::optional<int> wholeNumber16(const QString &text) {
  bool ok = false;
  const int v = text.trimmed().toInt(&ok);
  // toInt gives 0 on failure, so ok is what tells bad text from a real 0.
  if (!ok || v < -32768 || v > 32767) return std::nullopt;
  return v;
}

QString strBrowserFavorite(const QString &key, const QString &text) {
  const QString t = text.trimmed();
  return t.isEmpty() ? settingDefault(key).toString() : t;
}

QString strProxyMode(int useProxy, const QString &mode) {
  return useProxy == 0 ? u"0"_s : mode;
}

const QStringList &offPropStatNames() {
  static const QStringList names = {u"停借"_s, u"典藏处理"_s, u"非可借"_s,
                                    u"阅览"_s, u"分馆藏书"_s, u"剔旧报废"_s};
  return names;
}

const QStringList &offPropStatCodes() {
  // Paired by position with offPropStatNames; a change to one list needs the same change in the
  // other.
  static const QStringList codes = {u"3C"_s, u"17"_s, u"42"_s, u"43"_s, u"46"_s, u"35"_s};
  return codes;
}

int intOffPropStatIndex(const QString &code) {
  return int(offPropStatCodes().indexOf(code));
}

QString strOffPropStat(bool ticked, int index) {
  if (!ticked) return {};
  // An index of -1, as from a chooser with nothing selected, gives "3C".
  return offPropStatCodes().value(index, offPropStatCodes().first());
}

QString strOffPropLoca(bool ticked, const QString &chosenCode) {
  return ticked ? chosenCode : QString();
}

const QVector<int> &subIdCodes() {
  static const QVector<int> codes = {31, 124, 64, 36, 94};
  return codes;
}

int intSubIdIndex(int code) {
  return int(subIdCodes().indexOf(code));
}

const QStringList &marcFileSelTypeNames() {
  static const QStringList names = {u"手工选择"_s, u"CN MARC"_s, u"US MARC"_s, u"CN AU MARC"_s,
                                    u"US AU MARC"_s};
  return names;
}

QString strFontSize(double size) {
  // Six significant digits without trailing zeros: 12.0 becomes "12".
  return QString::number(size, 'g', 6);
}

QString strFontLabel(const QString &name, const QVariant &size) {
  QString s = size.toString();
  bool ok = false;
  const double d = s.toDouble(&ok);
  // A size that is not a number is shown as it was stored.
  if (ok) s = strFontSize(d);
  return name + u' ' + s + u"号"_s;
}

int intColorValue(int red, int green, int blue) {
  // Red 255, green 128 and blue 0 give 255 + 32768 = 33023. Each part must lie within 0 to 255, or
  // it spills into the next.
  return red + 256 * green + 65536 * blue;
}

// Undoes intColorValue: 33023 gives 255, 128 and 0. Bits above the lowest 24 are ignored.
void subColorParts(int value, int *red, int *green, int *blue) {
  *red = value & 0xff;
  *green = (value >> 8) & 0xff;
  *blue = (value >> 16) & 0xff;
}

namespace {
// One static shared by the getter and the setter; it starts empty with each run.
QString &orVeltWeb() {
  static QString address;
  return address;
}
}  // namespace

QString strOrVeltWeb() {
  return orVeltWeb();
}
void setOrVeltWeb(const QString &address) {
  orVeltWeb() = address;
}

QString strSaveOptions(const OptionsSave &save) {
  for (auto it = save.values.begin(); it != save.values.end(); ++it)
    settings().set(it.key(), it.value());
  QStringList written, unprotected;
  {
    // The scope closes the batch before the store is read back below.
    const SettingsBatch batch;
    for (const QString &key : optionKeys()) {
      if (!save.values.contains(key)) continue;
      // Only keys that were really written are compared later; a refused one keeps its old stored
      // value and would fail the comparison.
      if (saveSettingValue(key, save.values.value(key)))
        written << key;
      else
        unprotected << key;
    }
    for (const QString &key : printerKeys()) {
      if (!save.printers.contains(key)) continue;
      saveSetting(settingsSection(), key, save.printers.value(key));
    }
  }

  // A failed write of the store is silent: it is read back to learn
  // whether the values are there.
  auto store = userSettings();
  store->sync();
  bool whole = store->status() == QSettings::NoError;
  store->beginGroup(settingsSection());
  for (const QString &key : written) {
    if (!whole) break;
    const SettingDef *def = findSetting(key);
    // The wanted value is put in the text form of its setting's type, to be compared with the
    // stored text.
    const QString want = settingText(def->type, save.values.value(key));
    const QVariant stored = store->value(key);
    if (!stored.isValid()) {
      whole = false;
    } else if (def->secret) {
      bool ok = false;
      // A secret is stored protected, so it is unprotected first; both the decoding and the match
      // must succeed.
      whole = unprotectSecret(stored.toString(), &ok) == want && ok;
    } else {
      whole = stored.toString() == want;
    }
  }
  for (const QString &key : printerKeys())
    if (whole && save.printers.contains(key))
      whole = store->value(key).toString() == save.printers.value(key);
  // A store failure is reported ahead of unprotected secrets, so only one message comes back.
  if (!whole) return u"E系统选项未能保存到文件："_s + store->fileName();
  if (!unprotected.isEmpty())
    return u"E口令无法加密，未保存（原来保存的口令保持不变）：%1。口令密钥文件：%2"_s.arg(
        unprotected.join(u"、"_s), QDir::toNativeSeparators(secretKeyPath()));
  return {};
}

}  // namespace orvelt::options
