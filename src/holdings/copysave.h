#pragma once
// The copy dialog's save without its widgets: one copy of a record added,
// changed or deleted, with its circulation copy, in one transaction. The
// dialog hands in what its boxes and lists hold and gets back what the save
// put into them.
//
// What needs the cataloguer (the questions, the refusals of the boxes'
// values) is settled before the transaction begins, so no workstation waits
// on this one while a message is open; a failure inside it is reported
// only after the transaction is rolled back.

#include <QString>

#include <functional>

#include "common/dbresult.h"

namespace orvelt::holdings {

// A number proposed for a new copy, drawn from the database: the first
// number after `after` of the same form (the text before its digits and
// their count) that no copy holds (indi_acct, item) and that no
// workstation was offered before, noted at once as offered (in the
// caller's transaction when one is open, else in one of its own), so that
// two workstations are never offered one number. A number not used is
// given back (subGiveBackCopyNumber) while nobody has been offered a later
// one, so that a dialog opened and cancelled leaves no gap.
enum class CopyNumberKind { PropNo, BarCode };
struct CopyNumberProposal {
  QString number;  // "" when after is empty or does not end in a digit
  QString form;    // the counter row of the form
  QString before;  // the counter as it stood before
  bool drawn = false;  // false: the database could not be asked (number is after + 1)
};
CopyNumberProposal proposeCopyNumber(CopyNumberKind kind, const QString &after);
void subGiveBackCopyNumber(const CopyNumberProposal &proposal);

// The boxes and lists the save reads; the boxes also receive what it
// writes back.
struct CopySaveForm {
  QString propNo;      // txtPropNo
  QString barCode;     // txtBarCode
  QString price;       // txtPrice
  QString realPrice;   // txtRealPrice
  QString year;        // txtYear(0)
  QString volPeri;     // txtYear(1)
  QString attachment;  // txtAttachment
  QString remark;      // txtRemark
  QString batch;       // the text of cboBatch
  bool batchVisible = true;
  bool priceEnabled = true;  // txtPrice
  bool lendTicked = false;   // chkLT "送交流通"
  bool opacTicked = false;   // chkOpac, read only with the OPAC column
  int callNoIndex = -1;      // cboCallNo: -1 no call number chosen
  QString callNo;            // its text
  int locationIndex = -1;    // cboLocation, a row of g_arrUserLocation
  int statusIndex = -1;      // cboBookStatus: 0 to 5 stand for "41" to "46"
  int carrierIndex = -1;     // cboCarrier, a row of g_arrCarrier
  int getModeIndex = -1;     // cboGetMode, a row of g_arrGetMode
  // Add mode: the save also proposes the next accession number and barcode
  // (drawn in its transaction, so that they are free when shown).
  bool proposeNext = false;
  CopyNumberProposal nextPropNo, nextBarCode;  // what it proposed (number "" none)
};

// What the dialog holds besides its boxes.
struct CopySaveContext {
  int mode = 0;                                  // g_intItemMode: 0 add, 1 change, 3 delete
  QString marcNo;                                // m_strMarcNo
  int row = -1;                                  // m_Row, a data row of itemRows
  const typSelectResult *itemRows = nullptr;     // g_varItemRows
  double oriPrice = 0;                           // dblOriPrice
  const typSelectResult *moveBatches = nullptr;  // m_varMoveBatches
  QString inDate;                                // m_strInDate
};

// 0 when the mode's work was committed, -1 in every other case (a refusal,
// a question answered Cancel, a failed statement or commit), after the
// message. In add mode a commit also makes the accession number the
// setting MaxPropNo.
int intSaveCopyForm(const CopySaveContext &context, CopySaveForm &form);

// The setting MaxPropNo: the accession number of the last copy added. A
// save changes it in memory; the copy dialog writes it to the settings
// store when it closes (once, not once a copy), and a value not written yet
// is what the next reading gives.
QString strMaxPropNo();
void subSetMaxPropNo(const QString &number);
void subStoreMaxPropNo();

// The status code of a position of the status list ("" for none).
QString strCopyStatusCode(int listIndex);
// The list position of a status code: "41" to "46" give 0 to 5, any other
// code 0.
int intCopyStatusIndex(const QString &code);

// Whether a price box holds a number the database can store.
bool blnIsPriceText(const QString &text);

// Runs inside every save just before its commit; tests hold a save there.
std::function<void()> &copySaveBeforeCommit();

}  // namespace orvelt::holdings
