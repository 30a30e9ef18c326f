#pragma once
// What an add-in shortcut runs: an object of a class an add-in library
// brings (called by method name through Qt's meta-object system), or a
// program started with an argument list.

#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>

class cAssembly {
 public:
  cAssembly() = default;
  ~cAssembly() { Release(); }
  cAssembly(const cAssembly &) = delete;
  cAssembly &operator=(const cAssembly &) = delete;

  QString AssemblyFile;  // the library file, full path
  QString ClassName;     // the class's programmatic name, the assembly's key
  QString ProgName;      // the program of a Program shortcut

  // Creates the object of ClassName from the registered libraries. False,
  // after "装载" + ClassName + "对象失败！" (title "错误提示"), when none is
  // made; the assembly then stays without an object and calls on it do
  // nothing. file is not used: the class's registration names its library.
  bool LoadAssemblyLibrary(const QString &file);
  // Unregisters AssemblyFile; true when that succeeded.
  bool UnRegisteLibrary();
  // Gives the object up (deletes it); a second call does nothing.
  void Release();
  QObject *object() const { return m_object; }

  // Calls the object's invokable method ProcName (letter case ignored) with
  // Argv[1..n] (element 0 is not used), n from 0 to 5, the method being one
  // with exactly n parameters; each argument is converted to its
  // parameter's type. A missing method, a wrong count or a value that does
  // not convert is reported through LIB_ReportError and runs nothing, as
  // does a failure the method throws. Above 5 arguments nothing is called
  // and nothing reported. Without an object nothing happens.
  void CallProcessByName(const QString &ProcName, const QVariantList &Argv);

  // Starts ProgName, without a shell and without waiting, with Argv[1..n]
  // as its arguments, a "," after every argument but the last (so the
  // program receives what the typed command line "p a, b" gives it). Values
  // are written as text (numbers decimal, objects by their address);
  // environment is added to the child's environment only. A start that
  // fails shows "外部调用执行失败！" (title "错误提示"). Nothing is logged.
  void RunExecute(const QVariantList &Argv, const QMap<QString, QString> &environment = {});

  // The arguments RunExecute gives the program.
  static QStringList programArguments(const QVariantList &Argv);

 private:
  QPointer<QObject> m_object;
};
