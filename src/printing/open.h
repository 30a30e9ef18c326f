#pragma once
// What main.cpp installs of the printing folder into the shell's neighbours:
// the card parameter dialogs and the loader of the default card and
// spine-label parameters that the post-login set-up calls; and the card
// openers the record window's card commands, the print queue and the batch
// windows call.

#include <QString>

#include "printing/frmbookmark.h"

struct typMarcRecord;
class QWidget;

namespace orvelt::printing {

// The card base-parameter and field-parameter dialogs, shown modally.
void showCardBaseParam(QWidget *parent);
void showCardFieldParam(QWidget *parent);
// The spine-label designer on the template g_strMarcFileName names, shown
// modally.
void showBookMarkDesign(QWidget *parent);

// intLoadComposeParam: 0, or -1 when a default file failed to load.
int loadComposeParam();

// Card fonts of names the card font map does not know come from the window
// foundation's font chooser.
void installCardFontFallback();

// Composes the card text of a bibliographic record (CNMARC or USMARC) and
// shows its cards in the card window, a child window of the main window;
// a card window already open is closed first. docTypeName: the name of the
// record's document type. Null, after a message, when the record gives no
// card text.
QWidget *showRecordCards(const typMarcRecord &record, const QString &docTypeName = QString());

// Prints the record's cards unattended: every card kind ticked in the card
// parameters, as often as they say, on the card printer, without a
// question or a preview; a card window already open is closed first. 0, or
// -1 after the failure was reported (a record that gives no card text, a
// printer fault).
int printRecordCards(const typMarcRecord &record, const QString &docTypeName = QString());

// Prints, unattended as printRecordCards does, the cards of the card window
// showRecordCards opened, composed and laid out as they are shown, and
// closes it: what prints is what was previewed. 0 when none is open.
int printShownCards();

// The file a job on the PDF choice is written to is asked for through the
// windows' file dialog.
void installPdfFileAsker();

// The spine-label window over a source of the mode (0 the record window's
// label table, 1 the label queue, 2 the chosen copies), shown modally and
// maximised. Modes 1 and 2 read the other public variables of
// bookMarkShared(), which their openers set first.
void showBookMark(short mode, SpineLabelSource source, QWidget *parent = nullptr);

// The print-queue window, opened or brought forward; an addition to a
// queue opens it once installPrintQueue() ran.
void showPrintQueue();
void installPrintQueue();
// The system sequence window, made hidden for the whole run.
void loadCommonArray();

// The labels of a hand-over document (iMode 0) or a retrospective batch
// (1): the batch windows' "打印书标(&P)". frmBookMarkPrintSel, modal, then
// the label window in mode 2; "E该批次没有任何财产信息!" for a batch
// without copies.
void showBatchLabels(const QString &strMoveBatch, int iMode, QWidget *parent = nullptr);

}  // namespace orvelt::printing
