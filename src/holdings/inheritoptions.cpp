/*
 * Builds a modal dialog with two pages of tick boxes, fills them from the settings store and, on
 * OK, writes all of them back as 1 or 0. Two tables of name, caption and key drive both the
 * building and the saving, so a new option needs just one more entry.
 */
#include "holdings/inheritoptions.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include <vector>

#include "common/settingsregistry.h"

namespace orvelt::holdings {

void subShowInheritOptions(QWidget *parent) {
  QDialog d(parent);
  d.setObjectName(QStringLiteral("frmOption"));
  d.setWindowTitle(QString::fromUtf8("系统选项设置"));
  auto *sstOption = new QTabWidget(&d);
  sstOption->setObjectName(QStringLiteral("sstOption"));
  // The key names the setting for both reading and writing; box stays null until the page is
  // built.
  struct Box {
    const char *name, *caption, *key;
    QCheckBox *box = nullptr;
  };
  std::vector<Box> general = {{"chkAutoPropNo", "财产号自动加1", "AutoPropNo"},
                              {"chkAutoBarcode", "条码号与财产号相同", "AutoBarcode"}};
  std::vector<Box> inherit = {{"chkCreateItemBookStatus", "书刊状态", "BM_intCreateItemBookStatus"},
                              {"chkCreateItemCarrier", "载体类型", "BM_intCreateItemCarrier"},
                              {"chkCreateItemGetMode", "获得方式", "BM_intCreateItemGetMode"},
                              {"chkCreateItemLocation", "馆藏地", "BM_intCreateItemLocation"},
                              {"chkCreateItemRemark", "说明", "BM_intCreateItemRemark"}};
  QWidget *inheritPage = nullptr;
  // The loop goes over pointers to the two tables, not copies, so the boxes stored in them here
  // are there for the saving loop at the end.
  for (auto *page : {&general, &inherit}) {
    auto *w = new QWidget(sstOption);
    auto *v = new QVBoxLayout(w);
    for (Box &b : *page) {
      b.box = new QCheckBox(QString::fromUtf8(b.caption), w);
      b.box->setObjectName(QString::fromLatin1(b.name));
      // Anything but 1 shows as unticked: a stored 2 would appear unticked and be written back as
      // 0 on OK.
      b.box->setChecked(settings().integer(QString::fromLatin1(b.key)) == 1);
      v->addWidget(b.box);
    }
    v->addStretch();
    sstOption->addTab(w, QString::fromUtf8(page == &general ? "常规" : "回溯复本继承"));
    if (page == &inherit) inheritPage = w;
  }
  sstOption->setCurrentWidget(inheritPage);
  auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &d);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &d, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &d, &QDialog::reject);
  auto *v = new QVBoxLayout(&d);
  v->addWidget(sstOption);
  v->addWidget(buttons);
  // Cancelling leaves the settings untouched. After OK the boxes can still be read, since they
  // belong to the local dialog, which lives until the function returns.
  if (d.exec() != QDialog::Accepted) return;
  for (auto *page : {&general, &inherit})
    for (const Box &b : *page)
      settings().setAndSave(QString::fromLatin1(b.key), b.box->isChecked() ? 1 : 0);
}

}  // namespace orvelt::holdings
