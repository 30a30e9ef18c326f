/*
 * Lets the user put together a MARC search by index rows or by batch and range, and runs it either
 * for a result list or for an export. The library kind must be set before Form_Load, because the
 * search paths and the extra panel depend on it; Form_Activate then gives each row its starting
 * path. Both commands go through intBookSeek, which takes a snapshot of the controls from
 * conditions() and hands it to the global search function. Results travel in g_varResultList,
 * which outlives the dialog: a search leaves it filled, while cancelling and exporting leave it
 * without records for the opener.
 */
#include "search/frmmarcnoseek.h"

#include "search/open.h"

#include "common/codetables.h"
#include "common/db.h"
#include "common/dbtransaction.h"
#include "common/dbunicode.h"
#include "common/errorreport.h"
#include "common/locationlist.h"
#include "common/locations.h"
#include "common/messages.h"
#include "common/ui/formhelpers.h"
#include "common/ui/frmmultiselectloca.h"
#include "common/ui/valuebox.h"
#include "common/windowglobals.h"
#include "common/windowregistry.h"
#include "marc/searchpath.h"
#include "platform/settings.h"
#include "platform/ui/translations.h"
#include "platform/ui/twips.h"
#include "search/core/bookseek.h"
#include "search/core/matchoper.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

using namespace orvelt::search;
using namespace Qt::StringLiterals;

namespace orvelt::search {

namespace {
// Only the file chooser is set here; the output button stays hidden unless showOutput holds a
// function. A cancelled file dialog returns an empty string, which cmdBrowse_Click ignores.
BookSearchHooks defaultHooks() {
  BookSearchHooks h;
  h.chooseValueFile = [](QWidget *parent, const QString &filter) {
    return QFileDialog::getOpenFileName(parent, QString(), QString(), filter);
  };
  return h;
}
}  // namespace

// One object serves the whole program, so a hook assigned through the reference stays in force
// until resetBookSearchHooks overwrites it.
BookSearchHooks &bookSearchHooks() {
  static BookSearchHooks h = defaultHooks();
  return h;
}

void resetBookSearchHooks() {
  bookSearchHooks() = defaultHooks();
}

void subShowBookSearch(int kind, QWidget *parent) {
  frmMarcNoSeek dialog(parent);
  dialog.m_iMarcLibType = short(kind);
  dialog.Form_Load();
  // The caption is replaced only after Form_Load, which sets the general one and would otherwise
  // overwrite it.
  if (kind == kKindStore) dialog.setWindowTitle(u"套录MARC数据检索窗口"_s);
  if (kind == kKindCatalogue) dialog.subShowOutputCommand();
  dialog.exec();
}

}  // namespace orvelt::search

namespace {

const QString kSection = u"frmMarcNoSeek"_s;
// The short height ends below the command buttons (2600 + 375 = 2975); the tall one also takes in
// fraOther, which ends at 3100 + 2120 = 5220.
constexpr int kHeightShort = 3160;  // twips, the panel hidden
constexpr int kHeightTall = 5320;   // the panel shown

int px(int twips) {
  return orvelt::ui::twipsToPixels(twips);
}

template <class W>
W *named(W *w, const QString &name, int index = -1) {
  w->setObjectName(name);
  if (index >= 0) w->setProperty("index", index);
  return w;
}

void place(QWidget *w, int left, int top, int width, int height) {
  w->setGeometry(px(left), px(top), px(width), px(height));
}

QLabel *label(QWidget *parent, const QString &name, const QString &text, int left, int top,
              int width) {
  auto *l = named(new QLabel(text, parent), name);
  place(l, left, top, width, 300);
  return l;
}

// Joins the texts so that one trimmed emptiness test answers for all the boxes.
QString joinedTexts(std::initializer_list<const QLineEdit *> boxes) {
  QString all;
  for (const QLineEdit *b : boxes) all += b->text();
  return all;
}

}  // namespace

frmMarcNoSeek::frmMarcNoSeek(QWidget *parent) : QDialog(parent) {
  setObjectName(u"frmMarcNoSeek"_s);
  orvelt::WindowRegistry::add(this);
  layoutControls();
}

frmMarcNoSeek::~frmMarcNoSeek() {
  orvelt::WindowRegistry::remove(this);
}

void frmMarcNoSeek::layoutControls() {
  setFixedWidth(px(9600));
  setFixedHeight(px(kHeightShort));
  sstCont = named(new QTabWidget(this), u"sstCont"_s);
  place(sstCont, 60, 60, 9480, 2500);
  auto *index = new QWidget;
  auto *batch = new QWidget;
  sstCont->addTab(index, u"MARC索引"_s);
  sstCont->addTab(batch, u"批次和区间"_s);

  // Rows stand 390 twips apart: row 0 begins at 75 and row 4 at 1635, so the last one ends at
  // 1995, inside the tab's 2500.
  for (int n = 0; n < 5; ++n) {
    const int top = 75 + n * 390;
    cboIndex[size_t(n)] = named(new QComboBox(index), u"cboIndex"_s, n);
    place(cboIndex[size_t(n)], 120, top, 1800, 345);
    cboOperator[size_t(n)] = named(new QComboBox(index), u"cboOperator"_s, n);
    place(cboOperator[size_t(n)], 2000, top, 1300, 345);
    // The value cell: level with the index list, 50 twips right of the
    // operator list.
    txtValue[size_t(n)] = named(new ValueBox(ValueBoxDialog::BookSearch, index), u"txtValue"_s, n);
    place(txtValue[size_t(n)], 3350, top, 5335, 360);
    cboValue[size_t(n)] = named(new QComboBox(index), u"cboValue"_s, n);
    // The value list shares its cell with the text box of the row. cboIndex_Click shows one of the
    // two, depending on the path chosen.
    place(cboValue[size_t(n)], 3350, top, 5335, 360);
    cboValue[size_t(n)]->hide();
    ValueBox *box = txtValue[size_t(n)];
    box->search = [this] { cmdSearch_Click(); };
    box->changed = [this] { subEnableIndexSearch(); };
    // The activated signal comes from the user's choice only, not from setCurrentIndex, which is
    // why Form_Activate calls cboIndex_Click itself after selecting a path.
    connect(cboIndex[size_t(n)], &QComboBox::activated, this, [this, n] { cboIndex_Click(n); });
    connect(cboOperator[size_t(n)], &QComboBox::activated, this,
            [this, n] { cboOperator_Click(n); });
    connect(cboValue[size_t(n)], &QComboBox::activated, this, [this, n](int i) {
      // A picked value is kept twice: its code in m_typeValue for the query, and its caption in
      // the hidden text box, so that subEnableIndexSearch counts the row as filled.
      m_typeValue[size_t(n)] = cboValue[size_t(n)]->itemData(i).toString();
      txtValue[size_t(n)]->setText(cboValue[size_t(n)]->itemText(i));
      subEnableIndexSearch();
    });
  }

  cboBatch = named(new QComboBox(batch), u"cboBatch"_s);
  place(cboBatch, 120, 120, 1700, 345);
  txtBatch = named(new QLineEdit(batch), u"txtBatch"_s);
  place(txtBatch, 1900, 120, 2700, 345);
  label(batch, u"lblLocation"_s, u"馆藏地"_s, 4800, 150, 800);
  cboLocation = named(new QComboBox(batch), u"cboLocation"_s);
  place(cboLocation, 5600, 120, 3200, 345);
  cboFile = named(new QComboBox(batch), u"cboFile"_s);
  place(cboFile, 120, 640, 1700, 345);
  txtFile = named(new QLineEdit(batch), u"txtFile"_s);
  place(txtFile, 1900, 640, 5800, 345);
  cmdBrowse = named(new QPushButton(u"浏览"_s, batch), u"cmdBrowse"_s);
  place(cmdBrowse, 7800, 630, 1000, 375);
  cboSection = named(new QComboBox(batch), u"cboSection"_s);
  place(cboSection, 120, 1160, 1700, 345);
  txtBegin = named(new QLineEdit(batch), u"txtBegin"_s);
  place(txtBegin, 1900, 1160, 2700, 345);
  label(batch, u"lblTo"_s, u"至"_s, 4700, 1190, 300);
  txtEnd = named(new QLineEdit(batch), u"txtEnd"_s);
  place(txtEnd, 5100, 1160, 2900, 345);

  cmdAddition = named(new QPushButton(u"更多(&M)..."_s, this), u"cmdAddition"_s);
  place(cmdAddition, 60, 2600, 1300, 375);
  cmdSearch = named(new QPushButton(u"检索(&S)"_s, this), u"cmdSearch"_s);
  place(cmdSearch, 5500, 2600, 1200, 375);
  cmdSearch->setDefault(true);
  cmdOutput = named(new QPushButton(u"导出(&O)"_s, this), u"cmdOutput"_s);
  place(cmdOutput, 6840, 2600, 1200, 375);
  // Stays hidden unless subShowOutputCommand finds an output hook; subShowBookSearch asks for that
  // in the catalogue only.
  cmdOutput->hide();
  cmdCancel = named(new QPushButton(u"取消(&C)"_s, this), u"cmdCancel"_s);
  place(cmdCancel, 8180, 2600, 1200, 375);

  fraOther = named(new QGroupBox(u"附加条件"_s, this), u"fraOther"_s);
  place(fraOther, 60, 3100, 9480, 2120);
  fraOther->hide();
  label(fraOther, u"lblWorker"_s, u"编目员"_s, 120, 330, 760);
  cboWorker = named(new QComboBox(fraOther), u"cboWorker"_s);
  cboWorker->setEditable(true);
  // Typed numbers are not added to the list, so its entries and the meaning of position 0 stay as
  // Form_Load made them.
  cboWorker->setInsertPolicy(QComboBox::NoInsert);
  place(cboWorker, 900, 300, 1500, 345);
  label(fraOther, u"lblMoveBatch"_s, u"送编批次"_s, 2600, 330, 900);
  txtMoveBatch = named(new QLineEdit(fraOther), u"txtMoveBatch"_s);
  txtMoveBatch->setMaxLength(20);
  place(txtMoveBatch, 3500, 300, 1500, 345);
  const QString types[] = {u"全部"_s, u"CN MARC"_s, u"US MARC"_s};
  for (int i = 0; i < 3; ++i) {
    optMarcType[size_t(i)] = named(new QRadioButton(types[i], fraOther), u"optMarcType"_s, i);
    place(optMarcType[size_t(i)], 5300 + i * 1300, 300, 1250, 345);
  }
  optMarcType[0]->setChecked(true);
  label(fraOther, u"lblDocType"_s, u"文献类型"_s, 120, 750, 760);
  cboDocType = named(new QComboBox(fraOther), u"cboDocType"_s);
  place(cboDocType, 900, 720, 1500, 345);
  label(fraOther, u"lblLangCode"_s, u"语种"_s, 2600, 750, 900);
  cboLangCode = named(new QComboBox(fraOther), u"cboLangCode"_s);
  place(cboLangCode, 3500, 720, 1500, 345);
  label(fraOther, u"lblClsID"_s, u"分类法"_s, 5300, 750, 700);
  cboClsID = named(new QComboBox(fraOther), u"cboClsID"_s);
  place(cboClsID, 6000, 720, 2000, 345);
  label(fraOther, u"lblYear"_s, u"出版年"_s, 120, 1170, 760);
  txtYearBgn = named(new QLineEdit(fraOther), u"txtYearBgn"_s);
  place(txtYearBgn, 900, 1140, 900, 345);
  label(fraOther, u"lblYearTo"_s, u"至"_s, 1900, 1170, 300);
  txtYearEnd = named(new QLineEdit(fraOther), u"txtYearEnd"_s);
  place(txtYearEnd, 2200, 1140, 900, 345);
  for (QLineEdit *e : {txtYearBgn, txtYearEnd}) e->setMaxLength(20);
  label(fraOther, u"lblUseFlag"_s, u"记录状态"_s, 3400, 1170, 900);
  cboUseFlagCond = named(new QComboBox(fraOther), u"cboUseFlagCond"_s);
  place(cboUseFlagCond, 4300, 1140, 800, 345);
  cboUseFlag = named(new QComboBox(fraOther), u"cboUseFlag"_s);
  place(cboUseFlag, 5200, 1140, 1200, 345);
  chkIndate = named(new QCheckBox(u"限定入藏日期"_s, fraOther), u"chkIndate"_s);
  place(chkIndate, 120, 1560, 1650, 345);
  chkCataDate = named(new QCheckBox(u"限定编目日期"_s, fraOther), u"chkCataDate"_s);
  place(chkCataDate, 4850, 1560, 1650, 345);
  // The two dates of a pair stand 1450 twips apart: 1800 and 3250 for the first pair, 6500 and
  // 7950 for the second.
  for (int i = 0; i < 2; ++i) {
    dtpInDate[size_t(i)] = named(new QDateEdit(fraOther), u"dtpInDate"_s, i);
    place(dtpInDate[size_t(i)], 1800 + i * 1450, 1560, 1400, 345);
    dtpCataDate[size_t(i)] = named(new QDateEdit(fraOther), u"dtpCataDate"_s, i);
    place(dtpCataDate[size_t(i)], 6500 + i * 1450, 1560, 1400, 345);
    for (QDateEdit *d : {dtpInDate[size_t(i)], dtpCataDate[size_t(i)]}) {
      d->setCalendarPopup(true);
      d->setDisplayFormat(u"yyyy-MM-dd"_s);
      d->setLocale(orvelt::ui::interfaceLocale());
    }
  }

  connect(cmdSearch, &QPushButton::clicked, this, &frmMarcNoSeek::cmdSearch_Click);
  connect(cmdOutput, &QPushButton::clicked, this, &frmMarcNoSeek::cmdOutput_Click);
  connect(cmdCancel, &QPushButton::clicked, this, &frmMarcNoSeek::cmdCancel_Click);
  connect(cmdAddition, &QPushButton::clicked, this, &frmMarcNoSeek::cmdAddition_Click);
  connect(cmdBrowse, &QPushButton::clicked, this, &frmMarcNoSeek::cmdBrowse_Click);
  // Listening to activated lets the user reopen the location chooser by picking the last entry
  // again, as the signal is sent even when the choice does not change.
  connect(cboLocation, &QComboBox::activated, this, &frmMarcNoSeek::cboLocation_Click);
  // Connected only after the tabs are added and the controls exist: adding the first tab already
  // changes the current index, and the slot reads the text boxes.
  connect(sstCont, &QTabWidget::currentChanged, this, &frmMarcNoSeek::sstCont_Click);
  for (QLineEdit *e : {txtBatch, txtFile, txtBegin, txtEnd})
    connect(e, &QLineEdit::textChanged, this, &frmMarcNoSeek::subEnableRangeSearch);
}

// A position in a cboIndex list is also a position in this vector. The library kind must therefore
// not change once Form_Load has filled the lists.
const QVector<typSearchPath> &frmMarcNoSeek::paths() const {
  return m_iMarcLibType == kKindAuthority ? g_arrAuSearchPath : g_arrSearchPath;
}

void frmMarcNoSeek::showEvent(QShowEvent *event) {
  if (!m_loaded) Form_Load();
  QDialog::showEvent(event);
  // The first showing activates the dialog; so does the return from the
  // location chooser (cboLocation_Click).
  if (!m_activated) {
    m_activated = true;
    Form_Activate();
  }
}

// Runs once, either from subShowBookSearch or from the first showing. It fills the lists from the
// global tables but leaves the index rows without a path; Form_Activate selects those.
void frmMarcNoSeek::Form_Load() {
  if (m_loaded) return;
  m_loaded = true;
  subCenterForm(this);
  setWindowTitle(u"MARC检索条件"_s);
  cmdAddition->setText(u"更多(&M)..."_s);
  setFixedHeight(px(kHeightShort));
  fraOther->hide();
  blnAdditionShown = false;

  for (int n = 0; n < 5; ++n) {
    QComboBox *op = cboOperator[size_t(n)];
    op->clear();
    for (int i = 0; i < 3; ++i) op->addItem(operCaption(i));
    // conditions() reports the operator of a disabled list as -1, so a row without a path carries
    // no operator into the search.
    op->setEnabled(false);
    QComboBox *idx = cboIndex[size_t(n)];
    idx->clear();
    for (const typSearchPath &p : paths()) idx->addItem(p.strName);
    // Adding the first item to an empty combo box makes it current; this takes that choice back.
    idx->setCurrentIndex(-1);
  }
  // The extra conditions belong to the catalogue. Without the button the user cannot open the
  // panel in the other kinds.
  cmdAddition->setVisible(m_iMarcLibType == kKindCatalogue);

  // Column 0 of the table becomes the item data and the name column the caption. Position 0 is the
  // entry for no limit and carries no code, which conditions() relies on.
  auto fill = [](QComboBox *box, const typSelectResult &table, int nameColumn) {
    box->clear();
    box->addItem(u"全部"_s);
    for (int r = 0; r < table.lngRecordCount; ++r)
      box->addItem(table.text(nameColumn, r), table.text(0, r));
    box->setCurrentIndex(0);
  };
  fill(cboDocType, g_arrDocType, 1);
  fill(cboLangCode, g_arrLanguage, 1);
  fill(cboClsID, g_arrClsScheme, 1);

  cboUseFlagCond->clear();
  cboUseFlagCond->addItems({u">="_s, u"="_s, u"<="_s});
  cboUseFlag->clear();
  cboUseFlag->addItems({u"订购"_s, u"待编"_s, u"已编"_s, u"审校"_s});

  // subLoadWorkerList
  g_strSQL = u" SELECT distinct wkr_no "_s + u"   FROM lib_worker "_s;
  typSelectResult workers;
  g_intDbRet = LIB_DB_Select(g_strSQL, workers);
  // A failed query is reported and the dialog goes on; the box is editable, so a worker number can
  // still be typed.
  if (g_intDbRet < 0) {
    LIB_ReportError();
  } else {
    cboWorker->clear();
    // This entry has to stay at position 0, because conditions() recognises "no worker limit" by
    // that position.
    cboWorker->addItem(u"[不限]"_s);
    for (int r = 0; r < workers.lngRecordCount; ++r) cboWorker->addItem(workers.text(0, r));
    cboWorker->setCurrentIndex(0);
    cboWorker->setEnabled(true);
  }

  // The dates start at today but limit nothing by themselves; conditions() passes the state of the
  // two check boxes along with them.
  const QDate today = QDate::currentDate();
  for (QDateEdit *d : {dtpInDate[0], dtpInDate[1], dtpCataDate[0], dtpCataDate[1]})
    d->setDate(today);

  cboBatch->clear();
  // For this list and for cboFile and cboSection, conditions() hands over the position and not the
  // caption, so reordering the entries would change what is searched.
  cboBatch->addItems({u"送编批次"_s, u"工作区"_s});
  cboFile->clear();
  cboFile->addItems(
      {u"MARC号文件"_s, u"财产号文件"_s, u"条码号文件"_s, u"ISBN号文件"_s, u"索书号文件"_s});
  cboSection->clear();
  cboSection->addItems({u"MARC号区间"_s, u"财产号区间"_s, u"条码号区间"_s});
  cboLocation->clear();
  cboLocation->addItem(u"不限"_s);
  for (int r = 0; r < g_arrUserLocation.lngRecordCount; ++r)
    cboLocation->addItem(g_arrUserLocation.text(1, r), g_arrUserLocation.text(0, r));
  // This choice is recognised by being last. With three user locations the positions are 0 for no
  // limit, 1 to 3 for one location and 4 for several.
  cboLocation->addItem(u"多选馆藏地"_s);
  for (QComboBox *b : {cboBatch, cboFile, cboSection, cboLocation}) b->setCurrentIndex(0);

  // The stored choice is text anyone can edit: only codes of the location
  // table take part, written again in the quoted form.
  const QStringList codes = orvelt::arrKnownLocations(
      orvelt::arrParseLocaList(orvelt::getSetting(kSection, u"strLocaList"_s)));
  strLocaList = orvelt::strFormatLocaList(codes);
  // Names are kept only while at least one stored code is still known; otherwise they would
  // describe an empty list.
  strLocaListName =
      codes.isEmpty() ? QString() : orvelt::getSetting(kSection, u"strLocaListName"_s);
}

// Gives row n path n: with three paths, rows 0 to 2 take them and rows 3 and 4 are switched off.
// It also empties the values of the index rows, whether it runs at the first showing or after the
// location chooser.
void frmMarcNoSeek::Form_Activate() {
  for (int n = 0; n < 5; ++n) {
    QComboBox *idx = cboIndex[size_t(n)];
    if (n < idx->count()) {
      idx->setCurrentIndex(n);
      cboIndex_Click(n);
    } else {
      // Fewer paths than rows: the row has nothing to search by.
      idx->setCurrentIndex(-1);
      cboOperator[size_t(n)]->setEnabled(false);
      txtValue[size_t(n)]->clear();
      txtValue[size_t(n)]->setEnabled(false);
    }
  }
  // These two lines must come last: cboIndex_Click moves the focus to its own row and enables
  // cmdSearch on every call.
  txtValue[0]->setFocus();
  setButtons(false);
}

void frmMarcNoSeek::setButtons(bool enabled) {
  cmdSearch->setEnabled(enabled);
  cmdOutput->setEnabled(enabled);
}

// Called for the paths with code 94 or 95 only. 94 gets the four fixed record type names with the
// codes strMarcTypeCode gives them; 95 gets the document types.
void frmMarcNoSeek::subFillTypeValues(int row, const QString &code) {
  QComboBox *list = cboValue[size_t(row)];
  list->clear();
  if (code == u"94") {
    for (const char16_t *name : {u"CN", u"US", u"CN规范", u"US规范"}) {
      const QString n = QString::fromUtf16(name);
      list->addItem(n, strMarcTypeCode(n));
    }
  } else {
    for (int r = 0; r < g_arrDocType.lngRecordCount; ++r)
      list->addItem(g_arrDocType.text(1, r), g_arrDocType.text(0, r));
  }
  // Nothing is preselected, in step with the m_typeValue that cboIndex_Click has just cleared.
  list->setCurrentIndex(-1);
}

// Sets a row up afresh for its chosen path: operators, default operator, an empty value and the
// right kind of value control. Whatever the row held before is lost.
void frmMarcNoSeek::cboIndex_Click(int n) {
  const int p = cboIndex[size_t(n)]->currentIndex();
  if (p < 0 || p >= paths().size()) return;
  const typSearchPath &path = paths()[p];
  QComboBox *op = cboOperator[size_t(n)];
  op->clear();
  // Paths 92 and 93 offer operators 0 to 4, the others 0 to 2.
  const int count = path.strCode == u"92" || path.strCode == u"93" ? 5 : 3;
  for (int i = 0; i < count; ++i) op->addItem(operCaption(i));
  // A default position the list does not have falls back to the first.
  op->setCurrentIndex(path.intWidth >= 0 && path.intWidth < count ? path.intWidth : 0);
  op->setEnabled(true);
  ValueBox *box = txtValue[size_t(n)];
  box->setEnabled(true);
  box->clear();
  // A code left from the former path would otherwise go into the search beside the new one.
  m_typeValue[size_t(n)].clear();
  // Only catalogue searches choose these two values from a list; in the other kinds the same codes
  // are typed.
  const bool typed =
      !(m_iMarcLibType == kKindCatalogue && (path.strCode == u"94" || path.strCode == u"95"));
  box->setVisible(typed);
  cboValue[size_t(n)]->setVisible(!typed);
  if (typed) {
    box->setFocus();
  } else {
    subFillTypeValues(n, path.strCode);
    cboValue[size_t(n)]->setFocus();
  }
  cmdSearch->setEnabled(true);
}

void frmMarcNoSeek::cboOperator_Click(int) {
  cmdSearch->setEnabled(true);
}

// One filled row is enough, and blanks do not count. Values picked from a list count through the
// caption copied into the text box.
void frmMarcNoSeek::subEnableIndexSearch() {
  QString all;
  for (const ValueBox *b : txtValue) all += b->text();
  setButtons(!all.trimmed().isEmpty());
}

void frmMarcNoSeek::subEnableRangeSearch() {
  // Both ends of a range need equally many characters: 000120 with 000250 passes, 120 with 0250
  // does not. Two empty ends are equal, so a batch, a file or a location can stand alone.
  const bool sameLength = txtBegin->text().size() == txtEnd->text().size();
  const bool given = cboLocation->currentIndex() > 0 ||
                     !joinedTexts({txtBatch, txtFile, txtBegin, txtEnd}).trimmed().isEmpty();
  setButtons(sameLength && given);
}

// Each tab has its own test for the buttons, so changing tabs must run the one that belongs to the
// tab now in front.
void frmMarcNoSeek::sstCont_Click() {
  if (sstCont->currentIndex() == 0)
    subEnableIndexSearch();
  else
    subEnableRangeSearch();
}

void frmMarcNoSeek::cboLocation_Click() {
  if (cboLocation->currentIndex() == cboLocation->count() - 1) {
    frmMultiSelectLoca chooser(this);
    chooser.strLocaList = strLocaList;
    chooser.strOperType = u"1"_s;
    chooser.exec();
    // The chooser answers through globals, read right after exec. Without an OK the former list
    // stays in force and nothing is saved.
    if (g_blnDlgOK) {
      strLocaList = g_strSelLoca;
      strLocaListName = g_strSelLocaName;
      // Form_Load reads these same two keys, so the choice returns the next time the dialog opens.
      orvelt::saveSetting(kSection, u"strLocaList"_s, strLocaList);
      orvelt::saveSetting(kSection, u"strLocaListName"_s, strLocaListName);
    }
    // Coming back activates the dialog again.
    Form_Activate();
  }
  // Has to follow Form_Activate, which ends by disabling both buttons.
  subEnableRangeSearch();
}

void frmMarcNoSeek::cmdAddition_Click() {
  // The flag also goes into conditions() as more.shown, so the search can tell whether the panel
  // was open when its values were read.
  blnAdditionShown = !blnAdditionShown;
  fraOther->setVisible(blnAdditionShown);
  setFixedHeight(px(blnAdditionShown ? kHeightTall : kHeightShort));
}

void frmMarcNoSeek::cmdBrowse_Click() {
  const auto &choose = bookSearchHooks().chooseValueFile;
  if (!choose) return;
  const QString path = choose(this,
                              u"文本文件 (*.txt);;MARC流文件 (*.mrc);;MARC流文件 (*.iso);;"
                              u"任意文件 (*.*)"_s);
  if (!path.isEmpty()) txtFile->setText(path);
}

// Reads the controls without changing them. Both tabs and the extra panel are copied whatever is
// in front; c.tab and c.more.shown tell which parts the user had in view.
BookSeekConditions frmMarcNoSeek::conditions() const {
  BookSeekConditions c;
  c.kind = m_iMarcLibType;
  c.tab = sstCont->currentIndex() == 0 ? 0 : 1;
  for (int n = 0; n < 5; ++n) {
    SeekIndexRow &row = c.rows[size_t(n)];
    const int p = cboIndex[size_t(n)]->currentIndex();
    // A row without a path keeps the default code of SeekIndexRow.
    if (p >= 0 && p < paths().size()) row.code = paths()[p].strCode;
    row.oper = cboOperator[size_t(n)]->isEnabled() ? cboOperator[size_t(n)]->currentIndex() : -1;
    row.text = txtValue[size_t(n)]->text();
    row.typeValue = m_typeValue[size_t(n)];
  }
  SeekBatchRange &b = c.batch;
  b.batch = txtBatch->text();
  b.batchKind = cboBatch->currentIndex();
  const int loc = cboLocation->currentIndex();
  // Tested first, as the last position is also greater than 0 and would otherwise be taken for a
  // single location without a code.
  if (loc == cboLocation->count() - 1) {
    b.location = LocationChoice::Several;
    b.locationCodes = orvelt::arrParseLocaList(strLocaList);
  } else if (loc > 0) {
    b.location = LocationChoice::One;
    b.locationCode = cboLocation->itemData(loc).toString();
  }
  b.file = txtFile->text();
  b.fileKind = cboFile->currentIndex();
  b.begin = txtBegin->text();
  b.end = txtEnd->text();
  b.rangeKind = cboSection->currentIndex();
  SeekAdditions &m = c.more;
  m.shown = blnAdditionShown;
  m.useFlagCond = cboUseFlagCond->currentIndex();
  m.useFlag = cboUseFlag->currentIndex();
  // A typed worker number not in the list counts.
  if (cboWorker->findText(cboWorker->currentText()) != 0) m.worker = cboWorker->currentText();
  m.moveBatch = txtMoveBatch->text();
  m.inDate = chkIndate->isChecked();
  m.inFrom = dtpInDate[0]->date();
  m.inTo = dtpInDate[1]->date();
  m.cataDate = chkCataDate->isChecked();
  m.cataFrom = dtpCataDate[0]->date();
  m.cataTo = dtpCataDate[1]->date();
  m.marcType = optMarcType[1]->isChecked() ? 1 : optMarcType[2]->isChecked() ? 2 : 0;
  // Position 0 means no limit and yields an empty code; any later entry yields the table code
  // stored with it.
  auto code = [](const QComboBox *box) {
    return box->currentIndex() > 0 ? box->currentData().toString() : QString();
  };
  m.docType = code(cboDocType);
  m.langCode = code(cboLangCode);
  m.clsId = code(cboClsID);
  m.yearFrom = txtYearBgn->text();
  m.yearTo = txtYearEnd->text();
  return c;
}

// Runs the search for both commands. The trimmed texts are written back, so the boxes show what
// was searched, and a negative result is passed on for the caller to stop at.
short frmMarcNoSeek::intBookSeek() {
  BookSeekConditions c = conditions();
  subTrimSeekTexts(c);
  if (c.tab != 0) {
    txtBatch->setText(c.batch.batch);
    txtFile->setText(c.batch.file);
    txtBegin->setText(c.batch.begin);
    txtEnd->setText(c.batch.end);
  }
  if (blnAdditionShown) {
    txtMoveBatch->setText(c.more.moveBatch);
    txtYearBgn->setText(c.more.yearFrom);
    txtYearEnd->setText(c.more.yearTo);
  }
  setCursor(Qt::WaitCursor);
  // The leading :: reaches the global function; without it the name would find this method, which
  // takes no argument.
  const short r = ::intBookSeek(c);
  unsetCursor();
  // Comes after the write-back, because changed range texts run subEnableRangeSearch and could
  // enable the buttons again.
  if (r == 0) setButtons(false);
  return r;
}

void frmMarcNoSeek::cmdSearch_Click() {
  // A value list lives in the search's own transaction and ends with it.
  const short r = intBookSeek();
  // The dialog stays open after a failure and after an empty result, so the conditions can be
  // corrected; it closes only with records in g_varResultList.
  if (r < 0) return;
  if (g_varResultList.lngRecordCount == 0) {
    intShowMsg(u"IBM001"_s);
    return;
  }
  closeDialog();
}

void frmMarcNoSeek::cmdOutput_Click() {
  const auto &show = bookSearchHooks().showOutput;
  if (!show) return;
  g_strSQL = u"DROP TABLE tmp_marc_list"_s;
  // The drop fails when no earlier export has left the table. That is expected, so the error is
  // cleared and not reported.
  if (LIB_DB_Execute(g_strSQL) < 0) LIB_DB_ClearError();
  // The list belongs to this connection: two workstations exporting at
  // once keep their own.
  g_strSQL = u"CREATE TEMP TABLE tmp_marc_list AS SELECT "_s + u"marc_rec_no MARC号"_s +
             u",m_title 题名"_s + u",m_author 责任者"_s + u",m_publisher 出版社"_s +
             u",m_pub_year 出版年"_s + u",m_isbn ISBN"_s + u",m_call_no 索书号"_s +
             u" FROM marc  WHERE 1=2"_s;
  if (LIB_DB_Execute(g_strSQL) < 0) {
    LIB_ReportError();
    return;
  }
  // The export may limit copies to the value list: it lives in this
  // transaction until the export is done.
  DbTransaction tx;
  if (!tx.begun()) {
    LIB_ReportError();
    return;
  }
  const short r = intBookSeek();
  if (r < 0) return;
  if (g_varResultList.lngRecordCount == 0) {
    // Rolled back before the message, so that no transaction stays open while the user reads it.
    // Unlike cmdSearch_Click, the export closes the dialog on an empty result.
    tx.rollback();
    intShowMsg(u"IBM001"_s);
    closeDialog();
    return;
  }
  OutputRequest request;
  // The file type counts from 1 where the list counts from 0, so the ISBN entry at position 3 is
  // passed as 4. Without a file the default of the request stands.
  if (!txtFile->text().isEmpty()) request.iOpenFileType = cboFile->currentIndex() + 1;
  const int loc = cboLocation->currentIndex();
  if (loc == cboLocation->count() - 1)
    request.strLocaList = strLocaList;
  else if (loc > 0)
    request.strLocaList = strSqlQuote(cboLocation->itemData(loc).toString());
  // g_strSQL is shared by the statements of the program, so it is read before the output hook can
  // run others.
  request.strSelectSql = g_strSQL;
  show(request, this);
  if (tx.commit() < 0) LIB_ReportError();
  // The records went to the export; an opener that looks at the count must not take them for a
  // search result.
  g_varResultList.lngRecordCount = 0;
  closeDialog();
}

void frmMarcNoSeek::subShowOutputCommand() {
  cmdOutput->setVisible(bool(bookSearchHooks().showOutput));
}

void frmMarcNoSeek::cmdCancel_Click() {
  // Goes through the override below, so the button, Esc and the close box all empty the result
  // list.
  reject();
}

void frmMarcNoSeek::reject() {
  // Esc and the close box cancel as 取消 does: no result for the opener.
  g_varResultList = typSelectResult();
  QDialog::reject();
}

// Leaves by done and not by reject, which would throw away the records just found.
void frmMarcNoSeek::closeDialog() {
  done(QDialog::Accepted);
}
