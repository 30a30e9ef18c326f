/*
 * Sends one keyword to a thesis service and opens the theses found in a record window.
 * cmdSearch_Click does the whole run inside one click: it checks the input, posts the request,
 * classifies the reply, leaves the parsed reply in a global and opens the record window, then
 * closes this window. Every failure after the request goes through failed(), which keeps the
 * window open for another try. The document type and the address are restored at first show and
 * saved on closing; the keyword is not.
 */
#include "remote/frmpapersearch.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPointer>

#include "common/codetables.h"
#include "common/encoding.h"
#include "common/errorreport.h"
#include "common/messages.h"
#include "common/pagefetch.h"
#include "common/ui/formhelpers.h"
#include "common/ui/mainwindowservices.h"
#include "recordwindow/open.h"
#include "remote/core/papersearch.h"

using namespace Qt::StringLiterals;
namespace remote = orvelt::remote;

namespace {

// Returns the pointer with its own type, so a widget can be created, named and assigned in one
// expression.
template <class W>
W *named(W *w, const char *name) {
  w->setObjectName(QLatin1String(name));
  return w;
}

// Blanks off both ends, and nothing else.
QString trimBlanks(const QString &s) {
  // Tabs and full-width spaces stay, unlike with the trimmed() used for the address. For "  ab " b
  // stops at 2 and e at 4, so mid(2, 2) gives "ab"; for blanks only, b reaches e and the result is
  // empty.
  qsizetype b = 0;
  qsizetype e = s.size();
  while (b < e && s[b] == u' ') ++b;
  while (e > b && s[e - 1] == u' ') --e;
  return s.mid(b, e - b);
}

// The override cursor belongs to the whole application, so a wait cursor set by another operation
// counts as a running search too.
bool searchRunning() {
  const QCursor *c = QApplication::overrideCursor();
  return c && c->shape() == Qt::WaitCursor;
}

}  // namespace

frmPaperSearch::frmPaperSearch(QWidget *parent) : QWidget(parent) {
  setObjectName(u"frmPaperSearch"_s);
  orvelt::ui::mainWindowServices().addWindow(this);
  setWindowTitle(u"学位论文查询"_s);

  // The widgets are created without a parent; they become children of this window when their
  // layouts are added to its main layout below.
  lblDocType = named(new QLabel(u"文献类型"_s), "lblDocType");
  lblUrl = named(new QLabel(u"查询地址"_s), "lblUrl");
  lblValue = named(new QLabel(u"检 索 词"_s), "lblValue");
  cboDocType = named(new QComboBox, "cboDocType");
  txtUrl = named(new QLineEdit, "txtUrl");
  txtValue =
      named(new orvelt::search::ValueBox(orvelt::search::ValueBoxDialog::PaperSearch), "txtValue");
  cmdSearch = named(new QPushButton(u"检索(&S)"_s), "cmdSearch");
  cmdCancel = named(new QPushButton(u"取消(&C)"_s), "cmdCancel");
  lblDocType->setBuddy(cboDocType);
  lblUrl->setBuddy(txtUrl);
  lblValue->setBuddy(txtValue);
  cmdSearch->setDefault(true);
  cmdSearch->setAutoDefault(true);
  cmdCancel->setAutoDefault(false);

  auto *fields = new QGridLayout;
  fields->addWidget(lblDocType, 0, 0);
  fields->addWidget(cboDocType, 0, 1);
  fields->addWidget(lblUrl, 1, 0);
  fields->addWidget(txtUrl, 1, 1);
  fields->addWidget(lblValue, 2, 0);
  fields->addWidget(txtValue, 2, 1);
  fields->setColumnStretch(1, 1);
  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(cmdSearch);
  buttons->addWidget(cmdCancel);
  auto *all = new QVBoxLayout(this);
  all->addLayout(fields);
  all->addStretch();
  all->addLayout(buttons);
  resize(440, 170);

  txtValue->search = [this] { cmdSearch_Click(); };
  txtValue->installEventFilter(this);
  // The line edit's own Enter would press the default button as well.
  connect(txtUrl, &QLineEdit::returnPressed, this, [this] { cmdSearch_Click(); });
  connect(cmdSearch, &QPushButton::clicked, this, &frmPaperSearch::cmdSearch_Click);
  connect(cmdCancel, &QPushButton::clicked, this, &frmPaperSearch::cmdCancel_Click);
}

QString frmPaperSearch::URLEncodeUTF8(const QString &text) {
  return strUrlEncodeUtf8(text);
}

void frmPaperSearch::StringToUTF8Bytes(const QString &text, QByteArray &bytes) {
  subStrToUtf8Bytes(text, bytes);
}

// A click into the keyword puts the caret after its last character, as
// entering it does.
bool frmPaperSearch::eventFilter(QObject *watched, QEvent *event) {
  // The filter sees the release before the box does. A selection made by dragging is dropped as
  // well, and the event still goes on to the box.
  if (watched == txtValue && event->type() == QEvent::MouseButtonRelease) {
    txtValue->deselect();
    txtValue->setCursorPosition(int(txtValue->text().size()));
  }
  return QWidget::eventFilter(watched, event);
}

void frmPaperSearch::showEvent(QShowEvent *event) {
  QWidget::showEvent(event);
  if (!m_loaded) Form_Load();
}

void frmPaperSearch::Form_Load() {
  m_loaded = true;
  subCenterForm(this, false);
  cboDocType->clear();
  for (int r = 0; r < g_arrDocType.lngRecordCount; ++r)
    cboDocType->addItem(g_arrDocType.text(1, r));
  // Row 0 is only the starting choice, and -1 stands for an empty table; the saved state is
  // restored after the list is filled, so that it has rows to choose from.
  cboDocType->setCurrentIndex(cboDocType->count() > 0 ? 0 : -1);
  subRestoreControlState(cboDocType);
  subRestoreControlState(txtUrl);
}

void frmPaperSearch::Form_Unload() {
  // The state is saved once, even if the window is closed a second time.
  if (m_unloaded) return;
  m_unloaded = true;
  subSaveControlState(cboDocType);
  subSaveControlState(txtUrl);
}

void frmPaperSearch::closeEvent(QCloseEvent *event) {
  // A search waits for its reply inside this window's click: it ends first.
  if (m_searching) {
    event->ignore();
    return;
  }
  Form_Unload();
  QWidget::closeEvent(event);
}

void frmPaperSearch::cmdCancel_Click() {
  // The guarded pointer becomes null if unloading deletes the window.
  QPointer<QWidget> me(this);
  subUnloadForm(me);
}

void frmPaperSearch::failed(const QString &message) {
  // The button comes back before the message box, so it is usable again once the box is gone.
  // Callers have cleared m_searching by then.
  cmdSearch->setEnabled(true);
  if (!message.isEmpty()) intShowMsg(message);
}

void frmPaperSearch::cmdSearch_Click() {
  // Disabling the button does not stop Enter in the address or keyword box, which calls this
  // method directly; this check does.
  if (searchRunning()) return;
  const QString url = txtUrl->text().trimmed();
  txtUrl->setText(url);
  if (url.isEmpty()) return;
  const QString keyword = trimBlanks(varGetGridEditorText(txtValue));
  if (keyword.isEmpty()) return;

  cmdSearch->setEnabled(false);
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // Set before the fetch and cleared after it, so that closeEvent refuses to close the window
  // while the request is under way.
  m_searching = true;
  orvelt::FetchRequest request;
  request.address = remote::strPaperSearchAddress(url, keyword);
  request.post = true;
  QPointer<frmPaperSearch> self(this);
  const orvelt::FetchResult fetched = orvelt::fetch(request);
  // The cursor is restored before the check of self, because it belongs to the application and
  // must go back even if the window was destroyed during the fetch. No member may be touched until
  // that check has passed.
  QApplication::restoreOverrideCursor();
  if (!self) return;
  m_searching = false;

  // An error status with a page is read like any reply: the page is shown.
  const bool page = fetched.ok || (fetched.failure == orvelt::FetchFailure::HttpError &&
                                   !fetched.bytes.isEmpty());
  if (!page) {
    LIB_WriteLogFile(u"frmPaperSearch"_s,
                     u"学位论文检索失败：%1 %2"_s.arg(request.address, fetched.error));
    failed(u"E检索请求失败："_s + orvelt::strFetchFailureText(fetched));
    return;
  }
  // Decoded by the fetch, by the reply's own charset.
  const QString &reply = fetched.text;
  const remote::PaperReplyCheck check = remote::checkPaperReply(reply);
  if (check.outcome == remote::PaperReplyCheck::Empty) {
    failed(QString());
    return;
  }
  // The global takes the new reply before the number of hits is judged, so a refused reply
  // replaces the previous one as well. The request built below carries no theses, only the title,
  // the load mode and the document type.
  g_objPaperReply = check.root;
  if (check.log) LIB_WriteLogFile(u"frmPaperSearch"_s, reply);
  if (check.outcome != remote::PaperReplyCheck::Hits) {
    failed(check.message);
    return;
  }

  orvelt::ui::RecordWindowRequest handOver;
  // With the keyword 经济 and 3 hits the title reads 【学位论文】检索 经济 结果3条记录.
  handOver.title =
      u"【学位论文】检索 "_s + keyword + u" 结果"_s + QString::number(check.hits) + u"条记录"_s;
  handOver.loadMode = 5;
  const int type = cboDocType->currentIndex();
  // Column 0 is handed over while the list shows column 1. The combo index is the table row
  // because Form_Load adds the rows in order; the bounds check covers an empty list (-1) and a
  // table that has since become shorter.
  handOver.docType =
      type >= 0 && type < g_arrDocType.lngRecordCount ? g_arrDocType.text(0, type) : QString();
  QPointer<QWidget> records = orvelt::recordwindow::openRecordWindow(handOver);
  if (!self) return;
  // The record window closed at once and said why: the search stays for another try.
  if (!records) {
    failed(QString());
    return;
  }
  QPointer<QWidget> me(this);
  // m_searching is already false, so closeEvent lets the window go. The button stays disabled
  // because the window is done.
  subUnloadForm(me);
}
