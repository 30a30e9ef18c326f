/*
 * Edits one publisher in a dialog, either as an addition or, with s_Code_DealType 2, as a change
 * of the record that s_PressIndex picks in the caller's s_varPress. The caller sets these fields,
 * calls Form_Load and shows the dialog only if that returned true. Form_Load also keeps the old
 * code and name, which tell the repository which row to change. OK checks the input, asks, writes,
 * and closes the dialog only after the write succeeded.
 */
#include "options/frmpressedit.h"

#include <QDate>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "common/errorreport.h"
#include "common/messages.h"
#include "common/ui/formhelpers.h"
#include "common/ui/okcancelrow.h"
#include "common/ui/textinput.h"
#include "options/core/pressrepository.h"

using namespace orvelt::options;

namespace {

// The label of each column and the longest text its box takes (0: the
// country list).
struct Field {
  const char *label;
  int maxChars;
};
// In column order, so that kFields[c] describes column c of the record.
const Field kFields[kPressColumnCount] = {
    {"代码", 10},     {"名称", 50},    {"出版地", 50},   {"邮编", 10},   {"电话", 20},
    {"传真", 20},     {"FTP", 50},     {"URL", 50},      {"E-MAIL", 50}, {"联系地址", 50},
    {"注册日期", 10}, {"国别代码", 0}, {"地区代码", 10}, {"说明", 255}};
// A box number. It equals the column number here because the country, the one column without a
// box, comes later.
constexpr int kDateBox = 10;
const char *const kDateMask = "####-##-##";

// The text box of a column; the country has none.
int boxOfColumn(int column) {
  // Columns after the country move down by one: column 10 is box 10, column 11 gives -1, column 12
  // is box 11. The 14 columns thus share 13 boxes.
  return column < PressCountry ? column : column == PressCountry ? -1 : column - 1;
}

}  // namespace

frmPressEdit::frmPressEdit(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
  setObjectName(QStringLiteral("frmPressEdit"));
  cmbCountry = new QComboBox;
  cmbCountry->setObjectName(QStringLiteral("cmbCountry"));
  auto *grid = new QGridLayout;
  for (int c = 0; c < kPressColumnCount; ++c) {
    lblPress[size_t(c)] = new QLabel(QString::fromUtf8(kFields[c].label));
    QWidget *input = cmbCountry;
    const int box = boxOfColumn(c);
    if (box >= 0) {
      auto *t = new QLineEdit;
      t->setObjectName(QStringLiteral("txtPress%1").arg(box));
      t->setMaxLength(kFields[c].maxChars);
      txtPress[size_t(box)] = t;
      input = t;
    }
    lblPress[size_t(c)]->setBuddy(input);
    // Two columns of fields; the remark takes the whole last line.
    if (c == PressRemark) {
      grid->addWidget(lblPress[size_t(c)], 7, 0);
      grid->addWidget(input, 7, 1, 1, 3);
    } else {
      grid->addWidget(lblPress[size_t(c)], c / 2, (c % 2) * 2);
      grid->addWidget(input, c / 2, (c % 2) * 2 + 1);
    }
  }
  grid->setColumnMinimumWidth(1, 200);
  grid->setColumnMinimumWidth(3, 200);
  orvelt::ui::installKeyFilter(txtPress[kDateBox], [](QLineEdit *box, int key) {
    return intMaskKeyPress(box, key, QString::fromLatin1(kDateMask));
  });
  cmdOK = new QPushButton(QString::fromUtf8("确定(&O)"));
  cmdOK->setObjectName(QStringLiteral("cmdOK"));
  cmdExit = new QPushButton(QString::fromUtf8("退出(&X)"));
  cmdExit->setObjectName(QStringLiteral("cmdExit"));
  // Buttons in a QDialog are auto-default unless told otherwise, and Return in a text box would
  // then click one of them.
  cmdOK->setAutoDefault(false);
  cmdExit->setAutoDefault(false);
  auto *buttons = orvelt::ui::okCancelRow(cmdOK, cmdExit);
  auto *all = new QVBoxLayout(this);
  all->addLayout(grid);
  all->addWidget(buttons);
  all->setSizeConstraint(QLayout::SetFixedSize);
  connect(cmdOK, &QPushButton::clicked, this, &frmPressEdit::cmdOK_Click);
  connect(cmdExit, &QPushButton::clicked, this, &frmPressEdit::cmdExit_Click);
}

bool frmPressEdit::Form_Load() {
  subCenterForm(this, true);
  if (intLoadUsedCountries(m_countries) < 0) {
    LIB_ReportError();
    return false;
  }
  cmbCountry->clear();
  // The list shows column 1, while column 0 is the code that gets stored. Item index and record
  // index must stay equal, as values() relies on it.
  for (int r = 0; r < m_countries.lngRecordCount; ++r) cmbCountry->addItem(m_countries.text(1, r));
  // Qt selects the first item added to an empty box. Without this reset, a country nobody chose
  // would pass the check.
  cmbCountry->setCurrentIndex(-1);
  QString suffix;
  // A change without a valid record falls through to the addition below, which also resets
  // s_Code_DealType, so OK cannot attempt a change without an old code and name.
  if (s_Code_DealType == 2 && s_varPress && s_PressIndex >= 1 &&
      s_PressIndex <= s_varPress->lngRecordCount) {
    const int r = s_PressIndex - 1;
    const auto cell = [&](int column) { return s_varPress->arrText[column][r]; };
    for (int c = 0; c < kPressColumnCount; ++c)
      if (const int box = boxOfColumn(c); box >= 0) txtPress[size_t(box)]->setText(cell(c));
    // Matches by code. A code that is not in the country list leaves nothing selected, and OK then
    // asks for a choice.
    for (int i = 0; i < m_countries.lngRecordCount; ++i)
      if (m_countries.text(0, i) == cell(PressCountry)) {
        cmbCountry->setCurrentIndex(i);
        break;
      }
    m_strOldCode = cell(PressCode);
    m_strOldName = cell(PressName);
    suffix = QString::fromUtf8("代码修改");
  } else {
    s_Code_DealType = 0;
    for (QLineEdit *t : txtPress) t->clear();
    suffix = QString::fromUtf8("代码新增");
  }
  setWindowTitle(QString::fromUtf8("出版商代码管理") + u'-' + suffix);
  return true;
}

// Returns one text per column in column order, with the country's code in place of its shown name,
// or an empty string if none is selected.
QStringList frmPressEdit::values() const {
  QStringList v;
  for (int c = 0; c < kPressColumnCount; ++c) {
    const int box = boxOfColumn(c);
    if (box >= 0) {
      v << txtPress[size_t(box)]->text();
    } else {
      const int i = cmbCountry->currentIndex();
      v << (i >= 0 && i < m_countries.lngRecordCount ? m_countries.text(0, i) : QString());
    }
  }
  return v;
}

// The checks of an addition; a change gets them too, so that no change
// makes a second row of one code and name.
bool frmPressEdit::blnCheckInput() {
  // Column constants serve as box numbers here, which holds only for columns before the country.
  QLineEdit *code = txtPress[PressCode];
  QLineEdit *name = txtPress[PressName];
  if (code->text().trimmed().isEmpty()) {
    intShowMsg(QStringLiteral("ESC109"));
    code->setFocus();
    return false;
  }
  if (name->text().trimmed().isEmpty()) {
    intShowMsg(QStringLiteral("ESC125"));
    name->setFocus();
    return false;
  }
  if (cmbCountry->currentIndex() < 0) {
    intShowMsg(QStringLiteral("EQK671"));
    cmbCountry->setFocus();
    return false;
  }
  // The mask lets a part of a date through; only a whole one is stored.
  QLineEdit *date = txtPress[kDateBox];
  // An empty date is allowed; a missing day or a month 13 is refused.
  if (!date->text().isEmpty() &&
      !QDate::fromString(date->text(), QStringLiteral("yyyy-MM-dd")).isValid()) {
    intShowMsg(QString::fromUtf8("E注册日期应为yyyy-mm-dd格式的日期！"));
    date->setFocus();
    return false;
  }
  const bool change = s_Code_DealType == 2;
  // A change passes its old code and name along, so that its own row can be told from another one
  // with the same pair. A negative result stops the save as well.
  const int taken = intPressPairTaken(code->text(), name->text(), change ? &m_strOldCode : nullptr,
                                      change ? &m_strOldName : nullptr);
  if (taken < 0) return false;
  if (taken > 0) {
    intShowMsg(QStringLiteral("ESC110"));
    code->setFocus();
    return false;
  }
  return true;
}

void frmPressEdit::cmdOK_Click() {
  if (!blnCheckInput()) return;
  const bool change = s_Code_DealType == 2;
  // The question comes only after the checks have passed, and any answer but 1 returns to the
  // dialog with the input kept.
  if (intShowMsg(change ? QStringLiteral("QSC115") : QStringLiteral("QSC113")) != 1) return;
  const int ret =
      change ? intChangePress(values(), m_strOldCode, m_strOldName) : intAddPress(values());
  // A failed write leaves the dialog open, so the typed values are not lost.
  if (ret < 0) return;
  intShowMsg(change ? QStringLiteral("ISC103") : QStringLiteral("ISC101"));
  accept();
}

void frmPressEdit::cmdExit_Click() {
  reject();
}
