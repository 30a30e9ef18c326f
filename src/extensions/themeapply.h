#pragma once
// Applying a loaded theme (cTheme::LoadTheme) to the windows open now.
//
// Windows are taken in the order they were opened (first shown, as the
// window tracker saw it; the main window's MDI children among them) and
// matched by objectName without letter case: of two instances only the
// first opened changes. Controls are the window's child objects in creation
// order, matched by objectName without case and by the dynamic property
// "index" that control arrays carry (none: -1).
//
// A member is reached only through a QMetaProperty or an invokable method
// found by name without case, never by creating a dynamic property. The
// format's own names map to Qt as follows:
//   BackColor, ForeColor  background and text colour (a style-sheet rule of
//                         the widget's own object name)
//   Caption               the window title, else the control's text or title
//   Picture               the window's or button's icon, a label's pixmap
//   Enabled, Visible, ToolTipText, FontName, FontSize, FontBold
// Colours are numbers red + 256 x green + 65536 x blue. Pictures load from
// a path relative to the program folder; the current folder never changes.
// A theme changes how windows look and nothing else: of methods it calls
// only those that change appearance (setText, setTitle, setWindowTitle,
// setToolTip, setStatusTip, setWhatsThis, setStyleSheet,
// setPlaceholderText, setIcon, setWindowIcon, setPixmap, show, hide,
// setVisible, setHidden, setEnabled, setDisabled, update, repaint); any other
// name is passed over and written to the daily log once per apply; a setter
// that is no method of the object's meta-object writes the property of its
// name (setToolTip the property toolTip). Methods
// take 0-3 text arguments, read as the parameter needs (a yes/no, a whole
// number, a picture's path). A property with 2-3 values (an indexed
// property) and any entry with 4 or more values are passed over. Every
// failure costs only its entry and shows nothing.

#include <QString>

#include "extensions/open.h"

class QObject;
class cTheme;

namespace orvelt::extensions {

// Applies every entry of the theme in order; true unless the walk broke off.
bool ApplyTheme(const cTheme &theme);

// installWindowTracker (declared in extensions/open.h) starts recording the
// order in which windows are first shown.

// The colour of a theme colour number; false for one outside 0..0xFFFFFF.
bool blnThemeColor(qint64 number, class QColor *out);
// The colour number of "r,g,b" (RGBColor) and of a StrColor text.
qint64 lngRgbColorNumber(const QString &text);
qint64 lngStrColorNumber(const QString &text);

}  // namespace orvelt::extensions
