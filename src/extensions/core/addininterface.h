#pragma once
// The contract between the program and an add-in library.
//
// An add-in library is a Qt plugin (a shared library loaded with
// QPluginLoader). Its root object implements orvelt::extensions::AddinLibrary
// and is declared with
//
//     Q_PLUGIN_METADATA(IID ORVELT_ADDIN_IID FILE "tools.json")
//     Q_INTERFACES(orvelt::extensions::AddinLibrary)
//
// Its JSON metadata says what the library holds, and is read without
// running any of the library's code (QPluginLoader::metaData):
//
//     {
//       "library": "Tools",               the library's name
//       "description": "Tools for ...",   its description
//       "version": "1.0",                 major.minor, each 0 to 65535
//       "classes": [                      the classes it creates, in order
//         { "name": "Reader", "version": "1.0" }
//       ]
//     }
//
// The library and class names are one or more letters, digits or "_" (no
// "." and no "\", so that library + "." + class names the class without
// doubt); "classes" may be empty or missing. A class is known to the rest of
// the program by its programmatic name, library + "." + class
// ("Tools.Reader"), letter case ignored.
//
// Registration (libraryregistration.h) writes, for each class, the keys of
// that name with the library's file and the class's version into the
// registry (registry.h), and then the library's own key with its
// description. Creating an object by its programmatic name (addinlibrary.h)
// reads those keys, loads the library and asks its root object for a new
// object of the class.
//
// The objects live on the window thread and are called by name through Qt's
// meta-object system (Q_INVOKABLE methods, slots and properties): that is
// all the program ever calls on them, so an add-in's classes need nothing
// of this header but the factory below.

#include <QObject>
#include <QString>

// The interface id; a plugin that declares any other is not an add-in
// library. The version after "/" changes only when the factory does.
#define ORVELT_ADDIN_IID "org.orvelt.AddinLibrary/1.0"

namespace orvelt::extensions {

class AddinLibrary {
 public:
  virtual ~AddinLibrary() = default;
  // A new object of the class named as in the metadata's "classes" (the
  // name without the library, in the metadata's spelling), without a
  // parent: the caller owns it. Null for a name the library does not make.
  virtual QObject *createObject(const QString &className) = 0;
};

}  // namespace orvelt::extensions

Q_DECLARE_INTERFACE(orvelt::extensions::AddinLibrary, ORVELT_ADDIN_IID)
