/*
 * Edits one import format in a dialog: its kind of source file, delimiter, name, MARC type and a
 * grid that maps source fields to MARC tags and subfields. The caller sets iLoadMode,
 * m_strPublcode and m_strDataType first, because the first show reads them to start a blank format
 * or load a stored one. The grid cells themselves hold the rows. Inserting, deleting and saving
 * read them back through editedFormat, and the first two then write the changed list out again.
 * The kind and delimiter decide which inputs are open and whether OK is enabled, and the dialog is
 * accepted once the core reports the format saved.
 */
#include "acquisition/frmnewdatatype.h"

#include <QButtonGroup>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>

#include "acquisition/core/importsource.h"
#include "common/errorreport.h"
#include "common/messages.h"
#include "common/u8.h"
#include "common/ui/filedialog.h"
#include "common/ui/formhelpers.h"
#include "common/ui/namedcontrol.h"
#include "common/ui/textinput.h"
#include "platform/ui/ogrid.h"

namespace acq = orvelt::acquisition;
using orvelt::ui::OGrid;
using orvelt::ui::namedButton;
using orvelt::ui::EnterKey;

namespace {

// Grid columns (row 0 holds the titles).
enum Col {
  // The order matters: cSeg to cPick are treated as one range, locked and greyed together while a
  // row is not ticked. kCols is the column count and has to agree with the titles from
  // acq::editorGridTitles.
  cField = 0, cName, cLen, cBox, cSeg, cSub, cCond, cCont, cPick, kCols
};
// This text in the cBox cell is the tick itself; rowTicked compares against it and no separate
// flag is kept.
const QString kTicked = QStringLiteral("√");

}  // namespace

frmNewDataType::frmNewDataType(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmNewDataType"));
  setWindowTitle(u8("新增转换格式"));
  setModal(true);
  auto *kindBox = new QGroupBox(u8("外部数据格式"), this);
  auto *kindLayout = new QVBoxLayout(kindBox);
  const char *kinds[] = {"定长文本", "非定长文本", "DBF/Access/Excel"};
  auto *kindGroup = new QButtonGroup(this);
  for (int i = 0; i < 3; ++i) {
    optFixed[i] = new QRadioButton(u8(kinds[i]), kindBox);
    optFixed[i]->setObjectName(QStringLiteral("optFixed%1").arg(i));
    kindGroup->addButton(optFixed[i], i);
    kindLayout->addWidget(optFixed[i]);
  }
  auto *delimBox = new QGroupBox(u8("采用分隔符"), this);
  auto *delimLayout = new QGridLayout(delimBox);
  const char *delims[] = {"TAB制表符", "逗号", "自定义"};
  auto *delimGroup = new QButtonGroup(this);
  for (int i = 0; i < 3; ++i) {
    optDelimited[i] = new QRadioButton(u8(delims[i]), delimBox);
    optDelimited[i]->setObjectName(QStringLiteral("optDelimited%1").arg(i));
    delimGroup->addButton(optDelimited[i], i);
    delimLayout->addWidget(optDelimited[i], i, 0);
  }
  txtDelimited = new QLineEdit(delimBox);
  txtDelimited->setObjectName(QStringLiteral("txtDelimited"));
  txtDelimited->setMaxLength(1);
  txtDelimited->setMaximumWidth(40);
  delimLayout->addWidget(txtDelimited, 2, 1);
  auto *nameBox = new QGroupBox(u8("数据转换类别名"), this);
  txtDataType = new QLineEdit(nameBox);
  txtDataType->setObjectName(QStringLiteral("txtDataType"));
  (new QVBoxLayout(nameBox))->addWidget(txtDataType);
  auto *typeBox = new QGroupBox(u8("MARC类型"), this);
  auto *typeLayout = new QVBoxLayout(typeBox);
  auto *typeGroup = new QButtonGroup(this);
  const char *types[] = {"CN MARC", "US MARC"};
  for (int i = 0; i < 2; ++i) {
    optMarcType[i] = new QRadioButton(QLatin1String(types[i]), typeBox);
    optMarcType[i]->setObjectName(QStringLiteral("optMarcType%1").arg(i));
    typeGroup->addButton(optMarcType[i], i);
    typeLayout->addWidget(optMarcType[i]);
  }
  // Checked before the button group is connected, so targetChosen does not run here, when the grid
  // does not yet exist; Form_Load calls it instead.
  optMarcType[0]->setChecked(true);

  spdMarcTrans = new OGrid(this);
  spdMarcTrans->setObjectName(QStringLiteral("spdMarcTrans"));
  spdMarcTrans->setFixedRows(1);
  spdMarcTrans->setFixedCols(0);
  spdMarcTrans->setCols(kCols);
  spdMarcTrans->setRows(1);
  spdMarcTrans->setEditable(true);
  const QStringList titles = acq::editorGridTitles();
  for (int c = 0; c < kCols; ++c) spdMarcTrans->setTextMatrix(0, c, titles[c]);
  spdMarcTrans->setColHidden(cCond, true);
  spdMarcTrans->setColHidden(cCont, true);
  // Answers whether a cell may be edited. The tick cell is changed by click or Space, not by
  // typing. Length applies to fixed-length text (kind 0), and the mapping columns open once the
  // row is ticked. The field code and name are open in any row.
  spdMarcTrans->setEditFilter([this](int row, int col) {
    if (col == cBox) return false;
    if (col == cLen) return kind() == 0;
    if (col >= cSeg) return rowTicked(row);
    return true;
  });
  spdMarcTrans->installEventFilter(this);

  cmdNew = namedButton("cmdNew", u8("插入字段"), this, EnterKey::LeavesToDefault);
  cmdDelete = namedButton("cmdDelete", u8("删除字段"), this, EnterKey::LeavesToDefault);
  cmdReadFormat =
      namedButton("cmdReadFormat", u8("读取dbf/Access/Excel格式"), this, EnterKey::LeavesToDefault);
  cmdOk = namedButton("cmdOk", u8("确定(&O)"), this, EnterKey::LeavesToDefault);
  cmdCancel = namedButton("cmdCancel", u8("取消(&C)"), this, EnterKey::LeavesToDefault);

  auto *top = new QHBoxLayout;
  top->addWidget(kindBox);
  top->addWidget(delimBox);
  auto *right = new QVBoxLayout;
  right->addWidget(nameBox);
  right->addWidget(typeBox);
  top->addLayout(right);
  auto *rows = new QHBoxLayout;
  for (QPushButton *b : {cmdNew, cmdDelete, cmdReadFormat}) rows->addWidget(b);
  rows->addStretch(1);
  rows->addWidget(cmdOk);
  rows->addWidget(cmdCancel);
  auto *layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(new QLabel(u8("转换字段对照表:"), this));
  layout->addWidget(spdMarcTrans, 1);
  layout->addLayout(rows);
  resize(720, 480);

  // The group signals twice for a change, once for the button going off and once for the one going
  // on; taking the second runs kindChosen once, with the new choice in place.
  connect(kindGroup, &QButtonGroup::idToggled, this, [this](int, bool on) {
    if (on) kindChosen();
  });
  connect(delimGroup, &QButtonGroup::idToggled, this, [this](int, bool on) {
    if (!on) return;
    txtDelimited->setEnabled(kind() == 1 && optDelimited[2]->isChecked());
    updateOk();
  });
  connect(typeGroup, &QButtonGroup::idToggled, this, [this](int, bool on) {
    if (on) targetChosen();
  });
  // Both guards carry the limit of 10 and should be changed together: the first judges keys as
  // they are typed, the second holds the whole text to a byte count.
  orvelt::ui::installKeyFilter(txtDataType, [](QLineEdit *b, int key) {
    return intLimitTextKey(b, key, 10);
  });
  orvelt::ui::installByteLimit(txtDataType, 10);
  connect(txtDataType, &QLineEdit::textChanged, this, [this] { updateOk(); });
  connect(txtDelimited, &QLineEdit::textChanged, this, [this] { updateOk(); });
  connect(spdMarcTrans, &OGrid::cellClicked, this, [this](int row, int col) {
    if (col == cBox && row >= 1) setRowTicked(row, !rowTicked(row));
  });
  // Choosing from the mapping list copies its tag and subfield into the row. The list is the one
  // for the current MARC type, and text not found in it leaves the row as it was. The pick itself
  // is not part of the saved row; cSeg and cSub are what editedFormat reads.
  connect(spdMarcTrans, &OGrid::editFinished, this, [this](int row, int col) {
    if (col != cPick || row < 1) return;
    const QStringList &list = acq::defaultMappingList(optMarcType[1]->isChecked());
    const int at = int(list.indexOf(spdMarcTrans->textMatrix(row, cPick)));
    if (at < 0) return;
    spdMarcTrans->setTextMatrix(row, cSeg, acq::strMappingTag(list[at]));
    spdMarcTrans->setTextMatrix(row, cSub, acq::strMappingSub(list[at]));
  });
  connect(cmdNew, &QPushButton::clicked, this, [this] { cmdNew_Click(); });
  connect(cmdDelete, &QPushButton::clicked, this, [this] { cmdDelete_Click(); });
  connect(cmdReadFormat, &QPushButton::clicked, this, [this] { cmdReadFormat_Click(); });
  connect(cmdOk, &QPushButton::clicked, this, [this] { cmdOk_Click(); });
  connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
}

// Loads on the first show and not in the constructor, so the mode and names can be set in between.
// m_loaded keeps a later show from overwriting what has been typed.
void frmNewDataType::showEvent(QShowEvent *event) {
  if (!m_loaded) {
    m_loaded = true;
    Form_Load();
  }
  QDialog::showEvent(event);
}

// Gives the index of the checked button: 0 fixed-length text, 1 delimited text, 2 table file. With
// no button checked it also gives 2.
int frmNewDataType::kind() const {
  for (int i = 0; i < 3; ++i)
    if (optFixed[i]->isChecked()) return i;
  return 2;
}

bool frmNewDataType::rowTicked(int gridRow) const {
  return spdMarcTrans->textMatrix(gridRow, cBox) == kTicked;
}

// Writes the tick and colours the mapping cells to match the edit filter: white when open, grey
// when locked. Text in those cells is kept when the tick goes, and editedFormat still reads it.
void frmNewDataType::setRowTicked(int gridRow, bool on) {
  spdMarcTrans->setTextMatrix(gridRow, cBox, on ? kTicked : QString());
  const QColor back = on ? QColor(Qt::white) : QColor(0xE0, 0xE0, 0xE0);
  spdMarcTrans->setCellBackColor(gridRow, cSeg, gridRow, cPick, back);
}

void frmNewDataType::fillRow(int r, const acq::EditorRow &e) {
  spdMarcTrans->setTextMatrix(r, cField, e.fieldCode);
  spdMarcTrans->setTextMatrix(r, cName, e.fieldName);
  spdMarcTrans->setTextMatrix(r, cLen, e.fieldLen);
  spdMarcTrans->setTextMatrix(r, cSeg, e.marcSeg);
  spdMarcTrans->setTextMatrix(r, cSub, e.marcSub);
  spdMarcTrans->setTextMatrix(r, cCond, e.repCond);
  spdMarcTrans->setTextMatrix(r, cCont, e.repCont);
  // Sets the colours as well as the tick. Rows are rewritten in place after an insert or delete,
  // so a grid row may still carry the colour of the row it held before.
  setRowTicked(r, e.convert);
}

// Sets up a blank format when iLoadMode is 0, otherwise loads the stored one. A new format starts
// with one empty row, as table file with the first delimiter, and OK waits for a name.
void frmNewDataType::Form_Load() {
  subCenterForm(this);
  targetChosen();
  if (iLoadMode == 0) {
    spdMarcTrans->setRows(2);
    fillRow(1, acq::EditorRow());
    optFixed[2]->setChecked(true);
    // Checking the button runs kindChosen through its signal if the choice changes; the direct
    // call makes sure it has run in either case.
    kindChosen();
    optDelimited[0]->setChecked(true);
    cmdOk->setEnabled(false);
    cmdDelete->setEnabled(false);
    return;
  }
  if (intGetTransDetail(m_strPublcode, m_strDataType) != 0) return;
  txtDataType->setText(m_strDataType);
  updateOk();
  updateDelete();
}

// Loads a stored format into the buttons and the grid. On failure it reports, rejects the dialog
// and returns -1, and Form_Load then stops.
int frmNewDataType::intGetTransDetail(const QString &publCode, const QString &dataType) {
  acq::ImportFormat f;
  if (acq::intLoadImportFormat(publCode, dataType, f) != 0) {
    LIB_ReportError();
    reject();
    return -1;
  }
  if (f.rowCount() > 0) {
    // A stored kind outside 0 to 2 is pulled to the nearest end, so 5 becomes 2 and the button
    // index stays valid.
    const int k = qBound(0, f.m_intExtDataType, 2);
    optFixed[k]->setChecked(true);
    // Has to come before the rows are filled: kindChosen blanks the length column, which would
    // wipe the lengths just loaded.
    kindChosen();
    optMarcType[f.m_strMarcType == u"U" ? 1 : 0]->setChecked(true);
    targetChosen();
    // The delimiter is taken from the first row, hence the row count check above. A stored ^
    // selects the TAB button and a comma its own; anything else, an empty value included, goes to
    // the custom box.
    const QString d = f.field(0, acq::TfDelimited);
    if (d == u"^")
      optDelimited[0]->setChecked(true);
    else if (d == u",")
      optDelimited[1]->setChecked(true);
    else {
      optDelimited[2]->setChecked(true);
      txtDelimited->setText(d);
    }
  }
  const QVector<acq::EditorRow> rows = acq::editorRows(f.m_varTransDetail);
  spdMarcTrans->setRedraw(false);
  spdMarcTrans->setRows(1 + int(rows.size()));
  for (int i = 0; i < rows.size(); ++i) fillRow(i + 1, rows[i]);
  spdMarcTrans->setRedraw(true);
  return 0;
}

// Adapts the dialog to the kind of source file. Delimiter choices open for delimited text, and the
// field code column is shown for table files alone.
void frmNewDataType::kindChosen() {
  const int k = kind();
  for (QRadioButton *o : optDelimited) o->setEnabled(k == 1);
  txtDelimited->setEnabled(k == 1 && optDelimited[2]->isChecked());
  // Lengths are dropped on a change of kind, so those typed for fixed-length text do not come back
  // when the user returns to it.
  for (int r = 1; r < spdMarcTrans->rows(); ++r) spdMarcTrans->setTextMatrix(r, cLen, QString());
  cmdReadFormat->setVisible(k != 0);
  spdMarcTrans->setColHidden(cField, k != 2);
  updateOk();
}

// Offers the default mappings of the chosen MARC type in the pick column, joined by the bar that
// separates list entries. Tags and subfields already in the rows are not touched.
void frmNewDataType::targetChosen() {
  const QStringList &list = acq::defaultMappingList(optMarcType[1]->isChecked());
  spdMarcTrans->setColComboList(cPick, list.join(u'|'));
}

// OK needs a name and, for delimited text with the custom choice, a delimiter that is not blank. A
// semicolon passes, a space does not. For the other kinds an empty custom box is no obstacle.
void frmNewDataType::updateOk() {
  bool ok = !txtDataType->text().isEmpty();
  if (kind() == 1 && optDelimited[2]->isChecked() && txtDelimited->text().trimmed().isEmpty())
    ok = false;
  cmdOk->setEnabled(ok);
}

void frmNewDataType::updateDelete() {
  // One row is the titles, so a grid of 2 rows holds a single field and delete is off; with 3 it
  // is on. The last field cannot be removed.
  cmdDelete->setEnabled(spdMarcTrans->rows() - 1 > 1);
}

// Inserts an empty row above the current one. With the cursor on grid row 2 the new row goes in at
// list index 1, and the old one moves to grid row 3.
void frmNewDataType::cmdNew_Click() {
  int at = spdMarcTrans->row();
  // With no field row current, the new one goes to the end: a grid of 4 rows gives at = 4 and list
  // index 3, which is past the three existing fields.
  if (at < 1) at = spdMarcTrans->rows();
  // Read back as whole rows, so the hidden cCond and cCont values move along with their field.
  QVector<acq::EditorRow> rows = editedFormat().rows;
  rows.insert(qMin<qsizetype>(at - 1, rows.size()), acq::EditorRow());
  spdMarcTrans->setRows(1 + int(rows.size()));
  for (int i = 0; i < rows.size(); ++i) fillRow(i + 1, rows[i]);
  spdMarcTrans->setCurrentCell(at, cName);
  updateDelete();
}

void frmNewDataType::cmdDelete_Click() {
  if (spdMarcTrans->rows() - 1 <= 1) return;
  const int at = spdMarcTrans->row();
  if (at < 1) return;
  QVector<acq::EditorRow> rows = editedFormat().rows;
  // Grid row 1 is list index 0, because the titles are not in the list.
  rows.remove(at - 1);
  spdMarcTrans->setRows(1 + int(rows.size()));
  for (int i = 0; i < rows.size(); ++i) fillRow(i + 1, rows[i]);
  updateDelete();
}

void frmNewDataType::cmdReadFormat_Click() {
  if (kind() != 2) return;
  orvelt::ui::FileDialogRequest req;
  req.filter = u8("DBF/Access/Excel(*.*)|*.*");
  const orvelt::ui::FileDialogAnswer a = orvelt::ui::runFileDialog(this, req);
  if (a.fileName.isEmpty()) return;
  QStringList columns;
  const QFileInfo info(a.fileName);
  // A failed read returns before the grid is touched, so the rows already entered survive.
  if (acq::intReadTableColumns(info.absoluteFilePath(), info.fileName(), &columns) != 0) return;
  // From here the old rows are replaced: the file's column names become the field codes, and the
  // names and mappings entered before are lost.
  spdMarcTrans->setRows(1 + int(columns.size()));
  for (int i = 0; i < columns.size(); ++i) {
    acq::EditorRow e;
    e.fieldCode = columns[i];
    fillRow(i + 1, e);
  }
  updateDelete();
}

// Collects the whole dialog into the form the core saves. List index 0 is grid row 1, and
// cmdOk_Click relies on that to find a faulty row again. Rows without a tick are included, with
// convert off.
acq::EditedFormat frmNewDataType::editedFormat() const {
  acq::EditedFormat f;
  f.publCode = m_strPublcode;
  // Empty for a new format; when modifying, it carries the name the format was loaded under, so a
  // rename can be told from a new format.
  f.oldName = iLoadMode == 1 ? m_strDataType : QString();
  f.name = txtDataType->text();
  f.kind = kind();
  f.delimiterOption = optDelimited[1]->isChecked() ? 1 : optDelimited[2]->isChecked() ? 2 : 0;
  f.customDelimiter = txtDelimited->text();
  f.marcType = optMarcType[1]->isChecked() ? QStringLiteral("U") : QStringLiteral("C");
  for (int r = 1; r < spdMarcTrans->rows(); ++r) {
    acq::EditorRow e;
    e.fieldCode = spdMarcTrans->textMatrix(r, cField);
    e.fieldName = spdMarcTrans->textMatrix(r, cName);
    e.fieldLen = spdMarcTrans->textMatrix(r, cLen);
    e.convert = rowTicked(r);
    e.marcSeg = spdMarcTrans->textMatrix(r, cSeg);
    e.marcSub = spdMarcTrans->textMatrix(r, cSub);
    e.repCond = spdMarcTrans->textMatrix(r, cCond);
    e.repCont = spdMarcTrans->textMatrix(r, cCont);
    f.rows << e;
  }
  return f;
}

void frmNewDataType::cmdOk_Click() {
  // A disabled button sends no click, but the method can also be called directly, so the condition
  // kept by updateOk is tested again.
  if (!cmdOk->isEnabled()) return;
  if (intShowMsg(QStringLiteral("QCM002")) != 1) return;
  const acq::FormatSaveResult res = acq::saveEditedFormat(editedFormat());
  switch (res.outcome) {
    case acq::FormatSaveOutcome::Invalid:
      // Puts the cursor on the row at fault, one further down than its list index because of the
      // titles. A negative row means the message belongs to no single row.
      if (res.row >= 0) spdMarcTrans->setCurrentCell(res.row + 1, cName);
      intShowMsg(res.message);
      return;
    case acq::FormatSaveOutcome::Duplicate:
      intShowMsg(res.message);
      return;
    case acq::FormatSaveOutcome::Failed:
      return;  // reported; the editor keeps its input
    case acq::FormatSaveOutcome::Saved:
      break;
  }
  intShowMsg(QStringLiteral("ICM002"));
  accept();
}

void frmNewDataType::cmdCancel_Click() {
  reject();
}

// Lets Space toggle the tick when the cursor is in the tick column of a field row. Returning true
// keeps the key from the grid; other events go on to the base class.
bool frmNewDataType::eventFilter(QObject *watched, QEvent *event) {
  if (watched == spdMarcTrans && event->type() == QEvent::KeyPress) {
    auto *k = static_cast<QKeyEvent *>(event);
    if (k->key() == Qt::Key_Space && spdMarcTrans->col() == cBox && spdMarcTrans->row() >= 1) {
      setRowTicked(spdMarcTrans->row(), !rowTicked(spdMarcTrans->row()));
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}
