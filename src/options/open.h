#pragma once
// What src/installation.cpp installs for the options windows: the
// publisher list, the options dialog, the field-rule editor, the
// simple-cataloguing list editor and the template chooser behind the main
// menu, and the publisher chooser behind the record editor's lookup by ISBN.

#include <QString>
#include <QStringList>
#include <QVector>

class QWidget;

namespace orvelt::options {

// Opens the publisher list as a child window in the main window's area (a
// window of its own when there is none), or brings the open one forward.
void openPressList();

// The publisher pick dialog, modal, on the candidates (name, place,
// country, area): the 1-based row chosen, 0 for none.
int intChoosePublisher(QWidget *parent, const QVector<QStringList> &rows);

// The options dialog (frmOption), modal, on the tab the opener set last
// (0-4; 1 "编目设置" at first); a favourite it was left by opens the common
// search afterwards. The copy dialog's 继承选项 shows "其它设置" and sets
// "编目设置" back for the next opening.
int intOptionsTab();
void setOptionsTab(int tab);
void openOptions(QWidget *parent);
void openInheritOptions(QWidget *parent);

// The field-rule editor and the simple-cataloguing list editor, each a
// child window in the main window's area (a window of its own when there
// is none), or the open one brought forward. A list editor whose file is
// damaged says so and closes.
void openMarcFieldSet();
void openSimpleBm();

// The template chooser (frmTemplateSel), modal: the full path of the file
// chosen, "" when cancelled; g_strMarcFileName holds the same.
QString chooseTemplateFile(QWidget *parent);

// Puts the chooser into the record window's hooks, and the options dialog
// behind the copy dialog's 继承选项.
void installOptionsWindows();

}  // namespace orvelt::options
