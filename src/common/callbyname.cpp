/*
 * Finds a method through Qt's meta-object by name, argument count and convertibility, then invokes
 * it directly in the caller's thread.
 */
#include "common/callbyname.h"

#include <QMetaMethod>
#include <QObject>

#include <array>

namespace orvelt {

bool blnCallByName(QObject &object, const char *name, const QVariantList &arguments,
                   QVariant *answer) {
  constexpr qsizetype kMost = 10;  // what QMetaMethod::invoke takes
  if (arguments.size() > kMost) return false;
  const QMetaObject *mo = object.metaObject();
  for (int i = 0; i < mo->methodCount(); ++i) {
    const QMetaMethod m = mo->method(i);
    if (m.name() != name || m.parameterCount() != arguments.size()) continue;
    if (m.methodType() != QMetaMethod::Method && m.methodType() != QMetaMethod::Slot) continue;
    QVariantList converted;
    bool fits = true;
    for (int p = 0; p < arguments.size() && fits; ++p) {
      // Converts a copy, so the next overload tried starts from the caller's original value.
      QVariant v = arguments[p];
      fits = v.convert(m.parameterMetaType(p));
      converted << v;
    }
    if (!fits) continue;
    // Unfilled places stay empty, which invoke takes as the end of the arguments.
    std::array<QGenericArgument, kMost> args{};
    for (int p = 0; p < converted.size(); ++p)
      args[size_t(p)] = QGenericArgument(m.parameterMetaType(p).name(), converted[p].constData());
    QVariant ret;
    QGenericReturnArgument retArg;
    if (m.returnMetaType().isValid() && m.returnMetaType().id() != QMetaType::Void) {
      // Gives invoke a constructed value of the return type to write into. For a void method ret
      // stays invalid, and so does *answer.
      ret = QVariant(m.returnMetaType());
      retArg = QGenericReturnArgument(m.returnMetaType().name(), ret.data());
    }
    if (!m.invoke(&object, Qt::DirectConnection, retArg, args[0], args[1], args[2], args[3],
                  args[4], args[5], args[6], args[7], args[8], args[9]))
      return false;
    if (answer) *answer = ret;
    return true;
  }
  return false;
}

}  // namespace orvelt
