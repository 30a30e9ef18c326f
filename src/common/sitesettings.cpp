/*
 * Translates rule-set names to enum values and back through one table, and reads the configured
 * name from the ini file. The lookup runs on whatever text the file gives, and nothing is cached
 * here.
 */
#include "common/sitesettings.h"

#include "common/environment.h"
#include "common/profile.h"

namespace {

struct VariantName {
  SiteVariant variant;
  const char *name;
};
// Both lookups scan this table, so a new enumerator needs a row: without one its name reads back
// as Standard.
constexpr VariantName kVariants[] = {
    {SiteVariant::Standard, "Standard"},
    {SiteVariant::StrokeCode, "StrokeCode"},
    {SiteVariant::AuthCode, "AuthCode"},
    {SiteVariant::LetterMark, "LetterMark"},
    {SiteVariant::ClassToLastSeparator, "ClassToLastSeparator"},
    {SiteVariant::SerialAfterThreeDash, "SerialAfterThreeDash"},
};

}  // namespace

QString strSiteIniPath() {
  return orvelt::programHome() + QStringLiteral("/CFG/Site.ini");
}

QString strSiteSetting(const QString &key, const QString &defaultValue) {
  return orvelt::getProfileString(strSiteIniPath(), QStringLiteral("Site"), key, defaultValue);
}

QString strSiteVariantName(SiteVariant variant) {
  for (const auto &v : kVariants)
    if (v.variant == variant) return QLatin1String(v.name);
  return QStringLiteral("Standard");
}

SiteVariant siteVariantFromName(const QString &name) {
  // Blanks around the name do not count, so " authcode " still gives AuthCode.
  const QString n = name.trimmed();
  for (const auto &v : kVariants)
    if (n.compare(QLatin1String(v.name), Qt::CaseInsensitive) == 0) return v.variant;
  return SiteVariant::Standard;
}

SiteVariant siteVariant() {
  return siteVariantFromName(strSiteSetting(QStringLiteral("SiteVariant")));
}
