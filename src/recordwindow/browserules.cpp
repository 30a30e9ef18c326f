/*
 * Works out captions, button states, sizes and record positions for the record window from plain
 * values, without reading any widget or store. The functions keep no state, so each result depends
 * on the arguments alone. Text typed by the user or read from settings is brought into a usable
 * range here instead of being rejected.
 */
#include "recordwindow/browserules.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "marc/marcrecord.h"

namespace orvelt::recordwindow {

QString strCaptionCount(const QString &title, int loadMode, int total, int localCount,
                        int storeCount, const QVector<int> &targetCounts) {
  // The parts of the sum in load mode 1 are written as passed in; nothing here checks that they
  // add up to the total.
  if (loadMode == 3) return title;
  if (loadMode == 1) {
    QString t = title + QLatin1Char('(') + QString::number(total) + QStringLiteral(" = ") +
                QString::number(localCount) + QStringLiteral(" + ") + QString::number(storeCount);
    for (int n : targetCounts) t += QStringLiteral(" + ") + QString::number(n);
    return t + QLatin1Char(')');
  }
  return title + QString::fromUtf8("(记录数 - ") + QString::number(total) + QLatin1Char(')');
}

KindButtonStates statesForKind(int kind, bool deleted, bool dataCentre) {
  KindButtonStates s;
  if (kind == MarcKindBiblio) {
    s.holdingsKept = s.project = s.off = s.callNoCheck = true;
    s.del = !deleted;
  } else if (kind == MarcKindAcqPool || kind == MarcKindAuthority) {
    s.del = !deleted;
  }
  // This comparison relies on the numeric order of the kind constants: a kind numbered from
  // MarcKindZ3950 upwards shows the button unless it is a data-centre hit.
  s.getFullMarcVisible = kind >= MarcKindZ3950 && !dataCentre;
  return s;
}

bool blnOpensEditorAtOnce(int loadMode, const QString &title, int total) {
  if (total != 1) return false;
  // The prefixes compared below are exactly 8 characters long, brackets included, so text after
  // them does not matter. A prefix of another length would need another count.
  const QString head = title.left(8);
  if (loadMode == 2) return head == QString::fromUtf8("【MARC】新编");
  if (loadMode == 0)
    return head != QString::fromUtf8("【MARC】套录") && head != QString::fromUtf8("【MARC】查重");
  return false;
}

double listWidthSetting(const QString &stored, double defaultWidth) {
  bool ok = false;
  double v = stored.trimmed().toDouble(&ok);
  if (!ok || !std::isfinite(v)) v = defaultWidth;
  return v > kListWidthMax ? kListWidthMax : v;
}

int windowSizeSetting(const QString &stored, int defaultTwips, int least) {
  bool ok = false;
  const double v = stored.trimmed().toDouble(&ok);
  // The limit of 1e9 keeps the conversion to int in range; a larger number counts as unreadable
  // and gives the default. The minimum applies to the default as well.
  const int twips =
      ok && std::isfinite(v) && std::abs(v) < 1e9 ? int(std::nearbyint(v)) : defaultTwips;
  return twips < least ? least : twips;
}

QString strSourceCaption(int loadMode, int editState, const QString &browseCaption,
                         const QString &source, const QString &current) {
  const bool editing = editState != 0;
  const QString edit = QString::fromUtf8(" MARC编辑");
  switch (loadMode) {
    case 0:
      return editing ? QString::fromUtf8("本地") + edit : browseCaption;
    case 1:
      return editing ? source + edit : browseCaption + QLatin1Char('-') + source;
    case 4:
      return editing ? QString::fromUtf8("OrVelt数据中心") + edit : browseCaption;
    default:
      return current;
  }
}

QString strChildEditTitle(int kind, int loadMode, const QString &rowSource) {
  QString source = rowSource;
  // The kind is tested before the load mode, so a catalogue or authority record is named local
  // even in a data-centre window.
  if (kind == MarcKindBiblio || kind == MarcKindAuthority)
    source = QString::fromUtf8("本地");
  else if (loadMode == 4)
    source = QString::fromUtf8("OrVelt数据中心");
  return source + QString::fromUtf8(" MARC编辑");
}

int intPointerValue(const QString &text) {
  qsizetype i = 0;
  while (i < text.size() && (text[i] == u' ' || text[i] == u'\t')) ++i;
  qint64 v = 0;
  // Capping after each digit keeps the next multiplication within 64 bits, however long the input.
  // " 12a3" gives 12, and "-5" gives 0.
  for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i)
    v = std::min<qint64>(v * 10 + (text[i].unicode() - u'0'), INT_MAX);
  return int(v);
}

int intPointerTarget(const QString &text, int total) {
  int n = intPointerValue(text);
  if (n == 0) n = 1;
  // The upper limit comes last, so with a total of 0 the result is 0, not 1. With a total of 25,
  // "99" gives 25.
  if (n > total) n = total;
  return n;
}

int intSlideIntervalMs(int slidDelaySeconds) {
  return std::clamp(slidDelaySeconds, 1, 99) * 1000;
}

}  // namespace orvelt::recordwindow
