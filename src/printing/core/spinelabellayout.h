#pragma once
// Spine labels laid out on the sheets of label stock the spine-label
// template describes: one layout over the three label sources of the label
// window (the record window's label table, the label queue, the copies a
// selection dialog chose), each handed in as a value. The result is a page
// model in twips that the preview, the printer and the PDF checks paint
// without measuring, with the web print hand-off text, the class groups and
// the status of the layout. No widgets; the database is read in modes 1
// and 2 and the work booked once a layout is complete.

#include <QPageLayout>
#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QVector>

#include "common/dbresult.h"
#include "printing/core/cardparams.h"
#include "printing/core/printqueue.h"
#include "printing/core/textmeasurer.h"

namespace orvelt::printing {

// Millimetres to twips, as the designer and printing convert them.
inline constexpr double kTwipsPerMillimetre = 1440.0 / 25.4;

// The paper of a page layout in whole twips, from its size in millimetres
// with the orientation applied (A4 portrait 11906 x 16838).
QSize sizPaperTwips(const QPageLayout &layout);

// The label sources, by the label window's m_iMode.
enum SpineLabelMode : short {
  SpineLabelTable = 0,   // rows of prepared texts (g_arrLabelText)
  SpineLabelQueue = 1,   // the label queue: one copy read per entry
  SpineLabelCopies = 2,  // a select result of copy rows (g_varLabelCopies)
};

// The site variants of modes 1 and 2 (settings of section "Settings"; 0 and
// the empty text by default).
struct SpineLabelSiteVariants {
  short intDocMark =
      0;  // BookMarkDocMark: 1 907$h, 2 strDocMarkText, 3 the copy row's eighth column
  QString strDocMarkText;   // BookMarkDocMarkText
  short intCallNoCut = 0;   // BookMarkCallNoCut: 1 the call number cut first
  short intMaskItems = 0;   // BookMarkMaskItems: 1 items 3 and 4 masked
  short intPeriodItem = 0;  // BookMarkPeriodItem: 1 item 7 the accession date of 960
};
// The five settings as the program read them at start-up.
SpineLabelSiteVariants spineLabelSiteVariants();

// The call-number separator (the first character of system parameter 20,
// "" and "_" read as a blank) and the author-number separator (setting
// BM_AuthDiv, "-" by default).
struct CallNoSeparators {
  QString strCallNo = QStringLiteral("/");
  QString strAuthor = QStringLiteral("-");
};
CallNoSeparators callNoSeparators();

// What one layout is made from: the label window's public variables, its
// source, the template in force and the current printer's paper.
struct SpineLabelRequest {
  short m_iMode = SpineLabelTable;
  short m_iType = 0;      // 1: the source is in call-number order (class breaks)
  int m_iPrintStart = 0;  // mode 1: the first queue entry from 1; mode 2: the first row from 0
  int m_intBeginRow = 1;  // modes 1 and 2: where page 1 starts, both from 1
  int m_intBeginCol = 1;

  // Mode 0: labels 0 to n - 1 and one spare row after them (n + 1 rows in
  // all); per row the items 0 to 8 (document mark, call number, year and
  // volume, location name, accession number, barcode, period, accompanying
  // material, unused).
  QVector<QStringList> arrLabelText;
  // Mode 1: the label queue's entries (accession number, call number).
  QVector<typQueueEntry> arrQueue;
  // Mode 2: copy rows of the columns call_no, year, vol_peri,
  // dis_location, prop_no, bar_code, marc_rec_no and an eighth
  // (shelf_no, or check_time in the check-time order).
  typSelectResult varLabelCopies;

  typBookMarkParam param;
  QSizeF sizPaperTwips;
  SpineLabelSiteVariants variants;
  CallNoSeparators separators;
  // Job 210 and log 20010 are written once the layout is complete.
  bool blnBook = true;
};

// A request of a mode over the live template, the settings read at start-up
// and system parameter 20; the caller adds the source, the window's
// variables and the paper.
SpineLabelRequest spineLabelRequest(short mode);

// One print item as drawn: its lines, the font at the size reached, and
// the rectangle it is drawn in (1.1 times the text block, twips from the
// paper's top-left corner). Lines are left-aligned in it, or each centred
// in it; every line is dblLineHeight high, from the top.
struct SpineLabelText {
  short intItem = 0;  // 1 document mark ... 8 custom text
  QStringList arrLines;
  QVector<double> arrLineWidths;  // twips, as measured
  double dblLineHeight = 0;
  CardFont font;
  QRectF rect;
  bool blnLeftAligned = false;
  bool operator==(const SpineLabelText &) const = default;
};

// One label on its page.
struct SpineLabel {
  int intRow = 0;  // from 0
  int intCol = 0;
  QPointF ptCorner;  // twips from the paper's top-left corner
  // The source entry: mode 0 the table row, mode 1 the queue entry (from
  // 1), mode 2 the result row (from 0).
  int intEntry = 0;
  QVector<SpineLabelText> arrTexts;  // the printed items in item order
};

struct SpineLabelPage {
  QVector<SpineLabel> arrLabels;
};

// The sheet as the template divides the paper.
struct SpineLabelGeometry {
  double dblLabelWidth = 0;  // twips, unrounded
  double dblLabelHeight = 0;
  int intLabelWidth = 0;  // rounded: the step between labels and the width items must fit
  int intLabelHeight = 0;
  int intRows = 0;  // per page
  int intCols = 0;
  double dblOffsetX = 0;  // the corner of the label grid on the paper
  double dblOffsetY = 0;
};
enum class SpineLabelStatus {
  LaidOut,          // every entry laid out
  PaperTooSmall,    // rows or columns below 1: nothing laid out
  LabelSizeZero,    // label width or height 0 with rows or columns to be found
  NoLabelsPerCopy,  // NumPerItem 0 or less: nothing laid out
  DatabaseFailed,   // a query failed: stopped there, the last-error record says why
  CopyMissing,      // a queue entry without a copy row: stopped there
};
// The geometry of the template on the paper: LaidOut when at least one
// label fits (rows and columns at least 1; template counts are taken as
// they are, even beyond the paper), else PaperTooSmall or LabelSizeZero.
SpineLabelStatus spineLabelGeometry(const typBookMarkParam &param, QSizeF paperTwips,
                                    SpineLabelGeometry *geometry);

struct SpineLabelLayout {
  SpineLabelStatus status = SpineLabelStatus::LaidOut;
  // The message of a refused or stopped layout, type letter first ("E...");
  // "" when laid out and for a database failure, which LIB_ReportError
  // reports from the last-error record.
  QString strMessage;
  SpineLabelGeometry geometry;
  QSizeF sizPaperTwips;
  // The document: page 1 exists once a layout began; a stopped layout keeps
  // the pages made so far. Refused layouts have none.
  QVector<SpineLabelPage> arrPages;
  // The web print hand-off: per drawn label "document mark,period,call
  // number,barcode;".
  QString m_MetaBookMark;
  // Entry 0 is 0; entry k (from 1) the last page (from 1) of class group k.
  // Only a layout with class breaks has entries beyond 0; a stopped one
  // ends with the last group that was closed by a break.
  QVector<int> m_arrGroupEnd{0};
  int intLabels = 0;       // labels drawn, copies and attachment labels included
  int intEntries = 0;      // the count booked: table labels, queue entries or result rows
  bool blnBooked = false;  // job 210 and log 20010 both written
  // Database reads of the layout (modes 1 and 2): copy rows and records,
  // a read of a batch counted once.
  int intCopyReads = 0;
  int intRecordLoads = 0;

  bool blnDone() const { return status == SpineLabelStatus::LaidOut; }
  bool blnHasGroups() const { return m_arrGroupEnd.size() > 1; }
};

// Lays the source out: the geometry, the page walk (modes 1 and 2 start at
// m_intBeginRow / m_intBeginCol of page 1), each entry as NumPerItem
// identical labels and one more for accompanying material when the
// template's Attachment is 1, class breaks in call-number order, the
// hand-off text; then, when it went to its end and at least one entry was
// laid out, job "210" (n, n x NumPerItem, 0) and log "20010" (data3 n).
// Shows nothing: subReportSpineLabelLayout does.
SpineLabelLayout layOutSpineLabels(const SpineLabelRequest &request, const TextMeasurer &measurer);

// Shows what a refused or stopped layout has to say: its message, or the
// database failure through LIB_ReportError. Nothing for a layout that
// went to its end.
void subReportSpineLabelLayout(const SpineLabelLayout &layout);

// --- The rules the layout applies, for the designer's sample and tests ---

// BookMarkCallNoCut: after the first separator, the text up to the first
// "*", else up to the first "-" (the whole call number searched when it
// has no separator); otherwise unchanged.
QString strCutCallNo(const QString &callNo, const QString &separator);
// The call number broken into lines by CallNoReturn (0 to 3): the breaks
// are CR, the one break of value 1 with equal separators CR LF.
QString strBreakCallNo(const QString &callNo, short callNoReturn, const CallNoSeparators &sep);
// Year "-" volume when both are there, either alone, or "".
QString strYearVolume(const QString &year, const QString &volume);

}  // namespace orvelt::printing
