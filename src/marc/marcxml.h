#pragma once
// MARCXML (MARC 21 slim) record elements for the union-catalogue uploads
// and for MARCXML files. The text is the record element alone, without an
// XML declaration.
//
// A field is never left out in silence: each builder lists the fields it
// could not write as they stand, with the reason, and its caller acts on
// the list. An upload refuses the record (strMarcXmlUploadRefusal names the
// fields); a file export builds with MarcXmlForbidden::Mark, so a character
// XML 1.0 does not allow is written as a visible mark, and lists the record
// (strMarcXmlFaultText).

#include "marc/marcrecord.h"

#include <QList>
#include <QString>

class MarcXmlWriter;

// The record element being built; null outside the two builders.
extern MarcXmlWriter *g_objXmlRecord;

// What a builder does with a field holding a character that XML 1.0 does
// not allow (ESC of MARC-8 escapes, 0x1F in a control field, other C0
// controls, a surrogate out of its pair, U+FFFE, U+FFFF).
enum class MarcXmlForbidden {
  LeaveOut,  // the field is not written
  Mark,      // written, each such character as its mark (MarcXmlWriter::markFor)
};

// A field that a builder could not write as it stands.
struct MarcXmlFault {
  QString tag;           // the field's tag as the directory holds it, or "leader"
  int entry = -1;        // its directory entry; -1 for the leader
  bool written = false;  // written with marks; otherwise left out
  QString reason;        // short Chinese text: "含有XML不允许的字符0x1B", ...
};
using MarcXmlFaults = QList<MarcXmlFault>;

// Leader and every field but 905 and 090, in directory order. faults gets
// the fields not written as they stand (and is emptied first).
QString strBuildMarcXml(const typMarcRecord &record, MarcXmlFaults &faults,
                        MarcXmlForbidden forbidden = MarcXmlForbidden::LeaveOut);
// Only fields 049 and 910, no leader.
QString strMarcXmlLocalFields(const typMarcRecord &record, MarcXmlFaults &faults,
                              MarcXmlForbidden forbidden = MarcXmlForbidden::LeaveOut);

// The faults as one text naming each field by its tag, for a message or a
// list: "字段880（8处）含有XML不允许的字符0x1B；字段500含有...". "" for none.
QString strMarcXmlFaultText(const MarcXmlFaults &faults);
// What the union-catalogue upload shows, through intShowMsg, when it
// refuses a record: "" when every field was written, else
// "E记录不能上传：" followed by strMarcXmlFaultText and "。". The upload
// sends nothing of a record it refuses.
QString strMarcXmlUploadRefusal(const MarcXmlFaults &faults);

// One leader ("leader"), control field or data field element into
// g_objXmlRecord; -1, and nothing written, when the text holds a character
// that XML 1.0 does not allow or no record element is being built. A data
// field's indicators are the (at most two) characters before its first
// subfield mark, blanks for those missing or not printable, so the element
// is well-formed whatever the field holds.
int intAddMarcXmlField(const QString &tag, const QString &text);
