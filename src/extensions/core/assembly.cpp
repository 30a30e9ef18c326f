/*
 * Runs what a shortcut names: a method of an add-in object, or a separate program.
 * LoadAssemblyLibrary must come before CallProcessByName, since it makes the object whose methods
 * the call searches; RunExecute needs no object, just ProgName. Both take a list whose element 0
 * is skipped. A failed call goes through the shared error variables to LIB_ReportError, while a
 * failed load or start shows a message at once.
 */
#include "extensions/core/assembly.h"

#include <QMetaMethod>
#include <QProcess>
#include <QProcessEnvironment>

#include <exception>

#include "common/db.h"
#include "common/errorreport.h"
#include "extensions/core/addinlibrary.h"
#include "extensions/core/libraryregistration.h"
#include "platform/prompter.h"

namespace {

// The run-time's "object doesn't support this property or method": the
// kind the error reporter shows as a general failure.
constexpr int kErrAddinCall = 438;

void showError(const QString &text) {
  orvelt::PromptRequest r;
  r.type = u'E';
  r.icon = orvelt::PromptIcon::Error;
  r.title = QString::fromUtf8("错误提示");
  r.text = text;
  orvelt::prompter().ask(r);
}

// The argument values never enter the text: they may hold passwords.
void reportCallFailure(const QString &className, const QString &method, const QString &why) {
  g_intErrKind = kErrAddinCall;
  g_lngErrNo = kErrAddinCall;
  g_strErrText = QString::fromUtf8("插件方法%1.%2调用失败：%3").arg(className, method, why);
  g_strErrRoutine = QStringLiteral("cAssembly.CallProcessByName");
  LIB_ReportError();
}

// value converted to the parameter's type, or false.
bool convertArgument(const QVariant &value, QMetaType type, QVariant *out) {
  // An empty value (a control no control has) is the type's empty value.
  if (!value.isValid()) {
    *out = QVariant(type);
    return true;
  }
  if (value.metaType() == type) {
    *out = value;
    return true;
  }
  // Between object pointers the object's real class decides. A null pointer passes, and so does an
  // object when the wanted type has no known meta-object.
  if ((type.flags() & QMetaType::PointerToQObject) &&
      (value.metaType().flags() & QMetaType::PointerToQObject)) {
    QObject *o = value.value<QObject *>();
    const QMetaObject *want = type.metaObject();
    if (o && want && !o->metaObject()->inherits(want)) return false;
    QVariant v(type);
    *static_cast<QObject **>(v.data()) = o;
    *out = v;
    return true;
  }
  QVariant v = value;
  if (!v.convert(type)) return false;
  *out = v;
  return true;
}

QString argumentText(const QVariant &v) {
  if (!v.isValid()) return {};
  if (v.metaType().flags() & QMetaType::PointerToQObject)
    return QString::number(quintptr(v.value<QObject *>()));
  if (v.metaType() == QMetaType::fromType<void *>())
    return QString::number(quintptr(v.value<void *>()));
  return v.toString();
}

}  // namespace

bool cAssembly::LoadAssemblyLibrary(const QString &file) {
  (void)file;
  // The former object goes first, so a failed load cannot leave an old object that still takes
  // calls.
  Release();
  QString why;
  QObject *o = orvelt::extensions::createAddinObject(ClassName, &why);
  if (o) {
    m_object = o;
    return true;
  }
  showError(QString::fromUtf8("装载") + ClassName + QString::fromUtf8("对象失败！"));
  return false;
}

bool cAssembly::UnRegisteLibrary() {
  return blnRegisterComLibrary(AssemblyFile, false);
}

void cAssembly::Release() {
  // The QPointer has turned null if the object was deleted elsewhere, so it is not deleted twice.
  if (QObject *o = m_object.data()) delete o;
  m_object = nullptr;
}

void cAssembly::CallProcessByName(const QString &ProcName, const QVariantList &Argv) {
  QObject *o = m_object.data();
  if (!o) return;
  const int n = Argv.isEmpty() ? 0 : int(Argv.size()) - 1;
  // The limit matches the three arrays of five below. A list of an unused element, a and b gives n
  // = 2.
  if (n > 5) return;
  const QMetaObject *mo = o->metaObject();
  bool nameFound = false;
  QString lastWhy;
  // QObject's own slots (deleteLater) are no add-in's methods.
  for (int i = QObject::staticMetaObject.methodCount(); i < mo->methodCount(); ++i) {
    const QMetaMethod m = mo->method(i);
    if (m.methodType() != QMetaMethod::Method && m.methodType() != QMetaMethod::Slot) continue;
    if (m.access() != QMetaMethod::Public) continue;
    if (QString::fromLatin1(m.name()).compare(ProcName, Qt::CaseInsensitive) != 0) continue;
    nameFound = true;
    // Overloads are tried in turn. For a method with default arguments moc also lists the shorter
    // forms, so one of those can match here.
    if (m.parameterCount() != n) {
      lastWhy = QString::fromUtf8("参数个数不符（方法有%1个，调用给%2个）").arg(m.parameterCount()).arg(n);
      continue;
    }
    // QGenericArgument stores bare pointers, so the values and type names must stay alive in these
    // arrays until invoke returns.
    QVariant values[5];
    QByteArray names[5];
    bool converted = true;
    for (int k = 0; k < n && converted; ++k) {
      const QMetaType type = m.parameterMetaType(k);
      if (!type.isValid() || !convertArgument(Argv[k + 1], type, &values[k])) {
        converted = false;
        lastWhy = QString::fromUtf8("第%1个参数不能转换为%2").arg(k + 1).arg(QString::fromLatin1(m.parameterTypeName(k)));
      }
      names[k] = m.parameterTypeName(k);
    }
    if (!converted) continue;
    QGenericArgument args[5];
    for (int k = 0; k < n; ++k) args[k] = QGenericArgument(names[k].constData(), values[k].constData());
    try {
      // A direct connection runs the method in this thread before invoke returns, which keeps the
      // arguments valid and lets a thrown exception reach the handlers below.
      if (!m.invoke(o, Qt::DirectConnection, QGenericReturnArgument(), args[0], args[1], args[2],
                    args[3], args[4]))
        reportCallFailure(ClassName, ProcName, QString::fromUtf8("方法不能调用"));
    } catch (const std::exception &e) {
      reportCallFailure(ClassName, ProcName, QString::fromLocal8Bit(e.what()));
    } catch (...) {
      reportCallFailure(ClassName, ProcName, QString::fromUtf8("方法内部出错"));
    }
    // One overload has been tried, whether it worked or not; going on could run a second one.
    return;
  }
  reportCallFailure(ClassName, ProcName,
                    nameFound ? lastWhy : QString::fromUtf8("对象没有此方法"));
}

QStringList cAssembly::programArguments(const QVariantList &Argv) {
  QStringList args;
  // The values a and b become the two arguments "a," and "b"; a single value gets no comma.
  for (int i = 1; i < Argv.size(); ++i) {
    QString a = argumentText(Argv[i]);
    if (i + 1 < Argv.size()) a += u',';
    args << a;
  }
  return args;
}

void cAssembly::RunExecute(const QVariantList &Argv, const QMap<QString, QString> &environment) {
  QProcess p;
  p.setProgram(ProgName);
  p.setArguments(programArguments(Argv));
  // Setting an environment replaces the child's whole one, so the additions go on top of a copy of
  // this program's. With none to add, the child simply inherits.
  if (!environment.isEmpty()) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (auto it = environment.begin(); it != environment.end(); ++it) env.insert(it.key(), it.value());
    p.setProcessEnvironment(env);
  }
  qint64 pid = 0;
  if (ProgName.isEmpty() || !p.startDetached(&pid) || pid == 0)
    showError(QString::fromUtf8("外部调用执行失败！"));
}
