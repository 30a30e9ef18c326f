#pragma once
// A record's MARC type, document type and OPAC flag as the type dialog and
// its openers hand them over: four characters in g_strDlgResult, the type
// letter, the two-character document type code and the flag ("1" shown in
// the OPAC, "0" not), a blank (two for the code) where nothing was chosen;
// "" means cancelled. And the batch change of those values for every record
// of a hand-over or retrospective batch, for the batch windows.

#include <QString>

namespace orvelt::aids {

// The type list's items in order and their letters: "CN" C, "US" U,
// "CN规范" c, "US规范" u.
inline constexpr int kMarcTypeItems = 4;
QString strMarcTypeItem(int item);
QChar chMarcTypeLetter(int item);

// What an opener's text presets: the type item of its first character (-1
// for any other character or an empty text), the document type code of its
// characters 2-3, and the OPAC flag ticked unless its last character is "0".
int intMarcTypeItemOf(const QString &exchange);
QString strDocTypeCodeOf(const QString &exchange);
bool blnOpacOf(const QString &exchange);

// The answer: the letter of the item (a blank for -1), the code made two
// characters (two blanks for none) and "1" or "0".
QString strMarcInfoText(int typeItem, const QString &docTypeCode, bool opac);

enum class MarcInfoBatch { HandOver, Retrospective };

// The batch's kind as the operation log names it: "交接批次", "回溯批次".
QString strMarcInfoBatchName(MarcInfoBatch kind);

// Changes the head of every record of the batch to the dialog's answer in
// one statement: the records of a hand-over batch are those its
// transfer_doc rows name, those of a retrospective batch the ones of its
// copies (indi_acct) without an acceptance batch. A blank letter keeps each
// record's MARC type and a blank code its document type; the OPAC flag is
// always set. Then the operation log gets type 20020 with the batch kind
// and number. An empty answer (cancelled) changes nothing and returns 0. 0,
// or -1 after the failure went to the error reporter (a failed statement
// changes no record); *changed gets the records changed.
int intChangeBatchMarcInfo(MarcInfoBatch kind, const QString &strMoveBatch,
                           const QString &exchange, qint64 *changed = nullptr);

}  // namespace orvelt::aids
