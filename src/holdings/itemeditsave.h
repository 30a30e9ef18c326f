#pragma once
// The copy editor's saves without its widgets: one copy of the record
// changed, the copies walked one after another, a dropped copy moved to
// this record with its hand-over counts, and the record's one call number
// given to all its copies. The dialog hands in what its boxes and lists
// hold; the boxes get back what the clean-up put into them.
//
// Each command is one transaction. What needs the cataloguer (a price that
// is no number) is refused before it begins; a failure inside it is
// reported after it was rolled back.

#include <QString>

#include <functional>

#include "common/dbresult.h"

class DbTransaction;

namespace orvelt::holdings {

// The copy editor's boxes and lists as its saves read them.
struct ItemEditForm {
  QString propNo;            // txtPropNo
  QString barCode;           // txtBarCode
  QString callNo;            // the text of cboCallNo ("" none chosen)
  QString price;             // txtPrice
  QString realPrice;         // txtRealPrice (cleaned up, never written)
  QString year;              // txtYear(0)
  QString volPeri;           // txtYear(1)
  QString attachment;        // txtAttachment
  QString remark;            // txtRemark
  bool priceEnabled = true;  // txtPrice may be changed (the order check)
  bool opacTicked = false;   // chkOpac, read only with the OPAC column
  int carrierIndex = -1;     // cboCarrier, a row of g_arrCarrier; -1 none
  int getModeIndex = -1;     // cboGetMode, a row of g_arrGetMode; -1 none
};

// What the dialog holds besides its boxes.
struct ItemEditContext {
  QString marcNo;                             // m_strMarcNo: the record (mode 4: the target)
  int row = -1;                               // m_Row, a data row of itemRows
  const typSelectResult *itemRows = nullptr;  // g_varItemRows
  double oriPrice = 0;                        // dblOriPrice
  QString bookStat;                           // m_strBookStat
  QString dragPropNo;                         // g_strDragPropNo (mode 4)
};

// A status below "16" (在编) as text, the empty one too, is written "16";
// every other stays.
QString strRaisedBookStatus(const QString &code);

// Whether the price box, as the clean-up leaves it, holds a number; shows
// the refusal when not.
bool blnItemEditPriceValid(const QString &price);

// OK in change mode: the copy, its circulation copy and, for a changed
// price of an accepted copy, the price of its batch. 0 when committed; -1
// after the message (the boxes keep what the clean-up put into them).
int intSaveEditedCopy(const ItemEditContext &context, ItemEditForm &form);

// The per-copy save of Next, inside the caller's transaction t: the status
// of the copy's row raised into *status. 0, or -1 after t was rolled back
// and the failure reported.
int intSaveCurrentCopy(DbTransaction &t, const ItemEditContext &context, ItemEditForm &form,
                       QString *status);

// OK in move mode: the dropped copy to this record under the call number,
// its boxes' values, and the hand-over counts of its acceptance batch, in
// one transaction. 0 when committed; -1 after the message, nothing moved.
int intMoveDroppedCopy(const ItemEditContext &context, const ItemEditForm &form);

// All: every copy of the record takes the call number; copies is the
// number of the record's copies the dialog was given. 0 when committed;
// -1 after the message.
int intGiveRecordCallNo(const QString &marcNo, const QString &callNo, int copies);

// Runs inside every command just before its commit; tests hold one there.
std::function<void()> &itemEditBeforeCommit();

}  // namespace orvelt::holdings
