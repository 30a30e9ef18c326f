#pragma once
// Creating a work space and filling it by a query, in one transaction: the
// work-space row of the logged-in worker, the operation log 20021 and the
// members. Either all of it is stored or none: a refused statement, a
// missing scheme, a failing, stopped or cancelled query leave no row
// behind.
//
// Plain code; it shows nothing. The MARC-file way is marcfilefill.h.

#include <QString>

#include "workspace/core/typedstatement.h"

namespace orvelt::workspace {

struct WorkSpaceCreation {
  enum class Fill {
    Blank,
    Typed,     // the creation dialog's statement box ("输入SQL")
    Free,      // the free-statement dialog: the tail after its fixed head
    BuiltIn,   // one of the eight built-in queries
  };
  QString name;
  QString remark;
  bool shared = true;
  Fill fill = Fill::Blank;
  QString statement;  // Typed and Free: the text as typed
  int builtInEntry = 0;
  bool writeLog = true;  // the free-statement dialog writes no log
};

struct WorkSpaceCreated {
  enum class Outcome {
    Created,
    Refused,  // refusal holds the message ("E..."); nothing is stored
    Failed,   // the database failed (the last-error record says why); nothing is stored
  };
  Outcome outcome = Outcome::Failed;
  qint64 members = 0;
  QString refusal;
};

// name and remark as the dialog has trimmed them. A typed statement's
// query runs before the work space is written, on a connection of its own
// (typedstatement.h), under host's progress window when one is given.
WorkSpaceCreated createWorkSpace(const WorkSpaceCreation &creation,
                                 TypedStatementHost *host = nullptr);

}  // namespace orvelt::workspace
