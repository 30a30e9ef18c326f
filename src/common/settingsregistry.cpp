/*
 * Holds the table of per-user settings and moves their values between stored text and typed
 * variants. Reading goes from the store through unprotectSecret, for secrets, and convertSetting,
 * and ends at settingDefault when a step fails; writing goes through settingText and protectSecret
 * to saveSetting. SettingValues keeps the program-wide copy that load fills, while
 * storedSettingValue reads the store afresh and leaves that copy alone. Until load has run,
 * value() gives an invalid variant, which settingInt and the one-key settingText replace with the
 * key's default.
 */
#include "common/settingsregistry.h"

#include <cmath>
#include <limits>

#include "common/environment.h"
#include "common/sitesettings.h"
#include "platform/secretstore.h"
#include "platform/settings.h"

namespace orvelt {

namespace {

using T = SettingType;

// Site addresses: only the page paths are fixed; the hosts are the site's
// to set through the options dialog.
const std::vector<SettingDef> kTable = {
    {"MainLeft", T::Single, "1000", false, true},
    {"MainTop", T::Single, "1000", false, true},
    {"MainWidth", T::Single, "6500", false, true},
    {"MainHeight", T::Single, "6500", false, true},
    {"ChannelCheckRun", T::Int16, "0", false, true},
    {"ChannelCheckOften", T::Int16, "0", false, true},
    {"Channel", T::Int16, "60", false, true},
    {"CenterUser", T::Text, "", false, false},
    {"CenterPassword", T::Text, "", true, false},
    {"ShowInetBar", T::Int16, "1", false, true},
    {"MarcCheck", T::Int16, "1", false, false},
    {"SlidDelay", T::Int16, "3", false, false},
    {"MarcFilePath", T::Text, "c:\\orvelt\\tmp\\test.iso", false, false},
    {"MarcFileSelType", T::Int16, "0", false, false},
    {"ProxyAddress", T::Text, "", false, false},
    {"ProxyPort", T::Text, "", false, false},
    {"ProxyMode", T::Text, "", false, false},
    {"ProxyAuth", T::Text, "", false, false},
    {"ProxyUserName", T::Text, "", false, false},
    {"ProxyUserPwd", T::Text, "", true, false},
    {"UseProxy", T::Int16, "0", false, false},
    {"CalisCheck", T::Int16, "1", false, false},
    {"CALIS_UNICODE", T::Int16, "0", false, false},
    {"BM_AutoAudit", T::TextNumber, "1", false, false},
    {"ILLMode", T::Text, "1", false, false},
    {"BM_SingleCard", T::TextNumber, "0", false, false},
    {"OrVeltOpac", T::Text, "http://localhost/test/orvelt_ucat.php", false, false},
    {"Z3950FilterField", T::Text, "", false, false},
    {"Z3950SaveField", T::Text, "092,905,920", false, false},
    {"AutoPinyin", T::Text,
     "200a,225a,500a,501a,512a,513a,514a,515a,516a,520a,530a,532a,540a,541a,545a,600a,601a,602a,"
     "605a,606a,607a,610a,701a,702a,711a,712a,721a,722a,730a",
     false, false},
    {"4500", T::Int16, "1", false, false},
    {"IDColor", T::Int32, "255", false, false},
    {"EditMode", T::Int16, "0", false, false},
    {"AutoSort", T::Int16, "0", false, false},
    {"PyMode", T::Int16, "0", false, false},
    {"PyFirstChar", T::Int16, "1", false, false},
    {"AutoBarcode", T::Int16, "0", false, false},
    {"MissCheckPoint", T::Int16, "0", false, false},
    {"AutoPropNo", T::Int16, "0", false, false},
    {"BM_Year", T::Int16, "0", false, false},
    {"BM_intCreateItemBookStatus", T::Int16, "1", false, false},
    {"BM_intCreateItemCarrier", T::Int16, "1", false, false},
    {"BM_intCreateItemGetMode", T::Int16, "1", false, false},
    {"BM_intCreateItemLocation", T::Int16, "1", false, false},
    {"BM_intCreateItemRemark", T::Int16, "0", false, false},
    {"BM_Z3950_Upload0", T::Text, "", true, true},
    {"BM_Z3950_Upload1", T::Text, "", true, true},
    {"CALIS_delay", T::Int32, "15", false, false},
    {"CARDFontName", T::Text, "宋体", false, false},
    {"CARDFontSize", T::TextNumber, "9", false, false},
    {"FontName", T::Text, "Fixedsys", false, false},
    {"FontSize", T::TextNumber, "12", false, false},
    {"FontBold", T::Boolean, "False", false, false},
    {"BM_SUBID_REP", T::Int16, "31", false, false},
    {"ListFontName", T::Text, "宋体", false, false},
    {"ListFontSize", T::TextNumber, "9", false, false},
    {"ListFontBold", T::Boolean, "False", false, false},
    {"BM_IEFav1", T::Text, "https://catalog.loc.gov/vwebv/searchBrowse", false, false},
    {"BM_IEFav2", T::Text, "http://localhost/opac/", false, false},
    {"BM_IEFav3", T::Text, "http://opac.nlc.cn/", false, false},
    {"BM_AuthDiv", T::Text, "-", false, false},
    {"BM_UnicodeChar", T::Text, "", false, false},
    {"BM_CardYearVol", T::Int16, "0", false, true},
    {"LimitDay", T::Int16, "90", false, false},
    {"WorkSpaceCataNo", T::Text, "", false, true},
    {"BM_ClsName", T::Text, "中图法", false, true},
    {"BM_OtherLibName", T::Text, "", false, false},
    {"BM_OtherLibCode", T::Text, "", false, false},
    {"BM_intOffMarcBlankMarc", T::Int16, "0", false, false},
    {"BM_OffPropLoca", T::Text, "", false, false},
    {"BM_OffPropStat", T::Text, "", false, false},
    {"BM_intOffPropISBN", T::Int16, "0", false, false},
    {"BookMarkDocMark", T::Int16, "0", false, true},
    {"BookMarkDocMarkText", T::Text, "", false, true},
    {"BookMarkCallNoCut", T::Int16, "0", false, true},
    {"BookMarkMaskItems", T::Int16, "0", false, true},
    {"BookMarkPeriodItem", T::Int16, "0", false, true},
    {"BookMarkPrinter", T::Text, "", false, false},
    {"BookMarkWebPrint", T::Int16, "0", false, true},
    {"BookMarkWebPrintUrl", T::Text, "", false, true},
    // The acquisition settings, read at start-up before the login.
    {"ORDFILENAME", T::Text, "", false, true},
    {"092b", T::Text, "1", false, true},
    {"010d", T::Text, "1", false, true},
    {"020c", T::Text, "1", false, true},
    {"ProxyIp", T::Text, "", false, true},
    {"AutoPropNoString", T::Text, "", false, true},
    {"AutoBarcodeString", T::Text, "", false, true},
    // The interactive updater the worker picked; none until then.
    {"UpdateExcute", T::Text, "", false, true},
    {"StyleID", T::Text, "DefaultTheme", false, true},
};

// Text-to-number as the stored values were written: a decimal number,
// rounded half to even for the integer types; anything else is a failure.
bool toIntegral(const QString &text, qint64 lo, qint64 hi, qint64 *out) {
  bool ok = false;
  const double d = text.trimmed().toDouble(&ok);
  if (!ok || !std::isfinite(d)) return false;
  // Halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
  const double r = std::nearbyint(d);  // default rounding mode: half to even
  // The range is checked after rounding: for Int16, 32767.4 becomes 32767 and passes, while
  // 32767.5 becomes 32768 and fails. It has to come before the cast, because converting a double
  // that does not fit the integer type is undefined.
  if (r < double(lo) || r > double(hi)) return false;
  *out = qint64(r);
  return true;
}

}  // namespace

const std::vector<SettingDef> &settingsTable() {
  return kTable;
}

// A linear search by exact, case-sensitive name. The pointer leads into the constant table, so it
// stays valid for the run and the caller does not own it; callers must handle nullptr for an
// unknown key.
const SettingDef *findSetting(const QString &key) {
  for (const auto &d : kTable)
    if (key == QLatin1String(d.key)) return &d;
  return nullptr;
}

QVariant convertSetting(const SettingDef &def, const QString &stored, bool *ok) {
  *ok = true;
  switch (def.type) {
    case T::Single: {
      // Parsed as a float, so a number beyond float range fails here even though a double could
      // hold it. The result is then widened, because the variant holds a double.
      const float f = stored.trimmed().toFloat(ok);
      if (!*ok || !std::isfinite(f)) {
        *ok = false;
        return {};
      }
      return QVariant(double(f));
    }
    case T::Int16:
    case T::Int32: {
      qint64 v = 0;
      // Both integer types end up as an int variant; they differ only in the range accepted. A
      // stored "40000" converts for Int32 but fails for Int16, whose caller then takes the
      // default.
      const bool wide = def.type == T::Int32;
      *ok = toIntegral(stored, wide ? std::numeric_limits<qint32>::min() : -32768,
                       wide ? std::numeric_limits<qint32>::max() : 32767, &v);
      return *ok ? QVariant(int(v)) : QVariant();
    }
    case T::Boolean: {
      const QString t = stored.trimmed();
      if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) return true;
      if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) return false;
      // Text that is neither word is read as a number: "0" and "0.0" give false, "2" and "-1" give
      // true, and empty text fails.
      const double d = t.toDouble(ok);
      if (!*ok) return {};
      return d != 0.0;
    }
    case T::Text:
    case T::TextNumber:
      // Text is returned untrimmed and cannot fail, so an empty stored value stays empty instead
      // of turning into the default. TextNumber is not checked for being a number either.
      return stored;
  }
  *ok = false;
  return {};
}

// The defaults that depend on the installation: the fixed browse file
// lies under the program home, and a site may name its own web addresses
// in CFG/Site.ini.
static QString defaultTextOf(const SettingDef &def) {
  // For these three keys the table's own text is not the last word: MarcFilePath ignores it, and
  // the two web addresses use it only as the fallback passed to strSiteSetting. The other keys
  // take it as it stands, decoded as UTF-8 because some defaults are Chinese font or scheme names.
  const QString key = QLatin1String(def.key);
  if (key == QLatin1String("MarcFilePath")) return programHome() + QStringLiteral("/TMP/test.iso");
  if (key == QLatin1String("OrVeltOpac"))
    return strSiteSetting(QStringLiteral("OrVeltOpacDefault"), QString::fromUtf8(def.defaultText));
  if (key == QLatin1String("BM_IEFav2"))
    return strSiteSetting(QStringLiteral("IEFav2Default"), QString::fromUtf8(def.defaultText));
  return QString::fromUtf8(def.defaultText);
}

QVariant settingDefault(const SettingDef &def) {
  bool ok = false;
  // The flag is not looked at: every numeric and Boolean default in the table converts, and the
  // site can replace only Text defaults, which convert whatever they hold. A new table row must
  // keep to this, or its default becomes an invalid variant.
  return convertSetting(def, defaultTextOf(def), &ok);
}

QString settingText(SettingType type, const QVariant &v) {
  switch (type) {
    case T::Single:
      // Nine significant digits are enough for a float to survive the trip through text and come
      // back as the same value.
      return QString::number(v.toDouble(), 'g', 9);
    case T::Int16:
    case T::Int32:
      return QString::number(v.toInt());
    case T::Boolean:
      return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case T::Text:
    case T::TextNumber:
      break;
  }
  return v.toString();
}

namespace {

// The value of one key in an open store: its stored text converted to the
// key's type, else its default. why is set when a stored text fell back.
QVariant readStored(QSettings &store, const SettingDef &def, QString *why) {
  const QString key = QLatin1String(def.key);
  // An absent key is the normal case on first use, so it gives the default without setting why.
  if (!store.contains(key)) return settingDefault(def);
  QString stored = store.value(key).toString();
  if (def.secret) {
    bool ok = true;
    // Unprotecting comes before conversion, since the stored form of a secret is not the text that
    // convertSetting expects. On failure why names the key only, without the stored text.
    stored = unprotectSecret(stored, &ok);
    if (!ok) {
      *why = key + QStringLiteral(": protected value cannot be read");
      return settingDefault(def);
    }
  }
  // The message below quotes the text after unprotecting. The table's secret keys are all of type
  // Text, which always converts, so a secret does not reach that message; a secret key of another
  // type would.
  bool ok = false;
  const QVariant v = convertSetting(def, stored, &ok);
  if (ok) return v;
  *why = key + QStringLiteral("=\"") + stored + QLatin1Char('"');
  return settingDefault(def);
}

}  // namespace

QStringList SettingValues::load() {
  QStringList fellBack;
  auto store = userSettings();
  // readStored looks keys up by their bare names, so the group must be opened first. One open
  // store serves the whole table.
  store->beginGroup(settingsSection());
  for (const auto &def : kTable) {
    QString why;
    // A value is inserted for each key even when it fell back, so contains() is true for every
    // table key after this loop.
    m_values.insert(QLatin1String(def.key), readStored(*store, def, &why));
    if (!why.isEmpty()) fellBack << why;
  }
  return fellBack;
}

QVariant storedSettingValue(const QString &key, QString *fellBack) {
  const SettingDef *def = findSetting(key);
  if (!def) return {};
  auto store = userSettings();
  store->beginGroup(settingsSection());
  QString why;
  QVariant v = readStored(*store, *def, &why);
  // Overwritten on success too, so text left from an earlier call does not look like a new
  // failure.
  if (fellBack) *fellBack = why;
  return v;
}

QVariant settingDefault(const QString &key) {
  const SettingDef *def = findSetting(key);
  return def ? settingDefault(*def) : QVariant();
}

bool saveSettingValue(const QString &key, const QVariant &v) {
  const SettingDef *def = findSetting(key);
  // A key outside the table is still written, as the variant's plain text and without protection,
  // since there is no definition to mark it secret.
  QString text = def ? settingText(def->type, v) : v.toString();
  if (def && def->secret) {
    bool ok = true;
    text = protectSecret(text, &ok);
    // Never "" in place of a secret: the stored value stays as it was.
    if (!ok) return false;
  }
  saveSetting(settingsSection(), key, text);
  return true;
}

bool SettingValues::setAndSave(const QString &key, const QVariant &v) {
  // The program value is set first and is not rolled back: when a secret cannot be protected, the
  // run goes on with the new value while the store keeps the old one.
  m_values.insert(key, v);
  return saveSettingValue(key, v);
}

SettingValues &settings() {
  // Built on first use and empty until load or set is called on it.
  static SettingValues values;
  return values;
}

int settingInt(const QString &key) {
  const QVariant v = settings().value(key);
  // Validity is tested rather than the number, so a setting of 0 is kept and not replaced by the
  // default. A key outside the table has no default either and gives 0.
  return (v.isValid() ? v : settingDefault(key)).toInt();
}

QString settingText(const QString &key) {
  const QVariant v = settings().value(key);
  return (v.isValid() ? v : settingDefault(key)).toString();
}

int intCalisDelaySeconds() {
  const SettingValues &v = settings();
  // Before the settings are loaded the key is missing and the wait is 15. Afterwards a stored "20"
  // gives 20, "0" or "-5" gives 10, and text that is no number has already become the table's
  // default of 15.
  if (!v.contains(QStringLiteral("CALIS_delay"))) return 15;
  const int seconds = v.integer(QStringLiteral("CALIS_delay"));
  return seconds > 0 ? seconds : 10;
}

}  // namespace orvelt
