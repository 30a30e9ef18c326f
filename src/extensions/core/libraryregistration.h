#pragma once
// Registering add-in libraries (addininterface.h) in the registry
// (registry.h), under HKEY_CLASSES_ROOT, all values REG_SZ texts. For a
// library L of version a.b whose classes are C1, C2, ... (P = L + "." + C):
//
//     P                            default  P
//     P\InprocServer32             default  the library file
//     P\VERSION                    default  the class's version, "1.0"
//     TypeLib\L\a.b                default  the library's description
//
// (the library's version in lower-case hexadecimal, "1.a" for 1.10). The
// class keys are written first, class by class, and the library's key last,
// so that a library whose registration broke off does not read as
// registered; unregistering deletes them children first in the same order,
// then the library's key (and TypeLib\L when no other version is left).

#include <QString>

// Registers (blnRegister) or unregisters the library file strFile (a
// relative path lies below the program folder). True when every step
// succeeded. The first failure ends it with false and nothing done before is
// undone: a file that is no add-in library, a key that cannot be written,
// a key to delete that is not there. Refused before anything is written
// (false, the reason naming both files in *why): a class of the library
// that another library file, still there, is registered for. Shows nothing.
bool blnRegisterComLibrary(const QString &strFile, bool blnRegister, QString *why = nullptr);

// 1 when the library is registered from this very file: its key holds its
// description and each class's key names this file; 0 when not; -1 when the
// file is no add-in library.
int intComLibraryRegistered(const QString &strFile);

namespace orvelt::extensions {
// The key of a library's registration: "TypeLib\L\a.b".
QString strTypeLibKey(const QString &library, quint16 major, quint16 minor);
}  // namespace orvelt::extensions
