#pragma once
// Add-in libraries as the program sees them: the metadata of a library file
// (read without running its code) and objects created by their programmatic
// name from the registered libraries. The contract is addininterface.h.

#include <QList>
#include <QString>

#include <optional>

class QObject;

namespace orvelt::extensions {

struct AddinClassInfo {
  QString name;  // "Reader"
  quint16 major = 0, minor = 0;
};

struct AddinLibraryInfo {
  QString file;         // the library file, absolute and clean
  QString library;      // "Tools"
  QString description;  // "" when the metadata has none
  quint16 major = 0, minor = 0;
  QList<AddinClassInfo> classes;  // in the metadata's order

  // library + "." + class name: the class's programmatic name.
  QString progId(const AddinClassInfo &c) const { return library + u'.' + c.name; }
};

// The metadata of file (a relative path lies below the program folder);
// nullopt, with the reason in *error, when the file is missing, is no Qt
// plugin, declares another interface or has metadata that does not follow
// the contract. Nothing of the library's code runs.
std::optional<AddinLibraryInfo> readAddinLibraryInfo(const QString &file, QString *error = nullptr);

// "1.0" as major and minor; false unless it is two numbers of 0 to 65535
// joined by ".".
bool parseAddinVersion(const QString &text, quint16 *major, quint16 *minor);

// A new object of the registered class progId ("Tools.Reader", letter case
// ignored): the library file is read from the registry, loaded, and its
// factory asked. Null, with the reason in *error, when the class is not
// registered, the file is no add-in library or no longer makes the class,
// or the factory makes nothing. The caller owns the object; the library
// stays loaded for the rest of the run.
QObject *createAddinObject(const QString &progId, QString *error = nullptr);

}  // namespace orvelt::extensions
