#include "common/environment.h"

namespace {

// The tables are read cell by cell without trusting their shape: a table that
// failed to load, or has fewer columns, reads as empty.
QString cellText(const typSelectResult &t, int field, int record) {
  if (field < 0 || field >= t.arrCell.size()) return {};
  const auto &column = t.arrCell[field];
  const int row = record + 2;
  if (row < 2 || row >= column.size()) return {};
  return column[row].toString();
}

int recordCount(const typSelectResult &t) {
  int n = t.lngRecordCount;
  for (const auto &column : t.arrCell) n = std::min<int>(n, column.size() - 2);
  return std::max(n, 0);
}

// The leading number of a text, as the old basic's Val reads it: blanks
// skipped, an optional sign, digits with at most one point; 0 when none.
double leadingNumber(const QString &text) {
  int i = 0;
  while (i < text.size() && (text[i] == u' ' || text[i] == u'\t')) ++i;
  const int start = i;
  if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) ++i;
  bool point = false;
  while (i < text.size() && ((text[i] >= u'0' && text[i] <= u'9') || (!point && text[i] == u'.'))) {
    if (text[i] == u'.') point = true;
    ++i;
  }
  bool ok = false;
  const double v = text.mid(start, i - start).toDouble(&ok);
  return ok ? v : 0.0;
}

}  // namespace

typSelectResult g_arrMsg;
typSelectResult g_arrSysPara;

namespace orvelt::detail {
QString msgTableText(const QString &code, bool *found) {
  *found = false;
  const int n = recordCount(g_arrMsg);
  for (int r = 0; r < n; ++r) {
    if (cellText(g_arrMsg, 0, r) == code) {
      *found = true;
      return cellText(g_arrMsg, 1, r);
    }
  }
  return {};
}
double leadingNumber(const QString &text) {
  return ::leadingNumber(text);
}
}  // namespace orvelt::detail

QVariant varGetSysPara(short number) {
  const short lookFor = number == 142 ? 14 : number;
  std::optional<QString> stored;
  const int n = recordCount(g_arrSysPara);
  for (int r = 0; r < n; ++r) {
    if (leadingNumber(cellText(g_arrSysPara, 0, r)) == lookFor) {
      stored = cellText(g_arrSysPara, 1, r);
      break;
    }
  }
  const QString text = stored.value_or(QString());
  switch (number) {
    case 3:
    case 4:
    case 7:
    case 11:
    case 39:
    case 40:
      return text == QLatin1String("1");
    case 29:
      return text.trimmed() == QLatin1String("1");
    case 5:
    case 6:
    case 8:
    case 9:
    case 10:
    case 12:
      return leadingNumber(text);
    case 14:
      return text.section(u',', 0, 0);
    case 142:
      return text.contains(u',') ? text.section(u',', 1, 1) : QString();
    case 20: {
      QString v = text.isEmpty() ? QStringLiteral(" ") : text;
      return v.replace(u'_', u' ');
    }
    case 22:
      return text.trimmed();
    case 28: {
      const QString v = text.trimmed();
      if (v.isEmpty()) return QVariant::fromValue<short>(-1);
      return v;
    }
    default:
      return stored ? QVariant(*stored) : QVariant();
  }
}
