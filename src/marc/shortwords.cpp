/*
 * Keeps a fixed list of ten phrases in a GBK text file, one per line, and prepares a phrase for
 * insertion. Loading pads or cuts what it reads to ten, and saving checks the phrases before it
 * replaces the file, so a line's position stays the phrase's index.
 */
#include "marc/shortwords.h"

#include <QSaveFile>

#include "marc/baseparam.h"
#include "platform/gbk.h"

QString strShortWordFile() {
  return strBaseParamFolder() + QStringLiteral("BM_ShortWord.ini");
}

QStringList arrLoadShortWords() {
  QStringList lines;
  // Whatever a failed read left in the list is dropped, so the padding below yields ten empty
  // phrases.
  if (!orvelt::cataparam::readGbkLines(strShortWordFile(), lines)) lines.clear();
  QStringList out = lines.mid(0, kShortWordCount);
  while (out.size() < kShortWordCount) out << QString();
  return out;
}

QString strShortWordInsertText(const QString &phrase) {
  QString s = phrase.trimmed();
  s.replace(QLatin1Char('$'), QChar(char16_t(g_intSubIdRep)));
  return s;
}

int intFirstUnstorableShortWord(const QStringList &phrases) {
  for (int n = 0; n < phrases.size() && n < kShortWordCount; ++n) {
    const QString &p = phrases[n];
    // A line break would split the phrase in two and shift the later ones to wrong indexes.
    if (p.contains(u'\r') || p.contains(u'\n')) return n;
    // What comes back from the file is what was meant (a decomposed accent
    // comes back composed, which is the same text).
    if (gbk::decode(gbk::encode(p)) != p.normalized(QString::NormalizationForm_C)) return n;
  }
  return -1;
}

int intSaveShortWords(const QStringList &phrases, QString *error) {
  const QString path = strShortWordFile();
  if (const int n = intFirstUnstorableShortWord(phrases); n >= 0) {
    if (error) *error = QString::fromUtf8("片语%1含有GBK文件不能存放的字符").arg(n);
    return -1;
  }
  QByteArray bytes;
  for (int n = 0; n < kShortWordCount; ++n) {
    // value(n) is empty past the end of a short list.
    bytes += gbk::encode(phrases.value(n));
    bytes += "\r\n";
  }
  QSaveFile file(path);
  // commit() is reached only after a full write; until then the old file stands.
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
    if (error) *error = file.errorString();
    file.cancelWriting();
    return -1;
  }
  return 0;
}
