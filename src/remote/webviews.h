#pragma once
// The two browser views behind IWebView: Qt WebEngine, and a text view over
// the page fetch for where the engine cannot start. The engine is taken
// when it can start here: a display of a window system (not the offscreen
// or minimal platform), its helper program installed, and a build without
// the address sanitizer (the engine's own code aborts under it). Running
// as root, the engine's sandbox is switched off (QTWEBENGINE_DISABLE_SANDBOX),
// without which it ends the program. ORVELT_WEB_VIEW=text or =engine
// chooses; the engine is still refused where its helper is missing.

#include <QString>

class QWidget;

namespace orvelt::remote {

class IWebView;

// "engine" or "text": the view createWebView makes, and why not the engine
// ("" when it is the engine).
QString strWebViewKind();
QString strWebEngineRefusal();

// A new view, its widget a child of parent.
IWebView *createWebView(QWidget *parent);
// The text view, whatever the engine can do (tests).
IWebView *createTextWebView(QWidget *parent);

}  // namespace orvelt::remote
