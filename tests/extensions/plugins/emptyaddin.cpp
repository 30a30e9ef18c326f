// A test add-in library without classes.

#include <QObject>

#include "extensions/core/addininterface.h"

// Gives the tests a valid plugin whose factory makes nothing: createObject answers null for every
// class name it is given.
class EmptyAddin : public QObject, public orvelt::extensions::AddinLibrary {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID ORVELT_ADDIN_IID FILE "empty.json")
  Q_INTERFACES(orvelt::extensions::AddinLibrary)
 public:
  QObject *createObject(const QString &) override { return nullptr; }
};

#include "emptyaddin.moc"
