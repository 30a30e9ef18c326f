// The services the main window uses: the installed providers, and the
// fallbacks that answer until one is installed.

#include "common/messages.h"
#include "common/ui/aidwindows.h"
#include "common/ui/businesswindows.h"
#include "common/ui/extensionwindows.h"
#include "common/ui/optionsandprinting.h"
#include "common/ui/recordwindows.h"
#include "common/ui/remotewindows.h"
#include "common/ui/webopener.h"
#include "common/windowglobals.h"
#include "platform/prompter.h"
#include "platform/provided.h"

namespace orvelt::ui {

namespace {

Provided<RecordWindows, NoRecordWindows> s_recordWindows;
Provided<OptionsAndPrinting, NoOptionsAndPrinting> s_optionsAndPrinting;
Provided<RemoteWindows, NoRemoteWindows> s_remoteWindows;
Provided<ExtensionWindows, NoExtensionWindows> s_extensionWindows;
Provided<AidWindows, NoAidWindows> s_aidWindows;
Provided<BusinessWindows, NoBusinessWindows> s_businessWindows;

}  // namespace

RecordWindows &recordWindows() {
  return s_recordWindows.get();
}
// The holder takes ownership of the provider, so the caller's pointer is empty afterwards; the
// other setters work the same way.
void setRecordWindows(std::unique_ptr<RecordWindows> provider) {
  s_recordWindows.install(std::move(provider));
}
OptionsAndPrinting &optionsAndPrinting() {
  return s_optionsAndPrinting.get();
}
void setOptionsAndPrinting(std::unique_ptr<OptionsAndPrinting> provider) {
  s_optionsAndPrinting.install(std::move(provider));
}
RemoteWindows &remoteWindows() {
  return s_remoteWindows.get();
}
void setRemoteWindows(std::unique_ptr<RemoteWindows> provider) {
  s_remoteWindows.install(std::move(provider));
}
ExtensionWindows &extensionWindows() {
  return s_extensionWindows.get();
}
void setExtensionWindows(std::unique_ptr<ExtensionWindows> provider) {
  s_extensionWindows.install(std::move(provider));
}
AidWindows &aidWindows() {
  return s_aidWindows.get();
}
void setAidWindows(std::unique_ptr<AidWindows> provider) {
  s_aidWindows.install(std::move(provider));
}
BusinessWindows &businessWindows() {
  return s_businessWindows.get();
}
void setBusinessWindows(std::unique_ptr<BusinessWindows> provider) {
  s_businessWindows.install(std::move(provider));
}

// An empty result is what a cancelled search leaves, so the record window can't pick up the record
// numbers of an earlier search.
void NoRecordWindows::showBookSearch(int, QWidget *) {
  g_varResultList = typSelectResult();
}

// A refused address and a browser that did not start both come back as false, so one message
// covers both.
void NoRemoteWindows::openInternetBrowser(const QString &address) {
  if (!openWebAddress(address)) intShowMsg(QString::fromUtf8("E无法打开网址：") + address);
}

QString NoAidWindows::inputBox(QWidget *, const QString &caption, const QString &prompt, int) {
  bool ok = false;
  const QString typed = orvelt::prompter().askText(caption, prompt, QString(), &ok);
  // Cancel and an entry of blanks both give an empty string, so a caller can't tell them apart.
  // Other text is returned untrimmed: " 12 " keeps its spaces.
  return ok && !typed.trimmed().isEmpty() ? typed : QString();
}

}  // namespace orvelt::ui
