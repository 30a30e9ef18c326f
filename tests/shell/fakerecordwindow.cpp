// The moc output of the record-window stand-in is compiled with this file.
#include "fakerecordwindow.h"
