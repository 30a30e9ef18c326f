/*
 * Holds the label and card queues in one shared object, together with what fills and empties them:
 * additions from other windows, call number look-up, sorting, deletion, queue files and the range
 * query of the fill dialog. An addition opens the queue window, appends, marks the queue dirty and
 * refreshes the buttons. The vectors are public and announce nothing themselves, so code that
 * changes them has to emit queueChanged. The fill functions touch no queue; they hand back entries
 * for the caller to add.
 */
#include "printing/core/printqueue.h"

#include <QFile>
#include <QHash>

#include <algorithm>

#include "common/db.h"
#include "common/dbstatement.h"
#include "common/errorreport.h"
#include "common/messages.h"
#include "common/u8.h"
#include "marc/iso2709.h"
#include "marc/marcload.h"
#include "marc/marctextfile.h"
#include "platform/gbk.h"
#include "platform/prompter.h"

std::array<bool, 2> g_blnQueueDirty{};

namespace orvelt::printing {

// Built on the first call, so it is ready whatever the initialisation order of other statics.
PrintQueues &printQueues() {
  static PrintQueues queues;
  return queues;
}

// Neither the dirty flag nor the buttons are touched here; callers see to both after their last
// entry. An index other than 0 or 1 is dropped silently.
void PrintQueues::append(int index, const typQueueEntry &entry) {
  if (index != 0 && index != 1) return;
  lvPrintQueue[size_t(index)].append(entry);
  emit queueChanged(index);
}

// Each round gathers up to `batch` different accession numbers, queries them once and writes the
// call numbers back through the remembered rows. The position i carries on from round to round, so
// no label is looked at twice.
int PrintQueues::GetCallNo(int batch) {
  QVector<typQueueEntry> &labels = lvPrintQueue[0];
  const qsizetype n = labels.size();
  // With 0 the gathering loop would take no number and the pass would end without reading
  // anything.
  batch = std::max(1, batch);
  bool changed = false;
  int result = 0;
  qsizetype i = 0;
  while (i < n && i < labels.size()) {
    // The next batch: the accession numbers of labels without a call number.
    QVector<qsizetype> rows;
    QStringList numbers;
    for (; i < n && i < labels.size() && numbers.size() < batch; ++i)
      if (labels[i].strCallNo.isEmpty()) {
        rows << i;
        // Copies of one number share a place in the statement. With batch 2 and labels A, A, B, C
        // the first round asks for A and B and fills rows 0 to 2; the second asks for C.
        if (!numbers.contains(labels[i].strText)) numbers << labels[i].strText;
      }
    // The remaining labels all have call numbers; going on would build an IN list with nothing in
    // it.
    if (numbers.isEmpty()) break;
    DbStatement st = DbStatement::sql(u"SELECT prop_no, call_no FROM indi_acct WHERE prop_no");
    if (numbers.size() == 1) {
      st.append(u"=").text(numbers.first());
    } else {
      st.append(u" IN (");
      for (qsizetype k = 0; k < numbers.size(); ++k) {
        if (k > 0) st.append(u",");
        st.text(numbers[k]);
      }
      st.append(u")");
    }
    typSelectResult r;
    g_intDbRet = LIB_DB_Select(st, r);
    if (g_intDbRet < 0) {
      LIB_ReportError();
      result = -1;
      break;
    }
    QHash<QString, QString> found;
    // When several copies carry the same accession number, the first row returned wins.
    for (int k = 0; k < r.lngRecordCount; ++k)
      if (!found.contains(r.text(0, k))) found.insert(r.text(0, k), r.text(1, k));
    for (qsizetype row : rows) {
      const QString callNo = found.value(labels[row].strText);
      // A number that is unknown or has no call number leaves the label empty, so a later pass
      // asks for it again.
      if (!callNo.isEmpty()) {
        labels[row].strCallNo = callNo;
        changed = true;
      }
    }
  }
  // Emitted once for the whole pass, and also after a failed batch, since earlier batches may have
  // filled labels.
  if (changed) emit queueChanged(0);
  return result;
}

// The signal goes out even when the state is unchanged, so a listener can rely on one per call.
void PrintQueues::ButtonEnable(int index) {
  if (index != 0 && index != 1) return;
  const bool on = !lvPrintQueue[size_t(index)].isEmpty();
  m_buttons[size_t(index)] = on;
  emit buttonsChanged(index, on);
}

// The buttons are not refreshed here: buttonsEnabled keeps its last answer until ButtonEnable runs
// again.
void PrintQueues::clear() {
  for (int i = 0; i < 2; ++i) {
    lvPrintQueue[size_t(i)].clear();
    emit queueChanged(i);
  }
  lstMarc.clear();
  lstItem.clear();
}

void PrintQueues::closeQueues() {
  for (int i = 0; i < 2; ++i) {
    lvPrintQueue[size_t(i)].clear();
    emit queueChanged(i);
  }
  g_blnQueueDirty = {false, false};
  // A window opened again has lists of its own: its first sort ascends.
  m_descending = true;
}

// Rows are removed from the highest down so that the lower indices stay valid. For {3, 1, 3} row 3
// goes, then row 1, and the result is 2. Without dropping the duplicate, the entry that moved up
// into row 3 would go as well. Rows outside the queue are ignored.
int PrintQueues::intDeleteRows(int index, QList<int> rows) {
  if (index != 0 && index != 1) return 0;
  QVector<typQueueEntry> &q = lvPrintQueue[size_t(index)];
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  int removed = 0;
  for (qsizetype k = rows.size() - 1; k >= 0; --k)
    if (rows[k] >= 0 && rows[k] < q.size()) {
      q.removeAt(rows[k]);
      ++removed;
    }
  if (removed > 0) {
    g_blnQueueDirty[size_t(index)] = true;
    emit queueChanged(index);
  }
  ButtonEnable(index);
  return removed;
}

// The direction flips before sorting, and a column other than 1 sorts by accession number. The
// sort is stable, so entries with equal keys keep the order they had, whichever the direction.
short PrintQueues::intSortLabels(int column) {
  m_descending = !m_descending;
  const bool byCallNo = column == 1;
  const bool down = m_descending;
  std::stable_sort(lvPrintQueue[0].begin(), lvPrintQueue[0].end(),
                   [byCallNo, down](const typQueueEntry &a, const typQueueEntry &b) {
                     const QString &x = byCallNo ? a.strCallNo : a.strText;
                     const QString &y = byCallNo ? b.strCallNo : b.strText;
                     // Descending swaps the operands instead of negating the result: equal entries
                     // must compare false both ways, as std::stable_sort requires.
                     return down ? y < x : x < y;
                   });
  emit queueChanged(0);
  return byCallNo ? 1 : 0;
}

namespace {
// Empty until setPrintQueueOpener is called; until then openQueueWindow does nothing and additions
// still reach the queue.
std::function<void()> &queueOpener() {
  static std::function<void()> f;
  return f;
}
void openQueueWindow() {
  if (queueOpener()) queueOpener()();
}
}  // namespace

void setPrintQueueOpener(std::function<void()> opener) {
  queueOpener() = std::move(opener);
}

// The window comes first so that, once listening, it receives the signal of every entry. The flag
// is set even for an empty list.
void subQueueSpineLabels(const QVector<typQueueEntry> &entries) {
  openQueueWindow();
  PrintQueues &q = printQueues();
  for (const typQueueEntry &e : entries) q.append(0, e);
  g_blnQueueDirty[0] = true;
  q.ButtonEnable(0);
}

void subQueueCard(const QString &strMarcNo) {
  openQueueWindow();
  PrintQueues &q = printQueues();
  q.append(1, {strMarcNo, {}});
  // This serves the label queue, not the card just added. Its result can be ignored because a
  // failure has already been reported and the card stays queued.
  q.GetCallNo();
  g_blnQueueDirty[1] = true;
  q.ButtonEnable(1);
}

// Row 0 is never taken: 4 rows give entries for rows 1 to 3, and a current row of 0 gives none.
// The order of the two cells matters, as the accession number in column 2 becomes strText.
QVector<typQueueEntry> arrHoldingsQueueEntries(int rows, int currentRow, bool everyRow,
                                               const std::function<QString(int, int)> &cell) {
  QVector<typQueueEntry> out;
  if (everyRow) {
    out.reserve(std::max(0, rows - 1));
    for (int r = 1; r < rows; ++r) out.append({cell(r, 2), cell(r, 1)});
  } else if (currentRow >= 1 && currentRow < rows) {
    out.append({cell(currentRow, 2), cell(currentRow, 1)});
  }
  return out;
}

}  // namespace orvelt::printing

namespace orvelt::printing {

namespace {

void showFileError(const QString &text) {
  intShowMsg(QStringLiteral("E") + text);
}

}  // namespace

// Writes the entries one by one and gives up at the first failed write, discarding the new file. A
// record that yields no line is not a failure: it is collected, the rest is saved, the flag is
// cleared and a warning names what was left out. An empty queue returns -1 without a message.
int intSaveQueueFile(int index, const QString &fileName, int labelView, bool gbkMarc,
                     QStringList *leftOut) {
  if (leftOut) leftOut->clear();
  if (index != 0 && index != 1) return -1;
  const QVector<typQueueEntry> &q = printQueues().lvPrintQueue[size_t(index)];
  if (q.isEmpty()) return -1;
  orvelt::marc::MarcTextFile file(fileName, false, orvelt::marc::MarcTextFile::Mode::Replace);
  if (!file.open()) {
    showFileError(file.errorString());
    return -1;
  }
  bool ok = true;
  QStringList skipped;
  if (index == 1 && gbkMarc) {
    for (const typQueueEntry &e : q) {
      int read = -1;
      const typMarcRecord r = GetMarcFromDB(e.strText, &read);
      // The record is built only from a clean read with at least one field; everything else
      // becomes an empty text, which counts as refused below.
      const QString iso = read == 0 && r.intFieldCount > 0 ? strBuildIso2709(r) : QString();
      // A record that cannot be read or written gets no line at all.
      const orvelt::marc::MarcTextFile::Line line =
          iso.isEmpty() ? orvelt::marc::MarcTextFile::Line::Refused : file.writeRecord(iso);
      if (line == orvelt::marc::MarcTextFile::Line::Failed) {
        ok = false;
        break;
      }
      if (line == orvelt::marc::MarcTextFile::Line::Refused) skipped << e.strText;
    }
  } else {
    const bool callNos = index == 0 && labelView == 1;
    ok = file.writeLine(QString::fromLatin1(index == 1 ? kMarcHeader
                                            : callNos  ? kCallHeader
                                                       : kPropHeader));
    for (qsizetype i = 0; ok && i < q.size(); ++i)
      ok = file.writeLine(callNos ? q[i].strCallNo : q[i].strText);
  }
  // close is tried only when every write succeeded. The error text is fetched before discard so
  // that discarding cannot alter what is shown.
  if (!ok || !file.close()) {
    const QString error = file.errorString();
    file.discard();
    showFileError(error);
    return -1;
  }
  g_blnQueueDirty[size_t(index)] = false;
  if (leftOut) *leftOut = skipped;
  if (!skipped.isEmpty())
    intShowMsg(u8("W以下记录无法读取，没有写入文件 %1：%2").arg(fileName, skipped.join(u8("、"))));
  return 0;
}

// Takes the first copy found. Callers test only for an empty result, since the message has been
// shown by then.
QString strPropNoFromBarcode(const QString &barcode) {
  DbStatement st = DbStatement::sql(u"SELECT prop_no FROM indi_acct WHERE bar_code=");
  st.text(barcode);
  typSelectResult r;
  g_intDbRet = LIB_DB_Select(st, r);
  if (g_intDbRet < 0) {
    LIB_ReportError();
    return {};
  }
  if (r.lngRecordCount > 0) return r.text(0, 0);
  intShowMsg(u8("E条码号 ") + barcode + u8(" 未找到记录"));
  return {};
}

// The file is read completely and its header checked before the queue is touched, so a return of
// -1 or 1 leaves the queue as it was, even with replace.
int intReadQueueFile(int index, const QString &fileName, bool replace,
                     const std::function<void()> &yield) {
  if (index != 0 && index != 1) return -1;
  QFile f(fileName);
  if (!f.open(QIODevice::ReadOnly)) {
    showFileError(u8("无法读取文件 %1：%2").arg(fileName, f.errorString()));
    return -1;
  }
  const QByteArray bytes = f.readAll();
  if (f.error() != QFileDevice::NoError) {
    showFileError(u8("无法读取文件 %1：%2").arg(fileName, f.errorString()));
    return -1;
  }
  f.close();
  // Splitting the raw bytes is sound because the second byte of a GBK character is never a line
  // feed. "Prop\r\nA1\r\n" splits into three parts, the last of them empty and dropped below.
  QList<QByteArray> lines = bytes.split('\n');
  // The CR LF after the last line ends it; it starts no line of its own.
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  auto lineAt = [&lines](qsizetype i) {
    QByteArray b = lines[i];
    if (b.endsWith('\r')) b.chop(1);
    return gbk::decode(b);
  };
  // Compared as it stands, without trimming or upper-casing: "prop" is no header and would be
  // looked up as a barcode.
  const QString first = lines.isEmpty() ? QString() : lineAt(0);
  if (index == 1 && first != QLatin1String(kMarcHeader)) {
    PromptRequest req;
    req.type = u'Q';
    req.icon = PromptIcon::Question;
    req.text = u8("不支持的文件格式！");
    req.buttons = PromptButtons::Ok;
    prompter().ask(req);
    return 1;
  }
  PrintQueues &q = printQueues();
  if (replace) {
    q.lvPrintQueue[size_t(index)].clear();
    emit q.queueChanged(index);
  }
  const bool barcodes = index == 0 && first != QLatin1String(kPropHeader);
  if (barcodes && !lines.isEmpty()) {
    const QString prop = strPropNoFromBarcode(first);
    if (!prop.isEmpty()) q.append(0, {prop, {}});
  }
  for (qsizetype i = 1; i < lines.size(); ++i) {
    if (yield) yield();
    const QString line = lineAt(i).trimmed().toUpper();
    if (barcodes) {
      const QString prop = strPropNoFromBarcode(line);
      if (!prop.isEmpty()) q.append(0, {prop, {}});
    } else if (!line.isEmpty()) {
      q.append(index, {line, {}});
    }
  }
  // Entries go in without call numbers, so one batched look-up follows them all. A failure there
  // is reported by GetCallNo and does not change the return value.
  if (index == 0) q.GetCallNo();
  q.ButtonEnable(index);
  return 0;
}

// Record numbers are compared as text, so "123" becomes "0000000123"; text that is no number, or a
// negative one, stays as typed. For labels an empty end takes the start, which makes the range a
// single copy.
void subNormaliseFillRange(QueueFillRequest &r) {
  if (r.blnDates) return;
  if (r.intIndex == 1) {
    for (QString *box : {&r.strFrom, &r.strTo}) {
      bool ok = false;
      const qlonglong n = box->trimmed().toLongLong(&ok);
      if (ok && n >= 0) *box = QStringLiteral("%1").arg(n, 10, 10, QLatin1Char('0'));
    }
    return;
  }
  r.strFrom = r.strFrom.trimmed().toUpper();
  r.strTo = r.strTo.trimmed().toUpper();
  if (r.strTo.isEmpty() && !r.strFrom.isEmpty()) r.strTo = r.strFrom;
}

// Text comparison alone would let other lengths in: "1000" lies between "100" and "200". Equal
// ends and the LENGTH condition keep a label range to numbers of one length. On UnequalLength the
// statement is not assigned.
QueueFillCheck queueFillStatement(const QueueFillRequest &r, DbStatement *st) {
  const bool cards = r.intIndex == 1;
  if (!cards && !r.blnDates && r.strFrom.size() != r.strTo.size())
    return QueueFillCheck::UnequalLength;
  *st = DbStatement::sql(cards ? u"SELECT marc_rec_no, MIN(call_no) FROM indi_acct WHERE "
                               : u"SELECT prop_no, call_no, bar_code FROM indi_acct WHERE ");
  if (r.blnDates) {
    // A date stored with a time of day still belongs to its day.
    st->append(u"in_date >= ").text(r.datFrom.toString(QStringLiteral("yyyy-MM-dd")));
    // The end day is included by asking for times before the following day.
    st->append(u" AND in_date < ").text(r.datTo.addDays(1).toString(QStringLiteral("yyyy-MM-dd")));
  } else if (cards) {
    st->append(u"marc_rec_no >= ").text(r.strFrom);
    st->append(u" AND marc_rec_no <= ").text(r.strTo);
  } else {
    const char16_t *column = r.blnBarcode ? u"bar_code" : u"prop_no";
    st->append(column).append(u" >= ").text(r.strFrom);
    st->append(u" AND ").append(column).append(u" <= ").text(r.strTo);
    st->append(u" AND LENGTH(").append(column).append(u") = ").number(r.strFrom.size());
  }
  if (!r.strWorker.isEmpty()) st->append(u" AND resp_wkr = ").text(r.strWorker);
  if (cards) {
    // Grouping gives one card per record however many copies it has, placed by the lowest of their
    // call numbers.
    st->append(u" GROUP BY marc_rec_no ORDER BY MIN(call_no), marc_rec_no");
  } else if (r.strOrder == u8("条码号")) {
    st->append(u" ORDER BY bar_code");
  } else if (r.strOrder == u8("索书号")) {
    st->append(u" ORDER BY call_no, prop_no");
  } else {
    st->append(u" ORDER BY prop_no");
  }
  return QueueFillCheck::Ok;
}

// Expects a request that has been through subNormaliseFillRange, as it does not call it. The list
// is cleared first, so it is empty after either kind of failure.
int intQueueFillEntries(const QueueFillRequest &request, QVector<typQueueEntry> *entries) {
  entries->clear();
  DbStatement st;
  if (queueFillStatement(request, &st) == QueueFillCheck::UnequalLength) {
    intShowMsg(u8("E财产条码号长度不一致"));
    return 1;
  }
  typSelectResult r;
  g_intDbRet = LIB_DB_Select(st, r);
  if (g_intDbRet < 0) {
    LIB_ReportError();
    return -1;
  }
  entries->reserve(r.lngRecordCount);
  for (int k = 0; k < r.lngRecordCount; ++k)
    entries->append(request.intIndex == 1 ? typQueueEntry{r.text(0, k), {}}
                                          : typQueueEntry{r.text(0, k), r.text(1, k)});
  return 0;
}

}  // namespace orvelt::printing
