#pragma once
// The record window's uploads, installed into its hooks: uploadCalis runs
// the window's Upload (remote/core/upload.h), one per window and a child
// of it, over the window's editor, its tmrCalis and frmNLCUploadSelect.

#include <QString>

#include <functional>

class frmMarcBrowse;

namespace orvelt::z39 {
class Upload;
class Z39Client;
}  // namespace orvelt::z39

namespace orvelt::remote {

void installZ39Upload();

// The upload of a window, made when first asked for.
z39::Upload &z39UploadOf(frmMarcBrowse &window);

// Tests replace the client the uploads make ({} the real one); the mode
// chooser likewise ({} the dialog).
void setUploadClientFactory(std::function<z39::Z39Client *()> factory);
void setNlcModeChooser(std::function<QString(frmMarcBrowse &)> chooser);

}  // namespace orvelt::remote
