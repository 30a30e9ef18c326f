/*
 * Keeps the paper for label jobs in the user settings and converts papers to and from the entries
 * of a list. Sizes are held in thousandths of a millimetre, while typed texts and parsed entries
 * are rounded to whole millimetres first. intSelectPaperForm ties the parts together: it stores a
 * new custom size if needed, looks the name up in the printer's papers plus the custom one, and
 * stores the match, which chosenLabelPaper later reads back.
 */
#include "printing/core/labelpaper.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <memory>

#include "platform/settings.h"

namespace orvelt::printing {

namespace {

// The program's own section: the papers are no per-user option of the
// options dialog.
const QString kSection = QStringLiteral("BookMarkPaper");

// Dividing by 1000.0 keeps the fraction, so 215900 gives "215.9". QString::number writes a point
// whatever the locale, which is the form leadingNumber reads.
QString millimetres(int thousandths) {
  return QString::number(thousandths / 1000.0, 'g', QLocale::FloatingPointShortest);
}

// Reads only the start of the text, so "210mm" gives 210 and ".5" gives 0.5. A number too large
// for a double, such as 1e999, is refused by the finite check.
bool leadingNumber(const QString &text, double *value) {
  static const QRegularExpression re(
      QStringLiteral("^\\s*([+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?)"));
  const QRegularExpressionMatch m = re.match(text);
  if (!m.hasMatch()) return false;
  *value = m.captured(1).toDouble();
  return std::isfinite(*value);
}

// A missing or non-integer value reads as 0, which the size checks of the callers treat as not
// set.
int storedInt(QSettings &s, const QString &key) {
  bool ok = false;
  const int v = s.value(key).toString().toInt(&ok);
  return ok ? v : 0;
}

bool storeValues(const QList<QPair<QString, QString>> &values, QString *why) {
  std::unique_ptr<QSettings> s = userSettings();
  if (!s->isWritable()) {
    if (why) *why = QString::fromUtf8("设置文件不能写入：") + s->fileName();
    return false;
  }
  s->beginGroup(kSection);
  for (const auto &[key, value] : values) s->setValue(key, value);
  s->endGroup();
  // Forces the write now; without it status() could not yet report a failure to save.
  s->sync();
  if (s->status() != QSettings::NoError) {
    if (why) *why = QString::fromUtf8("设置文件不能写入：") + s->fileName();
    return false;
  }
  return true;
}

}  // namespace

QString strCustomPaperName() {
  return QString::fromUtf8("蔚柘自定义书标纸张");
}

QString strPaperEntry(const PaperForm &form, int position) {
  return form.strName + QStringLiteral(" - ") + millimetres(form.intWidth) +
         QStringLiteral(" mm X ") + millimetres(form.intHeight) + QStringLiteral(" mm   (") +
         QString::number(position) + u')';
}

bool blnWholeMillimetres(const QString &text, int *mm) {
  double v = 0;
  if (!leadingNumber(text, &v)) return false;
  const double r = std::nearbyint(v);  // halves to even
  // Keeps the later step to thousandths within int: 2000000 mm becomes 2000000000, below the limit
  // of 2147483647.
  if (std::fabs(r) > 2000000) return false;
  *mm = int(r);
  return true;
}

// In "A4 - 210 mm X 297 mm   (3)" the separators stand at 2, 8 and 17, so the width is read from 5
// and the height from 14, giving 210000 and 297000. The offsets 3 and 6 are the lengths of the
// first two separators. On failure *form stays unchanged.
bool blnParsePaperEntry(const QString &entry, PaperForm *form) {
  const qsizetype dash = entry.indexOf(QStringLiteral(" - "));
  if (dash < 0) return false;
  const qsizetype x = entry.indexOf(QStringLiteral(" mm X "), dash + 3);
  if (x < 0) return false;
  const qsizetype end = entry.indexOf(QStringLiteral(" mm   ("), x + 6);
  if (end < 0) return false;
  PaperForm f;
  f.strName = entry.left(dash);
  int w = 0, h = 0;
  // A width or height that is no number reads as 0, as a typed one would.
  if (!blnWholeMillimetres(entry.mid(dash + 3, x - dash - 3), &w)) w = 0;
  if (!blnWholeMillimetres(entry.mid(x + 6, end - x - 6), &h)) h = 0;
  f.intWidth = w * 1000;
  f.intHeight = h * 1000;
  *form = f;
  return true;
}

std::optional<PaperForm> customLabelPaper() {
  std::unique_ptr<QSettings> s = userSettings();
  s->beginGroup(kSection);
  PaperForm f{strCustomPaperName(), storedInt(*s, QStringLiteral("CustomWidth")),
              storedInt(*s, QStringLiteral("CustomHeight"))};
  // Both sides must be positive; sizes never stored read as 0 and so mean that there is no custom
  // paper.
  if (f.intWidth <= 0 || f.intHeight <= 0) return std::nullopt;
  return f;
}

std::optional<PaperForm> chosenLabelPaper(int *orientation) {
  std::unique_ptr<QSettings> s = userSettings();
  s->beginGroup(kSection);
  PaperForm f{s->value(QStringLiteral("Name")).toString(), storedInt(*s, QStringLiteral("Width")),
              storedInt(*s, QStringLiteral("Height"))};
  if (f.strName.isEmpty() || f.intWidth <= 0 || f.intHeight <= 0) return std::nullopt;
  // Stored values other than 2 count as portrait. The caller's variable is left alone when no
  // paper is returned.
  if (orientation) *orientation = storedInt(*s, QStringLiteral("Orientation")) == 2 ? 2 : 1;
  return f;
}

QVector<PaperForm> labelPaperForms(const QVector<PaperForm> &printerPapers) {
  QVector<PaperForm> out = printerPapers;
  if (std::optional<PaperForm> custom = customLabelPaper()) out << *custom;
  return out;
}

short intSelectPaperForm(const QString &name, const QString &device,
                         const QVector<PaperForm> &printerPapers, QSize size, int orientation,
                         QString *why) {
  if (device.isEmpty()) {
    if (why) *why = QString::fromUtf8("没有打印机。");
    return 0;
  }
  short result = 1;
  // The size argument matters only for the custom paper; for other names the size comes from the
  // printer's list.
  if (name == strCustomPaperName()) {
    // Checked before storing, since customLabelPaper would take such a size as no paper at all.
    if (size.width() <= 0 || size.height() <= 0) {
      if (why) *why = QString::fromUtf8("纸张的宽度和高度不能为零。");
      return 0;
    }
    if (!storeValues({{QStringLiteral("CustomWidth"), QString::number(size.width())},
                      {QStringLiteral("CustomHeight"), QString::number(size.height())}},
                     why))
      return 0;
    result = 2;
  }
  // Built after the custom size was stored, because the list reads it back from the settings;
  // built earlier, it would hold the old size or no custom paper.
  const QVector<PaperForm> forms = labelPaperForms(printerPapers);
  const auto found = std::find_if(forms.begin(), forms.end(),
                                  [&name](const PaperForm &f) { return f.strName == name; });
  if (found == forms.end()) {
    if (why) *why = QString::fromUtf8("打印机没有这种纸张：") + name;
    return 0;
  }
  // Stores name and size together, so label jobs can use the paper later without asking the
  // printer for its list.
  if (!storeValues({{QStringLiteral("Name"), found->strName},
                    {QStringLiteral("Width"), QString::number(found->intWidth)},
                    {QStringLiteral("Height"), QString::number(found->intHeight)},
                    {QStringLiteral("Orientation"), QString::number(orientation == 2 ? 2 : 1)}},
                   why))
    return 0;
  return result;
}

}  // namespace orvelt::printing
