#include "marc/shortwords.h"

#include "marc/baseparam.h"

QStringList arrLoadShortWords() {
  QStringList lines;
  if (!orvelt::cataparam::readGbkLines(strBaseParamFolder() + QStringLiteral("BM_ShortWord.ini"),
                                       lines))
    lines.clear();
  QStringList out = lines.mid(0, 10);
  while (out.size() < 10) out << QString();
  return out;
}

QString strShortWordText(int n) {
  if (n < 0 || n > 9) return {};
  QString s = arrLoadShortWords().at(n).trimmed();
  s.replace(QLatin1Char('$'), QChar(char16_t(g_intSubIdRep)));
  return s;
}
