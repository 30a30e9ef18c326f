// A test add-in library: library Tools with the class Reader. Each time its
// code comes into a process it counts the load in ORVELT_TEST_ADDIN_LOADS,
// so a test sees whether anything ran it.

#include <QObject>

#include "extensions/core/addininterface.h"

namespace {

[[maybe_unused]] const bool s_counted = [] {
  const int loads = qEnvironmentVariableIntValue("ORVELT_TEST_ADDIN_LOADS");
  qputenv("ORVELT_TEST_ADDIN_LOADS", QByteArray::number(loads + 1));
  return true;
}();

}  // namespace

class Reader : public QObject {
  Q_OBJECT
 public:
  Q_INVOKABLE QString greet(const QString &who) const { return QStringLiteral("你好，") + who; }
};

class ToolsAddin : public QObject, public orvelt::extensions::AddinLibrary {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID ORVELT_ADDIN_IID FILE "tools.json")
  Q_INTERFACES(orvelt::extensions::AddinLibrary)
 public:
  QObject *createObject(const QString &className) override {
    if (className == QLatin1String("Reader")) return new Reader;
    return nullptr;
  }
};

#include "toolsaddin.moc"
