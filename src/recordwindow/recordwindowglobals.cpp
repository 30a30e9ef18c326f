/*
 * Defines the state shared between record windows; window references start null and clear
 * themselves when the window object is destroyed, so readers test them before use.
 */
#include "recordwindow/recordwindowglobals.h"

#include "recordwindow/frmmarcbrowse.h"

QPointer<frmMarcBrowse> g_frmCallerMarc;
QPointer<frmMarcBrowse> g_frmZ39LinkOwner;
QPointer<frmMarcBrowse> g_frmZ39LinkWindow;
QPointer<frmMarcBrowse> g_frmFileLinkOwner;
QPointer<frmMarcBrowse> g_frmFileLinkWindow;
bool g_blnDragArmed = false;
QPointer<frmMarcBrowse> g_frmDragSource;

QVector<typMarcFieldEntry> g_arrFieldClip;
typMarcRecord g_typMarcClipboard;
QString g_strMarcIsoBuf;

QString g_strSaveMarcFileName;
bool g_blnSaveMarcFileUnicode = false;

QVector<QStringList> g_arrLabelText;
