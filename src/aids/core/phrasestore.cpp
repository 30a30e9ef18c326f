#include "aids/core/phrasestore.h"

#include "marc/shortwords.h"

namespace orvelt::aids {

namespace {

struct Store {
  QString path;  // the file the phrases came from; "" before the first read
  QStringList phrases;
};

Store &store() {
  static Store s;
  return s;
}

// A program reads one base-parameter folder; a test that moves the folder
// reads the new one's file.
const QStringList &loaded() {
  Store &s = store();
  const QString path = strShortWordFile();
  if (s.path.isEmpty() || s.path != path) {
    s.phrases = arrLoadShortWords();
    s.path = path;
  }
  return s.phrases;
}

}  // namespace

QStringList arrPhrases() {
  return loaded();
}

QString strPhrase(int n) {
  return loaded().value(n);
}

QString strPhraseText(int n) {
  if (n < 0 || n >= kShortWordCount) return {};
  return strShortWordInsertText(strPhrase(n));
}

int intSavePhrases(const QStringList &phrases, QString *error) {
  if (intSaveShortWords(phrases, error) != 0) return -1;
  QStringList ten = phrases.mid(0, kShortWordCount);
  while (ten.size() < kShortWordCount) ten << QString();
  Store &s = store();
  s.path = strShortWordFile();
  s.phrases = ten;
  return 0;
}

void subForgetPhrases() {
  store() = Store{};
}

}  // namespace orvelt::aids
