/*
 * Turns a request into pages of placed spine labels, measured in twips, without drawing anything.
 * layOutSpineLabels runs a Layout, which first fixes the grid of the sheet, then goes through the
 * entries of one of three sources, composes the texts of each and places its labels through a
 * PageWalk. Copies and records are read ahead in batches and cached for that one layout. A stop
 * midway keeps the labels already placed and leaves its reason in the status, for
 * subReportSpineLabelLayout to show. Cutting and breaking call numbers are functions of the text
 * alone.
 */
#include "printing/core/spinelabellayout.h"

#include <QHash>

#include <algorithm>
#include <cmath>

#include "common/codetables.h"
#include "common/db.h"
#include "common/dbstatement.h"
#include "common/environment.h"
#include "common/errorreport.h"
#include "common/messages.h"
#include "common/rights.h"
#include "common/settingsregistry.h"
#include "common/strutil.h"
#include "common/u8.h"
#include "marc/displayitem.h"
#include "marc/marcload.h"
#include "marc/marcrecord.h"

namespace orvelt::printing {

namespace {

const QChar kCR(13);
// Takes the place of year and volume and of the location when the site masks these items.
const QString kMask = QString::fromUtf8("■■■■■■■■■");

// Whole twips as the layout rounds them: halves to even.
qint64 roundTwips(double v) {
  return qint64(std::nearbyint(v));
}

// What a copy's bibliographic record gives its labels, read once per
// record and layout.
struct RecordTexts {
  bool blnUsMarc = false;
  QString strDocMark;  // CNMARC 200$b, USMARC 245$h
  QString strPeriod;   // CNMARC 210$d, USMARC the record's year
  QString str907h;
  QString str960g;
  QString str960d;
  bool blnAttachment = false;  // CNMARC 215$e, USMARC 300$e
};

// The reset before each look-up makes its result independent of the look-ups made earlier.
QString firstSubfield(const typMarcRecord &record, const char *spec) {
  subResetFieldCursor();
  return strGetNextSubField(record, QString::fromLatin1(spec));
}

RecordTexts recordTexts(typMarcRecord &record) {
  RecordTexts t;
  typMarcCursor cursor;
  MarcCursorScope scope(cursor);
  // Every type other than "U" is read with the CNMARC fields.
  t.blnUsMarc = record.strMarcType == u"U";
  if (t.blnUsMarc) {
    t.strDocMark = firstSubfield(record, "245h");
    subResetFieldCursor();
    t.strPeriod = strGetDisplayItem(record, 8);
    t.blnAttachment = !firstSubfield(record, "300e").isEmpty();
  } else {
    t.strDocMark = firstSubfield(record, "200b");
    t.strPeriod = firstSubfield(record, "210d");
    t.blnAttachment = !firstSubfield(record, "215e").isEmpty();
  }
  t.str907h = firstSubfield(record, "907h");
  t.str960g = firstSubfield(record, "960g");
  t.str960d = firstSubfield(record, "960d");
  return t;
}

// The texts of one source entry: items 1 to 8, what the hand-off carries,
// and whether it has accompanying material.
struct EntryTexts {
  std::array<QString, 8> arrItem;
  QString strMetaCallNo;
  QString strMetaBarcode;
  bool blnAttachment = false;
};

// A copy row of modes 1 and 2, columns as the layout reads them.
struct CopyRow {
  QString callNo, year, volume, location, propNo, barcode, marcNo, eighth;
};

// The document mark of "the eighth column" is the check time in the
// check-time order, whose rows carry it after the shelf number, and the
// shelf number in the other orders.
int eighthColumnOf(const typSelectResult &r) {
  for (int f = 8; f < r.intFieldCount; ++f)
    if (r.fieldName(f).compare(QLatin1String("check_time"), Qt::CaseInsensitive) == 0) return f;
  return 7;
}

// Columns are taken by position, so the pointer list has to follow the column order of the SELECT
// statements. Columns the result does not have leave their fields empty.
CopyRow copyRowOf(const typSelectResult &r, int record) {
  CopyRow c;
  QString *cols[8] = {&c.callNo, &c.year,    &c.volume, &c.location,
                      &c.propNo, &c.barcode, &c.marcNo, &c.eighth};
  for (int f = 0; f < 7; ++f)
    if (f < r.intFieldCount) *cols[f] = r.text(f, record);
  const int eighth = eighthColumnOf(r);
  if (eighth < r.intFieldCount) c.eighth = r.text(eighth, record);
  return c;
}

QStringList linesOf(const QString &text) {
  QString t = text;
  // The pair has to be folded before the single line feed, or each CR LF would count as two breaks
  // and add an empty line. "A\r\nB\nC" gives three lines; an empty text gives one empty line.
  t.replace(QStringLiteral("\r\n"), QString(kCR));
  t.replace(QChar(10), kCR);
  return t.split(kCR);
}

// One print item measured at a font: its lines and their block.
struct Measured {
  QVector<double> widths;
  double w = 0;
  double lineHeight = 0;
  double h = 0;
};

// The block is as wide as its widest line and as high as all its lines, empty ones included. The
// separate widths are kept so that each line can be aligned later.
Measured measure(const QStringList &lines, const CardFont &font, const TextMeasurer &m) {
  Measured r;
  r.lineHeight = m.dblLineHeight(font);
  for (const QString &l : lines) {
    const double w = m.dblTextWidth(l, font);
    r.widths << w;
    r.w = std::max(r.w, w);
  }
  r.h = r.lineHeight * double(lines.size());
  return r;
}

// The page walk: positions row by row, column by column; a new page only
// when a label needs one, so that a full last page leaves none empty after
// it. On page 1 of modes 1 and 2 the positions before the start are left.
class PageWalk {
 public:
  PageWalk(SpineLabelLayout &out, int rows, int cols, bool skipStart, int beginRow, int beginCol)
      : m_out(out), m_rows(rows), m_cols(cols) {
    // The first page exists from the start, so a layout without entries still has one page.
    m_out.arrPages.push_back({});
    if (!skipStart) return;
    // Rows before the start row, then columns before the start column.
    if (beginRow > 1) {
      // A start row beyond the grid leaves page 1 empty and ignores the start column; labels then
      // begin in the first position of page 2.
      if (qint64(beginRow) - 1 >= rows) {
        m_pending = true;
        return;
      }
      m_row = beginRow - 1;
    }
    if (beginCol > 1) {
      // A start column beyond the grid moves on to the next row. Within it, start row 2 and column
      // 3 become the zero-based position 1, 2.
      if (qint64(beginCol) - 1 >= cols) {
        nextRow();
      } else {
        m_col = beginCol - 1;
      }
    }
  }

  // The position the next label goes to, the page made when needed.
  SpineLabelPage &page() {
    if (m_pending) {
      m_out.arrPages.push_back({});
      m_pending = false;
    }
    return m_out.arrPages.back();
  }
  int row() const { return m_row; }
  int col() const { return m_col; }

  void advance() {
    if (++m_col >= m_cols) nextRow();
  }
  // A class break: the group ends with the page it is on, the next begins
  // a page of its own.
  int breakPage() {
    // The page count is also the number, from 1, of the group's last page. If that page has just
    // been filled, m_pending is already set, and setting it again adds no blank page.
    const int last = int(m_out.arrPages.size());
    m_row = m_col = 0;
    m_pending = true;
    return last;
  }
  int pageCount() const { return int(m_out.arrPages.size()); }

 private:
  // Only marks that a new page is due; page() adds it once a label really arrives.
  void nextRow() {
    m_col = 0;
    if (++m_row >= m_rows) {
      m_row = 0;
      m_pending = true;
    }
  }

  SpineLabelLayout &m_out;
  int m_rows, m_cols;
  int m_row = 0, m_col = 0;
  bool m_pending = false;
};

// Serves a single run. It holds references to the request, the measurer and the result, which must
// outlive it, and writes status, counters and pages straight into the result.
class Layout {
 public:
  Layout(const SpineLabelRequest &req, const TextMeasurer &m, SpineLabelLayout &out)
      : m_req(req), m_p(req.param), m_m(m), m_out(out) {}

  void run();

 private:
  // The item texts of the entry; false when the layout stops there.
  void tableEntry(int row, EntryTexts &e);
  bool copyEntry(CopyRow copy, EntryTexts &e);
  bool recordOf(const QString &marcNo, const RecordTexts **texts);
  // Has to cover every use copyEntry makes of the record: items 1 and 7 and the accompanying
  // material. An item that newly draws on the record must be added here, or it would be composed
  // from empty texts.
  bool needsRecord() const {
    return m_p.arrPrintItem[0].intPrint == 1 || m_p.arrPrintItem[6].intPrint == 1 ||
           m_p.intAttachment == 1;
  }
  // Reads ahead the records of the numbers not read yet, in batches; what
  // the batch leaves out recordOf loads alone, so results and failures stay
  // those of single loads.
  void prefetchRecords(const QStringList &marcNos);
  bool readCopy(const QString &propNo, CopyRow *row, bool *found);
  // The copy rows of the queue entries from `from` on, one statement per
  // batch; an entry not among them is read alone, so a missing copy or a
  // failure stops the layout at the entry it would stop at unbatched.
  bool queueCopy(int from, CopyRow *row, bool *found);

  // The printed items of the entry, placed at the label's corner (0, 0).
  QVector<SpineLabelText> drawnItems(const EntryTexts &e) const;
  void placeLabels(const EntryTexts &e, int entry, PageWalk &walk);

  const SpineLabelRequest &m_req;
  const typBookMarkParam &m_p;
  const TextMeasurer &m_m;
  SpineLabelLayout &m_out;
  // Texts already extracted, by record number. m_prefetched holds whole records read ahead; each
  // is taken out and reduced to its texts on first use.
  QHash<QString, RecordTexts> m_records;
  QHash<QString, typMarcRecord> m_prefetched;
  QHash<QString, CopyRow> m_copies;  // the batch read ahead
  int m_copiesTo = 0;                // queue entries before it are in the batch
  // The default-rule texts last composed for items 1 and 7, for the hand-off.
  QString m_strMetaDocMark, m_strMetaPeriod;
};

// Columns 0 to 6 of the row are items 1 to 7, and any text in column 7 marks accompanying
// material. A short row gives empty texts, because value() allows an index past the end.
void Layout::tableEntry(int row, EntryTexts &e) {
  const QStringList &label = m_req.arrLabelText[row];
  for (int i = 0; i < 7; ++i) e.arrItem[size_t(i)] = label.value(i);
  e.arrItem[1] = strBreakCallNo(label.value(1), m_p.intCallNoReturn, m_req.separators);
  e.arrItem[7] = m_p.strCustomText;
  e.blnAttachment = !label.value(7).isEmpty();
  m_strMetaDocMark = label.value(0);
  m_strMetaPeriod = label.value(6);
  e.strMetaCallNo = label.value(1);
  e.strMetaBarcode = label.value(5);
}

// Looks among the extracted texts, then among the records read ahead, and only then loads the
// record alone. The pointer handed out leads into m_records and may dangle after the next
// insertion, so it has to be used before another record is asked for.
bool Layout::recordOf(const QString &marcNo, const RecordTexts **texts) {
  auto it = m_records.constFind(marcNo);
  if (it == m_records.constEnd() && m_prefetched.contains(marcNo)) {
    typMarcRecord record = m_prefetched.take(marcNo);
    it = m_records.insert(marcNo, recordTexts(record));
  }
  if (it == m_records.constEnd()) {
    int read = 0;
    typMarcRecord record = GetMarcFromDB(marcNo, &read);
    ++m_out.intRecordLoads;
    // A record that is not there gives empty texts; a failed read stops.
    if (read < 0 && g_intErrKind != ErrNone) {
      m_out.status = SpineLabelStatus::DatabaseFailed;
      return false;
    }
    // A record that was not found is stored as well, so further copies of it cause no second read.
    it = m_records.insert(marcNo, recordTexts(record));
  }
  *texts = &*it;
  return true;
}

// Does nothing when no item needs the record. Empty numbers, duplicates and records already held
// are left out, and the whole batch counts as one load.
void Layout::prefetchRecords(const QStringList &marcNos) {
  if (!needsRecord()) return;
  QStringList wanted;
  for (const QString &no : marcNos)
    if (!no.isEmpty() && !m_records.contains(no) && !m_prefetched.contains(no) &&
        !wanted.contains(no))
      wanted << no;
  if (wanted.isEmpty()) return;
  ++m_out.intRecordLoads;
  intGetMarcsFromDB(wanted, m_prefetched);
}

bool Layout::copyEntry(CopyRow copy, EntryTexts &e) {
  const SpineLabelSiteVariants &v = m_req.variants;
  // Cutting comes before everything else, so the printed item and the hand-off both get the
  // shortened call number. The row is passed by value for this change.
  if (v.intCallNoCut == 1) copy.callNo = strCutCallNo(copy.callNo, m_req.separators.strCallNo);
  // Stands in when no record is needed, so the code below can read rec without testing it.
  const RecordTexts empty;
  const RecordTexts *rec = &empty;
  if (needsRecord() && !recordOf(copy.marcNo, &rec)) return false;

  if (m_p.arrPrintItem[0].intPrint == 1) {
    // The hand-off keeps the record's own document mark, whichever text the site variant prints.
    m_strMetaDocMark = rec->strDocMark;
    switch (v.intDocMark) {
      case 1:
        e.arrItem[0] = rec->str907h;
        break;
      case 2:
        e.arrItem[0] = v.strDocMarkText;
        break;
      case 3:
        e.arrItem[0] = copy.eighth;
        break;
      default:
        e.arrItem[0] = rec->strDocMark;
    }
  }
  e.arrItem[1] = strBreakCallNo(copy.callNo, m_p.intCallNoReturn, m_req.separators);
  e.arrItem[2] = v.intMaskItems == 1 ? kMask : strYearVolume(copy.year, copy.volume);
  e.arrItem[3] = v.intMaskItems == 1 ? kMask : strLocationName(copy.location);
  e.arrItem[4] = copy.propNo;
  e.arrItem[5] = copy.barcode;
  if (m_p.arrPrintItem[6].intPrint == 1) {
    m_strMetaPeriod = rec->strPeriod;
    e.arrItem[6] = rec->strPeriod;
    // Only the printed text changes here; the hand-off keeps the period set above. The queue takes
    // the date from 960$g, the copy rows from 960$d.
    if (v.intPeriodItem == 1)
      e.arrItem[6] =
          u8("入藏日期#") + (m_req.m_iMode == SpineLabelQueue ? rec->str960g : rec->str960d);
  }
  e.arrItem[7] = m_p.strCustomText;
  e.blnAttachment = rec->blnAttachment;
  e.strMetaCallNo = copy.callNo;
  e.strMetaBarcode = copy.barcode;
  return true;
}

// Two results are kept apart: false means the read failed and the status is set, while true with
// *found false means there is no such copy.
bool Layout::readCopy(const QString &propNo, CopyRow *row, bool *found) {
  DbStatement st = DbStatement::sql(
      u"select call_no,year,vol_peri,dis_location,prop_no,bar_code,marc_rec_no,shelf_no "
      u"from indi_acct where prop_no=");
  st.text(propNo);
  typSelectResult r;
  ++m_out.intCopyReads;
  g_intDbRet = LIB_DB_Select(st, r);
  if (g_intDbRet < 0) {
    m_out.status = SpineLabelStatus::DatabaseFailed;
    return false;
  }
  *found = r.lngRecordCount > 0;
  if (*found) *row = copyRowOf(r, 0);
  return true;
}

// `from` counts from 1 and must not decrease, since each batch replaces the one before. A queue of
// 450 read from the start is fetched as entries 1 to 200, 201 to 400 and 401 to 450.
bool Layout::queueCopy(int from, CopyRow *row, bool *found) {
  constexpr int kBatch = 200;
  const QVector<typQueueEntry> &queue = m_req.arrQueue;
  const QString &propNo = queue[from - 1].strText;
  if (from > m_copiesTo) {
    m_copies.clear();
    m_copiesTo = std::min(int(queue.size()), from + kBatch - 1);
    DbStatement st = DbStatement::sql(
        u"select call_no,year,vol_peri,dis_location,prop_no,bar_code,marc_rec_no,shelf_no "
        u"from indi_acct where prop_no in (");
    for (int i = from; i <= m_copiesTo; ++i) {
      if (i > from) st.append(u",");
      st.text(queue[i - 1].strText);
    }
    st.append(u")");
    typSelectResult r;
    ++m_out.intCopyReads;
    // A failed batch leaves every entry of it to its own read.
    if (LIB_DB_Select(st, r) >= 0) {
      QStringList marcNos;
      for (int k = 0; k < r.lngRecordCount; ++k) {
        CopyRow c = copyRowOf(r, k);
        marcNos << c.marcNo;
        // The first row of an accession number wins, as in readCopy. The record number is noted
        // before the row is moved away.
        if (!m_copies.contains(c.propNo)) m_copies.insert(c.propNo, std::move(c));
      }
      prefetchRecords(marcNos);
    }
  }
  // The map compares exact text, so a number the database gives back in another spelling is not
  // found here and gets its own read.
  const auto it = m_copies.constFind(propNo);
  if (it == m_copies.constEnd()) return readCopy(propNo, row, found);
  *row = *it;
  *found = true;
  return true;
}

// Composed once per entry with the label's corner at the origin; placeLabels shifts a copy to each
// position.
QVector<SpineLabelText> Layout::drawnItems(const EntryTexts &e) const {
  QVector<SpineLabelText> out;
  const SpineLabelGeometry &g = m_out.geometry;
  for (int i = 0; i < 8; ++i) {
    const typBookMarkPrintItem &item = m_p.arrPrintItem[size_t(i)];
    if (item.intPrint != 1) continue;
    SpineLabelText t;
    t.intItem = short(i + 1);
    t.arrLines = linesOf(e.arrItem[size_t(i)]);
    t.font.strName = item.strFontName;
    t.font.dblSize = item.intFontSize;
    t.font.blnBold = item.intFontBold != 0;
    t.font.blnItalic = item.intFontItalic != 0;
    Measured ms = measure(t.arrLines, t.font, m_m);
    if (m_p.intAutoSize == 1) {
      // A fixed left position uses up part of the label's width, so it counts towards the fit;
      // centred text has the full width. Only the width makes the font shrink, never the height.
      const double extra = m_p.intCenter != 0 ? item.intLeft : 0;
      // The last size tried may lie below 6 points (from 12: ... 6, 5.25).
      while (ms.w + extra > g.intLabelWidth && t.font.dblSize >= 6) {
        t.font.dblSize -= 0.75;
        // Widths, line height and block all depend on the font, so the whole item is measured
        // again.
        ms = measure(t.arrLines, t.font, m_m);
      }
    }
    t.arrLineWidths = ms.widths;
    t.dblLineHeight = ms.lineHeight;
    t.blnLeftAligned = m_p.intCallNoAlign == 1;
    // Zero is the value that centres; any other uses the template's position. On a label 1000
    // wide, a block of 600 starts at 200. intCenterV works likewise for the height.
    const double x = m_p.intCenter != 0 ? item.intLeft : (g.dblLabelWidth - ms.w) / 2;
    const double y = m_p.intCenterV != 0 ? item.intTop : (g.dblLabelHeight - ms.h) / 2;
    // The position comes from the measured size, so the additional tenth extends to the right and
    // downwards only.
    t.rect = QRectF(x, y, 1.1 * ms.w, 1.1 * ms.h);
    out << t;
  }
  return out;
}

void Layout::placeLabels(const EntryTexts &e, int entry, PageWalk &walk) {
  const QVector<SpineLabelText> items = drawnItems(e);
  // Document mark, period, call number and barcode, closed by a semicolon. It is appended for each
  // label, so an entry with three labels appears three times.
  const QString meta = m_strMetaDocMark + u',' + m_strMetaPeriod + u',' + e.strMetaCallNo + u',' +
                       e.strMetaBarcode + u';';
  // With two labels per copy, accompanying material makes it three, provided the template asks for
  // that extra label.
  const int count = m_p.intNumPerItem + (m_p.intAttachment == 1 && e.blnAttachment ? 1 : 0);
  const SpineLabelGeometry &g = m_out.geometry;
  for (int k = 0; k < count; ++k) {
    SpineLabelPage &page = walk.page();
    SpineLabel label;
    label.intRow = walk.row();
    label.intCol = walk.col();
    // Labels are spaced by the rounded size, while the offset comes from the exact one. The
    // product is formed in 64 bits so that it cannot overflow an int.
    label.ptCorner = QPointF(double(qint64(walk.col()) * g.intLabelWidth) + g.dblOffsetX,
                             double(qint64(walk.row()) * g.intLabelHeight) + g.dblOffsetY);
    label.intEntry = entry;
    label.arrTexts = items;
    for (SpineLabelText &t : label.arrTexts) t.rect.translate(label.ptCorner);
    page.arrLabels << std::move(label);
    m_out.m_MetaBookMark += meta;
    ++m_out.intLabels;
    walk.advance();
  }
}

// The checks come first because the page walk needs a grid of at least one row and column. An
// early return inside the loops skips the closing group end and the booking, so a layout that
// stopped is never booked.
void Layout::run() {
  const short mode = m_req.m_iMode;
  if (mode != SpineLabelTable && mode != SpineLabelQueue && mode != SpineLabelCopies) return;
  m_out.sizPaperTwips = m_req.sizPaperTwips;
  m_out.status = spineLabelGeometry(m_p, m_req.sizPaperTwips, &m_out.geometry);
  if (m_out.status == SpineLabelStatus::PaperTooSmall) {
    m_out.strMessage = u8("E打印机自定义纸张过小，请重新设置。");
    return;
  }
  if (m_out.status == SpineLabelStatus::LabelSizeZero) {
    m_out.strMessage = u8("E书标的宽度和高度不能为零。");
    return;
  }
  // A source entry would never be left (the designer refuses it; a
  // hand-edited template can hold it).
  if (m_p.intNumPerItem <= 0) {
    m_out.status = SpineLabelStatus::NoLabelsPerCopy;
    m_out.strMessage = u8("E书标个数不能为零。");
    return;
  }

  // A class is the first character of the call number. Breaks are made only for type 1, the value
  // intSortLabels returns for the call number column; in another order neighbouring classes could
  // alternate and start page after page.
  const bool classBreaks = mode != SpineLabelTable && m_p.intCallNoStop == 1 && m_req.m_iType == 1;
  PageWalk walk(m_out, m_out.geometry.intRows, m_out.geometry.intCols, mode != SpineLabelTable,
                m_req.m_intBeginRow, m_req.m_intBeginCol);
  int laidOut = 0;

  if (mode == SpineLabelTable) {
    // The last row of the table is not laid out: 5 rows give 4 entries, and a table of one row or
    // none gives none.
    const int n = std::max(0, int(m_req.arrLabelText.size()) - 1);
    m_out.intEntries = n;
    for (int row = 0; row < n; ++row) {
      EntryTexts e;
      tableEntry(row, e);
      placeLabels(e, row, walk);
      ++laidOut;
    }
  } else if (mode == SpineLabelQueue) {
    const QVector<typQueueEntry> &queue = m_req.arrQueue;
    const int n = int(queue.size());
    m_out.intEntries = n;
    // Queue entries are counted from 1, so a start of 0 or less means the first, and queue[i]
    // further down is the entry after the current one.
    for (int i = std::max(1, m_req.m_iPrintStart); i <= n; ++i) {
      const typQueueEntry &entry = queue[i - 1];
      CopyRow copy;
      bool found = false;
      if (!queueCopy(i, &copy, &found)) return;
      if (!found) {
        m_out.status = SpineLabelStatus::CopyMissing;
        m_out.strMessage = u8("E财产号%1没有馆藏记录，书标排版已停止。").arg(entry.strText);
        return;
      }
      EntryTexts e;
      if (!copyEntry(copy, e)) return;
      placeLabels(e, i, walk);
      ++laidOut;
      // Compares the call numbers held in the queue, not those just read from the database. The
      // last entry has no successor and never breaks.
      if (classBreaks && i < n && queue[i].strCallNo.left(1) != entry.strCallNo.left(1))
        m_out.m_arrGroupEnd << walk.breakPage();
    }
  } else {
    const typSelectResult &rows = m_req.varLabelCopies;
    const int n = rows.lngRecordCount;
    m_out.intEntries = n;
    constexpr int kBatch = 200;
    // Copy rows are counted from 0, unlike queue entries.
    const int first = std::max(0, m_req.m_iPrintStart);
    for (int r = first; r < n; ++r) {
      // Batches are counted from the first row laid out: starting at row 10, records are read
      // ahead at rows 10, 210, 410 and so on.
      if ((r - first) % kBatch == 0) {
        QStringList marcNos;
        for (int k = r; k < std::min(n, r + kBatch); ++k) marcNos << copyRowOf(rows, k).marcNo;
        prefetchRecords(marcNos);
      }
      CopyRow copy = copyRowOf(rows, r);
      EntryTexts e;
      if (!copyEntry(copy, e)) return;
      placeLabels(e, r, walk);
      ++laidOut;
      if (classBreaks && r + 1 < n && rows.text(0, r + 1).left(1) != e.strMetaCallNo.left(1))
        m_out.m_arrGroupEnd << walk.breakPage();
    }
  }
  // Closes the last group. With breaks after pages 2 and 3 and five pages in all, the list reads
  // 2, 3, 5.
  if (classBreaks) m_out.m_arrGroupEnd << walk.pageCount();

  if (!m_req.blnBook || laidOut == 0) return;
  // The size of the whole source, including entries before the print start, not the number laid
  // out.
  const int n = m_out.intEntries;
  const int jobRet = intAddWorkerJobQty(QStringLiteral("210"), n, n * m_p.intNumPerItem, 0);
  const int logRet =
      intWriteOperLog(QStringLiteral("20010"), {}, {}, {}, {}, {}, QString::number(n));
  // Both calls have been made by now, so the log entry is attempted even when the job quantity
  // failed; only success of both counts as booked.
  m_out.blnBooked = jobRet == 0 && logRet == 0;
}

}  // namespace

// Uses the full sheet, margins included, because spineLabelGeometry subtracts the template's own
// margins.
QSize sizPaperTwips(const QPageLayout &layout) {
  const QSizeF mm = layout.fullRect(QPageLayout::Millimeter).size();
  return QSize(int(roundTwips(mm.width() * kTwipsPerMillimetre)),
               int(roundTwips(mm.height() * kTwipsPerMillimetre)));
}

SpineLabelSiteVariants spineLabelSiteVariants() {
  const SettingValues &s = settings();
  SpineLabelSiteVariants v;
  v.intDocMark = short(s.integer(QStringLiteral("BookMarkDocMark")));
  v.strDocMarkText = s.text(QStringLiteral("BookMarkDocMarkText"));
  v.intCallNoCut = short(s.integer(QStringLiteral("BookMarkCallNoCut")));
  v.intMaskItems = short(s.integer(QStringLiteral("BookMarkMaskItems")));
  v.intPeriodItem = short(s.integer(QStringLiteral("BookMarkPeriodItem")));
  return v;
}

// Only the first character of the parameter counts, and an empty one means a blank. The author
// separator falls back to "-" only when the setting is absent; one that is present but empty is
// used as it is.
CallNoSeparators callNoSeparators() {
  CallNoSeparators sep;
  const QString para = varGetSysPara(20).toString();
  sep.strCallNo = para.isEmpty() ? QStringLiteral(" ") : para.left(1);
  const SettingValues &s = settings();
  sep.strAuthor = s.contains(QStringLiteral("BM_AuthDiv")) ? s.text(QStringLiteral("BM_AuthDiv"))
                                                           : QStringLiteral("-");
  return sep;
}

// Fills in what comes from the configuration. The caller still has to supply the paper size, the
// start and the source that belongs to the mode.
SpineLabelRequest spineLabelRequest(short mode) {
  SpineLabelRequest r;
  r.m_iMode = mode;
  r.param = cardParams().g_typBookMarkParam;
  r.variants = spineLabelSiteVariants();
  r.separators = callNoSeparators();
  return r;
}

// Works out the grid inside the margins and centres it. With a usable width of 10000, labels of
// 3000 and no column count given, 3 columns fit and the 1000 left over puts the first one 500 from
// the left margin.
SpineLabelStatus spineLabelGeometry(const typBookMarkParam &p, QSizeF paper,
                                    SpineLabelGeometry *geometry) {
  SpineLabelGeometry &g = *geometry;
  g = SpineLabelGeometry{};
  const double usableHeight =
      paper.height() - p.dblTop * kTwipsPerMillimetre - p.dblBottom * kTwipsPerMillimetre;
  const double usableWidth =
      paper.width() - p.dblLeft * kTwipsPerMillimetre - p.dblRight * kTwipsPerMillimetre;
  g.dblLabelWidth = p.dblWidth * kTwipsPerMillimetre;
  g.dblLabelHeight = p.dblHeight * kTwipsPerMillimetre;
  const qint64 labelWidth = roundTwips(g.dblLabelWidth);
  const qint64 labelHeight = roundTwips(g.dblLabelHeight);
  // Also keeps the label size within the range of an int for the conversions below.
  if (!std::isfinite(usableHeight) || !std::isfinite(usableWidth) ||
      std::fabs(g.dblLabelWidth) > 1e9 || std::fabs(g.dblLabelHeight) > 1e9)
    return SpineLabelStatus::PaperTooSmall;
  g.intLabelWidth = int(labelWidth);
  g.intLabelHeight = int(labelHeight);
  // Rows and columns that fit: whole-number division of the rounded
  // lengths, which a label of no size cannot divide.
  if ((p.intRows == 0 && labelHeight == 0) || (p.intCols == 0 && labelWidth == 0))
    return SpineLabelStatus::LabelSizeZero;
  // A count from the template is taken as given, without checking that the labels fit; if they
  // exceed the usable area, the centring below moves the first label out past the margin.
  g.intRows = p.intRows != 0 ? p.intRows : int(roundTwips(usableHeight) / labelHeight);
  g.intCols = p.intCols != 0 ? p.intCols : int(roundTwips(usableWidth) / labelWidth);
  if (g.intRows < 1 || g.intCols < 1) return SpineLabelStatus::PaperTooSmall;
  g.dblOffsetX = (usableWidth - g.dblLabelWidth * g.intCols) / 2 + p.dblLeft * kTwipsPerMillimetre;
  g.dblOffsetY = (usableHeight - g.dblLabelHeight * g.intRows) / 2 + p.dblTop * kTwipsPerMillimetre;
  return SpineLabelStatus::LaidOut;
}

SpineLabelLayout layOutSpineLabels(const SpineLabelRequest &request, const TextMeasurer &measurer) {
  SpineLabelLayout out;
  Layout(request, measurer, out).run();
  return out;
}

// Kept apart from the layout, which itself shows no message. A database failure has no text of its
// own and goes through LIB_ReportError.
void subReportSpineLabelLayout(const SpineLabelLayout &layout) {
  if (layout.status == SpineLabelStatus::DatabaseFailed)
    LIB_ReportError();
  else if (!layout.strMessage.isEmpty())
    intShowMsg(layout.strMessage);
}

// Cuts at the first "*" after the separator, or at the first "-" if there is no "*". With "/" as
// separator "TP312/C21-2" becomes "TP312/C21", while "TP3-44/C21" stays whole because its hyphen
// comes before the separator. A "*" has precedence even behind a hyphen: "A/B-1*2" gives "A/B-1".
QString strCutCallNo(const QString &callNo, const QString &separator) {
  const qsizetype p = separator.isEmpty() ? -1 : callNo.indexOf(separator);
  // After the separator (or, without one, the whole call number).
  const qsizetype from = p < 0 ? 0 : p + separator.size();
  qsizetype at = callNo.indexOf(u'*', from);
  if (at < 0) at = callNo.indexOf(u'-', from);
  if (at < 0) return callNo;
  return callNo.left(at);
}

// Mode 1 breaks at the call number separator, mode 2 at the author separator, mode 3 at both. Mode
// 0, an unknown mode or a call number without the separator returns the text unchanged.
QString strBreakCallNo(const QString &callNo, short callNoReturn, const CallNoSeparators &sep) {
  const QString &s = sep.strCallNo;
  const QString &d = sep.strAuthor;
  const qsizetype p = s.isEmpty() ? -1 : callNo.indexOf(s);
  if (callNoReturn == 0 || p < 0) return callNo;
  const QString cr(kCR);
  const int afterP = int(p) + 1;  // 1-based position of the first separator
  int start = 0;
  switch (callNoReturn) {
    case 1:
      // With equal separators only the first one breaks: "A B C" becomes "A" and "B C".
      if (s == d) return callNo.left(p) + QStringLiteral("\r\n") + callNo.mid(p + s.size());
      return strReplaceStr(callNo, s, cr, start);
    case 2:
      if (s == d) {
        // The first separator is kept in the text, and only what follows it is searched for
        // breaks.
        const qsizetype keep = p + s.size();
        return callNo.left(keep) + strReplaceStr(callNo.mid(keep), s, cr, start);
      }
      // Starting from the first separator is meant for the author part; in "TP3-44 C21-2" the
      // hyphen at position 4 lies before the start, which is 7.
      start = afterP;
      return strReplaceStr(callNo, d, cr, start);
    case 3: {
      start = afterP;
      const QString t = strReplaceStr(callNo, d, cr, start);
      return strReplaceStr(t, s, cr, start);
    }
    default:
      return callNo;
  }
}

// The hyphen appears only between two texts: "2003" and "2" give "2003-2", one alone stands as it
// is, and two empty ones give an empty text.
QString strYearVolume(const QString &year, const QString &volume) {
  if (!year.isEmpty() && !volume.isEmpty()) return year + u'-' + volume;
  return year.isEmpty() ? volume : year;
}

}  // namespace orvelt::printing
