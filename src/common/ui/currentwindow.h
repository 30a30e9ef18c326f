#pragma once
// The record window last loaded or activated: dialogs and the main window's
// commands act on it. It clears itself when that window is destroyed.

#include <QPointer>
#include <QWidget>

extern QPointer<QWidget> g_frmCurMarc;
