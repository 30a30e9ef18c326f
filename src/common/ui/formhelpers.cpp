/*
 * Gives windows common placement, closing, remembered control state and fonts. Placement is
 * computed in twips and turned back into pixels for the move. Control state goes through small
 * property helpers that report whether a control has the property, so save and restore run one
 * sequence over any control and the last helper that applies decides. Fonts go from the settings
 * to a FontChoice and from there to an installed family, looked up in a list cached until the font
 * database changes.
 */
#include "common/ui/formhelpers.h"

#include <algorithm>
#include <cmath>

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRadioButton>
#include <QScreen>
#include <QTextEdit>

#include "common/settingsregistry.h"
#include "platform/settings.h"
#include "platform/ui/twips.h"

using orvelt::ui::pixelsToTwips;
using orvelt::ui::twipsToPixels;

QPoint ptCenterFormTwips(int screenWidth, int screenHeight, int formWidth, int formHeight,
                         bool blnTop) {
  // Integer division truncates toward zero, as the layouts expect.
  const int left = (screenWidth - formWidth) / 2;
  if (blnTop) return {left, 0};
  const int d = (screenHeight - formHeight) / 2;
  // A gap of 270 or less is left alone, so raising never pushes the window past the top edge:
  // screen 12000 and form 6000 give 3000, raised to 2730, while form 11600 gives 200 and stays
  // there. A form taller than the screen gets a negative position.
  return {left, d > 270 ? d - 270 : d};
}

void subCenterForm(QWidget *form, bool blnTop) {
  if (!form) return;
  QWidget *frame = form;
  auto *sub = qobject_cast<QMdiSubWindow *>(form->parentWidget());
  if (sub)
    frame = sub;
  else
    frame = form->window();
  // A sub-window that fills its area (as the others do while one is
  // maximized) stays where the area put it: moved, it would hang its foot
  // below the area.
  if (sub && (sub->isMaximized() || sub->isMinimized())) return;
  QScreen *screen = frame->screen() ? frame->screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect s = screen->geometry();
  const QRect f = frame->frameGeometry();
  const QPoint tw = ptCenterFormTwips(pixelsToTwips(s.width()), pixelsToTwips(s.height()),
                                      pixelsToTwips(f.width()), pixelsToTwips(f.height()), blnTop);
  QPoint px(twipsToPixels(tw.x()), twipsToPixels(tw.y()));
  // A sub-window is placed inside its area with the screen's figures, as
  // top-level windows are placed on the screen, but kept inside the area's
  // visible part, which is smaller than the screen.
  if (frame->isWindow()) px += s.topLeft();
  if (sub && sub->parentWidget()) {
    const QSize area = sub->parentWidget()->size();
    // The min keeps the right edge inside the area; the max comes after it, so a sub-window wider
    // than its area still shows its left edge: area 800 and frame 1000 give -200, then 0.
    px.setX(std::max(0, std::min(px.x(), area.width() - f.width())));
    px.setY(std::max(0, std::min(px.y(), area.height() - f.height())));
  }
  frame->move(px);
}

namespace {

class FixedSubWindow final : public QMdiSubWindow {
 public:
  using QMdiSubWindow::QMdiSubWindow;

 protected:
  // Takes the maximized bit off again and keeps the other state bits. setWindowState raises a
  // further state change without that bit, which does reach QMdiSubWindow; the event that carried
  // the bit is not passed on.
  void changeEvent(QEvent *event) override {
    if (event->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMaximized)) {
      setWindowState(windowState() & ~Qt::WindowMaximized);
      return;
    }
    QMdiSubWindow::changeEvent(event);
  }
};

}  // namespace

QMdiSubWindow *addFixedSubWindow(QMdiArea *area, QWidget *widget, Qt::WindowFlags flags) {
  // The widget goes into this subclass before the area sees it: given the bare widget,
  // addSubWindow would wrap it in a plain QMdiSubWindow, which accepts the maximized state.
  auto *sub = new FixedSubWindow;
  sub->setWidget(widget);
  area->addSubWindow(sub, flags);
  sub->adjustSize();
  return sub;
}

void subUnloadForm(QPointer<QWidget> &form) {
  // Copied first, because the caller's reference is cleared before the close: close handlers that
  // look at it already find null.
  QPointer<QWidget> w = form;
  form = nullptr;
  if (!w) return;
  QWidget *target = w;
  if (auto *sub = qobject_cast<QMdiSubWindow *>(w->parentWidget())) target = sub;
  // close returns false when the window refuses, and it then lives on. With WA_DeleteOnClose Qt
  // does the deleting; without it a closed window is only hidden, so it is deleted here.
  if (target->close() && target && !target->testAttribute(Qt::WA_DeleteOnClose))
    target->deleteLater();
}

// Climbs the parents to a top-level window or to a widget directly inside an MDI sub-window.
// Testing the parent, not the widget, returns the form within the sub-window instead of its frame.
// Null gives null.
QWidget *formOfControl(QWidget *control) {
  QWidget *w = control;
  while (w) {
    if (w->isWindow() || qobject_cast<QMdiSubWindow *>(w->parentWidget())) return w;
    w = w->parentWidget();
  }
  return control;
}

namespace {

QString sectionOf(QWidget *control) {
  QWidget *form = formOfControl(control);
  if (!form) return {};
  return form->objectName().isEmpty() ? QString::fromLatin1(form->metaObject()->className())
                                      : form->objectName();
}

bool strictInt(const QString &s, int *out) {
  bool ok = false;
  const int v = s.trimmed().toInt(&ok);
  if (ok) *out = v;
  return ok;
}

// The three properties a control may have; each returns false when the
// control has no such property (save) or refuses the value (restore).
bool listIndexOf(QWidget *c, QString *out) {
  if (auto *cb = qobject_cast<QComboBox *>(c))
    return *out = QString::number(cb->currentIndex()), true;
  if (auto *lw = qobject_cast<QListWidget *>(c))
    return *out = QString::number(lw->currentRow()), true;
  return false;
}

bool setListIndex(QWidget *c, const QString &value) {
  int i = 0;
  if (!strictInt(value, &i)) return false;
  if (auto *cb = qobject_cast<QComboBox *>(c)) {
    // -1 means no current item and is accepted. With 3 items, 0 to 2 pass too; 3 is refused and
    // the control keeps its position.
    if (i < -1 || i >= cb->count()) return false;
    cb->setCurrentIndex(i);
    return true;
  }
  if (auto *lw = qobject_cast<QListWidget *>(c)) {
    if (i < -1 || i >= lw->count()) return false;
    lw->setCurrentRow(i);
    return true;
  }
  return false;
}

// A check box's value counts 0 clear, 1 ticked, 2 greyed.
int checkValue(Qt::CheckState s) {
  return s == Qt::Checked ? 1 : (s == Qt::PartiallyChecked ? 2 : 0);
}

bool valueOf(QWidget *c, QString *out) {
  if (auto *cb = qobject_cast<QCheckBox *>(c))
    return *out = QString::number(checkValue(cb->checkState())), true;
  if (auto *rb = qobject_cast<QRadioButton *>(c))
    return *out = rb->isChecked() ? QStringLiteral("True") : QStringLiteral("False"), true;
  return false;
}

bool setValue(QWidget *c, const QString &value) {
  if (auto *cb = qobject_cast<QCheckBox *>(c)) {
    int v = 0;
    if (!strictInt(value, &v) || v < 0 || v > 2) return false;
    if (v == 2) cb->setTristate(true);
    cb->setCheckState(v == 1 ? Qt::Checked : (v == 2 ? Qt::PartiallyChecked : Qt::Unchecked));
    return true;
  }
  // valueOf writes True or False, but whole numbers are taken as well, nonzero meaning set. Other
  // text leaves the button as it is.
  if (auto *rb = qobject_cast<QRadioButton *>(c)) {
    int v = 0;
    if (value.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
      v = 1;
    else if (value.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
      v = 0;
    else if (!strictInt(value, &v))
      return false;
    rb->setChecked(v != 0);
    return true;
  }
  return false;
}

bool textOf(QWidget *c, QString *out) {
  if (auto *cb = qobject_cast<QComboBox *>(c)) return *out = cb->currentText(), true;
  if (auto *lw = qobject_cast<QListWidget *>(c))
    return *out = lw->currentItem() ? lw->currentItem()->text() : QString(), true;
  if (auto *le = qobject_cast<QLineEdit *>(c)) return *out = le->text(), true;
  if (auto *pe = qobject_cast<QPlainTextEdit *>(c)) return *out = pe->toPlainText(), true;
  if (auto *te = qobject_cast<QTextEdit *>(c)) return *out = te->toPlainText(), true;
  return false;
}

bool setText(QWidget *c, const QString &value) {
  if (auto *cb = qobject_cast<QComboBox *>(c)) {
    if (cb->isEditable()) {
      cb->setEditText(value);
      return true;
    }
    // A drop-down list takes only one of its own items.
    const int i = cb->findText(value, Qt::MatchExactly);
    if (i < 0) return false;
    cb->setCurrentIndex(i);
    return true;
  }
  if (auto *lw = qobject_cast<QListWidget *>(c)) {
    const auto found = lw->findItems(value, Qt::MatchExactly);
    if (found.isEmpty()) return false;
    lw->setCurrentItem(found.first());
    return true;
  }
  if (auto *le = qobject_cast<QLineEdit *>(c)) return le->setText(value), true;
  if (auto *pe = qobject_cast<QPlainTextEdit *>(c)) return pe->setPlainText(value), true;
  if (auto *te = qobject_cast<QTextEdit *>(c)) return te->setPlainText(value), true;
  return false;
}

}  // namespace

void subSaveControlState(QWidget *control) {
  if (!control || control->objectName().isEmpty()) return;
  const QString section = sectionOf(control);
  QString v;
  // Later writes replace earlier ones: a list keeps its text, a check box its value.
  if (listIndexOf(control, &v)) orvelt::saveSetting(section, control->objectName(), v);
  if (valueOf(control, &v)) orvelt::saveSetting(section, control->objectName(), v);
  if (textOf(control, &v)) orvelt::saveSetting(section, control->objectName(), v);
}

// Reads one key three times, and each setter ignores a value it cannot use. A drop-down list saved
// as "Blue" is refused by setListIndex, as that is no number, and then selected by setText. The
// order matters for numeric texts: "2" first selects row 2, then setText, running last, moves to
// the item whose text is "2" if there is one.
void subRestoreControlState(QWidget *control) {
  if (!control || control->objectName().isEmpty()) return;
  const QString section = sectionOf(control);
  const QString key = control->objectName();
  setListIndex(control, orvelt::getSetting(section, key, QStringLiteral("0")));
  setValue(control, orvelt::getSetting(section, key, QStringLiteral("0")));
  setText(control, orvelt::getSetting(section, key, QString()));
}

namespace {

// The value a window uses now: the program value the options dialog
// changes at once, else (before start-up has read the store) the store's.
QVariant currentSetting(const QString &key) {
  return orvelt::settings().contains(key) ? orvelt::settings().value(key)
                                          : orvelt::storedSettingValue(key);
}

// Font sizes are held as text, a decimal fraction included ("10.5"): a
// size that is not a number above 0 takes the key's default.
double sizeSetting(const QString &key) {
  bool ok = false;
  const double v = currentSetting(key).toString().trimmed().toDouble(&ok);
  // "10.5" passes as 10.5, while "0", "abc", "inf" and "1000" all fall through to the default.
  if (ok && std::isfinite(v) && v > 0 && v < 1000) return v;
  return orvelt::settingDefault(key).toDouble();
}

bool isFixedFamily(const QString &name) {
  static const QStringList fixed = {
      "Fixedsys", "Terminal", "Courier", "Courier New", QString::fromUtf8("新宋体"),
      "NSimSun",  "Consolas"};
  return fixed.contains(name, Qt::CaseInsensitive);
}

// The installed families, asked once until the application's fonts change:
// asking costs as much as a window's other work on its fonts.
const QStringList &installedFamilies() {
  static QStringList families;
  static bool known = false;
  static QPointer<QGuiApplication> watched;
  // watched turns null when the application object is destroyed, so a later application gets its
  // own connection and a fresh list. The comparison also keeps the signal from being connected
  // again on each call.
  if (watched != qGuiApp) {
    watched = qGuiApp;
    known = false;
    if (qGuiApp)
      QObject::connect(qGuiApp, &QGuiApplication::fontDatabaseChanged, [] { known = false; });
  }
  if (!known) {
    families = QFontDatabase::families();
    // Without an application object the list is not marked as known, and the next call asks again.
    known = qGuiApp != nullptr;
  }
  return families;
}

// The order of the candidates is the order of preference. Case is ignored and the candidate's own
// spelling is returned; an empty string means none is installed.
QString firstInstalled(const QStringList &candidates) {
  const QStringList &installed = installedFamilies();
  for (const QString &c : candidates)
    if (installed.contains(c, Qt::CaseInsensitive)) return c;
  return {};
}

}  // namespace

FontChoice editFontChoice() {
  return {currentSetting(QStringLiteral("FontName")).toString(),
          sizeSetting(QStringLiteral("FontSize")),
          currentSetting(QStringLiteral("FontBold")).toBool()};
}

FontChoice listFontChoice() {
  return {currentSetting(QStringLiteral("ListFontName")).toString(),
          sizeSetting(QStringLiteral("ListFontSize")),
          currentSetting(QStringLiteral("ListFontBold")).toBool()};
}

QFont fontForChoice(const FontChoice &choice) {
  QString family = firstInstalled({choice.name});
  if (family.isEmpty()) {
    family = isFixedFamily(choice.name)
                 ? firstInstalled({"Noto Sans Mono CJK SC", "WenQuanYi Zen Hei Mono",
                                   "Noto Sans CJK SC", "DejaVu Sans Mono"})
                 : firstInstalled({"Noto Serif CJK SC", "Noto Sans CJK SC", "WenQuanYi Zen Hei",
                                   "AR PL UMing CN"});
  }
  QFont f = family.isEmpty()
                ? QFontDatabase::systemFont(isFixedFamily(choice.name) ? QFontDatabase::FixedFont
                                                                       : QFontDatabase::GeneralFont)
                : QFont(family);
  // Qt rejects point sizes of 0 or below, so such a choice keeps the font's own size.
  if (choice.size > 0) f.setPointSizeF(choice.size);
  f.setBold(choice.bold);
  return f;
}

void subSetEditFont(QWidget *control) {
  if (control) control->setFont(fontForChoice(editFontChoice()));
}

void subSetListFont(QWidget *control) {
  if (control) control->setFont(fontForChoice(listFontChoice()));
}

void subInitGridEditor(QLineEdit *editor) {
  if (!editor) return;
  subSetEditFont(editor);
  editor->setMaxLength(kGridEditorMaxLength);
  editor->setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

void subInitGridEditor12(QLineEdit *editor) {
  if (!editor) return;
  FontChoice c = editFontChoice();
  c.size = 12;
  // Read before setFont replaces the editor's font; the bold from the settings is dropped here.
  c.bold = editor->font().bold();
  editor->setFont(fontForChoice(c));
  editor->setMaxLength(kGridEditorMaxLength);
  editor->setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

QString varGetGridEditorText(const QLineEdit *editor) {
  return editor ? editor->text() : QString();
}

void subSetGridEditorText(QLineEdit *editor, const QString &text) {
  if (editor) editor->setText(text);
}
