/*
 * Shows one vendor's import formats and the field rows of the chosen format, and starts the
 * adding, changing and deleting of formats. Control runs as a chain of signals: picking a vendor
 * refills the format box, and a change in that box loads the rows into the grid. The boxes are
 * refilled with their signals blocked, and the first entry is selected after the block ends so
 * that the chain runs from there. When the editor returns or a format is deleted, the window is
 * rebuilt from the start. A failed read reports the error and closes the window, and m_closing
 * then stops the chain.
 */
#include "acquisition/frmmarctransform.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiSubWindow>
#include <QVBoxLayout>

#include "acquisition/core/acqbasedata.h"
#include "acquisition/core/importformat.h"
#include "acquisition/frmasordautoin.h"
#include "common/errorreport.h"
#include "common/messages.h"
#include "common/rights.h"
#include "common/u8.h"
#include "common/ui/formhelpers.h"
#include "common/ui/namedcontrol.h"
#include "platform/ui/ogrid.h"

namespace acq = orvelt::acquisition;
using orvelt::ui::OGrid;
using orvelt::ui::namedButton;

namespace {

// Has to agree with acq::listGridTitles(true) and the cells from acq::listGridRows, which are
// indexed by the same column numbers, 0 to 8.
constexpr int kGridCols = 9;

}  // namespace

frmMarcTransform::frmMarcTransform(QWidget *parent) : QWidget(parent) {
  setObjectName(QStringLiteral("frmMarcTransform"));
  setWindowTitle(u8("转换格式设定"));
  cboPubl = new QComboBox(this);
  cboPubl->setObjectName(QStringLiteral("cboPubl"));
  cboDataType = new QComboBox(this);
  cboDataType->setObjectName(QStringLiteral("cboDataType"));
  cboDataType->setEditable(true);
  cboDataType->setInsertPolicy(QComboBox::NoInsert);
  txtExtDataType = new QLineEdit(this);
  txtExtDataType->setObjectName(QStringLiteral("txtExtDataType"));
  txtExtDataType->setReadOnly(true);
  txtMarc = new QLineEdit(this);
  txtMarc->setObjectName(QStringLiteral("txtMarc"));
  txtMarc->setReadOnly(true);
  auto *frame = new QGroupBox(u8("转换数据字段表"), this);
  spdMarcTrans = new OGrid(frame);
  spdMarcTrans->setObjectName(QStringLiteral("spdMarcTrans"));
  spdMarcTrans->setFixedRows(1);
  spdMarcTrans->setFixedCols(0);
  spdMarcTrans->setCols(kGridCols);
  spdMarcTrans->setRows(1);
  spdMarcTrans->setEditTriggers(QAbstractItemView::NoEditTriggers);
  const QStringList titles = acq::listGridTitles(true);
  for (int c = 0; c < kGridCols; ++c) spdMarcTrans->setTextMatrix(0, c, titles[c]);
  (new QVBoxLayout(frame))->addWidget(spdMarcTrans);
  cmdNew = namedButton("cmdNew", u8("新增(&N)"), this);
  cmdDelete = namedButton("cmdDelete", u8("删除(&D)"), this);
  cmdModi = namedButton("cmdModi", u8("修改(&M)"), this);
  cmdExit = namedButton("cmdExit", u8("退出(&Q)"), this);

  auto *top = new QGridLayout;
  auto label = [this](const char *text, QWidget *buddy) {
    auto *l = new QLabel(u8(text), this);
    l->setBuddy(buddy);
    return l;
  };
  top->addWidget(label("书        商：", cboPubl), 0, 0);
  top->addWidget(cboPubl, 0, 1);
  top->addWidget(label("数据转入格式名：", cboDataType), 0, 2);
  top->addWidget(cboDataType, 0, 3);
  top->addWidget(label("外部文件格式：", txtExtDataType), 1, 0);
  top->addWidget(txtExtDataType, 1, 1);
  top->addWidget(label("转 换 为：", txtMarc), 1, 2);
  top->addWidget(txtMarc, 1, 3);
  auto *buttons = new QHBoxLayout;
  buttons->addStretch(1);
  for (QPushButton *b : {cmdNew, cmdDelete, cmdModi, cmdExit}) buttons->addWidget(b);
  auto *layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(frame, 1);
  layout->addLayout(buttons);
  resize(720, 460);

  connect(cboPubl, &QComboBox::currentIndexChanged, this, [this](int i) {
    if (m_closing) return;
    if (i < 0) {
      cboDataType->clear();
      cboDataType->setEnabled(false);
      for (QPushButton *b : {cmdNew, cmdDelete, cmdModi}) b->setEnabled(false);
      return;
    }
    // Enabled before the query, because intGetDataType switches the box off again when the vendor
    // has no formats. New stays available in that case, so a first format can be added.
    cboDataType->setEnabled(true);
    intGetDataType(vendorCode());
    cmdNew->setEnabled(true);
  });
  connect(cboDataType, &QComboBox::currentIndexChanged, this, [this] { formatChosen(); });
  // The box is editable, so typing changes the text without moving the index; both signals are
  // needed to keep the grid in step with the name shown.
  connect(cboDataType, &QComboBox::editTextChanged, this, [this] { formatChosen(); });
  connect(cmdNew, &QPushButton::clicked, this, [this] { cmdNew_Click(); });
  connect(cmdModi, &QPushButton::clicked, this, [this] { cmdModi_Click(); });
  connect(cmdDelete, &QPushButton::clicked, this, [this] { cmdDelete_Click(); });
  connect(cmdExit, &QPushButton::clicked, this, [this] { cmdExit_Click(); });
  // Runs after the connections are made, since selecting the first vendor inside it relies on the
  // handler above to load the formats.
  intInitForm();
}

// The box index doubles as the record index in g_arrVendor, so the box has to keep the order in
// which intInitForm filled it. Gives an empty string when no vendor is chosen.
QString frmMarcTransform::vendorCode() const {
  const int i = cboPubl->currentIndex();
  return i < 0 ? QString() : g_arrVendor.text(0, i);
}

void frmMarcTransform::closeWindow() {
  if (m_closing) return;
  // Set before closing, so that box signals arriving from then on are ignored and a second call
  // does nothing. Inside an MDI area the surrounding subwindow is closed, as closing this widget
  // alone would leave its frame.
  m_closing = true;
  if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
    sub->close();
  else
    close();
}

int frmMarcTransform::intInitForm() {
  spdMarcTrans->setRows(1);
  {
    const QSignalBlocker block(cboPubl);
    cboPubl->clear();
    for (int i = 0; i < g_arrVendor.lngRecordCount; ++i) cboPubl->addItem(g_arrVendor.text(1, i));
    // Qt selects the first item by itself when an empty box is filled. Going back to -1 makes the
    // later setCurrentIndex(0) a real change, which sends the signal that loads the vendor's
    // formats.
    cboPubl->setCurrentIndex(-1);
  }
  cboDataType->clear();
  cboDataType->setEnabled(false);
  for (QPushButton *b : {cmdNew, cmdDelete, cmdModi}) b->setEnabled(false);
  if (cboPubl->count() > 0) cboPubl->setCurrentIndex(0);
  return 0;
}

// Refills the format box for a vendor and selects its first format, which loads the grid through
// formatChosen. Modify and delete stay off until a format is known to exist.
void frmMarcTransform::intGetDataType(const QString &publCode) {
  cmdDelete->setEnabled(false);
  cmdModi->setEnabled(false);
  typSelectResult names;
  if (acq::intQueryDataTypes(publCode, names) < 0) {
    LIB_ReportError();
    closeWindow();
    return;
  }
  {
    const QSignalBlocker block(cboDataType);
    cboDataType->clear();
    for (int i = 0; i < names.lngRecordCount; ++i) cboDataType->addItem(names.text(0, i));
    cboDataType->setCurrentIndex(-1);
    cboDataType->setEditText(QString());
  }
  if (cboDataType->count() == 0) {
    cboDataType->setEnabled(false);
    // The box was emptied with signals blocked, so formatChosen has not run; without this call the
    // previous vendor's rows would stay in the grid.
    clearFormat();
    return;
  }
  cboDataType->setEnabled(true);
  cboDataType->setCurrentIndex(0);
  cmdDelete->setEnabled(true);
  cmdModi->setEnabled(true);
}

void frmMarcTransform::clearFormat() {
  spdMarcTrans->setRows(1);
  txtExtDataType->clear();
  txtMarc->clear();
  cmdModi->setEnabled(false);
}

// Loads the rows when the text in the box is exactly one of the listed names, case included. A
// half-typed name empties the grid and switches modify off.
void frmMarcTransform::formatChosen() {
  if (m_closing) return;
  const int at = cboDataType->findText(cboDataType->currentText());
  if (at < 0 || cboDataType->currentIndex() < 0) {
    clearFormat();
    return;
  }
  if (intGetTransDetail(vendorCode(), cboDataType->currentText()) == 0) cmdModi->setEnabled(true);
}

// Fills the grid and the two read-only boxes from a stored format. Record r goes to grid row r +
// 1, because row 0 holds the titles. Column 4 shows a tick made from the checked flag, the others
// take the cell text as it comes. Returns -1 after a failed load, with the window already closing.
int frmMarcTransform::intGetTransDetail(const QString &publCode, const QString &dataType) {
  acq::ImportFormat f;
  if (acq::intLoadImportFormat(publCode, dataType, f) < 0) {
    LIB_ReportError();
    closeWindow();
    return -1;
  }
  const auto rows = acq::listGridRows(f.m_varTransDetail);
  spdMarcTrans->setRedraw(false);
  spdMarcTrans->setRows(1 + int(rows.size()));
  for (int r = 0; r < rows.size(); ++r)
    for (int c = 0; c < kGridCols; ++c)
      spdMarcTrans->setTextMatrix(r + 1, c,
                                  c == 4 ? (rows[r].checked == 1 ? u8("√") : QString())
                                         : rows[r].cells[c]);
  spdMarcTrans->setRedraw(true);
  txtExtDataType->setText(acq::strExtKindText(f.m_intExtDataType));
  txtMarc->setText(f.m_strMarcType == u"U"   ? QStringLiteral("US MARC")
                   : f.m_strMarcType == u"C" ? QStringLiteral("CN MARC")
                                             : QString());
  return 0;
}

void frmMarcTransform::cmdNew_Click() {
  if (!blnCheckRight(QStringLiteral("1018"))) return;
  // Remembered because intInitForm goes back to the first vendor: with vendor 2 chosen, the
  // rebuild selects 0 and the last line selects 2 again. The count is compared in case the rebuilt
  // list is shorter.
  const int vendor = cboPubl->currentIndex();
  acq::formatEditorOpener()(this, vendorCode(), QString(), 0);
  intInitForm();
  if (vendor >= 0 && vendor < cboPubl->count()) cboPubl->setCurrentIndex(vendor);
}

void frmMarcTransform::cmdModi_Click() {
  if (!blnCheckRight(QStringLiteral("1018"))) return;
  acq::formatEditorOpener()(this, vendorCode(), cboDataType->currentText(), 1);
  intInitForm();
}

void frmMarcTransform::cmdDelete_Click() {
  if (!blnCheckRight(QStringLiteral("1018"))) return;
  // An answer of 1 is the one that goes on; any other leaves the format alone.
  if (intShowMsg(QStringLiteral("QCM003")) != 1) return;
  // Delete stays enabled while a name is being typed, so the text is checked against the list
  // before anything is removed.
  if (cboDataType->findText(cboDataType->currentText()) < 0) return;
  if (acq::intDeleteImportFormat(vendorCode(), cboDataType->currentText()) != 0) return;
  intInitForm();
}

void frmMarcTransform::cmdExit_Click() {
  if (intShowMsg(QStringLiteral("QCM000")) != 1) return;
  closeWindow();
}
