// Outside bytes as an add-in description read whole: the reader must end
// without a fault, answer -1, 0 or 1, read the same bytes the same way
// twice, and never name a library or picture outside the add-in's folder.

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

#include "extensions/core/addin.h"
#include "platform/prompter.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

class Quiet : public orvelt::Prompter {
 public:
  orvelt::PromptAnswer ask(const orvelt::PromptRequest &r) override { return r.defaultAnswer; }
  QString askText(const QString &, const QString &, const QString &, bool *ok) override {
    if (ok) *ok = false;
    return {};
  }
};

QString summary(const cAddin &a) {
  QString s = a.ID + u'|' + a.Name + u'|' + QString::number(a.Assemblys().size()) + u'|' +
              QString::number(a.AddinInitProcess.size()) + u'|' +
              QString::number(a.Extensions().size());
  for (const auto &as : a.Assemblys()) s += u'|' + as->AssemblyFile;
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static Quiet quiet;
  static QTemporaryDir *dir = [] {
    orvelt::setPrompter(&quiet);
    // Nothing of the user's own: the registry goes below the temporary home.
    auto *d = new QTemporaryDir;
    qputenv("ORVELT_HOME", d->path().toUtf8());
    qputenv("XDG_CONFIG_HOME", d->path().toUtf8());
    QDir().mkpath(d->filePath("addins/a"));
    return d;
  }();
  const QString folder = dir->filePath("addins/a");
  const QString file = folder + "/addin.xml";
  {
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 0;
    f.write(reinterpret_cast<const char *>(data), qint64(size));
  }
  cAddin a, b;
  const int ra = a.Initialize(file, true);
  const int rb = b.Initialize(file, true);
  check(ra >= -1 && ra <= 1 && ra == rb);
  check(summary(a) == summary(b));
  for (const auto &as : a.Assemblys()) check(as->AssemblyFile.startsWith(folder + u'/'));
  return 0;
}
