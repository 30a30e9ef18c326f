#pragma once
// What the shell asks of the process and the desktop: other programs
// started, the re-login windows, the updater hand-off and the program's
// end. The shell's own SystemDesktop does it; tests put a recorder in its
// place, where the real thing would start a program, wait for a login or
// end the test.

#include <QMap>
#include <QString>
#include <QStringList>

#include <memory>

namespace orvelt::shell {

class Desktop {
 public:
  virtual ~Desktop() = default;
  // Starts a program without waiting, the environment's entries added to
  // the child's environment only; false when it cannot be started.
  virtual bool startProgram(const QString &program, const QStringList &arguments,
                            const QMap<QString, QString> &environment) = 0;
  // Starts a program without waiting: "" when it started, else the
  // system's description of why not.
  virtual QString startDetached(const QString &program, const QStringList &arguments) = 0;
  // The login window in re-login mode with this status text (the main
  // window's timer); returns when it closes.
  virtual void relogin(const QString &statusText) = 0;
  // The re-login of the menu command: the login window in its login face,
  // any worker; true after a successful login.
  virtual bool menuRelogin() = 0;
  // The upgrade request file and the automatic updater, never waited for.
  virtual int startAutoUpdate() = 0;
  // LIB_DB_CloseAndEnd.
  virtual void endProgram() = 0;
};

class SystemDesktop : public Desktop {
 public:
  bool startProgram(const QString &program, const QStringList &arguments,
                    const QMap<QString, QString> &environment) override;
  QString startDetached(const QString &program, const QStringList &arguments) override;
  void relogin(const QString &statusText) override;
  bool menuRelogin() override;
  int startAutoUpdate() override;
  void endProgram() override;
};

Desktop &desktop();
void setDesktop(std::unique_ptr<Desktop> replacement);

}  // namespace orvelt::shell
