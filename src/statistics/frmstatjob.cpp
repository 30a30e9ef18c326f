/*
 * Builds the workload dialog and fills its grid. Form_Load reads the job types matching
 * m_strJobHead, which has to be set before, and gives each a row; cmdStat_Click then queries the
 * sums and places them by type code in those rows. The calendar supplies the day for the year,
 * month and day modes, and in range mode it writes into one of the two date boxes. Which box that
 * is is held only in their background colours: white takes the date, grey does not.
 */
#include "statistics/frmstatjob.h"

#include <QApplication>
#include <QButtonGroup>
#include <QGridLayout>
#include <QMouseEvent>

#include <cmath>

#include "common/environment.h"
#include "common/errorreport.h"
#include "common/strutil.h"
#include "common/u8.h"
#include "common/ui/formhelpers.h"
#include "common/ui/textinput.h"
#include "platform/ui/ogrid.h"
#include "platform/ui/translations.h"
#include "statistics/accessionquery.h"
#include "statistics/logquery.h"

namespace orvelt::statistics {

using orvelt::ui::OGrid;

namespace {

const QColor kGrey(212, 212, 212);

// The text is set black for the disabled state too, so the dates stay readable while the boxes are
// disabled outside range mode.
void setBack(QLineEdit *box, const QColor &color) {
  QPalette p = box->palette();
  p.setColor(QPalette::Base, color);
  p.setColor(QPalette::Text, Qt::black);
  p.setColor(QPalette::Disabled, QPalette::Text, Qt::black);
  box->setPalette(p);
}
// This colour test decides where a calendar click goes, so changing the colours used for the boxes
// changes the behaviour too.
bool isWhite(const QLineEdit *box) {
  return box->palette().color(QPalette::Base) == QColor(Qt::white);
}

}  // namespace

frmStatJob::frmStatJob(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmStatJob"));
  setWindowTitle(u8("工作量统计"));
  // Closing deletes the dialog, so a pointer kept by the opener is invalid afterwards unless it is
  // guarded.
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                 Qt::MSWindowsFixedSizeDialogHint);

  spdJob = new OGrid(this);
  spdJob->setObjectName(QStringLiteral("spdJob"));
  spdJob->setFamily(OGrid::Family::Spread);
  spdJob->setEditable(false);
  spdJob->setCols(4);
  spdJob->setRows(1);
  spdJob->setFixedRows(1);
  spdJob->setFixedCols(1);
  subSetListFont(spdJob);

  calJob = new QCalendarWidget(this);
  calJob->setObjectName(QStringLiteral("calJob"));
  calJob->setLocale(orvelt::ui::interfaceLocale());
  calJob->setFirstDayOfWeek(orvelt::ui::interfaceLocale().firstDayOfWeek());
  fraStatType = new QGroupBox(this);
  fraStatType->setObjectName(QStringLiteral("fraStatType"));
  auto *types = new QHBoxLayout(fraStatType);
  auto *group = new QButtonGroup(this);
  const char *captions[] = {"年", "月", "日", "区间"};
  for (int i = 0; i < 4; ++i) {
    optStatType[i] = new QRadioButton(this);
    optStatType[i]->setObjectName(QStringLiteral("optStatType"));
    optStatType[i]->setProperty("index", i);
    optStatType[i]->setText(u8(captions[i]));
    // The button's id is the index that optStatType_Click tests for 3 and cmdStat_Click casts to
    // JobPeriod, so the captions have to keep the order of that enumeration.
    group->addButton(optStatType[i], i);
    types->addWidget(optStatType[i]);
  }
  txtBgnDay = new QLineEdit(this);
  txtBgnDay->setObjectName(QStringLiteral("txtBgnDay"));
  txtEndDay = new QLineEdit(this);
  txtEndDay->setObjectName(QStringLiteral("txtEndDay"));
  for (QLineEdit *b : {txtBgnDay, txtEndDay}) {
    // The period comes from the calendar alone: keys pass the mask's filter
    // into a box that takes no typing.
    orvelt::ui::installKeyFilter(b, [](QLineEdit *box, int key) {
      return intMaskKeyPress(box, key, QStringLiteral("####-##-##"));
    });
    // A line edit has no click signal; the press is caught in eventFilter instead.
    b->installEventFilter(this);
    b->setMaxLength(10);
  }
  lblTitle = new QLabel(this);
  lblTitle->setObjectName(QStringLiteral("lblTitle"));
  lblTitle->setProperty("index", 0);
  cmdStat = new QPushButton(this);
  cmdStat->setObjectName(QStringLiteral("cmdStat"));
  cmdExit = new QPushButton(this);
  cmdExit->setObjectName(QStringLiteral("cmdExit"));

  auto *days = new QHBoxLayout;
  days->addWidget(txtBgnDay);
  days->addWidget(new QLabel(QStringLiteral("-"), this));
  days->addWidget(txtEndDay);
  auto *right = new QVBoxLayout;
  right->addWidget(lblTitle);
  right->addWidget(calJob);
  right->addWidget(fraStatType);
  right->addLayout(days);
  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(cmdStat);
  buttons->addWidget(cmdExit);
  right->addLayout(buttons);
  auto *all = new QHBoxLayout(this);
  all->addWidget(spdJob, 1);
  all->addLayout(right);

  // idClicked comes only from a user's click. The setChecked in Form_Load does not reach
  // optStatType_Click, which is why Form_Load disables the boxes itself.
  connect(group, &QButtonGroup::idClicked, this, &frmStatJob::optStatType_Click);
  connect(calJob, &QCalendarWidget::clicked, this, &frmStatJob::calJob_Click);
  connect(cmdStat, &QPushButton::clicked, this, &frmStatJob::cmdStat_Click);
  connect(cmdExit, &QPushButton::clicked, this, &frmStatJob::cmdExit_Click);
}

void frmStatJob::Form_Load() {
  subCenterForm(this);
  fraStatType->setTitle(u8("类型"));
  // Index 2 is the day, the mode the window starts in.
  optStatType[2]->setChecked(true);
  cmdStat->setText(u8("统计(&S)"));
  cmdExit->setText(u8("退出(&X)"));
  spdJob->setTextMatrix(0, 1, u8("种数"));
  spdJob->setTextMatrix(0, 2, u8("册数"));
  spdJob->setTextMatrix(0, 3, u8("价格"));
  lblTitle->setText(u8("工号:") + varGetSysValue(4).toString());

  m_varJobType = {};
  // On failure the result is emptied again, so the code below still works and leaves a grid with
  // only its title row.
  if (LIB_DB_Select(stJobTypes(m_strJobHead), m_varJobType) < 0) {
    m_varJobType = {};
    LIB_ReportError();
  }
  // Job type i stands in grid row i + 1, below the titles. cmdStat_Click relies on this offset, so
  // the rows must not be sorted or moved on their own.
  spdJob->setRows(m_varJobType.lngRecordCount + 1);
  for (int i = 0; i < m_varJobType.lngRecordCount; ++i)
    spdJob->setTextMatrix(i + 1, 0, m_varJobType.text(1, i));
  subAutoFitSpreadCols(spdJob, 0, 0);

  const QString today = varGetSysValue(1).toString();
  const QDate d = QDate::fromString(today, QStringLiteral("yyyy-MM-dd"));
  // A system date that cannot be read as yyyy-MM-dd falls back to the computer's date for the
  // calendar; the boxes take the text as it is.
  calJob->setSelectedDate(d.isValid() ? d : QDate::currentDate());
  for (QLineEdit *b : {txtBgnDay, txtEndDay}) {
    b->setText(today);
    setBack(b, Qt::white);
    b->setReadOnly(true);
    b->setEnabled(false);
  }
  adjustSize();
}

// Entering range mode turns both boxes grey, so neither takes a date until the user clicks one.
// Leaving it only disables them and keeps their texts and colours.
void frmStatJob::optStatType_Click(int index) {
  const bool range = index == 3;
  for (QLineEdit *b : {txtBgnDay, txtEndDay}) {
    b->setEnabled(range);
    if (range) setBack(b, kGrey);
  }
}

// Keeps at most one box white, so a calendar click never fills both.
void frmStatJob::txtDay_Click(QLineEdit *box) {
  setBack(box, Qt::white);
  setBack(box == txtBgnDay ? txtEndDay : txtBgnDay, kGrey);
}

// Outside range mode the click only moves the calendar's own selection, which cmdStat_Click reads
// later. In range mode with both boxes grey the date goes nowhere.
void frmStatJob::calJob_Click(const QDate &date) {
  if (optStatType[3]->isChecked())
    for (QLineEdit *b : {txtBgnDay, txtEndDay})
      if (isWhite(b)) b->setText(strFormatDate(date, QStringLiteral("yyyy-mm-dd")));
  cmdStat->setFocus();
}

void frmStatJob::cmdStat_Click() {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // Day and box texts are always handed over together; stWorkload uses the day for three of the
  // modes and the texts for the range.
  const QString day = strFormatDate(calJob->selectedDate(), QStringLiteral("yyyy-mm-dd"));
  JobPeriod period = JobPeriod::Day;
  for (int i = 0; i < 4; ++i)
    if (optStatType[i]->isChecked()) period = JobPeriod(i);
  typSelectResult r;
  const int ret = LIB_DB_Select(
      stWorkload(varGetSysValue(4).toString(), period, day, txtBgnDay->text(), txtEndDay->text()),
      r);
  // The old figures are cleared before the result is checked, so after a failed query the grid
  // does not show sums of an earlier period. Row 0 and column 0 keep their titles.
  for (int row = 1; row < spdJob->rows(); ++row)
    for (int c = 1; c <= 3; ++c) spdJob->setTextMatrix(row, c, {});
  QApplication::restoreOverrideCursor();
  if (ret < 0) {
    LIB_ReportError();
    return;
  }
  // Matches result rows to grid rows by type code. Types without work in the period stay blank,
  // and sums of types outside the loaded list are dropped. Column 3 arrives in whole cents, 1250
  // for 12.50, and is formatted back; the others are shown as read.
  for (int i = 0; i < r.lngRecordCount; ++i)
    for (int j = 0; j < m_varJobType.lngRecordCount; ++j)
      if (m_varJobType.text(0, j) == r.text(0, i))
        for (int c = 1; c <= 3; ++c)
          spdJob->setTextMatrix(
              j + 1, c,
              c == 3 ? strShortDecimal(std::llround(r.value(3, i).toDouble())) : r.text(c, i));
}

void frmStatJob::cmdExit_Click() {
  // The dialog may be deleted by its own unloading; a guarded pointer becomes null then instead of
  // dangling.
  QPointer<QWidget> self(this);
  subUnloadForm(self);
}

bool frmStatJob::eventFilter(QObject *watched, QEvent *event) {
  if (event->type() == QEvent::MouseButtonPress && (watched == txtBgnDay || watched == txtEndDay))
    txtDay_Click(static_cast<QLineEdit *>(watched));
  // The press is passed on rather than consumed, so the box still handles it as usual.
  return QDialog::eventFilter(watched, event);
}

}  // namespace orvelt::statistics
