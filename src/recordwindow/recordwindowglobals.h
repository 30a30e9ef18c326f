#pragma once
// References between record windows: the window that opened a copy or
// inserting dialog (it is called back), and the two link pairs, each at
// most one at a time: the window that started a Z39.50 linked search and
// its search window, and a window and the MARC-file window it opened. A
// closed window reads as none.

#include <QPointer>
#include <QString>
#include <QVector>

#include "marc/marcrecord.h"

class frmMarcBrowse;

// The ISO 2709 text of the record last built for a copy as a new record.
extern QString g_strMarcIsoBuf;

extern QPointer<frmMarcBrowse> g_frmCallerMarc;
extern QPointer<frmMarcBrowse> g_frmZ39LinkOwner;
extern QPointer<frmMarcBrowse> g_frmZ39LinkWindow;
extern QPointer<frmMarcBrowse> g_frmFileLinkOwner;
extern QPointer<frmMarcBrowse> g_frmFileLinkWindow;

// A drag from one record window to another (a copy from its holdings panel,
// or a record from its browse toolbar): armed by a right press, and the
// window in which it began.
extern bool g_blnDragArmed;
extern QPointer<frmMarcBrowse> g_frmDragSource;
// The editor's two clipboards, shared by every record window and kept when
// windows close. The field clipboard: the fields of the last copy in grid
// order and one spare empty entry after them (empty before the first copy).
// The record clipboard: one whole record (empty until the first copy); the
// main window's duplicate command reads it and may set its document type.
extern QVector<typMarcFieldEntry> g_arrFieldClip;
extern typMarcRecord g_typMarcClipboard;
