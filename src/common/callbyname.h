#pragma once
// A method called by its name at run time, for the windows that reach one
// another without including each other's headers.

#include <QVariant>
#include <QVariantList>

class QObject;

namespace orvelt {

// Calls, at once, the object's first method or slot of that name whose
// parameters the arguments fit (as many, each convertible to its type);
// *answer gets what it returns. False when none fits, there are more than
// ten arguments, or the call failed.
bool blnCallByName(QObject &object, const char *name, const QVariantList &arguments,
                   QVariant *answer = nullptr);

}  // namespace orvelt
