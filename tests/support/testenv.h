#pragma once
// What every test process gets: a private settings folder, the scripted
// prompter installed, and helpers for a temporary program home and for the
// PostgreSQL test cluster.

#include <QDir>
#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace orvelt::test {

// Points QSettings at a temporary folder and installs the scripted prompter.
void installTestEnvironment();
// Removes the settings folder installTestEnvironment made, once the tests
// have run: each test process would otherwise leave one in the temporary folder.
void removeTestEnvironment();

// The folder the per-user settings of this test process live in.
QString settingsFolder();

// Path of a file under tests/fixtures.
QString fixture(const QString &relative);

// A temporary program home: the folder tree of home/ copied (without its
// database and logs) and ORVELT_HOME pointing at it while the object lives.
class TempHome {
 public:
  // copyShipped: copy the project's home/ (orvelt.ini, CFG/, ...) into it.
  explicit TempHome(bool copyShipped = true);
  ~TempHome();
  TempHome(const TempHome &) = delete;
  TempHome &operator=(const TempHome &) = delete;

  QString path() const { return m_dir.path(); }
  QString file(const QString &relative) const { return m_dir.filePath(relative); }

 private:
  QTemporaryDir m_dir;
  QByteArray m_oldHome;
};

// The connection string of the PostgreSQL test cluster (environment
// variable ORVELT_TEST_PG, set by scripts/test). A test that needs the
// server and finds none fails with a message saying so: never skipped.
QString postgresConnInfo();

}  // namespace orvelt::test
