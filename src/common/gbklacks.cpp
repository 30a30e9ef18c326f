#include "common/gbklacks.h"

#include "platform/gbk.h"

namespace {

constexpr char16_t kEuro = 0x20AC;

bool lacks(char16_t c) {
  if (c < 0x80) return false;
  if (QChar::isSurrogate(c)) return true;
  // One byte above ASCII is either the "?" of a missing code or the lone
  // 0x80 of the euro sign.
  return gbk::charWidth(c) != 2;
}

bool hasCombiningMark(QStringView text) {
  for (const QChar c : text)
    if (c.category() == QChar::Mark_NonSpacing || c.category() == QChar::Mark_SpacingCombining)
      return true;
  return false;
}

QString lackingOf(QStringView text) {
  QString out;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char16_t c = text[i].unicode();
    if (!lacks(c)) continue;
    QStringView one = text.mid(i, 1);
    if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate())
      one = text.mid(i++, 2);
    if (!out.contains(one)) out += one;
  }
  return out;
}

}  // namespace

QString strGbkLacking(QStringView text) {
  QString out = lackingOf(text);
  // The writer composes a letter and its marks where GBK has the whole.
  if (!out.isEmpty() && hasCombiningMark(text))
    out = lackingOf(text.toString().normalized(QString::NormalizationForm_C));
  return out;
}

bool blnGbkHolds(QStringView text) {
  for (const QChar c : text)
    if (lacks(c.unicode())) return strGbkLacking(text).isEmpty();
  return true;
}

QString strGbkFileText(QString text) {
  text.replace(QChar(kEuro), QLatin1Char('?'));
  return text;
}
