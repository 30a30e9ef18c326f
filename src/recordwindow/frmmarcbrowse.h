#pragma once
// The record window: the central child window of the main window. Every
// search result, MARC file, hand-over from another record window,
// data-centre result and thesis search result opens in a new one. It lists
// its records (spdMarcLine), shows one at a time in the editor grid (vsfBM)
// below an information line, carries the holdings panel or the check list
// under a splitter, and two toolbars of which one shows at a time.
//
// One class over several files of this folder and of editor/: each topic's
// members are defined in the file named for it. Other windows reach the
// window by name (the Q_INVOKABLE commands, objectNames of the controls) or,
// from a later folder, directly; an earlier folder reaches what it needs of
// a later one through recordWindowHooks().
//
// Lengths and positions are twips (1/1440 inch, 15 to a pixel, platform/ui/
// twips.h); list column widths are characters of the list font.

#include <QLineEdit>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QTreeWidget>
#include <QVector>
#include <QWidget>

#include <memory>
#include <vector>

#include "marc/hitlist.h"
#include "marc/marcrecord.h"
#include "platform/ui/keyedbars.h"
#include "platform/ui/ogrid.h"
#include "recordwindow/editor/authlinks.h"
#include "recordwindow/editor/editorgrid.h"
#include "recordwindow/editor/fieldvalues.h"

class QKeyEvent;
class QMdiSubWindow;
class QMimeData;

// One Z39.50 target of a load-mode-1 search: its name, address text and the
// records received from it.
struct typZ39Target {
  QString strName;
  QString strAddress;
  int intCount = 0;
};

class frmMarcBrowse : public QWidget, public orvelt::editor::EditorHost {
  Q_OBJECT
  Q_PROPERTY(int m_iLoadMode MEMBER m_iLoadMode)
  Q_PROPERTY(int m_iMarcLibType MEMBER m_iMarcLibType)
  Q_PROPERTY(int m_iParentNo MEMBER m_iParentNo)
  Q_PROPERTY(QString m_strHtml MEMBER m_strHtml)
  Q_PROPERTY(int m_iMarcTotalNum MEMBER m_iMarcTotalNum)
  Q_PROPERTY(int m_CommonSearchID MEMBER m_CommonSearchID)
  Q_PROPERTY(QString m_strMainSQL MEMBER m_strMainSQL)
  Q_PROPERTY(QString m_strAsordSQL MEMBER m_strAsordSQL)
  Q_PROPERTY(QString m_strSearchAddr MEMBER m_strSearchAddr)
  Q_PROPERTY(QString m_strSearchAttr MEMBER m_strSearchAttr)
  Q_PROPERTY(QString m_strSearchAttrUnicode MEMBER m_strSearchAttrUnicode)
  Q_PROPERTY(QString m_strSelSubFieldContent MEMBER m_strSelSubFieldContent)
  Q_PROPERTY(QString m_strSelSubField MEMBER m_strSelSubField)
  Q_PROPERTY(bool m_bMARC_BROWSE_ShowProject MEMBER m_bMARC_BROWSE_ShowProject)
  Q_PROPERTY(int m_iMarcShowMode MEMBER m_iMarcShowMode)
  Q_PROPERTY(bool blnMARCPaste MEMBER blnMARCPaste)
  Q_PROPERTY(QString m_strPropNo MEMBER m_strPropNo)
  Q_PROPERTY(QString m_strBarCode MEMBER m_strBarCode)
  Q_PROPERTY(int m_iFormType MEMBER m_iFormType)
  Q_PROPERTY(QString m_strZ39Field MEMBER m_strZ39Field)
  Q_PROPERTY(QString m_strDocType MEMBER m_strDocType)

 public:
  explicit frmMarcBrowse(QWidget *parent = nullptr);
  ~frmMarcBrowse() override;

  // --- the public variables, set by openers before the window is shown ---
  int m_iLoadMode = 0;     // 0-5: which loader fills the list
  int m_iMarcLibType = 0;  // 0 catalogue, 1 copy-cataloguing store, 2 authority, 5 data centre
  QPointer<frmMarcBrowse> m_Parent;         // load mode 3: the window whose record was handed over
  int m_iParentNo = 0;                      // load mode 3: its 0-based position there
  QString m_strHtml;                        // load mode 4: the data-centre reply
  int m_iMarcTotalNum = 0;                  // records listed
  int m_CommonSearchID = 0;                 // load mode 1: the search set
  QString m_strMainSQL;                     // load mode 1: catalogue statement ("" none)
  QString m_strAsordSQL;                    // load mode 1: store statement ("" none)
  QString m_strSearchAddr;                  // load mode 1: Z39.50 targets ("" none)
  QString m_strSearchAttr;                  // load mode 1: the Z39.50 query
  QString m_strSearchAttrUnicode;           // the same for targets that take Unicode
  QString m_strSelSubFieldContent;          // text last selected in an editor cell
  QString m_strSelSubField;                 // the tag of that cell's row
  bool m_bMARC_BROWSE_ShowProject = false;  // the lower panel is wanted
  int m_iMarcShowMode = 0;                  // 0 record view, 1 list view
  bool blnMARCPaste = false;  // the record in the editor was pasted: no new-record stamps
  QString m_strPropNo;        // the copy to select in the holdings panel
  QString m_strBarCode;       // its barcode
  int m_iFormType = 0;        // 0 ordinary, 1 linked Z39.50 search window, 2 MARC-file window
  QString m_strZ39Field;      // the five conditions of the automatic linked search, "0"/"1"
  QString m_strDocType;       // load mode 5: document type of the built records

  // --- the window's state, shared by its files, its dialogs and tests ---
  QVector<typMarcRecord> m_arrMarc;  // entries 0 .. m_iMarcTotalNum - 1 (a spare may follow)
  QVector<bool> m_arrMarcDeleted;    // entry deleted from the database in this window
  int m_iCurMarc = 0;                // entry shown
  typMarcRecord m_typCurMarc;        // the record shown or edited
  int m_iEditMode = 0;               // 0 browse, 1 edit, 2 simple cataloguing
  bool m_bModified = false;          // unsaved edits; follows Save/Audit
  bool m_bLoadFailed = false;        // the loader answered failure
  bool m_bSearching = false;         // a Z39.50 search of load mode 1 runs
  int m_iSplitTop = 0;               // top of the lower panel
  QString m_strBrowseCaption;        // caption to restore on leaving the editor
  int m_lngLocalCount = 0;           // load mode 1: catalogue hits
  int m_lngStoreCount = 0;           // load mode 1: store hits
  int m_lngZ39Added = 0;             // Z39.50 records taken and refused
  int m_lngZ39Rejected = 0;
  QVector<typZ39Target> m_arrZ39Target;  // load mode 1: one per target
  QString m_strStatusText;               // appended to a load-mode-1 caption
  // The authority links of the record in the grid, one empty spare last;
  // the heading of an authority record as it was when the editor read it;
  // whether the list holds the stored links (read, or none can be stored).
  QVector<typAuLink> m_arrAuLinks;
  QString m_strAuHeading;
  bool m_bAuLinksLoaded = false;
  int m_iMarcFormat = 0;     // intMarcFormat of the shown record
  int m_iDocTypeGroup = 0;   // intDocTypeGroup of the shown record
  int m_iFullMarcIndex = 0;  // last full-record request: entry, pending, target
  bool m_bFullMarcPending = false;
  int m_iFullMarcTarget = 0;
  bool m_bZ39Status = false;  // what the last Z39.50 request answered
  // An upload (Z39.50 or national) runs: the edit toolbar's Upload button
  // is enabled exactly while it is false.
  bool m_bUploading = false;
  // The summary rows of the window's catalogue entries, taken from
  // g_arrHitList at load (the next search overwrites it), by record number.
  QVector<typMarcListRow> m_arrHitList;
  // The first row of m_arrHitList with this number, or -1.
  int intHitRow(const QString &marcNo) const;
  // A row for a number not in m_arrHitList yet.
  void subAppendHitRow(const typMarcListRow &row);
  // The shown entry could not be read: it stays unread and is not edited.
  bool m_bCurUnread = false;
  // The list is being written (subFillListRows lets events run meanwhile).
  bool m_bListFilling = false;
  QString m_strFindKey;  // the key of the last find by ISBN

  // --- controls, by their names ---
  orvelt::ui::KeyedToolBar *tbBrowseWindow = nullptr;
  orvelt::ui::KeyedToolBar *tbEditWindow = nullptr;
  QLineEdit *txtPointer = nullptr;
  QLineEdit *txtPointerEdit = nullptr;
  orvelt::ui::OGrid *spdMarcLine = nullptr;  // the record list
  orvelt::ui::OGrid *vsfBM = nullptr;        // the editor grid
  orvelt::ui::OGrid *vsfHeight = nullptr;    // hidden: measures row heights
  orvelt::ui::OGrid *spdProject = nullptr;   // the holdings grid, 23 columns
  QTreeWidget *lsvCheckInfo = nullptr;       // the check list
  QWidget *picMarcInfo = nullptr;
  QLineEdit *txtMarcInfo = nullptr;  // the information line
  QWidget *picSplit = nullptr;       // the splitter
  QWidget *lblSplit = nullptr;       // the bar shown while it is dragged
  QTimer *tmrSlide = nullptr;
  QTimer *tmrClose = nullptr;
  QTimer *tmrCalis = nullptr;
  QTimer *tmrCalisDown = nullptr;
  QTimer *tmrRecovery = nullptr;  // keeps the recovery file of unsaved edits
  orvelt::ui::ImageList ilsMain;

  // The editor grid over vsfBM and vsfHeight.
  orvelt::editor::EditorGrid &editGrid() { return *m_editGrid; }

  // --- set-up and events (frmmarcbrowse.cpp) ---
  // Runs once, when the window is first shown (the opener shows it).
  void Form_Load();
  void subInitWindowControls();
  // Sets the window up for m_iLoadMode and runs that mode's loader; runs
  // again on a shown window for a new search in it.
  Q_INVOKABLE void InitForm();
  void Form_Activate();
  void Form_Resize();
  // 0 the bibliographic header (12 columns), 1 the authority header (8).
  void subSetListColumns(int kind);
  void subShowCaptionCount();
  // Closes the window (nothing in the system calls it).
  Q_INVOKABLE void CloseWindow();

  // The window around this widget: its MDI sub-window, or itself.
  QWidget *outerWindow() const;
  // The outer size, the client size (this widget) in twips.
  int outerWidthTwips() const;
  int outerHeightTwips() const;
  int clientWidthTwips() const;
  int clientHeightTwips() const;

  // Lets pending events run; false when the window was closed meanwhile,
  // in which case the caller returns at once and touches nothing of it.
  bool subYield();
  bool blnClosing() const { return m_bClosing; }
  bool blnLoaded() const { return m_bLoaded; }

  // "Data-centre entry" (kind 5 in a load-mode-4 window) and the Z39.50
  // target that delivered an entry (-1 for none): kind 5 means either.
  bool blnIsDataCentreEntry(const typMarcRecord &record) const;
  int intZ39TargetOf(const typMarcRecord &record) const;

  // --- the record list (recordlist.cpp) ---
  // The list's last column: the hidden 1-based entry number of each row.
  int listIndexCol() const;
  // Row count n, every row's entry number 0 (not written yet).
  void subSetListRows(int n);
  // Takes g_arrHitList for the window's catalogue entries; InitForm does
  // it before the loader runs, and a loader that loads the hit list itself
  // calls it again before filling the rows.
  void subTakeHitList();
  void subFillListRows();
  // Writes the list rows the fill left to be written when first read.
  void subWriteDeferredListRows();
  // Writes list row row (1-based as displayed) from entry index (0-based).
  void subRefreshListRow(int row, int index);
  void subShowRecordAt(int N);
  // Reads every unread entry; -1 when reading was cancelled.
  int subLoadAllRecords();
  void subGetFullMarc();
  void tmrCalisDown_Timer();
  // List widths in characters of the list font.
  double colWidthChars(int col) const;
  void setColWidthChars(int col, double chars);

  // --- the record list's clicks, the check list's header and the splitter
  // (listevents.cpp) ---
  // A click on the list: Row 0 is the header (Col 0 the corner), Col 0 the
  // row header. Other windows call it to sort a new window's list.
  Q_INVOKABLE void spdMarcLine_Click(int Col, int Row);
  void spdMarcLine_DblClick(int Col, int Row);
  void spdMarcLine_ColWidthChange(int Col1, int Col2);
  void subClearListSortMark();
  Q_INVOKABLE void subClearHoldingsSortMark();
  // Button 1 left, 2 right, 4 middle; shift 1 Shift, 2 Ctrl, 4 Alt; x and y
  // in twips from the splitter's top left.
  void picSplit_MouseDown(int button, int shift, double x, double y);
  void picSplit_MouseMove(int button, int shift, double x, double y);
  void picSplit_MouseUp(int button, int shift, double x, double y);

  // --- the toolbars and views (toolbars.cpp) ---
  void subBuildToolbars();
  Q_INVOKABLE void MARC_BROWSE_ChangeMarcBrowseMode();
  Q_INVOKABLE void CheckCreateItem();
  Q_INVOKABLE void MARC_BROWSE_ShowProject(bool blnShow);
  Q_INVOKABLE void MARC_EDIT_ShowProject(bool blnShow);
  // The browse toolbar's click (browsetoolbar.cpp).
  Q_INVOKABLE void tbBrowseWindow_ButtonClick(const QString &key);
  // The edit toolbar's drop-down items and the upload targets (uploadmenu.cpp).
  Q_INVOKABLE void tbEditWindow_ButtonMenuClick(const QString &itemKey);
  void subBuildUploadMenu();
  void subUploadToMenuTarget(int index);
  // Uploads the shown record to the target the parameter text names
  // (host/port/database/user/password/control field).
  Q_INVOKABLE void Upload_CALIS(const QString &strParam);
  // The layout of the controls (windowlayout.cpp).
  void subArrangeLayout();

  // --- neighbours of the frame, each in its file, replaced by their topics ---
  // Linked windows follow their owner (linkedwindows.cpp).
  void subSyncLinkedWindows();
  // Shows the first listed record whose ISBN has this normalised key.
  Q_INVOKABLE void MARC_BROWSE_FindMarcFile(const QString &strKey);

  // --- closing (closing.cpp) ---
  // Cancel set refuses the close (simple cataloguing, unsaved edits kept).
  void Form_QueryUnload(int &Cancel, int UnloadMode);
  // Cancel set postpones it: Z39.50 clients were asked to close.
  void Form_Unload(int &Cancel);
  Q_INVOKABLE void subCloseZ39();

  // --- the load modes 0-3 (loadmodes.cpp), the default loader hooks ---
  int intLoadListFromResult();    // 0: the record numbers of g_varResultList
  int intLoadListFromSearch();    // 1: the two statements, then the Z39.50 targets
  int intLoadListFromMarcFile();  // 2: the MARC stream file g_strMarcFileName
  int intLoadListFromParent();    // 3: the record handed over in g_typMarcBuf
  // What the loaders end with: every row not written yet, the fill, the
  // first record shown. False when the window closed meanwhile.
  bool subSetUpList();
  // The OpenFile command: a MARC file in a second window linked to this one.
  Q_INVOKABLE void subOpenMarcFileWindow();

  // --- browse and edit modes (browsemodes.cpp) ---
  Q_INVOKABLE void MARC_BROWSE_Edit();
  Q_INVOKABLE void MARC_Edit_ShowSrc();
  // The ModifyNew command: the shown row (record view) or the selected rows
  // (list view) each in a new window that edits it and hands its save back.
  Q_INVOKABLE void subEditInNewWindows();
  Q_INVOKABLE void subOpenRecordInNewWindow(int row);
  Q_INVOKABLE void subCopyAsNewInNewWindow();
  // A child window's save: g_typMarcBuf becomes entry iNo (0-based), shown
  // again when it is the shown one, and its list row is written anew.
  Q_INVOKABLE void MARC_BROWSE_RefreshMe(int iNo);

  // --- the shown record whole, for the main window's copy commands
  // (recordcopies.cpp): built from the grid into the record clipboard, and
  // as ISO 2709 text into g_strMarcIsoBuf; 0, or -1 with nothing changed ---
  Q_INVOKABLE int MARC_BROWSE_CopyMarcToClipboard();
  Q_INVOKABLE int MARC_BROWSE_CreateMarcString();
  Q_INVOKABLE int MARC_BROWSE_CreateMarcStringUnicode();
  // The related Z39.50 search of the shown record, as a quick search with
  // its box ticked starts it.
  Q_INVOKABLE void MARC_BROWSE_Z39AutoSearch();

  // --- the holdings panel and the list row of a saved record, as other
  // windows call them by name (holdingscalls.cpp) ---
  // Fills the holdings panel with the copies of a record ("" none).
  Q_INVOKABLE void ShowItemInfo(const QString &strMarcNo);
  // The same for the record on show.
  Q_INVOKABLE void RefreshItemInfo();
  // The list row of the record on show, and of entry iNo (0-based),
  // written anew from the record.
  Q_INVOKABLE void RefreshSpreadMe();
  Q_INVOKABLE void RefreshSpreadParent(int iNo);
  // The record number shown (a catalogue record), and the accession number
  // of the holdings panel's chosen copy, to the system sequence's lists.
  Q_INVOKABLE void MARC_BROWSE_AddMarc();
  Q_INVOKABLE void MARC_BROWSE_AddBookMark();
  // --- records to files (savetofile.cpp) ---
  // Mode 0: every record of the window in load order; 1: the records of the
  // selected list rows in list order. Each answers the file written, "" when
  // the dialog was cancelled or the file could not be written (said).
  Q_INVOKABLE QString MARC_BROWSE_SaveMarcFile(int iMode = 0);
  Q_INVOKABLE QString MARC_BROWSE_SaveISBN(int iMode = 0);
  // The shown record as the grid holds it, appended to the file chosen
  // last (asked the first time) or to one chosen now.
  Q_INVOKABLE QString MARC_BROWSE_strAddMarcFile();
  Q_INVOKABLE QString MarcSaveToFile();

  // --- cards, work list, duplicate check and repeated search (handover.cpp) ---
  Q_INVOKABLE void MARC_BROWSE_ShowCard();
  Q_INVOKABLE void MARC_BROWSE_PrintCards(int iMode = 0);
  Q_INVOKABLE void MARC_EDIT_PrintWorkList();
  // g_arrDupStrategyUse from the record as the grid holds it.
  Q_INVOKABLE void strGetFindSameValue();
  Q_INVOKABLE void MARC_BROWSE_FindSame(int iLibType);
  Q_INVOKABLE void MARC_BROWSE_SearchAgain();

  // --- spine labels (spinelabels.cpp) ---
  Q_INVOKABLE void MARC_BROWSE_PrintBookMark();
  Q_INVOKABLE void MARC_BROWSE_PrintBookMarksAll();
  Q_INVOKABLE void MARC_BROWSE_PrintBookMarksSelect();

  // --- simplified and traditional characters, the cover (scriptconversion.cpp) ---
  Q_INVOKABLE QString strTc2Sc(const QString &text) const;
  Q_INVOKABLE QString strSc2Tc(const QString &text) const;
  Q_INVOKABLE void subShowCover();

  // --- the record as a whole: deleting (recorddelete.cpp), work spaces
  // (workspaces.cpp), withdrawing (withdraw.cpp), merging (recordmerge.cpp) ---
  // Deletes the record on show from the database with everything under its
  // number, after its right and the question, in one transaction; it stays
  // listed and shown, greyed. 0 deleted, -1 not (refused, cancelled, failed).
  Q_INVOKABLE int MARC_BROWSE_iDeleteMarc();
  // The delete in steps, for the merge, which runs the database part in its
  // own transaction: the right and the question (true to go on); the
  // procedure of the kind with its workload and log rows in the open
  // transaction (0, or -1 with the last-error record filled); the entry
  // marked deleted after the commit.
  bool blnAskDeleteMarc(int index);
  int intDeleteMarcRows(int index);
  void subMarkMarcDeleted(int index);
  // The list row that shows entry index (0-based), 0 when none does.
  int intListRowOf(int index) const;
  // iMode 0 every list row, 1 the selected ones, into the work space the
  // chooser gives; rows without a record number are passed over.
  Q_INVOKABLE void MARC_BROWSE_AddWorkSpace(int iMode);
  // The record on show into the work space chosen last (iMode 0) or into
  // the one the chooser gives (iMode 1, or none chosen, or gone since).
  Q_INVOKABLE void MARC_BROWSE_AddOneToWorkSpace(int iMode);
  // Withdraws the catalogue record on show ("下架") as the four withdrawal
  // settings say, in one transaction, and shows what it left.
  Q_INVOKABLE void subWithdrawRecord();
  // The merge by drag: a right press on the browse toolbar arms it, the
  // next move starts dragging the record on show, and a drop on another
  // record window's browse toolbar unites the record into the one shown
  // there and deletes it.
  void tbBrowseWindow_MouseDown(Qt::MouseButton button);
  void tbBrowseWindow_MouseMove();
  void tbBrowseWindow_MouseUp();
  void tbBrowseWindow_DragDrop(const QMimeData *mime);
  // The merge of a dropped record, once its drag is over.
  void subMergeDraggedRecord(frmMarcBrowse *source);
  void subConnectRecordDrag();

  // --- moving between records (navigation.cpp) ---
  Q_INVOKABLE void GoHome();
  Q_INVOKABLE void GoPrev();
  Q_INVOKABLE void GoNext();
  Q_INVOKABLE void GoEnd();
  Q_INVOKABLE void GoHomeEdit();
  Q_INVOKABLE void GoPrevEdit();
  Q_INVOKABLE void GoNextEdit();
  Q_INVOKABLE void GoEndEdit();
  Q_INVOKABLE void Slide();
  Q_INVOKABLE void SlideEdit();
  void tmrSlide_Timer();
  // The browse number box's key: true when the box is to take it.
  bool txtPointer_KeyPress(int keyAscii);
  // The program is busy while the pointer is the hourglass; the moves drop
  // what comes meanwhile.
  static bool blnBusy();

  // --- editor services (editor/) ---
  void subInitEditGrid();
  void subRecordToGrid(const typMarcRecord &record);
  int intGridToRecord(typMarcRecord &record, int intBuildOnly);
  int intGridToRecordUnicode(typMarcRecord &record, int intBuildOnly);
  void subSetGridColors();
  int subCommitEditText();
  void subSetGridData(int row, const QString &text);
  void subSetGridTag(int row, const QString &text);
  void subSetGridInd(int row, const QString &text);
  QString varGetGridTag(int row) const;
  int subDeleteGridRow(int row);
  // The information line for record (editor/recordinfoline.cpp). In edit
  // mode, for a catalogue record, it reads the record's authority links.
  // The links follow the grid: built for any record but m_typCurMarc (a
  // list entry shown, the editor opened on it, a refresh from a child
  // window, all of which refill the grid from the entry) the line first
  // empties the links and the noted heading; built for m_typCurMarc (after
  // a save, a paste, a header change) it keeps them.
  void intRecordInfoLine(typMarcRecord &record);
  void subRefreshInfoLine();
  // The authority view: the linked records, or the authority-link window
  // for the text selected in a heading field (right 2009).
  Q_INVOKABLE void MARC_EDIT_ShowAuth();
  // --- call numbers into the record (editor/callnotomarc.cpp) ---
  // While editing: the record's call numbers written into the grid as
  // ordinary edits (editor/callnofields.h). 0, or -1 when nothing was done
  // (not editing, no call numbers, a failed query, which is reported).
  int intWriteCallNoToMarc();
  // Marks the grid's current row, as the commands on marked fields want.
  Q_INVOKABLE void MARC_EDIT_Select();
  // --- validation (editor/recordvalidation.cpp) ---
  // Checks the grid against the field rules, ISBNs and code tables and
  // fills the check list; iMode 0 shows the list, 1 (before a save) only
  // when something was found. 0, -1, -2 or -3 (recordcheck.h).
  Q_INVOKABLE int MARC_EDIT_bCheck(int iMode = 0);
  void subAddCheckRow(const QString &strTag, const QString &strMessage);
  // A click on a header of the check list closes it.
  void lsvCheckInfo_ColumnClick(int column);
  // --- authority links (editor/authlinkedit.cpp) ---
  // Called back by the authority windows on g_frmCurMarc.
  Q_INVOKABLE void MARC_EDIT_AddAuth(const QString &strAUMarcNo, const QString &strField,
                                     const QString &strHeading);
  Q_INVOKABLE void MARC_EDIT_AddField(const QString &strField, const QString &strSubFieldContent);
  // After a bibliographic record was stored: its links replace the stored
  // ones (only added to them when the stored ones could not be read).
  void subSaveAuthLinks();
  // After an authority record was stored with another heading: the linked
  // records are offered the new heading.
  void subOfferHeadingChange();
  QString strAuthorityHeading(const typMarcRecord &record) const;
  // An empty link list and no noted heading.
  void subClearAuthLinks();
  void subSetEditToolState(const QString &strKey, bool blnEnabled);  // editor/edittoolstate.cpp
  // --- saving the edited record (editor/editorsave.cpp) ---
  // Checks, completes, validates and stores the record in the grid: iMode 0
  // the ordinary save, 1 the audit save. 0 stored, -1 not stored (nothing
  // stored, the header as it was before the save). Refused (-1 at once)
  // outside the editor, for a record that could not be read, and while
  // another save of the window waits in a dialog or audit-all runs.
  Q_INVOKABLE int MARC_EDIT_iSave(int iMode = 0);
  // The ordinary and the audit save with what the window shows after them.
  Q_INVOKABLE void subSave();
  Q_INVOKABLE int iSaveAudit();
  // Audits the shown record and each following one, stopping at the first
  // that is not stored, after the last, or when the window closes.
  Q_INVOKABLE void mnuAuditAll_Click();
  // Hands the shown record to the window that opened this one (load mode 3).
  void subRefreshParentRow();
  // --- pinyin subfields (editor/pinyinedit.cpp) ---
  // The pinyin of text; the reading chooser is recordWindowHooks().choosePinyin.
  Q_INVOKABLE QString strPinyin(const QString &text);
  // The missing pinyin subfields of the grid, by the setting AutoPinyin.
  void subPinyinFields();
  // --- the recovery file of unsaved edits (recovery.cpp) ---
  // Writes the file while the editor holds unsaved edits (the open cell
  // editor's text included), removes it otherwise; nothing once the session
  // is ending. True when a file holds the edits afterwards.
  bool blnKeepRecovery();
  // The file, "" while none is written.
  QString strRecoveryFile() const { return m_strRecoveryFile; }
  // --- leaving the editor and undo (editor/returnbrowse.cpp, editor/undo.cpp) ---
  Q_INVOKABLE void MARC_EDIT_ReturnBrowse();
  // Takes back the window's last deletion, cut or paste of fields in the
  // record the grid shows; nothing after another record was shown.
  Q_INVOKABLE void Undo();
  void subRecordUndo(int kind);
  // The grid changed in the editor: the record is marked edited (Save, or
  // Audit for an audited record, on; m_bModified set).
  void subMarkEdited();
  Q_INVOKABLE void tbEditWindow_ButtonClick(const QString &key);  // editor/edittoolbar.cpp
  // The edit number box's key: true when the box is to take it (editor/pointeredit.cpp).
  bool txtPointerEdit_KeyPress(int keyAscii);
  // Another record is shown (editor/recordshown.cpp).
  void subRecordShown();

  // --- editing in the grid (editor/editorkeys.cpp) ---
  // The grid's events. Click: the cell under the mouse (column 0 the name
  // column). EnterCell, LeaveCell: the cell entered and the one left.
  // AfterEdit: the cell whose edit ended. ChangeEdit: the cell whose editor
  // text changed. KeyPressEdit: a character typed, KeyDownEdit: a key
  // pressed, each discarded when the handler sets it to 0; key codes are
  // Windows virtual-key codes (F1 112 ... F12 123), shift 1 Shift, 2 Ctrl,
  // 4 Alt.
  void vsfBM_Click(int MouseRow, int MouseCol);
  void vsfBM_EnterCell(int Row, int Col);
  void vsfBM_LeaveCell(int Row, int Col);
  void vsfBM_AfterEdit(int Row, int Col);
  void vsfBM_ChangeEdit(int Row, int Col);
  void vsfBM_KeyPressEdit(int Row, int Col, int &KeyAscii);
  void vsfBM_KeyDownEdit(int Row, int Col, int &KeyCode, int Shift);
  // Marks every row from the leader down; unmarks every row.
  Q_INVOKABLE void SelectAll();
  Q_INVOKABLE void DeselectAll();
  // Opens the cell editor on a cell, read-only while browsing, the caret at
  // caret (-1 at the end) and nothing selected; false when it does not open.
  bool subOpenCellEditor(int row, int col, int caret);
  // Puts the open editor's caret at a position of its cell's data.
  void subSetEditorDataPosition(int dataPos);
  // The last cell edit: the caret as a position in the cell's data (-1 when
  // the edit was not in the data column), its row and column; the tag cell's
  // text when that cell was entered.
  int m_iEditSelStart = -1;
  int m_iEditRow = 0;
  int m_iEditCol = 0;
  QString m_strEnterTag;

  // --- the edit toolbar (editor/edittoolbar.cpp) ---
  Q_INVOKABLE int MARC_EDIT_InsertFieldBlank();
  Q_INVOKABLE int MARC_EDIT_DeleteFields(const QString &strField = QString());
  // Runs function key F<Index> (1-12) where the last cell edit ended.
  Q_INVOKABLE void mnuFnClick(int Index);
  void subUploadToDefaultTarget();
  // Simple cataloguing on (the SimpleBM button pressed) or off.
  void subSimpleCataloguing(bool on);

  // --- editor commands (editor/editorcommands.cpp) ---
  Q_INVOKABLE int MARC_EDIT_iSaveTemplate();
  Q_INVOKABLE void MARC_EDIT_GotoField();
  Q_INVOKABLE int MARC_EDIT_Sort();
  Q_INVOKABLE void MARC_EDIT_ChangeMarcInfo();
  Q_INVOKABLE void subExitSimpleBM();
  // Inserts text at the last caret of the data column (the phrase window
  // calls it on g_frmCurMarc).
  Q_INVOKABLE int InsertChar(const QString &strChar);
  Q_INVOKABLE void MARC_EDIT_FindReplace_Begin();
  Q_INVOKABLE bool MARC_EDIT_FindReplace_bNext(const QString &strFind, bool blnAllField,
                                               bool blnCheckCase);
  Q_INVOKABLE void MARC_EDIT_FindReplace_Replace(const QString &strFind, const QString &strReplace);
  Q_INVOKABLE QString MARC_EDIT_FindReplace_GetSelText();
  // In simple cataloguing the grid holds prompts, not fields: a command
  // that would take the grid for the record says so and is refused (true).
  bool blnRefuseInSimpleView();
  // The record with the values typed into the simple view.
  typMarcRecord typRecordWithSimpleView();
  int m_iFindRow = 1;  // where the next find starts: grid row, 1-based position
  int m_iFindPos = 1;
  bool m_bFindHit = false;  // the last find found what a replace replaces

  // --- the field and record clipboards (editor/fieldclipboard.cpp) ---
  Q_INVOKABLE int MARC_EDIT_iCopyClipboard();
  Q_INVOKABLE int MARC_EDIT_iCutClipBoard();
  Q_INVOKABLE int MARC_EDIT_iPasteClipboard(int iMode);
  Q_INVOKABLE void MARC_EDIT_PasteMarc();
  // The record of the linked Z39.50 window pasted over this one.
  void subPasteLinkedMarc();

  // --- derived fields (editor/autofieldedit.cpp) ---
  // F3: the fields derived from the row's tag (intRowHint the row - 1).
  Q_INVOKABLE void subAutoFieldByTag(const QString &strTag, int intRowHint);
  // The rule window's chosen rules applied to the grid.
  Q_INVOKABLE void MARC_EDIT_ShowAutoField();
  void subPublisherFromIsbn(int intRowHint);
  void subPublisherFromIsbnUS(int intRowHint);
  void subRotateSubjectHeading();
  void subSeriesToLinkField(const QString &strTarget, const QString &strFlag);
  void subApplyAutoFieldRule(int intRow);
  // 200 $f and $g as 701 and 702 fields, checked against the authority index.
  void subResponsibilityToNames();
  void subAuthorHeadingLookup(const QString &strStatement, const QString &strTag);
  // F11: a MeSH heading added, or the row's heading changed.
  Q_INVOKABLE void subMeshHeading(const QString &strTag, int intRowHint = 0);
  // --- values for neighbouring windows (editor/fieldvaluesedit.cpp) ---
  // The author number's inputs for the copy dialogs, from the grid.
  orvelt::editor::typAuthorNumberInputs strGetAuthorNumber();
  Q_INVOKABLE QString strGetClassNo();
  Q_INVOKABLE QString strGetAttachmentText();
  // F12: subjects for a class number (69X), class numbers for a subject
  // (600-615).
  Q_INVOKABLE void subLinkSubjectClass(const QString &strTag, int intUnused = 0);
  // Fills g_arrSearchCondValue for the search box.
  Q_INVOKABLE void MARC_BROWSE_GetSearchCond();
  Q_INVOKABLE void subShowAttachments();
  // --- pasting a record from a web page (editor/htmlpaste.cpp) ---
  Q_INVOKABLE void MARC_EDIT_ShowHtmlMarc(const QString &strMarc);
  int m_iHtmlLayout = 9999;  // the layout of the last paste, 9999 none

  // --- EditorHost ---
  int editMode() const override { return m_iEditMode; }
  void setEditMode(int mode) override { m_iEditMode = mode; }
  const typMarcRecord &currentRecord() const override { return m_typCurMarc; }
  int marcFormat() const override { return m_iMarcFormat; }
  int shownEntryKind() const override;
  bool shownEntryDeleted() const override;
  QString caption() const override { return windowTitle(); }
  bool marcPasted() const override { return blnMARCPaste; }
  void setEditToolState(const QString &key, bool on) override { subSetEditToolState(key, on); }
  void gridEdited() override { subMarkEdited(); }

 signals:
  // Each time the window has its linked windows follow it to the record it
  // shows (after every move, also one that stayed where it was).
  void linkedWindowsSynced();

 protected:
  void showEvent(QShowEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;
  void closeEvent(QCloseEvent *event) override;
  void changeEvent(QEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  QString m_strRecoveryFile;
  QByteArray m_recoveryWritten;  // what the file holds
  class ListRowWriter;
  // m_arrHitList's index, made when first needed (recordlist.cpp).
  mutable HitRowIndex m_hitIndex;
  mutable bool m_bHitIndexMade = false;
  // The list's row writer (set once), and what writes the rows the last
  // fill deferred, with its layout type.
  bool m_bListRowWriterSet = false;
  std::shared_ptr<ListRowWriter> m_laterListRows;
  QString m_laterListRowsLayout;
  void subSetListRowWriter();
  void createControls();
  void attachToOuterWindow();
  void fillImages();
  int toolbarHeightTwips() const;
  int infoLineHeightTwips() const;
  void subShowHoldingsFor(const typMarcRecord &record);
  // editor/autofieldedit.cpp: the publisher of an ISBN (press_name,
  // press_address, country_code, area_code); false when none is written.
  bool blnLookUpPublisher(const QString &isbn, QStringList *row);
  void setBrowseButton(const QString &key, bool visible, bool enabled);
  // editor/editorkeys.cpp, editor/editorcommands.cpp
  void subConnectEditorEvents();
  bool blnEditorKey(int row, int col, QKeyEvent *event);
  void subEnterSimpleView(typMarcRecord &record);
  void subLeaveSimpleView(typMarcRecord &record);

  std::unique_ptr<orvelt::editor::EditorGrid> m_editGrid;
  QPointer<QMdiSubWindow> m_outer;
  bool m_bLoaded = false;
  bool m_bClosing = false;
  bool m_bResizing = false;
  bool m_bModifyOffForRead = false;
  bool m_bSlideTick = false;  // an automatic-browse tick is running

  // navigation.cpp
  bool blnGiveUpEdits();
  void subMoveTo(int position);
  void subResetSaveAudit();
  void subToggleSlide(orvelt::ui::KeyedToolBar *bar);
  bool subPointerKey(QLineEdit *box, int keyAscii);
  // editor/editorsave.cpp
  int intSaveSteps(int iMode);
  bool blnSaveRefused() const;
  bool m_bSaving = false;          // a save runs (it may wait in a dialog)
  bool m_bAuditAll = false;        // audit-all runs
  bool m_bAuditAllSaving = false;  // the save audit-all itself makes
  // savetofile.cpp, handover.cpp, spinelabels.cpp
  QString strAppendShownRecord(bool blnAlwaysAsk);
  // The list rows of a mode: 0 every row, 1 the selected ones, in list order.
  QList<int> listRowsOf(int iMode) const;
  // The record index of a list row, -1 for none.
  int intRecordOfRow(int row) const;
  enum class CardShown { Shown, NotBibliographic, Refused };
  CardShown subShowCardOfShown();
  void subPrintBookMarksOf(bool blnSelected);
  // browsemodes.cpp
  void subRewriteListRow(int index);
  bool blnFetchDataCentreEntry(int index);
  double m_listCharTwips = 0;
  // Normalised ISBN keys of the list by entry, with the text each came from.
  QVector<QPair<QString, QString>> m_findKeys;
};
