#pragma once
// frmInternetBrowser (Internet浏览窗口): web catalogues looked at inside the
// program, and a MARC page's text handed to the record window in
// g_frmCallerMarc (MARC_EDIT_ShowHtmlMarc, called by name). One window at a
// time, a child of the main window. The view is Qt WebEngine where it can
// start, else the text view (remote/webviews.h). Only http and https
// addresses and the blank page are opened, whatever typed them (the
// address box, a favourite, the starting address from a selected subfield).

#include <QPointer>
#include <QWidget>

#include "remote/core/webpages.h"

class QComboBox;
class QLabel;
class QPushButton;
class QTimer;

namespace orvelt::ui {
class KeyedToolBar;
}

class frmInternetBrowser : public QWidget {
  Q_OBJECT
 public:
  explicit frmInternetBrowser(QWidget *parent = nullptr);
  ~frmInternetBrowser() override;

  // The address visited when the window loads.
  QString StartingAddress;

  orvelt::ui::KeyedToolBar *tbToolBar = nullptr;
  QPushButton *cmdGB = nullptr;
  QPushButton *cmdWE = nullptr;
  QLabel *lblAddress = nullptr;
  QComboBox *cboAddress = nullptr;
  QTimer *timTimer = nullptr;
  orvelt::remote::IWebView *brwWebBrowser = nullptr;

  const orvelt::remote::MarcCapture &capture() const { return m_capture; }

  Q_INVOKABLE void tbToolBar_ButtonClick(const QString &key);
  // Opens the text as an address; false (nothing opened) for one that is
  // not http, https or the blank page.
  bool blnNavigate(const QString &address);

 protected:
  void showEvent(QShowEvent *event) override;
  void closeEvent(QCloseEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  void Form_Load();
  void Form_Unload();
  void subSetEncoding(const QString &encoding, bool reload);
  void subHandOver(const QString &text);
  void timTimer_Timer();
  orvelt::remote::WebPageState page() const;

  orvelt::remote::MarcCapture m_capture;
  bool m_loaded = false;
  bool m_unloaded = false;
};
