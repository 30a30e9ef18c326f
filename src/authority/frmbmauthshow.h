#pragma once
// The two link views: the authority records linked to the edited
// bibliographic record (frmBMAuthShow), and the bibliographic records
// linked to the edited authority record (frmBMAuthShowMarc). Read only.

#include <QDialog>
#include <QListWidget>
#include <QPushButton>

class frmBMAuthShow : public QDialog {
  Q_OBJECT
 public:
  explicit frmBMAuthShow(QWidget *parent = nullptr);
  QListWidget *lstAuthList;
  QPushButton *cmdOK;
  // Appends the lines of one authority record.
  void ShowOneAu(const QString &strMarcNo);
};

class frmBMAuthShowMarc : public QDialog {
  Q_OBJECT
 public:
  explicit frmBMAuthShowMarc(QWidget *parent = nullptr);
  QListWidget *lstAuthList;
  QPushButton *cmdOK;
  // Appends the lines of one bibliographic record.
  void ShowOneMarc(const QString &strMarcNo);
};
