#pragma once
// What src/installation.cpp installs for the options windows: the
// publisher list behind the main menu, and the publisher chooser behind
// the record editor's lookup by ISBN.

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

// Puts the chooser into the record window's hooks.
void installOptionsWindows();

}  // namespace orvelt::options
