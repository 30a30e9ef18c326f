#pragma once
// What the record window needs of windows and services of later folders
// (copies, remote sources) and of the loaders of its load modes. Each entry
// has a safe default: an unbuilt one says so and does the least; the owner
// installs the real one at start-up (main.cpp or the folder's entry header)
// and tests install recorders.

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVector>

#include <array>
#include <functional>

#include "authority/core/headingchange.h"
#include "printing/core/cardtext.h"
#include "recordwindow/editor/derivedwindows.h"
#include "recordwindow/editor/editoraids.h"
#include "recordwindow/editor/pinyinfields.h"
#include "recordwindow/uploadmenu.h"

class frmMarcBrowse;

namespace orvelt::ui {
class OGrid;
}

namespace orvelt::recordwindow {

// What the copy dialogs are given of the record's author heading for
// author and Cutter numbers (strGetAuthorNumber).
struct typAuthorNumberValues {
  QString strAuthor;    // the heading, upper case
  QString strAuthorPY;  // its pinyin (CNMARC)
  QString strCNCart;    // the Cutter text (CNMARC)
  QString strMarcType;  // the record's type letter
};

// What the card window frmCardDesign is given for the card of a record.
struct CardWindowRequest {
  typMarcRecord record;  // the record as the grid holds it
  QString m_strMarcNo;
  QString m_strDocTypeName;  // the document type's name
  int m_iMarcType = 0;       // 0 CNMARC, 1 USMARC
  CardText text;             // the card text composed from the record
};

// What the print preview frmNewPrint is given to print the editor grid as
// a cataloguing work sheet: the header label's text, the grid to copy, the
// range of it printed, the title and subtitle, the print job's document
// name, the text of its cancel box and the EditMode setting the sheet is
// formatted by.
struct WorkListRequest {
  QString lblHeader;
  QPointer<orvelt::ui::OGrid> grid;
  int intFirstRow = 1, intFirstCol = 0, intLastRow = 0, intLastCol = 0;
  QString strTitle, strSubTitle, strDocName, strCancelText;
  int intEditMode = 0;
};

// What the duplicate-check dialog frmFindSameBox is given; every member is
// set on each use, so an empty number clears the one an earlier use left.
struct FindSameRequest {
  QString m_MarcNo;       // the record left out of the hits ("" none)
  int m_MarcLibType = 0;  // 0 the catalogue, 1 the copy-cataloguing store
  QString m_strDocType;   // the record's document type
};

struct RecordWindowHooks {
  // The loader of each load mode 0-5, run by InitForm: it fills m_arrMarc,
  // m_arrMarcDeleted, m_iMarcTotalNum and the list (subSetListColumns,
  // subSetListRows, subFillListRows) and returns the number of records
  // listed; 0 is a failed load (load mode 1: 1 while the window stays open,
  // also with no local hit while targets are searched). A loader that closes
  // the window (subUnloadForm) returns 0.
  std::array<std::function<int(frmMarcBrowse &window)>, 6> loaders;

  // The holdings panel. ShowItemInfo: spdProject holds the copies of the
  // record (default: none). spdProject_Click: the copy of that row is the
  // chosen one. spdProject_KeyDown: 13 Enter changes the chosen copy, 45
  // Insert creates copies, 46 Delete deletes the chosen one, 116 F5 queues
  // spine labels. CallNoCheck: marks the listed records that have copies
  // without a call number.
  std::function<void(frmMarcBrowse &window, const QString &strMarcNo)> showItemInfo;
  std::function<void(frmMarcBrowse &window, int col, int row)> holdingsClick;
  std::function<void(frmMarcBrowse &window, int keyCode, int shift)> holdingsKeyDown;
  std::function<void(frmMarcBrowse &window)> callNoCheck;
  // F5 in the editor grid: the holdings panel's copies to the spine-label
  // queue (subHoldingsToPrintQueue).
  std::function<void(frmMarcBrowse &window)> holdingsToPrintQueue;

  // The values the copy dialogs take from the record in the editor grid,
  // unsaved edits included: strGetAuthorNumber, strGetClassNo (the class
  // number and the separator), strGetAttachmentText, and
  // strGetFindSameValue, which prepares the duplicate-check values the
  // dialogs' call-number browser reads. Defaults: the editor's own
  // (editor/fieldvaluesedit.cpp); the duplicate-check values by the
  // window's own strGetFindSameValue.
  std::function<typAuthorNumberValues(frmMarcBrowse &window)> authorNumberValues;
  std::function<QString(frmMarcBrowse &window)> classNumber;
  std::function<QString(frmMarcBrowse &window)> attachmentText;
  std::function<void(frmMarcBrowse &window)> findSameValues;
  // frmSubject, class numbers to subject headings: the class numbers each
  // followed by "|", the headings chosen each preceded by "|". Default
  // until subject control exists: none proposed, nothing shown.
  std::function<QString(frmMarcBrowse &window, const QString &classNumbers)> chooseSubjects;

  // The remote side. Starts the Z39.50 search of a load-mode-1 window over
  // m_strSearchAddr; false when nothing was started (the window carries on
  // as without targets).
  std::function<bool(frmMarcBrowse &window)> startZ3950Search;
  // Asks each connected Z39.50 client of the window to close (it is then
  // waiting for the close); the number asked. None: the window may go now.
  std::function<int(frmMarcBrowse &window)> closeZ3950Clients;
  // tmrClose fired: a close postponed for the clients is finished (default:
  // the timer stops, as nothing is postponed without clients).
  std::function<void(frmMarcBrowse &window)> closeTimer;
  // The clients asked to close are dropped without waiting for them.
  std::function<void(frmMarcBrowse &window)> dropZ3950Clients;
  // Asks target n for the record at its result-set position in full form;
  // false when the request could not be made.
  std::function<bool(frmMarcBrowse &window, int target, int resultPos)> requestFullMarc;
  // The caption of a load-mode-1 window with its counts and status.
  std::function<void(frmMarcBrowse &window)> showCaptionStatus;
  // Downloads a data-centre entry into m_arrMarc: 0, or -1 when nothing came.
  std::function<int(frmMarcBrowse &window, int index)> downloadDataCentreMarc;

  // Windows the browse commands hand their work to.
  // The card window: shows the card of the request (not modal); then, for
  // a batch, prints the cards of that card window as shown, at once
  // without a preview, and closes it: 0, or -1 after the failure was said.
  std::function<void(frmMarcBrowse &window, const CardWindowRequest &request)> showCard;
  std::function<int(frmMarcBrowse &window)> printShownCard;
  // The print preview of the work sheet: "" when done, else why it failed.
  std::function<QString(frmMarcBrowse &window, const WorkListRequest &request)> printWorkList;
  // The duplicate-check dialog, modal; its conditions come from
  // g_arrDupStrategyUse.
  std::function<void(frmMarcBrowse &window, const FindSameRequest &request)> findSame;
  // The book-search dialog, modal, for a record kind (0 the catalogue);
  // it leaves its hits in g_varResultList (none: cancelled or not found).
  std::function<void(frmMarcBrowse &window, int kind)> bookSearch;
  // The common search dialog over its search set, modal, owned by the main
  // window; its search opens a window of its own.
  std::function<void(frmMarcBrowse &window, int searchId)> commonSearch;
  // The spine-label window frmBookMark, modal, in a mode (0: the labels of
  // g_arrLabelText).
  std::function<void(frmMarcBrowse &window, int iMode)> showBookMark;
  // The cover window frmCover, modal, for ISBNs each followed by "|".
  std::function<void(frmMarcBrowse &window, const QString &strISBN)> showCover;

  // Authority control; each window is modal and finds the record window in
  // g_frmCurMarc. frmBMAuthLink ("规范控制"): authority records for the
  // selected text of a heading field, in the record's format; it calls back
  // MARC_EDIT_AddField and MARC_EDIT_AddAuth for what is chosen.
  std::function<void(frmMarcBrowse &window, int marcFormat, const QString &strField,
                     const QString &strFieldContent)>
      showAuthLink;
  // frmBMAuthShow: the authority records linked to the edited record.
  std::function<void(frmMarcBrowse &window, const QStringList &auMarcNos)> showLinkedAuthorities;
  // frmBMAuthShowMarc: the bibliographic records linked to the edited
  // authority record.
  std::function<void(frmMarcBrowse &window, const QStringList &marcNos)> showLinkedRecords;
  // frmBMAuthUseMarc: offers to replace the old heading (field data with
  // indicators and codes) by the new one in the linked records: each link
  // (number, tag) beside its line as headingChangeLines gives it; it
  // replaces them itself when confirmed.
  std::function<void(frmMarcBrowse &window, const QString &auMarcNo, const QString &oldHeading,
                     const QString &newHeading,
                     const QVector<orvelt::authority::typAuthLinkRef> &links,
                     const QStringList &lines)>
      offerHeadingChange;
  // The Z39.50 targets: servers in list order, each with its databases
  // (default: none, the configuration is not loaded).
  std::function<QVector<typZ39Server>()> z39Targets;
  // Uploads the shown record to the target of an upload parameter text.
  std::function<void(frmMarcBrowse &window, const QString &strParam)> uploadCalis;
  // The linked Z39.50 search again for the record the owner shows (default:
  // nothing, no linked search window exists without it).
  std::function<void(frmMarcBrowse &window)> linkedSearch;
  // The linked Z39.50 search of the shown record, started by the user.
  std::function<void(frmMarcBrowse &window)> z39AutoSearch;
  // Prints the record list.
  std::function<void(frmMarcBrowse &window)> printMarcList;
  // The attachments of the shown record.
  std::function<void(frmMarcBrowse &window)> showAttachments;

  // The reading chooser of the pinyin (frmPinyin "拼音选择"): shows the text
  // and the offered polyphonic characters and answers one reading per
  // offer; the caller raises the chosen readings' counts. Default: the
  // preselected, most often chosen reading of each, without asking.
  std::function<QStringList(frmMarcBrowse &window, const QString &strSentence,
                            const QVector<orvelt::editor::PinyinOffer> &offers)>
      choosePinyin;
  // What the editor's keys and commands open (editor/editoraids.h).
  EditorAids editorAids = defaultEditorAids();
  // What the derived fields open (editor/derivedwindows.h).
  DerivedWindows derivedWindows = defaultDerivedWindows();

  // frmWorkSpaceSel, the work-space chooser (modal): OK sets g_blnDlgOK,
  // g_strWsWorker (owner) and g_strWsCataNo (name); Cancel clears
  // g_blnDlgOK and empties both.
  std::function<void(frmMarcBrowse &window)> chooseWorkSpace;

  // A UTF-8 MARC file the window was asked to read as GBK, to be converted
  // as the cataloguer agreed: the conversion window with the file and its
  // kind, which opens the converted file when done. Called once the window
  // has closed. Default: the main window's conversion command.
  std::function<void(const QString &file, const QString &kind)> convertUtf8File;
};

// The installed hooks.
RecordWindowHooks &recordWindowHooks();
// Puts every default back (tests).
void resetRecordWindowHooks();

// What a command of the window whose service is not built yet shows.
void subServiceNotBuilt(const QString &caption);

}  // namespace orvelt::recordwindow
