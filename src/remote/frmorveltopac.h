#pragma once
// frmOrveltOpac (OrVelt数据中心): what to look for in the data centre, one
// text and one of four kinds. Modal; the caller reads m_strType ("" when no
// search was chosen) and m_strContent afterwards.

#include <QDialog>

class QLineEdit;
class QPushButton;

class frmOrveltOpac : public QDialog {
  Q_OBJECT
 public:
  // The search box starts with the main window's quick-search text.
  explicit frmOrveltOpac(const QString &quickSearchText, QWidget *parent = nullptr);

  QString m_strType;
  QString m_strContent;

  QLineEdit *txtSearch = nullptr;
  // 题名 "02" (the default button), 作者 "03", 标准号 "05", 主题词 "04".
  QPushButton *cmdSearch[4] = {nullptr, nullptr, nullptr, nullptr};

  Q_INVOKABLE void cmdSearch_Click(int index);
};
