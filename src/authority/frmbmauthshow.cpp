/*
 * Fills two plain list dialogs, one with the lines of authority records and one with those of
 * catalogue records. Both get their widgets from lay, and each show method loads one record by its
 * number and appends its lines. Nothing clears the list, so several calls build up one list in
 * call order.
 */
#include "authority/frmbmauthshow.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "authority/core/authviews.h"
#include "common/ui/formhelpers.h"
#include "marc/marcload.h"

namespace {

// The pointers are references because the widgets are created here; the layout makes them children
// of d, which then deletes them.
void lay(QDialog *d, QListWidget *&list, QPushButton *&ok) {
  list = new QListWidget;
  list->setObjectName(QStringLiteral("lstAuthList"));
  subSetListFont(list);
  ok = new QPushButton(QString::fromUtf8("确定(&O)"));
  ok->setObjectName(QStringLiteral("cmdOK"));
  ok->setDefault(true);
  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);
  auto *all = new QVBoxLayout(d);
  all->addWidget(list, 1);
  all->addLayout(buttons);
  d->resize(560, 360);
  QObject::connect(ok, &QPushButton::clicked, d, &QDialog::accept);
}

}  // namespace

frmBMAuthShow::frmBMAuthShow(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmBMAuthShow"));
  setWindowTitle(QString::fromUtf8("与此MARC记录联系的规范记录"));
  lay(this, lstAuthList, cmdOK);
}

void frmBMAuthShow::ShowOneAu(const QString &strMarcNo) {
  // Starting at -1 counts the load as failed unless GetAuMarcFromDB reports 0; a failed load is
  // formatted as an empty record.
  int loaded = -1;
  const typMarcRecord r = GetAuMarcFromDB(strMarcNo, &loaded);
  lstAuthList->addItems(orvelt::authority::authorityRecordLines(loaded == 0 ? r : typMarcRecord()));
}

frmBMAuthShowMarc::frmBMAuthShowMarc(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmBMAuthShowMarc"));
  setWindowTitle(QString::fromUtf8("与此规范记录相联系的MARC记录"));
  lay(this, lstAuthList, cmdOK);
}

void frmBMAuthShowMarc::ShowOneMarc(const QString &strMarcNo) {
  int loaded = -1;
  typMarcRecord r = GetMarcFromDB(strMarcNo, &loaded);
  if (loaded != 0) r = typMarcRecord();
  // The number is passed beside the record, so it is still at hand when the load failed and r is
  // empty.
  lstAuthList->addItems(orvelt::authority::biblioRecordLines(strMarcNo, r));
}
