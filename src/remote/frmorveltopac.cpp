/*
 * Asks for a search text and its kind, fetches the matching page from the data centre and hands
 * the reply to a record window. subDataCentreSearch drives it all: it finds the address, runs the
 * dialog, builds the URL from the dialog's two result strings, and fetches under a wait cursor.
 * Each step that yields nothing ends the search, and only a failed fetch is logged and reported
 * here.
 */
#include "remote/frmorveltopac.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "common/errorreport.h"
#include "common/messages.h"
#include "common/pagefetch.h"
#include "common/settingsregistry.h"
#include "common/ui/formhelpers.h"
#include "common/ui/mainwindowservices.h"
#include "recordwindow/open.h"
#include "remote/core/datacentre.h"
#include "remote/open.h"

namespace {

// The caption labels the button, the code goes into the search URL; the button index selects both.
struct Kind {
  const char *caption;
  const char *code;
};
// In the dialog's order.
constexpr Kind kKinds[4] = {{"题名", "02"}, {"作者", "03"}, {"标准号", "05"}, {"主题词", "04"}};

}  // namespace

frmOrveltOpac::frmOrveltOpac(const QString &quickSearchText, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint) {
  setObjectName(QStringLiteral("frmOrveltOpac"));
  setWindowTitle(QString::fromUtf8("OrVelt数据中心"));
  auto *image = new QLabel(this);
  image->setObjectName(QStringLiteral("imgLogo"));
  image->setPixmap(style()->standardIcon(QStyle::SP_DriveNetIcon).pixmap(48, 48));
  txtSearch = new QLineEdit(this);
  txtSearch->setObjectName(QStringLiteral("txtSearch"));
  // The limit stands before the quick-search text is set below, so a longer text is cut to 30
  // characters.
  txtSearch->setMaxLength(30);
  auto *top = new QHBoxLayout;
  top->addWidget(image);
  top->addWidget(new QLabel(QString::fromUtf8("查询内容："), this));
  top->addWidget(txtSearch, 1);
  auto *buttons = new QHBoxLayout;
  for (int i = 0; i < 4; ++i) {
    cmdSearch[i] = new QPushButton(QString::fromUtf8(kKinds[i].caption), this);
    cmdSearch[i]->setObjectName(QStringLiteral("cmdSearch"));
    cmdSearch[i]->setProperty("index", i);
    // With auto-default off, a focused button does not take the default role from the title
    // button.
    cmdSearch[i]->setAutoDefault(false);
    buttons->addWidget(cmdSearch[i]);
    connect(cmdSearch[i], &QPushButton::clicked, this, [this, i] { cmdSearch_Click(i); });
  }
  // Enter in the text box is a title search.
  cmdSearch[0]->setDefault(true);
  auto *note =
      new QLabel(QString::fromUtf8("基于http协议的OrVelt数据中心书目检索，查询方式前方匹配"), this);
  auto *all = new QVBoxLayout(this);
  all->addLayout(top);
  all->addLayout(buttons);
  all->addWidget(note);
  setFixedSize(sizeHint());

  // Load.
  txtSearch->setText(quickSearchText);
  subCenterForm(this, false);
}

void frmOrveltOpac::cmdSearch_Click(int index) {
  if (index < 0 || index > 3) return;
  // The code is read from the same row as the caption: index 2, 标准号, gives "05". Both members stay
  // empty unless a button was clicked.
  m_strType = QString::fromLatin1(kKinds[index].code);
  m_strContent = txtSearch->text();
  accept();
}

namespace orvelt::remote {

void subDataCentreSearch(QWidget *parent, const QString &quickSearchText) {
  // The default address serves only when the setting is absent. A setting stored as empty stays
  // empty and ends the search before the dialog opens.
  const QString address = settings().contains(QStringLiteral("OrVeltOpac"))
                              ? settings().text(QStringLiteral("OrVeltOpac"))
                              : settingDefault(QStringLiteral("OrVeltOpac")).toString();
  if (address.isEmpty()) return;
  frmOrveltOpac dialog(quickSearchText, parent);
  dialog.exec();
  // The result of exec() is not looked at: after a plain close m_strType is still empty, and an
  // empty URL is what stops the search.
  const QString url =
      strDataCentreSearchUrl(address, dialog.m_strType, dialog.m_strContent, blnDataCentreGbk());
  if (url.isEmpty()) return;
  FetchResult fetched;
  {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    fetched = fetchPage(url);
    // The cursor goes back before any message box, so that the user does not answer it under a
    // wait cursor.
    QApplication::restoreOverrideCursor();
  }
  if (!fetched.ok) {
    LIB_WriteLogFile(QStringLiteral("subDataCentreSearch"),
                     QString::fromUtf8("数据中心检索失败：") + fetched.error);
    intShowMsg(QString::fromUtf8("E数据中心检索失败：") + strFetchFailureText(fetched));
    return;
  }
  QString data;
  // An empty page, or a reply that blnDataCentreReply turns down, ends the search without a
  // message from this function.
  if (fetched.text.isEmpty() || !blnDataCentreReply(fetched.text, data)) return;
  ui::RecordWindowRequest request;
  request.title = QString::fromUtf8("【MARC】OrVelt数据中心检索");
  request.loadMode = 4;
  request.kind = MarcKindDataCentre;
  request.html = data;
  recordwindow::openRecordWindow(request);
}

}  // namespace orvelt::remote
