#pragma once
// References between record windows: the window that opened a copy or
// inserting dialog (it is called back), and the two link pairs, each at
// most one at a time: the window that started a Z39.50 linked search and
// its search window, and a window and the MARC-file window it opened. A
// closed window reads as none.

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVector>

#include "marc/marcrecord.h"

class frmMarcBrowse;

// The ISO 2709 text of the record last built for a copy as a new record.
extern QString g_strMarcIsoBuf;

// The MARC text file chosen last in a save dialog of the record windows
// ("" until one is chosen), and whether it was chosen as a UTF-16 file
// (false: GBK). Every record window appends the current record to it.
extern QString g_strSaveMarcFileName;
extern bool g_blnSaveMarcFileUnicode;

// The spine labels the label window prints in its mode 0: rows 0 to n - 1
// are the labels, row n is a spare empty one (the row count less one is the
// label count); each row has the items 0 to 8 (document mark, call number,
// year and volume, location name, accession number, barcode, period,
// accompanying material, and item 8, which the record window leaves empty).
extern QVector<QStringList> g_arrLabelText;
inline constexpr int kLabelItems = 9;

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
