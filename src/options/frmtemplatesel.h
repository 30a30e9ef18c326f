#pragma once
// The template and layout chooser: five tabs of record templates and card
// and spine-label layouts, one file chosen (its full path left in
// g_strMarcFileName, "" when cancelled), files deleted, and the default
// layouts of BM_ComposeParam set.

#include <QDialog>
#include <QListWidget>
#include <QPushButton>
#include <QStringList>
#include <QTabBar>

#include "platform/ui/keyedbars.h"

class frmTemplateSel : public QDialog {
  Q_OBJECT
 public:
  explicit frmTemplateSel(QWidget *parent = nullptr);

  QTabBar *tbsTemplate;
  QListWidget *lsvFile;
  QPushButton *cmdOK, *cmdExit, *cmdDelete, *cmdSetDefault;
  orvelt::ui::ImageList imlMarks;

  // The list items' roles: the full path (the item's key) and the mark.
  static constexpr int PathRole = Qt::UserRole;
  static constexpr int MarkRole = Qt::UserRole + 1;

  void Form_Load();
  void subSetCaptions();
  // BM_ComposeParam's three default names: 0, or -1 (with a message) when
  // the file is missing or short; the lists then carry no default mark.
  int intReadComposeParam();
  // Writes the names and reloads the printing parameters: 0, or -1 with a
  // message and nothing changed.
  int intWriteComposeParam(const QStringList &names);
  void tbsTemplate_Click();
  void lsvFile_ItemClick(QListWidgetItem *item);
  void lsvFile_DblClick(QListWidgetItem *item);
  void cmdOK_Click();
  void cmdExit_Click();
  void cmdSetDefault_Click();
  void cmdDelete_Click();

  // The defaults as read or set (three names, or none after a failed read).
  const QStringList &defaults() const { return m_defaults; }
  bool defaultChanged() const { return m_changed; }

 protected:
  // Esc is Cancel; the dialog has no close box.
  void reject() override;

 private:
  QListWidgetItem *selectedItem() const;
  QStringList m_defaults;
  bool m_changed = false;
  bool m_filling = false;
};
