#pragma once
// The work-space window: the workers and their work spaces in a tree, the
// records of the chosen work space in a list, and the command bar over
// both. One instance, a child window of the main window.

#include <QPointer>
#include <QString>
#include <QVector>
#include <QWidget>

#include <functional>

#include "common/dbresult.h"
#include "marc/marcrecord.h"
#include "platform/ui/keyedbars.h"
#include "workspace/core/workspacebar.h"
#include "workspace/core/workspacestore.h"

class QSplitter;
class QTreeWidget;
class QTreeWidgetItem;

namespace orvelt::ui {
class OGrid;
}

class frmWorkSpace : public QWidget {
  Q_OBJECT
 public:
  // List columns: 1 call number ... 7 record number, 10 and 11 the call
  // number's class part and serial (hidden).
  enum : int {
    ColCallNo = 1,
    ColTitle = 2,
    ColAuthor = 3,
    ColIsbn = 4,
    ColPublisher = 5,
    ColPubYear = 6,
    ColMarcNo = 7,
    ColStatus = 8,
    ColType = 9,
    ColClass = 10,
    ColSerial = 11,
    ListCols = 12
  };
  // Tree item data roles: the node's key, its Tag (0 or 1), its images.
  enum : int {
    RoleKey = Qt::UserRole,
    RoleTag,
    RoleImage,
    RoleExpandedImage
  };

  explicit frmWorkSpace(QWidget *parent = nullptr);
  ~frmWorkSpace() override;

  // The open one, or null.
  static frmWorkSpace *instance();

  void Form_Load();
  void SizeControls();
  int intGetCata(QTreeWidgetItem *nodPubl);
  int intGetCataDetl(const QString &strCataNo);
  void subLoadCataTree();
  void subClearSortMarks();
  void subClearListSelection();

  Q_INVOKABLE void tbToolBar_ButtonClick(const QString &key);
  void trvCata_NodeClick(QTreeWidgetItem *node);
  void spdMarcLine_Click(int Col, int Row);

  // The commands the window carries out itself.
  void subPrintList();
  void subDeleteCata();
  void subDeleteCataAndMarc();
  void subDeleteDetl();
  void EditCata();
  void EditSelect();
  void subExportMarc();
  // NewCata, AddDetl and Import.
  void subNewCata();
  void subAddDetl();
  void subImportMarcNo();
  // The batch changes of every member: MarcType, DeleteField, DelSubField,
  // RepSubField and Off.
  void subChangeMarcInfo();
  void subDeleteField();
  void subDeleteSubField();
  void subReplaceSubField();
  void subOffWorkspace();
  bool blnFitUserLocation_Workspace(const QString &cataNo);

  // Widths in characters of the list font.
  double colWidthChars(int col) const;
  void setColWidthChars(int col, double chars);

  // The tree node of a key ("W" + worker, "C" + name), or null.
  QTreeWidgetItem *node(const QString &key) const;

  QString m_strCurCataNo;
  bool m_blnSelectAll = false;
  QVector<orvelt::workspace::WorkSpaceRow> m_varWkrCata;

  orvelt::ui::KeyedToolBar *tbToolBar = nullptr;
  QSplitter *splitter = nullptr;
  QTreeWidget *trvCata = nullptr;
  orvelt::ui::OGrid *spdMarcLine = nullptr;

 protected:
  void closeEvent(QCloseEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  void subInitToolBar();
  void subApplyBar(orvelt::workspace::WorkSpaceBarEvent event, int selectedRows = 0);
  void subEmptyList();
  // The corner cell: the count of listed records.
  void setCorner(const QString &text);
  void subSetSelectionMode(bool multiple);
  int intSelectedCount() const;
  QStringList listRecordNos(bool selectedOnly) const;
  void subOpenRecords(const typSelectResult &numbers, const QString &hitListText);
  void subAfterDeletion();
  void subUnload();
  QWidget *outerWindow();
  // A per-record job over the listed records under the progress window;
  // name is what its closing message calls it, done what the log row says
  // it did.
  void subRunListJob(const QString &title, const QString &name, const QString &done,
                     const std::function<bool(typMarcRecord &)> &change);
  // The tree read again with the work space chosen as it was and its list shown.
  void subReloadKeepingWorkSpace(const QString &cataNo);

  orvelt::ui::ImageList imlIcons;
  orvelt::workspace::WorkSpaceBarState m_bar;
  bool m_bLoaded = false;
  bool m_bBusy = false;
  bool m_bClosing = false;
  bool m_bTreeKey = false;  // a key press is being handled by the tree
};
