#pragma once
// Adding catalogue records to an existing work space: from a file of
// record numbers, one a line, and by search values over the title keys,
// the author keys or the whole stored text. Rows go in as found: a record
// already a member is added again (every reader takes distinct numbers);
// a number is not looked up. No right, log or workload.
//
// Plain code; failures of the database are reported as they happen
// (number list) or left in the last-error record (values).

#include <QString>
#include <QStringList>

namespace orvelt::workspace {

// ---------------------------------------------------------------------------
// Number list

class NumberImportHost {
 public:
  virtual ~NumberImportHost() = default;
  // The message loop, at most every 25 ms, before a line.
  virtual void events() = 0;
  // True once the progress window's Cancel was pressed.
  virtual bool cancelled() = 0;
  // Lines done since the last call (empty ones too), at most every 100 ms
  // and at the end.
  virtual void advance(int lines) = 0;
};

struct NumberImportResult {
  enum class Outcome { Done, Cancelled, Unreadable };
  Outcome outcome = Outcome::Done;
  int inserted = 0;  // rows committed
  int failed = 0;    // rows the database refused (each reported)
  QString error;     // Unreadable: the file and why
};

// The lines of a GBK file that are not blank once trimmed; -1 with *error
// when it cannot be read.
int intCountNumberLines(const QString &fileName, QString *error);

// Each line trimmed; one that is not empty is inserted as it reads, in a
// transaction of its own: a refusal is rolled back and reported, and the
// next line follows. Cancel ends it after the line in hand; what was
// inserted stays.
NumberImportResult importMarcNumbers(const QString &cataNo, const QString &fileName,
                                     NumberImportHost &host);

// ---------------------------------------------------------------------------
// Search values

enum class ConditionScope { AllData = 0, Title = 1, Author = 2 };

// "MARC中所有著录内容", "题名", "责任者".
const QStringList &conditionScopeTexts();

// Typed text's lines (at CR LF, LF or CR), trimmed, the empty ones left out.
QStringList conditionLines(const QString &text);
// One line's values: "，" counts as ",", values trimmed, empty ones left out.
QStringList conditionValues(const QString &line);
// A term as the index keys are stored: upper case, trimmed, normalised by
// the stop words, blanks tidied, cut to the key length.
QString strTermKeyForm(const QString &term);
// A value's terms, split at "+": in the index scopes in their key form,
// in the all-data scope as typed (blanks next to "+" stay); empty ones
// left out.
QStringList conditionTerms(const QString &value, ConditionScope scope);

// The records matching every term of the value (in one key, or in one
// stored data row) added in a transaction of their own. 0 with *added; 1
// when no term is left (nothing run: such a value would match a whole
// index group); -1 rolled back, the last-error record says why.
int intAddMembersByCondition(const QString &cataNo, ConditionScope scope, const QString &value,
                             qint64 *added);

}  // namespace orvelt::workspace
