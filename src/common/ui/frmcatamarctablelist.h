#pragma once
// The table chooser of a file that holds several tables (the sheets of a
// workbook, the tables of an Access database): frmCataMarcTableList. The
// order import and the class-serial table import fill and read it.

#include <QDialog>
#include <QStringList>

class QListWidget;
class QPushButton;

// Captioned "征订数据转入", centred on the screen. Loading it empties the
// list and clears blnCancel; "确认(&O)" (the default button) or a
// double-click on an entry clears blnCancel and hides it; "取消(&C)", Esc
// or the close box set blnCancel and hide it, the close box unloading it as
// well. The caller fills lstTables, selects an entry, shows it modally and
// reads blnCancel and the selected entry.
class frmCataMarcTableList : public QDialog {
  Q_OBJECT
 public:
  explicit frmCataMarcTableList(QWidget *parent = nullptr);

  bool blnCancel = false;
  QListWidget *lstTables;
  QPushButton *cmdOK;
  QPushButton *cmdCancel;

  void reject() override;

 protected:
  void closeEvent(QCloseEvent *event) override;
};

namespace orvelt::ui {

// The chooser as the openers use it: the names in order, the first
// selected, shown modally (one chooser kept loaded between uses); the index
// chosen, -1 when cancelled.
int intChooseTable(const QStringList &names, QWidget *parent = nullptr);

// The chooser kept loaded, or null (none shown yet, or unloaded by its
// close box).
frmCataMarcTableList *loadedTableChooser();

}  // namespace orvelt::ui
