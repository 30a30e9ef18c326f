#pragma once
// Helpers every window calls so that all windows behave alike: centring,
// closing, remembering a control's last choice, the two user fonts and the
// one-line text input of the search boxes.

#include <QFont>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QWidget>

class QLineEdit;
class QMdiArea;
class QMdiSubWindow;

// Where a window of the given size goes on a screen of the given size, all
// in twips: centred across; at the top when blnTop, otherwise centred
// down and raised by 270 twips when that leaves it below the top edge.
QPoint ptCenterFormTwips(int screenWidth, int screenHeight, int formWidth, int formHeight,
                         bool blnTop);

// Moves the window (the MDI sub-window around it, if any) by
// ptCenterFormTwips over its screen. A sub-window is then kept inside its
// area; a maximized or minimized one is left where it is. Failures are
// ignored.
void subCenterForm(QWidget *form, bool blnTop = false);

// Adds a window of a fixed dialog border to the MDI area as a sub-window
// that never takes the maximized state: while another sub-window is
// maximized the area maximizes every one it activates, which would blow a
// small dialog up to the whole area. Sized to the window, not yet shown.
QMdiSubWindow *addFixedSubWindow(QMdiArea *area, QWidget *widget, Qt::WindowFlags flags);

// Closes the window, its close handlers running, and drops the reference.
// A window that refuses to close stays, but the reference is still dropped.
void subUnloadForm(QPointer<QWidget> &form);
template <typename T>
void subUnloadForm(QPointer<T> &form) {
  QPointer<QWidget> w(form.data());
  form = nullptr;
  subUnloadForm(w);
}

// The form a control belongs to: the window, or the widget an MDI
// sub-window holds; its objectName (else class name) is the settings section.
QWidget *formOfControl(QWidget *control);

// Remember and restore a control's list position, value or text in the
// per-user settings store, section = its form's name, key = its objectName.
void subSaveControlState(QWidget *control);
void subRestoreControlState(QWidget *control);

struct FontChoice {
  QString name;
  double size = 0;  // points; a decimal fraction is kept (10.5)
  bool bold = false;
};
// The editor font (FontName, FontSize, FontBold) and list font
// (ListFontName, ListFontSize, ListFontBold): the program values, which the
// options dialog changes at once (the store's before they are read).
FontChoice editFontChoice();
FontChoice listFontChoice();
// A font of that family when the machine has it, else a CJK font of the
// same kind (fixed width for a fixed-width family), so Chinese always shows.
QFont fontForChoice(const FontChoice &choice);

void subSetEditFont(QWidget *control);
void subSetListFont(QWidget *control);

// The one-line text input that search boxes are made of. Input is limited
// to g_intIdxKeyLen characters.
inline constexpr int kGridEditorMaxLength = 60;
void subInitGridEditor(QLineEdit *editor);
// The same with the editor font at 12 points, its bold left as it was.
void subInitGridEditor12(QLineEdit *editor);
QString varGetGridEditorText(const QLineEdit *editor);
void subSetGridEditorText(QLineEdit *editor, const QString &text);
