#include "printing/core/printqueue.h"

#include "common/dbstatement.h"
#include "common/errorreport.h"

std::array<bool, 2> g_blnQueueDirty{};

namespace orvelt::printing {

PrintQueues &printQueues() {
  static PrintQueues queues;
  return queues;
}

void PrintQueues::append(int index, const typQueueEntry &entry) {
  if (index != 0 && index != 1) return;
  lvPrintQueue[size_t(index)].append(entry);
  emit queueChanged(index);
}

int PrintQueues::GetCallNo() {
  QVector<typQueueEntry> &labels = lvPrintQueue[0];
  const qsizetype n = labels.size();
  bool changed = false;
  int result = 0;
  for (qsizetype i = 0; i < n && i < labels.size(); ++i) {
    if (!labels[i].strCallNo.isEmpty()) continue;
    DbStatement st = DbStatement::sql(u"SELECT call_no FROM indi_acct WHERE prop_no=");
    st.text(labels[i].strText);
    typSelectResult r;
    g_intDbRet = LIB_DB_Select(st, r);
    if (g_intDbRet < 0) {
      LIB_ReportError();
      result = -1;
      break;
    }
    if (r.lngRecordCount > 0 && !r.text(0, 0).isEmpty()) {
      labels[i].strCallNo = r.text(0, 0);
      changed = true;
    }
  }
  if (changed) emit queueChanged(0);
  return result;
}

void PrintQueues::ButtonEnable(int index) {
  if (index != 0 && index != 1) return;
  const bool on = !lvPrintQueue[size_t(index)].isEmpty();
  m_buttons[size_t(index)] = on;
  emit buttonsChanged(index, on);
}

void PrintQueues::clear() {
  for (int i = 0; i < 2; ++i) {
    lvPrintQueue[size_t(i)].clear();
    emit queueChanged(i);
  }
  lstMarc.clear();
  lstItem.clear();
}

void subQueueSpineLabels(const QVector<typQueueEntry> &entries) {
  PrintQueues &q = printQueues();
  for (const typQueueEntry &e : entries) q.append(0, e);
  g_blnQueueDirty[0] = true;
  q.ButtonEnable(0);
}

void subQueueCard(const QString &strMarcNo) {
  PrintQueues &q = printQueues();
  q.append(1, {strMarcNo, {}});
  q.GetCallNo();
  g_blnQueueDirty[1] = true;
  q.ButtonEnable(1);
}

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
