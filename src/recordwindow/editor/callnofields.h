#pragma once
// The record's call numbers written into the editor grid as ordinary edits:
// the call-number field, a classification field per class number, subject
// headings proposed from the class numbers, the union-catalogue holdings
// stamps (910, 049, 920) and the cataloguing source (801). Nothing reaches
// the database; the record's save stores the fields.

#include <QString>
#include <QVector>

#include <functional>

#include "recordwindow/editor/editorgrid.h"

namespace orvelt::editor {

// A call number of the record (call_no_lst), in the order cls_id, call_no.
struct typRecordCallNo {
  QString strCallNo;
  QString strClsId;
};

// What the writing reads of the installation and the session.
struct CallNoFieldSettings {
  QString strParam14;       // institution code, then the union-catalogue code
  QString strParam15;       // "1": old call-number fields go first
  QString strParam18;       // CNMARC call-number field: tag, ..., subfield code last
  QString strParam19;       // USMARC call-number field
  QString strParam20;       // call-number separators; the first is used
  QString strOtherLibCode;  // setting BM_OtherLibCode
  QString strIllMode;       // setting ILLMode
  QString strServerDate;    // "yyyy-mm-dd"
  // The classification scheme's field spec ("" when no scheme has the id).
  std::function<QString(const QString &clsId)> schemeMarcField;
  // The subject dialog: from the class numbers, each followed by "|", the
  // headings chosen, each preceded by "|" ("" for none).
  std::function<QString(const QString &classNumbers)> chooseSubjects;
};

// The settings as the program holds them (system parameters, settings,
// the code table of schemes); the server date and the subject dialog are
// the caller's.
CallNoFieldSettings callNoFieldSettings();

// Writes the call numbers of record marcNo (type letter marcType) into the
// grid. 0 when the fields were written (*changed: some row was added or
// removed); -1 when nothing was done (no call numbers, a type letter other
// than "C", "N" or "U").
int intWriteCallNosToGrid(EditorGrid &grid, const QString &marcType, const QString &marcNo,
                          QVector<typRecordCallNo> list, const CallNoFieldSettings &settings,
                          bool *changed = nullptr);

}  // namespace orvelt::editor
