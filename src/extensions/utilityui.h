#pragma once
// The two shared routines of the extensions that need widgets: the open-file
// dialog and printing a rich-text box page by page.

#include <QString>

class QTextDocument;
class QTextEdit;
class QWidget;

// The open-file dialog over the windows' file-dialog seam, owned by owner:
// filter as pairs of description and pattern, each part followed by a NUL
// ("执行程序(*.exe)\0*.exe\0") or joined by "|"; a relative initial folder
// lies below the program folder. The chosen file's full path, or "" when
// the dialog was cancelled or the path is longer than the dialog's 254
// characters.
QString strShowOpenFileDialog(QWidget *owner, const QString &title, const QString &filter,
                              const QString &initialFolder);

// Prints the box's whole text, portrait, on the job printer (the default
// one), margins in twips from the paper's edges. Every page carries "- n -"
// ending at the text's right edge, 360 twips below the top of the printable
// area, and, when title is not empty, the title centred across the printable
// width halfway between the printable top and the text. An empty box prints
// one page. 0, or -1 with the printer's failure in *error. The box is not
// changed.
int subPrintRichText(QTextEdit *box, int left, int top, int right, int bottom, const QString &title,
                     QString *error = nullptr);
int subPrintRichText(const QTextDocument &document, int left, int top, int right, int bottom,
                     const QString &title, QString *error = nullptr);
