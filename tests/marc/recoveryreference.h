#pragma once
// The stream reader's search for a record inside a refused piece, in its
// first and plainest form: every start that looks like a leader is parsed
// with the whole rest of the piece behind it, those whose record length is
// that of the rest first, each list from the front. It costs time in the
// square of the piece, so only small pieces go through it; the reader's own
// search must find what this one finds. Used by the tests and the fuzz
// target.

#include "marc/iso2709.h"
#include "marc/marcrecord.h"
#include "platform/gbk.h"

#include <QString>
#include <QStringView>

#include <vector>

namespace marcreference {

inline bool digits(QStringView s) {
  for (QChar c : s)
    if (c < u'0' || c > u'9') return false;
  return true;
}

inline qint64 number(QStringView s) {
  qint64 v = 0;
  for (QChar c : s) v = v * 10 + (c.unicode() - u'0');
  return v;
}

// s: the piece as the reader holds it (GBK text decoded, or UTF-16 units);
// wide: UTF-16 units, parsed as "U" texts. The start found, or -1.
inline qsizetype recordStartInside(QStringView s, bool wide) {
  const int per = wide ? 2 : 1;
  std::vector<qsizetype> exact, other;
  qint64 suffix = 0;
  for (qsizetype p = s.size() - 1; p >= 1; --p) {
    suffix += wide ? 2 : gbk::charWidth(s[p].unicode());
    if (s.size() - p < 25 || !digits(s.mid(p, 5)) || !digits(s.mid(p + 12, 5))) continue;
    qint64 base = number(s.mid(p + 12, 5));
    if (wide) {
      if (base % 2) continue;
      base /= 2;
    }
    if (base < 25 || (base - 25) % 12 || p + base > s.size() || s[p + base - 1] != MarcFieldEnd)
      continue;
    (number(s.mid(p, 5)) == suffix + per ? exact : other).push_back(p);
  }
  typMarcRecord scratch;
  for (const std::vector<qsizetype> *list : {&exact, &other})
    for (auto it = list->rbegin(); it != list->rend(); ++it) {
      const QString text = (wide ? QStringLiteral("U") : QString()) + s.mid(*it).toString();
      if (intParseIso2709(text, scratch) == 0) return *it;
    }
  return -1;
}

}  // namespace marcreference
