#include "extensions/themeapply.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QColor>
#include <QEvent>
#include <QHash>
#include <QIcon>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMetaMethod>
#include <QMetaProperty>
#include <QPixmap>
#include <QPointer>
#include <QRegularExpression>
#include <QSet>
#include <QWidget>

#include <algorithm>

#include "common/db.h"
#include "common/errorreport.h"
#include "common/ui/mainwindowservices.h"
#include "extensions/core/theme.h"
#include "extensions/core/utility.h"

namespace {

// Records the order in which windows (top-level ones and MDI children) are
// first shown: the order a theme looks for a window's first instance in.
class WindowTracker : public QObject {
 public:
  bool eventFilter(QObject *watched, QEvent *event) override {
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
      auto *w = static_cast<QWidget *>(watched);
      if ((w->isWindow() || qobject_cast<QMdiSubWindow *>(w->parentWidget())) &&
          !m_seen.contains(w)) {
        m_seen.insert(w);
        m_order << w;
        connect(w, &QObject::destroyed, this, [this, w] { m_seen.remove(w); });
      }
    }
    return false;
  }
  QList<QWidget *> order() {
    QList<QWidget *> out;
    QList<QPointer<QWidget>> kept;
    for (const QPointer<QWidget> &w : m_order)
      if (w) {
        out << w.data();
        kept << w;
      }
    m_order = kept;
    return out;
  }

 private:
  QList<QPointer<QWidget>> m_order;
  QSet<const QObject *> m_seen;
};

WindowTracker *s_tracker = nullptr;

// The windows open now: the tracked ones in the order they were first
// shown, then any the tracker has not seen.
QList<QWidget *> openWindows() {
  QList<QWidget *> out = s_tracker ? s_tracker->order() : QList<QWidget *>();
  QSet<QWidget *> have(out.begin(), out.end());
  auto add = [&](QWidget *w) {
    if (w && !have.contains(w)) {
      have.insert(w);
      out << w;
    }
  };
  for (QWidget *w : QApplication::topLevelWidgets()) add(w);
  if (orvelt::ui::MainWindowServices *m = orvelt::ui::installedMainWindowServices())
    if (QMdiArea *area = m->mdiArea())
      for (QMdiSubWindow *s : area->subWindowList(QMdiArea::CreationOrder)) add(s->widget());
  return out;
}

// A window's controls in creation order, leaving out windows of their own
// (dialogs it owns, its MDI children).
using ControlIndex = QHash<QString, QList<QPointer<QObject>>>;

void collectControls(QObject *parent, ControlIndex *byName) {
  for (QObject *c : parent->children()) {
    if (c->isWidgetType()) {
      auto *w = static_cast<QWidget *>(c);
      if (w->isWindow() || qobject_cast<QMdiSubWindow *>(w)) continue;
    }
    if (!c->objectName().isEmpty()) (*byName)[c->objectName().toLower()] << c;
    collectControls(c, byName);
  }
}

int arrayIndex(const QObject *o) {
  const QVariant v = o->property("index");
  bool ok = false;
  const int i = v.isValid() ? v.toInt(&ok) : -1;
  return ok ? i : -1;
}

// The style-sheet rule a theme gave a widget, beside the sheet it had.
struct ColourRule {
  QString baseSheet;
  QColor back, fore;
};
QHash<const QWidget *, ColourRule> s_rules;

void setColour(QWidget *w, bool back, const QColor &c) {
  static const QRegularExpression plainName(QStringLiteral("^[A-Za-z_][A-Za-z0-9_-]*$"));
  if (!plainName.match(w->objectName()).hasMatch()) return;
  auto it = s_rules.find(w);
  if (it == s_rules.end()) {
    it = s_rules.insert(w, ColourRule{w->styleSheet(), {}, {}});
    QObject::connect(w, &QObject::destroyed, qApp, [w] { s_rules.remove(w); });
  }
  (back ? it->back : it->fore) = c;
  QString rule = u'#' + w->objectName() + QStringLiteral(" {");
  if (it->back.isValid()) rule += QStringLiteral(" background-color: ") + it->back.name() + u';';
  if (it->fore.isValid()) rule += QStringLiteral(" color: ") + it->fore.name() + u';';
  rule += QStringLiteral(" }");
  w->setStyleSheet(it->baseSheet.isEmpty() ? rule : it->baseSheet + u'\n' + rule);
}

int propertyIndex(const QMetaObject *mo, const QString &name) {
  for (int i = 0; i < mo->propertyCount(); ++i)
    if (name.compare(QLatin1String(mo->property(i).name()), Qt::CaseInsensitive) == 0) return i;
  return -1;
}

// Writes an existing property by name (letter case ignored); false when
// the object has none of the name or it refuses the value.
bool writeProperty(QObject *o, const QString &name, const QVariant &value) {
  const int i = propertyIndex(o->metaObject(), name);
  if (i < 0) return false;
  const QMetaProperty p = o->metaObject()->property(i);
  if (!p.isWritable()) return false;
  QVariant v = value;
  if (v.metaType() != p.metaType() && !v.convert(p.metaType())) return false;
  return p.write(o, v);
}

// What one property entry hands over: the text, a colour number or a
// picture.
struct Value {
  QString text;
  bool isNumber = false;
  qint64 number = 0;
  QPixmap picture;
  bool isPicture = false;
};

bool colourOf(const Value &v, QColor *c) {
  if (v.isNumber) return orvelt::extensions::blnThemeColor(v.number, c);
  bool ok = false;
  const qint64 n = v.text.trimmed().toLongLong(&ok);
  return ok && orvelt::extensions::blnThemeColor(n, c);
}

void setMember(QObject *o, const QString &name, const Value &v) {
  auto *w = o->isWidgetType() ? static_cast<QWidget *>(o) : nullptr;
  auto *action = qobject_cast<QAction *>(o);
  // A window: top-level, or a child window of the main window's area.
  const bool form = w && (w->isWindow() || qobject_cast<QMdiSubWindow *>(w->parentWidget()));
  const auto is = [&](const char *alias) {
    return name.compare(QLatin1String(alias), Qt::CaseInsensitive) == 0;
  };
  if (is("BackColor") || is("ForeColor")) {
    QColor c;
    if (w && !v.isPicture && colourOf(v, &c)) setColour(w, is("BackColor"), c);
    return;
  }
  if (is("Picture")) {
    if (!v.isPicture) return;
    if (auto *l = qobject_cast<QLabel *>(o))
      l->setPixmap(v.picture);
    else if (auto *b = qobject_cast<QAbstractButton *>(o))
      b->setIcon(QIcon(v.picture));
    else if (action)
      action->setIcon(QIcon(v.picture));
    else if (form)
      w->setWindowIcon(QIcon(v.picture));
    return;
  }
  if (v.isPicture) {
    const int i = propertyIndex(o->metaObject(), name);
    if (i < 0) return;
    const QMetaType t = o->metaObject()->property(i).metaType();
    if (t == QMetaType::fromType<QIcon>())
      writeProperty(o, name, QIcon(v.picture));
    else if (t == QMetaType::fromType<QImage>())
      writeProperty(o, name, v.picture.toImage());
    else
      writeProperty(o, name, v.picture);
    return;
  }
  const QVariant plain = v.isNumber ? QVariant(v.number) : QVariant(v.text);
  if (is("Caption")) {
    if (form)
      w->setWindowTitle(v.isNumber ? QString::number(v.number) : v.text);
    else if (!writeProperty(o, QStringLiteral("text"), plain))
      writeProperty(o, QStringLiteral("title"), plain);
    return;
  }
  if (is("ToolTipText")) {
    writeProperty(o, QStringLiteral("toolTip"), plain);
    return;
  }
  if (is("FontName") || is("FontSize") || is("FontBold")) {
    if (!w && !action) return;
    QFont f = w ? w->font() : action->font();
    const QString text = v.isNumber ? QString::number(v.number) : v.text.trimmed();
    if (is("FontName")) {
      if (text.isEmpty()) return;
      f.setFamily(text);
    } else if (is("FontSize")) {
      bool ok = false;
      const double size = text.toDouble(&ok);
      if (!ok || size <= 0 || size > 1000) return;
      f.setPointSizeF(size);
    } else {
      f.setBold(QVariant(text).toBool());
    }
    if (w)
      w->setFont(f);
    else
      action->setFont(f);
    return;
  }
  // Any other name: a property the object has, a colour number becoming a
  // colour where the property holds one.
  const int i = propertyIndex(o->metaObject(), name);
  if (i < 0) return;
  QColor c;
  if (o->metaObject()->property(i).metaType() == QMetaType::fromType<QColor>() && v.isNumber) {
    if (orvelt::extensions::blnThemeColor(v.number, &c)) writeProperty(o, name, c);
    return;
  }
  writeProperty(o, name, plain);
}

// The methods a theme may call: those that change only how a window or a
// control looks. Anything else (closing, deleting, clicking, a window's own
// commands, a page fetch) could end the program or free what is still in
// use, so a theme never reaches it.
bool appearanceMethod(const QString &name) {
  static const QSet<QString> allowed = {
      QStringLiteral("settext"),        QStringLiteral("settitle"),
      QStringLiteral("setwindowtitle"), QStringLiteral("settooltip"),
      QStringLiteral("setstatustip"),   QStringLiteral("setwhatsthis"),
      QStringLiteral("setstylesheet"),  QStringLiteral("setplaceholdertext"),
      QStringLiteral("seticon"),        QStringLiteral("setwindowicon"),
      QStringLiteral("setpixmap"),      QStringLiteral("show"),
      QStringLiteral("hide"),           QStringLiteral("setvisible"),
      QStringLiteral("sethidden"),      QStringLiteral("setenabled"),
      QStringLiteral("setdisabled"),    QStringLiteral("update"),
      QStringLiteral("repaint"),
  };
  return allowed.contains(name.toLower());
}

// One text argument as a parameter of the type the method takes: texts as
// they are, a yes/no or a number as the text reads, a picture loaded from
// its path; false when the text is none of what the parameter needs.
bool argumentOf(const QString &text, QMetaType type, QVariant *out) {
  if (type == QMetaType::fromType<QString>()) {
    *out = text;
    return true;
  }
  if (type == QMetaType::fromType<bool>()) {
    *out = QVariant(text.trimmed()).toBool();
    return true;
  }
  if (type == QMetaType::fromType<int>()) {
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    *out = n;
    return ok;
  }
  if (type == QMetaType::fromType<QIcon>() || type == QMetaType::fromType<QPixmap>()) {
    QString path = text;
    path.replace(u'\\', u'/');
    QPixmap picture;
    if (path.isEmpty() || !picture.load(strResolvePath(path))) return false;
    *out = type == QMetaType::fromType<QIcon>() ? QVariant(QIcon(picture)) : QVariant(picture);
    return true;
  }
  return false;
}

// Names passed over in this apply, each logged once.
QSet<QString> *s_refused = nullptr;

void refuseMethod(const QString &name) {
  if (!s_refused || s_refused->contains(name.toLower())) return;
  s_refused->insert(name.toLower());
  const DbSharedState saved = saveDbSharedState();
  LIB_WriteLogFile(QStringLiteral("ApplyTheme"),
                   QString::fromUtf8("界面主题调用的方法%1不是只改变外观的方法，已跳过").arg(name));
  restoreDbSharedState(saved);
}

void callMethod(QObject *o, const QString &name, const QStringList &args) {
  if (!appearanceMethod(name)) {
    refuseMethod(name);
    return;
  }
  const QMetaObject *mo = o->metaObject();
  for (int i = 0; i < mo->methodCount(); ++i) {
    const QMetaMethod m = mo->method(i);
    if (m.access() != QMetaMethod::Public || m.methodType() == QMetaMethod::Signal ||
        m.methodType() == QMetaMethod::Constructor)
      continue;
    if (name.compare(QLatin1String(m.name()), Qt::CaseInsensitive) != 0) continue;
    if (m.parameterCount() != args.size()) continue;
    QVariant values[3];
    bool converted = true;
    for (int p = 0; p < m.parameterCount() && converted; ++p)
      converted = argumentOf(args[p], m.parameterMetaType(p), &values[p]);
    if (!converted) continue;
    const auto arg = [&](int p) {
      return QGenericArgument(m.parameterMetaType(p).name(), values[p].constData());
    };
    switch (args.size()) {
      case 0:
        m.invoke(o, Qt::DirectConnection);
        break;
      case 1:
        m.invoke(o, Qt::DirectConnection, arg(0));
        break;
      case 2:
        m.invoke(o, Qt::DirectConnection, arg(0), arg(1));
        break;
      default:
        m.invoke(o, Qt::DirectConnection, arg(0), arg(1), arg(2));
        break;
    }
    return;
  }
  // Most of Qt's setters are no methods the meta-object knows but write a
  // property of their name: setToolTip the property toolTip.
  if (args.size() != 1 || !name.startsWith(QLatin1String("set"), Qt::CaseInsensitive)) return;
  const int i = propertyIndex(mo, name.mid(3));
  if (i < 0) return;
  const QMetaProperty p = mo->property(i);
  QVariant value;
  if (p.isWritable() && argumentOf(args[0], p.metaType(), &value)) p.write(o, value);
}

void applyParam(QObject *o, const cThemeParam &p) {
  if (p.name.isEmpty() || p.values.size() >= 4) return;
  if (p.kind == cThemeParam::Method) {
    callMethod(o, p.name, p.values);
    return;
  }
  // No value: nothing to set. Two or three: an indexed property, which Qt
  // objects do not have.
  if (p.values.size() != 1) return;
  Value v;
  v.text = p.values[0];
  switch (p.type) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
      break;
    case 9: {
      bool ok = false;
      v.number = v.text.trimmed().toLongLong(&ok);
      if (!ok) return;
      v.isNumber = true;
      break;
    }
    case 6: {
      QString path = v.text;
      path.replace(u'\\', u'/');
      if (path.isEmpty() || !v.picture.load(strResolvePath(path))) return;
      v.isPicture = true;
      break;
    }
    case 7:
      v.number = orvelt::extensions::lngRgbColorNumber(v.text);
      v.isNumber = true;
      break;
    case 8:
      v.number = orvelt::extensions::lngStrColorNumber(v.text);
      v.isNumber = true;
      break;
    default:
      return;
  }
  setMember(o, p.name, v);
}

}  // namespace

namespace orvelt::extensions {

void installWindowTracker() {
  if (s_tracker || !qApp) return;
  s_tracker = new WindowTracker;
  s_tracker->setParent(qApp);
  qApp->installEventFilter(s_tracker);
}

bool blnThemeColor(qint64 number, QColor *out) {
  if (number < 0 || number > 0xFFFFFF) return false;
  *out = QColor(int(number & 0xFF), int((number >> 8) & 0xFF), int((number >> 16) & 0xFF));
  return true;
}

qint64 lngRgbColorNumber(const QString &text) {
  const QStringList parts = text.split(u',');
  if (parts.size() < 3) return 0;
  qint64 rgb[3];
  for (int i = 0; i < 3; ++i) {
    bool ok = false;
    const int n = parts[i].trimmed().toShort(&ok);
    if (!ok) return 0;
    rgb[i] = std::clamp(n, 0, 255);
  }
  return rgb[0] + 256 * rgb[1] + 65536 * rgb[2];
}

qint64 lngStrColorNumber(const QString &text) {
  bool ok = false;
  const qint64 n = text.mid(2).trimmed().toLongLong(&ok, 16);
  return ok ? n : 0;
}

bool ApplyTheme(const cTheme &theme) {
  installWindowTracker();
  QSet<QString> refused;
  s_refused = &refused;
  const struct Done {
    ~Done() { s_refused = nullptr; }
  } done;
  try {
    const QList<QWidget *> windows = openWindows();
    QHash<QString, QPointer<QWidget>> byName;
    for (QWidget *w : windows) {
      const QString key = w->objectName().toLower();
      if (!key.isEmpty() && !byName.contains(key)) byName.insert(key, w);
    }
    // Each window's controls indexed once per apply. Everything is held
    // weakly: a method may close a window or delete a control.
    QHash<const QWidget *, ControlIndex> controls;
    for (const cThemeFormEntry &e : theme.entries()) {
      QPointer<QWidget> window = byName.value(e.formId.toLower());
      if (!window) continue;
      QObject *target = window;
      if (!e.controlId.isEmpty()) {
        auto it = controls.find(window);
        if (it == controls.end()) {
          it = controls.insert(window, {});
          collectControls(window, &it.value());
        }
        target = nullptr;
        for (const QPointer<QObject> &c : it->value(e.controlId.toLower()))
          if (c && arrayIndex(c) == e.index) {
            target = c;
            break;
          }
        if (!target) continue;
      }
      QPointer<QObject> alive = target;
      for (const QList<cThemeParam> *list : {&e.before, &e.apply, &e.after})
        for (const cThemeParam &p : *list) {
          if (!alive) break;
          applyParam(alive, p);
        }
    }
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace orvelt::extensions
