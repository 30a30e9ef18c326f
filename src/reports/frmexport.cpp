/*
 * Lets the user pick the workbook and table for an export and, in frmExp2Table, copies the report
 * grid's rows into it. frmExpAccessFile starts a fresh ExportBook and stores the path in
 * g_strExpFile; the two table dialogs work on that shared book and store the table in
 * g_strExpTable. A new book's file is first written when its table is added, after which isNew is
 * cleared. frmExpAccessTable only settles the table, whereas frmExp2Table also adds the rows in
 * memory and saves the whole book once they are in.
 */
#include "reports/frmexport.h"

#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "common/errorreport.h"
#include "common/messages.h"
#include "common/u8.h"
#include "common/ui/filedialog.h"
#include "common/ui/formhelpers.h"
#include "platform/ui/ogrid.h"
#include "platform/ui/twips.h"
#include "reports/basexport.h"
#include "reports/core/reportbuild.h"

namespace orvelt::reports {

namespace {

// Shows the wait cursor for as long as it lives, so that an early return restores it too. Qt keeps
// override cursors on a stack; a copy would pop one more than was pushed, hence no copying.
struct WaitPointer {
  WaitPointer() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~WaitPointer() { QApplication::restoreOverrideCursor(); }
  WaitPointer(const WaitPointer &) = delete;
  WaitPointer &operator=(const WaitPointer &) = delete;
};

void fixedDialog(QDialog *d, const QString &caption) {
  d->setWindowTitle(caption);
  d->setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                    Qt::WindowCloseButtonHint);
  d->setModal(true);
}

QHBoxLayout *buttons(QPushButton *&ok, QPushButton *&cancel, QWidget *parent) {
  ok = new QPushButton(u8("确定(&O)"), parent);
  ok->setObjectName(QStringLiteral("cmdOK"));
  ok->setDefault(true);
  cancel = new QPushButton(u8("取消(&C)"), parent);
  cancel->setObjectName(QStringLiteral("cmdCancel"));
  auto *row = new QHBoxLayout;
  row->addStretch();
  row->addWidget(ok);
  row->addWidget(cancel);
  return row;
}

// The new workbook is written with its first table, so that a cancelled
// table dialog leaves no file behind.
bool saveNewBook(QString *why) {
  ExportBook &b = expBook();
  // A book read from a file isn't written here; in frmExp2Table its new table reaches the file
  // with the save after the rows. Callers clear isNew only once this has succeeded.
  if (!b.isNew) return true;
  return b.book.save(g_strExpFile, why);
}

}  // namespace

// ---------------------------------------------------------------------------

frmExpAccessFile::frmExpAccessFile(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmExpAccessFile"));
  fixedDialog(this, u8("保存到"));
  auto *v = new QVBoxLayout(this);
  optFile[0] = new QRadioButton(u8("新建工作簿"), this);
  optFile[1] = new QRadioButton(u8("现存工作簿"), this);
  for (int i = 0; i < 2; ++i) {
    optFile[i]->setObjectName(QStringLiteral("optFile%1").arg(i));
    v->addWidget(optFile[i]);
  }
  optFile[0]->setChecked(true);
  v->addLayout(buttons(cmdOK, cmdCancel, this));
  connect(cmdOK, &QPushButton::clicked, this, &frmExpAccessFile::cmdOK_Click);
  connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
  subCenterForm(this);
}

void frmExpAccessFile::cmdOK_Click() {
  ui::FileDialogRequest request;
  request.title = u8("保存结果集");
  request.filter = u8("Excel工作簿(*.xlsx)|*.xlsx");
  request.defaultSuffix = QStringLiteral("xlsx");
  request.save = true;
  // No overwrite question: an existing file is what the second option wants, and for a new
  // workbook it is refused below.
  request.confirmOverwrite = false;
  const QString name = ui::runFileDialog(this, request).fileName.trimmed();
  if (name.isEmpty()) return;
  const bool isNew = optFile[0]->isChecked();
  if (isNew && QFileInfo::exists(name)) {
    // A new workbook never takes an existing file's place.
    intShowMsg(u8("E文件 %1 已经存在，不能新建。").arg(name));
    reject();
    return;
  }
  // Drops the tables and flags of any earlier export, so this must come before isNew is set.
  expBook() = ExportBook{};
  expBook().isNew = isNew;
  g_strExpFile = name;
  accept();
}

// ---------------------------------------------------------------------------

frmExpAccessTable::frmExpAccessTable(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmExpAccessTable"));
  fixedDialog(this, u8("导出到"));
  auto *v = new QVBoxLayout(this);
  auto *opts = new QHBoxLayout;
  optTable[0] = new QRadioButton(u8("新建表"), this);
  optTable[1] = new QRadioButton(u8("现存表"), this);
  for (int i = 0; i < 2; ++i) {
    optTable[i]->setObjectName(QStringLiteral("optTable%1").arg(i));
    opts->addWidget(optTable[i]);
    // clicked comes from the user, not from setChecked, so checking option 0 below doesn't run the
    // handler before the widgets it switches exist.
    connect(optTable[i], &QRadioButton::clicked, this, [this, i] { optTable_Click(i); });
  }
  optTable[0]->setChecked(true);
  v->addLayout(opts);
  auto *row = new QHBoxLayout;
  Label1 = new QLabel(u8("表名"), this);
  txtTable = new QLineEdit(this);
  txtTable->setObjectName(QStringLiteral("txtTable"));
  cboTable = new QComboBox(this);
  cboTable->setObjectName(QStringLiteral("cboTable"));
  cboTable->setEditable(false);
  row->addWidget(Label1);
  row->addWidget(txtTable, 1);
  row->addWidget(cboTable, 1);
  v->addLayout(row);
  v->addLayout(buttons(cmdOK, cmdCancel, this));
  cboTable->hide();
  connect(cmdOK, &QPushButton::clicked, this, &frmExpAccessTable::cmdOK_Click);
  connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
  subCenterForm(this);
}

// An empty why closes the dialog without a message and leaves the book's failed flag as it was.
void frmExpAccessTable::failed(const QString &why) {
  if (!why.isEmpty()) {
    intShowMsg(u'E' + why);
    expBook().failed = true;
  }
  reject();
}

void frmExpAccessTable::optTable_Click(int index) {
  if (index == 1) {
    cboTable->show();
    txtTable->hide();
    cboTable->clear();
    QString why;
    if (!blnLoadExpBook(&why)) {
      failed(why);
      return;
    }
    // Hidden sheets are offered here as well, unlike in frmExp2Table, which asks for the visible
    // ones. Names starting with MSys are left out.
    for (const QString &name : expBook().book.sheetNames())
      if (!name.startsWith(QLatin1String("MSys"))) cboTable->addItem(name);
    cboTable->setCurrentIndex(cboTable->count() ? 0 : -1);
  } else {
    txtTable->show();
    cboTable->hide();
  }
}

void frmExpAccessTable::cmdOK_Click() {
  if (optTable[0]->isChecked()) {
    // A typed name is stored in capitals, "books" as "BOOKS", while a name picked from the list is
    // used as it stands.
    const QString name = txtTable->text().trimmed().toUpper();
    if (name.isEmpty()) return;
    QString why;
    if (!blnLoadExpBook(&why)) {
      failed(why);
      return;
    }
    if (!expBook().book.addTable(name, expFieldNames(), &why)) {
      // Refused before anything is written: the worker may type another name.
      intShowMsg(u'E' + why);
      return;
    }
    {
      WaitPointer wait;
      if (!saveNewBook(&why)) {
        failed(why);
        return;
      }
    }
    expBook().isNew = false;
    g_strExpTable = name;
    accept();
    return;
  }
  if (cboTable->currentIndex() < 0) return;
  g_strExpTable = cboTable->currentText();
  accept();
}

// ---------------------------------------------------------------------------

frmExp2Table::frmExp2Table(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmExp2Table"));
  fixedDialog(this, u8("导出到"));
  auto *v = new QVBoxLayout(this);
  Frame1 = new QGroupBox(this);
  Frame1->setObjectName(QStringLiteral("Frame1"));
  auto *f = new QVBoxLayout(Frame1);
  auto *opts = new QHBoxLayout;
  optTable[0] = new QRadioButton(u8("新建表"), Frame1);
  optTable[1] = new QRadioButton(u8("现有表"), Frame1);
  for (int i = 0; i < 2; ++i) {
    optTable[i]->setObjectName(QStringLiteral("optTable%1").arg(i));
    opts->addWidget(optTable[i]);
    connect(optTable[i], &QRadioButton::clicked, this, [this, i] { optTable_Click(i); });
  }
  f->addLayout(opts);
  auto *row = new QHBoxLayout;
  Label1 = new QLabel(u8("表名"), Frame1);
  txtTable = new QLineEdit(Frame1);
  txtTable->setObjectName(QStringLiteral("txtTable"));
  row->addWidget(Label1);
  row->addWidget(txtTable, 1);
  f->addLayout(row);
  v->addWidget(Frame1);
  v->addLayout(buttons(cmdOK, cmdCancel, this));
  lstTable = new QListWidget(this);
  lstTable->setObjectName(QStringLiteral("lstTable"));
  // Two columns of names, as the list shows them.
  lstTable->setFlow(QListView::TopToBottom);
  lstTable->setWrapping(true);
  lstTable->setResizeMode(QListView::Adjust);
  v->addWidget(lstTable, 1);
  prgExp = new QProgressBar(this);
  prgExp->setObjectName(QStringLiteral("prgExp"));
  v->addWidget(prgExp);
  prgExp->hide();
  cmdOK->setEnabled(false);
  setFixedWidth(ui::twipsToPixels(4800));
  connect(cmdOK, &QPushButton::clicked, this, &frmExp2Table::cmdOK_Click);
  connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
  // The text box is read-only while the list shows, so a click here is what fills it; cmdOK_Click
  // reads the name from the box in both cases.
  connect(lstTable, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
    txtTable->setText(item->text());
    cmdOK->setEnabled(true);
  });
  connect(txtTable, &QLineEdit::textChanged, this,
          [this](const QString &t) { cmdOK->setEnabled(!t.trimmed().isEmpty()); });
}

void frmExp2Table::setHeightTwips(int twips) {
  setFixedHeight(ui::twipsToPixels(twips));
}

// Prepares the dialog according to mode, which must be set first. With 1 it loads the book and
// lists the visible sheets, otherwise only a new table can be made. False means the load failed;
// the reason is in m_loadError and may be empty.
bool frmExp2Table::Form_Load() {
  m_loadError.clear();
  lstTable->clear();
  if (mode == 1) {
    QString why;
    if (!blnLoadExpBook(&why)) {
      m_loadError = why;
      if (!why.isEmpty()) LIB_WriteLogFile(QStringLiteral("frmExp2Table"), why);
      return false;
    }
    lstTable->addItems(expBook().book.sheetNames(true));
    optTable[1]->setEnabled(true);
    optTable[1]->setChecked(true);
    // setChecked doesn't emit clicked, so the handler is called by hand to set the box, the list
    // and the height.
    optTable_Click(1);
  } else {
    optTable[0]->setChecked(true);
    optTable[1]->setEnabled(false);
    optTable_Click(0);
  }
  cmdOK->setEnabled(false);
  prgExp->hide();
  subCenterForm(this);
  return true;
}

void frmExp2Table::optTable_Click(int index) {
  // With no sheets to choose from, the click is turned into a choice of a new table; changing
  // index makes the rest follow it.
  if (index == 1 && lstTable->count() == 0) {
    optTable[1]->setEnabled(false);
    optTable[0]->setChecked(true);
    index = 0;
  }
  txtTable->clear();
  if (index == 1) {
    txtTable->setReadOnly(true);
    lstTable->show();
    setHeightTwips(3015);
  } else {
    txtTable->setReadOnly(false);
    lstTable->hide();
    setHeightTwips(1500);
  }
  cmdOK->setEnabled(false);
}

void frmExp2Table::cmdOK_Click() {
  if (!vsfExp) return;
  const QString name = txtTable->text().trimmed().toUpper();
  if (name.isEmpty()) return;
  // The names this dialog gives the fields, for a new table and for the rows.
  QStringList fields = expFieldNames();
  // Turns "A / B" into "A_B". The same list goes to addTable and startRows, so the rows find the
  // columns the new table was given.
  for (QString &f : fields) f.replace(u'/', u'_').remove(u' ');
  ExportBook &b = expBook();
  QString why;
  if (optTable[0]->isChecked()) {
    if (!b.book.addTable(name, fields, &why)) {
      // Refused before anything is written: the worker may type again.
      intShowMsg(u'E' + why);
      return;
    }
    // Kept outside the block so that the wait cursor is gone before a message is shown.
    bool saved;
    {
      WaitPointer wait;
      saved = saveNewBook(&why);
    }
    if (!saved) {
      intShowMsg(u'E' + why);
      reject();
      return;
    }
    b.isNew = false;
  }
  g_strExpTable = name;
  // The report's number columns (序号, 价格, 册数 ...) go in as numbers.
  std::vector<char> numbers;
  // Tested on the titles as they were before the replacement above; the order is the same, so each
  // mark still belongs to its field.
  for (const QString &f : expFieldNames()) numbers.push_back(blnNumberTitle(f));
  if (!b.book.startRows(name, fields, &why, std::move(numbers))) {
    intShowMsg(u'E' + why);
    reject();
    return;
  }
  // processEvents in the loop lets clicks through, so the controls are disabled to keep a second
  // OK or a cancel from cutting in.
  Frame1->setEnabled(false);
  cmdOK->setEnabled(false);
  cmdCancel->setEnabled(false);
  lstTable->setEnabled(false);
  setHeightTwips(ui::pixelsToTwips(height()) + 300);
  const int last = vsfExp->rows() - 1;
  // Both ends count: rows 1 to 10 make 10 steps. An empty grid gives 0 rather than a negative
  // range.
  prgExp->setRange(0, qMax(0, last - iRowStart + 1));
  prgExp->setValue(0);
  prgExp->show();
  QString failure;
  QStringList values;
  const long count = g_lngExpFieldCount;
  // rows() is read again on each pass, since events handled during the last one may have shortened
  // the grid.
  for (int r = iRowStart; r <= last && r < vsfExp->rows(); ++r) {
    QCoreApplication::processEvents();
    values.clear();
    for (long i = 0; i < count; ++i)
      values << vsfExp->textMatrix(r, g_arrExpField[size_t(i)].intIndex);
    if (!b.book.addRow(values, &failure)) break;
    prgExp->setValue(prgExp->value() + 1);
    tableExportRowDone(r - iRowStart + 1, nullptr);
  }
  // The rows accepted so far go into the file, also after a failure.
  QString saveError;
  bool saved;
  {
    WaitPointer wait;
    saved = b.book.save(g_strExpFile, &saveError);
  }
  if (!saved) {
    LIB_WriteLogFile(QStringLiteral("frmExp2Table"), saveError);
    intShowMsg(u'E' + saveError);
    reject();
    return;
  }
  // The save succeeded but the export is incomplete, so the dialog still ends in reject.
  if (!failure.isEmpty()) {
    LIB_WriteLogFile(QStringLiteral("frmExp2Table"), failure);
    intShowMsg(u'E' + failure);
    reject();
    return;
  }
  intShowMsg(u8("I数据导出完毕!"));
  accept();
}

}  // namespace orvelt::reports
