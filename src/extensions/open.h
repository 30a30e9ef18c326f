#pragma once
// What src/main.cpp installs for the extensions: the licence viewer behind
// the login window's link "查看最终用户许可协议".

class QWidget;

namespace orvelt::extensions {

// Shows the licence viewer (frmCommonView) modally over owner, with nothing
// loaded, as the login window's link asks.
void showLicenceViewer(QWidget *owner);

}  // namespace orvelt::extensions
