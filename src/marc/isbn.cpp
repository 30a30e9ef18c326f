#include "marc/isbn.h"

namespace {

// A text of more than ten characters that begins with 97 is read as an
// ISBN-13, so a mistyped one gets no ISBN-10 check of its head.
QString normalised(const QString &text) {
  QString t = text;
  t.remove(u'-');
  t = t.startsWith(u"97") && t.size() > 10 ? t.left(13) : t.left(10);
  return t.trimmed();
}

bool digits(const QString &t, int n) {
  if (t.size() < n) return false;
  for (int i = 0; i < n; ++i)
    if (t[i] < u'0' || t[i] > u'9') return false;
  return true;
}

int d(const QString &t, int i) {
  return t[i].unicode() - u'0';
}

QChar check10(const QString &t) {
  int s = 0;
  for (int i = 0; i < 9; ++i) s += (10 - i) * d(t, i);
  const int r = s % 11;
  return r == 0 ? QChar(u'0') : r == 1 ? QChar(u'X') : QChar(char16_t(u'0' + 11 - r));
}

QChar check13(const QString &t) {
  int s = 0;
  for (int i = 0; i < 12; ++i) s += (i % 2 ? 3 : 1) * d(t, i);
  return QChar(char16_t(u'0' + (10 - s % 10) % 10));
}

// Leading digits as a number, as a number is read from the start of a text.
int leading(const QString &t) {
  int n = 0;
  for (QChar c : t) {
    if (c < u'0' || c > u'9') break;
    n = n * 10 + (c.unicode() - u'0');
  }
  return n;
}

// Publisher length of group 7 by the first publisher character; 0 when it
// is no digit (left unhyphenated).
int group7Length(const QString &rest) {
  const QChar c = rest.mid(1, 1).isEmpty() ? QChar() : rest[1];
  if (c < u'0' || c > u'9') return 0;
  static constexpr int len[] = {2, 3, 3, 3, 4, 4, 4, 4, 5, 6};
  return len[c.unicode() - u'0'];
}

QString assemble(const QString &prefix, const QString &rest, int p, bool checkToEnd) {
  return prefix + rest.left(1) + u'-' + rest.mid(1, p) + u'-' + rest.mid(1 + p, 8 - p) + u'-' +
         (checkToEnd ? rest.mid(9) : rest.mid(9, 1));
}

void split(const QString &text, QString *prefix, QString *rest) {
  if (text.startsWith(u"978") || text.startsWith(u"979")) {
    *prefix = text.left(3) + u'-';
    *rest = text.mid(3);
  } else {
    prefix->clear();
    *rest = text;
  }
}

}  // namespace

bool bCheckIsbn(const QString &text) {
  const QString t = normalised(text);
  if (t.size() == 10) return digits(t, 9) && t[9] == check10(t);
  if (t.size() == 13) return digits(t, 12) && t[12] == check13(t);
  return false;
}

QString strIsbnCheckDigit(const QString &text) {
  const QString t = normalised(text);
  if ((t.size() == 9 || t.size() == 10) && digits(t, 9)) return check10(t);
  if ((t.size() == 12 || t.size() == 13) && digits(t, 12)) return check13(t);
  return {};
}

namespace {

// The publisher ranges known here are those of 978 groups (and of ISBN-10,
// which are 978 numbers): a 979 number is left as it stands.
bool coveredPrefix(const QString &text) {
  return !text.startsWith(u"979");
}

}  // namespace

QString strHyphenateIsbn(const QString &text) {
  if (text.contains(u'-') || !coveredPrefix(text)) return text;
  QString prefix, rest;
  split(text, &prefix, &rest);
  const QChar g = rest.isEmpty() ? QChar() : rest[0];
  int p = 0;
  if (g == u'0') {
    const int v = leading(rest.mid(1, 2));
    p = v <= 19 ? 2 : v <= 69 ? 3 : v <= 84 ? 4 : v <= 89 ? 5 : v <= 94 ? 6 : 7;
  } else if (g == u'1') {
    const int v = leading(rest.mid(1, 4));
    if (v < 5500) return prefix + rest;
    p = v <= 8697 ? 5 : v <= 9989 ? 6 : 7;
  } else if (g == u'7') {
    p = group7Length(rest);
    if (p == 0) return text;
    return assemble(prefix, rest, p, true);
  } else {
    return text;
  }
  return assemble(prefix, rest, p, false);
}

QString strHyphenateIsbnCN(const QString &text) {
  // Hyphens already there are the number's own: hyphenating again would
  // put a second set into the field.
  if (text.contains(u'-') || !coveredPrefix(text)) return text;
  QString prefix, rest;
  split(text, &prefix, &rest);
  const int p = group7Length(rest);
  if (p == 0) return text;
  return assemble(prefix, rest, p, true);
}
