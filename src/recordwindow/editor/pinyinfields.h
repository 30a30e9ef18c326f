#pragma once
// Pinyin for the Chinese text of a CNMARC record: strPinyin romanises one
// text from the word list (word_lst) and the character table (pytable),
// asking once per text for the reading of each polyphonic character it
// offers; subPinyinFields inserts a pinyin subfield after each configured
// subfield of the editor grid that has none yet.
//
// The database answers are kept per character for the run (the word rows
// and reading rows exactly as the queries of marc/pinyin.h give them), so a
// text's characters are looked up once; a reading chosen by the cataloguer
// drops its character's rows, whose order the choice changes.

#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

#include "marc/marcrecord.h"
#include "marc/pinyin.h"

namespace orvelt::editor {

class EditorGrid;

// The offers and their bounds are marc/pinyin.h's, so the reading chooser
// needs nothing of the record window.
using ::kPinyinMaxOffers;
using ::kPinyinMaxReadings;
using ::PinyinOffer;

// Asks for the readings: the whole text and the offers in text order; the
// answer holds one reading per offer. A missing or empty answer for an
// offer takes its preselected reading.
using PinyinChooser =
    std::function<QStringList(const QString &strSentence, const QVector<PinyinOffer> &offers)>;
// The chooser that asks nothing: every offer's preselected reading.
QStringList pinyinPreselected(const QString &strSentence, const QVector<PinyinOffer> &offers);

// The per-user settings the pinyin follows (section "Settings").
struct PinyinSettings {
  QString strAutoPinyin;   // AutoPinyin: tag + code specs joined by ","
  int intPyMode = 0;       // PyMode: not 0 writes the pinyin as $9
  int intPyFirstChar = 1;  // PyFirstChar: 1 capitalises each syllable
  int intEditMode = 0;     // EditMode: 1 drops a blank before a line break
  // The values read at start-up, each key's default when it was not read.
  static PinyinSettings fromSettings();
};

// The pinyin of text. Characters of neither table stay as they are; a
// lookup the database does not answer keeps its character too. The chooser
// is asked at most once, only when a polyphonic character is offered; its
// choices raise their readings' counts.
QString strPinyin(const QString &text, const PinyinSettings &settings,
                  const PinyinChooser &chooser = pinyinPreselected);

// Inserts the pinyin subfield after every subfield that the AutoPinyin specs
// name and whose field has no pinyin subfield yet. Specs that are not a tag
// and a code, or that name a control field, are passed over; an empty spec
// ends the list. The grid's subfield cursor is reset afterwards.
void subPinyinFields(EditorGrid &grid, const PinyinSettings &settings,
                     const PinyinChooser &chooser = pinyinPreselected);

// The pinyin subfield of a field whose romanised subfield no longer reads as
// it did in before (the record as stored or loaded) is stale when the
// pinyin itself is still as it was there: it is dropped, so that
// subPinyinFields romanises the changed text anew. A pinyin the cataloguer
// changed too stays theirs. Fields are matched by tag and occurrence. The
// number of pinyin subfields dropped.
int intDropStalePinyin(EditorGrid &grid, const typMarcRecord &before,
                       const PinyinSettings &settings);

// The database queries made for pinyin so far this run (benchmarks, tests).
int intPinyinQueryCount();
// Forgets the kept answers (a new database, a test), with marc/pinyin.h's
// cache.
void subClearPinyinRows();

}  // namespace orvelt::editor
