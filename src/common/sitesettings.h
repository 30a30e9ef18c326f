#pragma once
// The installation's own settings: CFG/Site.ini of the program home,
// section [Site]. This is the one reader of that file; every key of it is
// read through strSiteSetting, afresh on each call, so an edit of the file
// takes effect at once.

#include <QString>

// The local rule set of author numbers and call numbers (key SiteVariant).
enum class SiteVariant {
  Standard,
  StrokeCode,
  AuthCode,
  LetterMark,
  ClassToLastSeparator,
  SerialAfterThreeDash,
};

// The path of the file: <program home>/CFG/Site.ini.
QString strSiteIniPath();

// The value of a key of section [Site]; the default when the file, the
// section or the key is missing.
QString strSiteSetting(const QString &key, const QString &defaultValue = {});

// SiteVariant as set; Standard when it is not set or names no rule set
// (names compare without case).
SiteVariant siteVariant();

// The name written in the file for a rule set, and back (Standard for an
// unknown name).
QString strSiteVariantName(SiteVariant variant);
SiteVariant siteVariantFromName(const QString &name);
