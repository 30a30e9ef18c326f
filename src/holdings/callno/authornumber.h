#pragma once
// Author numbers: the book number a call number takes from the main heading
// of its record. Chinese headings (CNMARC) get the pinyin initial and a
// number from the author-number tables; other headings a Cutter number.
// The installation's SiteVariant chooses the rule set.

#include <QString>

#include <optional>

#include "common/dbresult.h"
#include "common/sitesettings.h"

namespace orvelt::callno {

// The whole call-number text: class number, the call-number separator and
// the author number (empty, or without its number, where the tables give
// nothing). nullopt when the number cannot be formed at all: a query of its
// own failed (the leading entry, the stroke tables, the Cutter table), an
// author code is empty or no whole number, or a number leaves the 16-bit
// range the tables' numbers are kept in. The key that asked for it then
// changes nothing.
std::optional<QString> strAuthorNumber(const QString &strCls, const QString &strAuthor,
                                       const QString &strAuthorPY, const QString &strMarcType);
// The same under a given rule set.
std::optional<QString> strAuthorNumber(const QString &strCls, const QString &strAuthor,
                                       const QString &strAuthorPY, const QString &strMarcType,
                                       SiteVariant variant);

// The distinct AUTH_CHAR entries that begin with strHZ, longest first;
// nullopt when the query failed.
std::optional<typSelectResult> varQueryAuthCharPrefix(const QString &strHZ);
// code_num + "/" + fufen_no of the AUTH_CHAR row of the leading entry whose
// pinyin range holds the next syllable (or of the entry alone when there is
// no next syllable); "" when none answers or a query failed.
QString strAuthCharCode(const QString &strFirstWord, const QString &strFirstPY,
                        const QString &strSecondPY);
// code_num of the AUTH_CODE row of the entry, by the first letter of the
// next syllable, else of any row of the entry; "" otherwise.
QString strAuthCodeByPinyin(const QString &strFirstWord, const QString &strFirstPY,
                            const QString &strSecondPY);
// num of the only matching AUTH_FUFEN row; 0 unless exactly one matches
// (an empty letter matches none) or when the query failed.
int intAuthFufenNum(const QString &FuFen_no, const QString &NameType, const QString &Inial);

// A Cutter name as it is looked up: MC and M' become MAC, a leading "THE ",
// "AN ", "A " are dropped, Й becomes И and ", " becomes ",".
QString strNormalizeCutterName(const QString &name);

}  // namespace orvelt::callno
