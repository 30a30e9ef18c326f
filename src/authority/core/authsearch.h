#pragma once
// Looking up the authority index (au_marc_idx, every index group): by
// prefix for the linking dialog, by exact key for the responsibility names.
// Hits come in key and record order, one per matching index row, so a
// record found through its heading and a reference is listed twice.

#include <QString>
#include <QVector>

namespace orvelt::authority {

// A short prefix over a large file lists this many hits at most; the
// cataloguer is asked for a longer text.
inline constexpr int AuthHitCap = 500;

struct typAuHit {
  QString strAuMarcNo;
  QString strUseFlag;  // upper-cased
  QString strHeading;  // the record's heading summary column
};

// "* ", "> ", "? " or "" by the use flag (any case).
QString strUseFlagMarker(const QString &useFlag);
// Marker and heading, as the candidate lists show a hit.
QString strHitCaption(const typAuHit &hit);

// Index rows whose key begins with the upper-cased text, or with the
// text's key form (a heading stored without its punctuation is found by
// the text with it). "%" and "_" in the text stay wildcards; a backslash
// matches itself. 0, with *capped true when more than AuthHitCap rows
// matched and only the first AuthHitCap are given; -1 when the query
// failed (the last-error record says why; nothing shown).
int intSearchAuthPrefix(const QString &text, QVector<typAuHit> &hits, bool *capped = nullptr);
// Index rows whose key is the text's key over every group (strIndexKey),
// or its folded twin in Unicode storage. An empty key finds nothing (0).
int intSearchAuthExact(const QString &text, QVector<typAuHit> &hits, bool *capped = nullptr);

// The message shown once when a search was capped.
QString strAuthCapMessage();

}  // namespace orvelt::authority
