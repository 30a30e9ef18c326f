/*
 * Keeps a test process away from the user's own settings and program home. installTestEnvironment
 * redirects the settings and must run before code under test opens them; removeTestEnvironment
 * deletes their folder at the end. TempHome does the same for ORVELT_HOME during a single test.
 */
#include "support/testenv.h"

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QSettings>

#include "support/scriptedprompter.h"

namespace orvelt::test {
namespace {

QTemporaryDir *g_settingsDir = nullptr;

void copyTree(const QString &from, const QString &to) {
  QDir().mkpath(to);
  QDirIterator it(from, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden,
                  QDirIterator::Subdirectories);
  const QDir src(from);
  while (it.hasNext()) {
    const QString p = it.next();
    const QString rel = src.relativeFilePath(p);
    // The LOG folder itself has the relative path LOG, without the slash, so it is made but stays
    // empty. The check for .db- covers SQLite's side files, such as x.db-wal.
    if (rel.startsWith(QLatin1String("LOG/")) || rel.endsWith(QLatin1String(".db")) ||
        rel.contains(QLatin1String(".db-")))
      continue;
    const QFileInfo fi = it.fileInfo();
    if (fi.isDir())
      QDir().mkpath(to + '/' + rel);
    else
      QFile::copy(p, to + '/' + rel);
  }
}

}  // namespace

void installTestEnvironment() {
  g_settingsDir = new QTemporaryDir;
  QSettings::setDefaultFormat(QSettings::IniFormat);
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, g_settingsDir->path());
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, g_settingsDir->path());
  qputenv("XDG_CONFIG_HOME", g_settingsDir->path().toUtf8());
  // Static, because the installed prompter is used through a pointer long after this function
  // returns.
  static ScriptedPrompter scripted;
  scripted.install();
}

void removeTestEnvironment() {
  delete g_settingsDir;
  g_settingsDir = nullptr;
}

QString settingsFolder() { return g_settingsDir ? g_settingsDir->path() : QString(); }

QString fixture(const QString &relative) {
  return QStringLiteral(ORVELT_FIXTURES) + '/' + relative;
}

TempHome::TempHome(bool copyShipped) {
  m_oldHome = qgetenv("ORVELT_HOME");
  if (copyShipped)
    copyTree(QStringLiteral(ORVELT_SOURCE_DIR) + QStringLiteral("/home"), m_dir.path());
  qputenv("ORVELT_HOME", m_dir.path().toUtf8());
}

// The variable belongs to the whole process, so nested homes must end in reverse order. One that
// was set but empty before is unset here.
TempHome::~TempHome() {
  if (m_oldHome.isEmpty())
    qunsetenv("ORVELT_HOME");
  else
    qputenv("ORVELT_HOME", m_oldHome);
}

QString postgresConnInfo() {
  const QByteArray v = qgetenv("ORVELT_TEST_PG");
  if (v.isEmpty()) {
    ADD_FAILURE() << "ORVELT_TEST_PG is not set: run the tests through scripts/test, which "
                     "starts the PostgreSQL test cluster";
    return {};
  }
  return QString::fromUtf8(v);
}

}  // namespace orvelt::test
