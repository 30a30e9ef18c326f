#pragma once
// What installProgramServices() installs into the shell's neighbours for
// the MARC file exchange windows.

#include <QString>

class frmUTF8MarcTrans;
class frmExtMarcTrans;
class frmMarcOut;

namespace orvelt::exchange {

// Opens the UTF-8 MARC file conversion as a child window in the main
// window's area (a window of its own when there is none), or brings the open
// one forward: there is one at a time. Returns it. With a file: the file
// to convert, a new file beside it to write, and the kind the converted
// file opens as once converted (frmUTF8MarcTrans::offerFile).
frmUTF8MarcTrans *openUtf8MarcTrans(const QString &file = QString(),
                                    const QString &kind = QString());

// Opens the MARC import manager of the acquisition pool the same way, one
// at a time, resizable. Returns it.
frmExtMarcTrans *openExtMarcTrans();

// Opens the bibliographic data export maximised in the main window's area,
// one at a time (the open one brought forward). Returns it.
frmMarcOut *openMarcOut();

// Puts the data-export dialog behind the book search's 导出.
void installExchangeWindows();

}  // namespace orvelt::exchange
