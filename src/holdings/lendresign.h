#pragma once
// The check value of a loan: every current loan row (lend_lst) carries a
// digest over the loan's date and time, the suite's proof word and the
// copy's accession number, which circulation verifies. A copy that takes a
// new accession number has its loans signed anew.

#include <QString>

// The proof word the suite's circulation signs with: ten ASCII letters and
// digits, the key LendProofWord of the installation's CFG/Site.ini. It has
// no built-in value; "" when it is unset or not of that form.
QString strLendProofWord();

// The check value of a loan: characters 6 to 25 of the upper-case MD5 of
// the GBK text of the loan's date and time ("yyyy-mm-ddhh:mm:ss"), the proof
// word and the accession number without trailing blanks. "" when the date
// is not a date: "yyyy-m-d", optionally followed by the time of day
// "h:m[:s[.fraction]]" (one or two digits each; the fraction is not signed).
QString strLendCheckValue(const QString &lendDate, const QString &proofWord, const QString &propNo);

// Re-signs every loan row of the accession number, each addressed by its
// key, inside the caller's open transaction (it begins, ends and shows
// nothing, and lets no events run). 0 when every row was rewritten (also
// when there is none); -1 with the last-error record filled when the query
// or an update failed, or the number has loans and no proof word is set. A
// loan whose date is no date keeps its check value, named in the daily log.
int intResignLendFlags(const QString &strPropNo);
