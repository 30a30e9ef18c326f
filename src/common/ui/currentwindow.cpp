/*
 * Defines the shared pointer to the current record window, null at first.
 */
#include "common/ui/currentwindow.h"

QPointer<QWidget> g_frmCurMarc;
