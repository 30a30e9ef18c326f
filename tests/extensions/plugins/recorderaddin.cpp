// A test add-in library: library Rec with the class Recorder, whose methods
// of 0 to 5 parameters append "name(arg|arg...)" to the environment variable
// ORVELT_TEST_ADDIN_CALLS, so a test reads what ran and with what.

#include <QObject>
#include <QStringList>

#include <stdexcept>

#include "extensions/core/addininterface.h"

namespace {

void record(const QString &call) {
  QByteArray calls = qgetenv("ORVELT_TEST_ADDIN_CALLS");
  if (!calls.isEmpty()) calls += '\n';
  calls += call.toUtf8();
  qputenv("ORVELT_TEST_ADDIN_CALLS", calls);
}

QString joined(const QStringList &args) {
  return args.join(u'|');
}

}  // namespace

class Recorder : public QObject {
  Q_OBJECT
 public:
  Q_INVOKABLE void m0() { record(QStringLiteral("m0()")); }
  Q_INVOKABLE void m1(const QString &a) { record("m1(" + a + ")"); }
  Q_INVOKABLE void m2(const QString &a, const QString &b) { record("m2(" + joined({a, b}) + ")"); }
  Q_INVOKABLE void m3(const QString &a, const QString &b, const QString &c) {
    record("m3(" + joined({a, b, c}) + ")");
  }
  Q_INVOKABLE void m4(const QString &a, const QString &b, const QString &c, const QString &d) {
    record("m4(" + joined({a, b, c, d}) + ")");
  }
  Q_INVOKABLE void m5(const QString &a, const QString &b, const QString &c, const QString &d,
                      const QString &e) {
    record("m5(" + joined({a, b, c, d, e}) + ")");
  }
  // Every other method of five takes six: none is called with six.
  Q_INVOKABLE int count(int n) {
    record("count(" + QString::number(n) + ")");
    return n;
  }
  // The live objects the macros stand for, by address and name.
  Q_INVOKABLE void objects(void *db, QObject *control) {
    record("objects(" + QString::number(quintptr(db)) + "|" +
           QString::number(quintptr(control)) + "|" + (control ? control->objectName() : "") + ")");
  }
  Q_INVOKABLE void fails() { throw std::runtime_error("recorder failed"); }
};

class RecorderAddin : public QObject, public orvelt::extensions::AddinLibrary {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID ORVELT_ADDIN_IID FILE "recorder.json")
  Q_INTERFACES(orvelt::extensions::AddinLibrary)
 public:
  QObject *createObject(const QString &className) override {
    if (className == QLatin1String("Recorder")) return new Recorder;
    return nullptr;
  }
};

#include "recorderaddin.moc"
