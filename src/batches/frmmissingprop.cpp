/*
 * Searches a range of property numbers for the missing ones, lists them in a grid and adds the
 * listed numbers to a text file. cmdSearch_Click has the range checked, runs the walk under a
 * progress window and fills the grid from what it found. cmdSave_Click works from the grid alone,
 * so it writes what the last search listed, whatever the input boxes say by then.
 */
#include "batches/frmmissingprop.h"

#include <QApplication>
#include <QCoreApplication>

#include <algorithm>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "batches/core/copybatches.h"
#include "common/messages.h"
#include "common/u8.h"
#include "common/ui/filedialog.h"
#include "common/ui/formhelpers.h"
#include "common/ui/progress.h"
#include "platform/ui/ogrid.h"

namespace bt = orvelt::batches;
using orvelt::ui::OGrid;

frmMissingProp::frmMissingProp(QWidget *parent) : QWidget(parent) {
  setObjectName(QStringLiteral("frmMissingProp"));
  setWindowTitle(u8("财产号缺号查询"));
  auto edit = [this](const char *name) {
    auto *e = new QLineEdit(this);
    e->setObjectName(QLatin1String(name));
    return e;
  };
  txtPre = edit("txtPre");
  txtBegin = edit("txtBegin");
  txtEnd = edit("txtEnd");
  spdPropNo = new OGrid(this);
  spdPropNo->setObjectName(QStringLiteral("spdPropNo"));
  spdPropNo->setFamily(OGrid::Family::Spread);
  spdPropNo->setCols(3);
  spdPropNo->setRows(1);
  spdPropNo->setFixedRows(1);
  spdPropNo->setFixedCols(1);
  spdPropNo->setEditable(false);
  spdPropNo->setTextMatrix(0, 1, u8("财产号"));
  spdPropNo->setTextMatrix(0, 2, u8("财产流水号"));
  // The corner cell shows how many numbers are listed.
  spdPropNo->setTextMatrix(0, 0, QStringLiteral("0"));
  cmdSearch = new QPushButton(u8("查询"), this);
  cmdSave = new QPushButton(u8("保存"), this);
  cmdCancel = new QPushButton(u8("退出"), this);
  cmdSearch->setObjectName(QStringLiteral("cmdSearch"));
  cmdSave->setObjectName(QStringLiteral("cmdSave"));
  cmdCancel->setObjectName(QStringLiteral("cmdCancel"));

  auto *boxes = new QGridLayout;
  boxes->addWidget(new QLabel(u8("财产号前缀"), this), 0, 0);
  boxes->addWidget(txtPre, 0, 1);
  boxes->addWidget(new QLabel(u8("财产流水号起始"), this), 1, 0);
  boxes->addWidget(txtBegin, 1, 1);
  boxes->addWidget(new QLabel(u8("财产流水号截止"), this), 2, 0);
  boxes->addWidget(txtEnd, 2, 1);
  auto *buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(cmdSearch);
  buttons->addWidget(cmdSave);
  buttons->addWidget(cmdCancel);
  auto *v = new QVBoxLayout(this);
  v->addLayout(boxes);
  v->addWidget(spdPropNo, 1);
  v->addLayout(buttons);
  resize(420, 460);

  connect(cmdSearch, &QPushButton::clicked, this, [this] { cmdSearch_Click(); });
  connect(cmdSave, &QPushButton::clicked, this, [this] { cmdSave_Click(); });
  connect(cmdCancel, &QPushButton::clicked, this, [this] {
    QPointer<QWidget> me(this);
    subUnloadForm(me);
  });
}

void frmMissingProp::Form_Load() {
  subCenterForm(this, false);
}

// Gives 0 when the grid was filled, 1 when the range was refused, too many numbers are missing or
// the user cancelled, and -1 when the search failed.
int frmMissingProp::cmdSearch_Click() {
  bt::MissingRange range{txtPre->text(), txtBegin->text(), txtEnd->text()};
  const QString refused = bt::strCheckMissingRange(range);
  // The boxes are set from the range after the check and before a refusal is shown, so they hold
  // the same values the search uses.
  txtPre->setText(range.prefix);
  txtBegin->setText(range.begin);
  txtEnd->setText(range.end);
  if (!refused.isEmpty()) {
    intShowMsg(u8("E") + refused);
    return 1;
  }
  // A refused range has returned by now and keeps the former list; from here on the old result is
  // gone, even if the search then fails or is cancelled.
  spdPropNo->setRows(1);
  spdPropNo->setTextMatrix(0, 0, QStringLiteral("0"));
  QVector<bt::MissingNumber> found;
  qint64 missing = 0;
  bt::MissingSearch got;
  {
    // The walk yields now and then: the window is locked meanwhile, and
    // the progress window's cancel stops it.
    clsProgressBar bar;
    bar.setMin(0);
    bar.setMax(1);
    bar.setTitle(u8("正在查询缺号"));
    bar.SetLockSource(this);
    bar.Show();
    bt::MissingSearchCallbacks cb;
    cb.step = [&bar](qint64 done, qint64 total) {
      // A total of 0 would give an empty scale, so the maximum is at least 1.
      bar.setMax(float(std::max<qint64>(total, 1)));
      bar.setValue(float(done));
      // Without this the click on cancel would not be handled while the walk runs. Answering false
      // asks the walk to stop.
      QCoreApplication::processEvents();
      return !bar.Interrupt();
    };
    // The block ends with this call, so bar is gone before a message below is shown.
    got = bt::findMissingNumbers(range, found, cb, &missing);
  }
  if (got == bt::MissingSearch::Failed) return -1;
  if (got == bt::MissingSearch::TooMany) {
    intShowMsg(u8(bt::kTooManyMissingText).arg(missing).arg(bt::kMaxMissingNumbers));
    return 1;
  }
  if (got == bt::MissingSearch::Cancelled) return 1;
  spdPropNo->setRedraw(false);
  spdPropNo->setRows(int(found.size()) + 1);
  for (int i = 0; i < found.size(); ++i) {
    spdPropNo->setTextMatrix(i + 1, 1, found[i].number);
    spdPropNo->setTextMatrix(i + 1, 2, found[i].serial);
  }
  spdPropNo->setTextMatrix(0, 0, QString::number(found.size()));
  spdPropNo->setRedraw(true);
  return 0;
}

int frmMissingProp::cmdSave_Click() {
  orvelt::ui::FileDialogRequest request;
  request.title = u8("保存");
  request.filter = u8("文本文件(*.txt)|*.txt");
  request.defaultSuffix = QStringLiteral("txt");
  request.save = true;
  request.confirmOverwrite = false;  // the list is added to the file
  const orvelt::ui::FileDialogAnswer answer = orvelt::ui::runFileDialog(this, request);
  // Leaving the dialog without a name counts as success with nothing written.
  if (answer.fileName.isEmpty()) return 0;
  QStringList numbers;
  // Row 0 is the heading. Column 1 holds the number that is saved; the serial in column 2 is left
  // out.
  for (int r = 1; r < spdPropNo->rows(); ++r) numbers << spdPropNo->textMatrix(r, 1);
  QApplication::setOverrideCursor(Qt::WaitCursor);
  QString why;
  const int got = bt::intAppendNumberList(answer.fileName, numbers, &why);
  QApplication::restoreOverrideCursor();
  if (got != 0) {
    intShowMsg(u8("E") + why);
    return -1;
  }
  return 0;
}
