#pragma once
// frmAutoField ("字段自动转换模板"): the field auto-conversion rules of one
// MARC format as a check-box list; the cataloguer ticks the rules the record
// window then applies. One window for the whole program, hidden by OK and
// Cancel, never unloaded by them, so its ticks last from one use to the
// next while the records edited keep their format. No close box.

#include <QDialog>
#include <QStringList>
#include <QVector>

#include <optional>

class QListWidget;
class QPushButton;

class frmAutoField : public QDialog {
  Q_OBJECT
 public:
  explicit frmAutoField(QWidget *parent = nullptr);

  // The format whose rules the list holds (-1: none yet).
  short iMarcType = -1;
  QListWidget *lstAutoField = nullptr;
  QPushButton *cmdOK = nullptr;
  QPushButton *cmdCancel = nullptr;

  // One unticked item per rule, in rule order.
  void subFillList(const QStringList &items);
  QStringList arrItems() const;
  QVector<bool> arrTicks() const;

  void cmdOK_Click();
  void cmdCancel_Click();

 protected:
  void showEvent(QShowEvent *event) override;
};

namespace orvelt::aids {

// The program's one frmAutoField: a window of another format is unloaded
// and made anew (its list empty); null until the first use.
frmAutoField *autoFieldWindow();

// Shows the rule list of the format modally: the window of another format
// (or of other rules) is made anew, its list filled unticked; then OK
// answers each rule's tick, Cancel nullopt (the ticks stay for the next
// showing).
std::optional<QVector<bool>> chooseAutoFields(QWidget *parent, int iMarcType,
                                              const QStringList &items);

}  // namespace orvelt::aids
