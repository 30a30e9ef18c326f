#include "recordwindow/browserules.h"

#include <cmath>

#include "marc/marcrecord.h"

namespace orvelt::recordwindow {

QString strCaptionCount(const QString &title, int loadMode, int total, int localCount,
                        int storeCount, const QVector<int> &targetCounts) {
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
  s.getFullMarcVisible = kind >= MarcKindZ3950 && !dataCentre;
  return s;
}

bool blnOpensEditorAtOnce(int loadMode, const QString &title, int total) {
  if (total != 1) return false;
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
  const int twips =
      ok && std::isfinite(v) && std::abs(v) < 1e9 ? int(std::nearbyint(v)) : defaultTwips;
  return twips < least ? least : twips;
}

}  // namespace orvelt::recordwindow
