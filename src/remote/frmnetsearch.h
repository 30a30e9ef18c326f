#pragma once
// frmNetSearch (网络数据搜索): a list of ISBNs asked of the web catalogues
// of WebSite.ini, every record found appended to a MARC file (GBK, or
// UTF-16 rebuilt through the record codec), the misses exported to a text
// file. One window at a time, a child window of fixed size.
//
// The server grid spdAddr: 查询 (a check the user ticks), 名称, 地址,
// 连接状态 (written by the search), 删除 (a click deletes the row); the
// last row is blank for a new server. The list is written back whenever
// the grid loses the focus and when the window closes (only when it
// changed); a failed write is said once, naming the file, and the grid
// stays as edited. A "|" cannot be typed into a name or address.
//
// A run asks one ISBN after the other, letting events run before each ISBN
// and each attempt: 停止 ends it after the ISBN being searched, closing the
// window ends it after the request under way. A second start during a run
// is refused. A record the MARC file cannot take (the other encoding, a
// failed write, cut back) is said naming the file; the ISBN stays a miss
// and the run stops.

#include <QPointer>
#include <QVector>
#include <QWidget>

#include "remote/core/websites.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace orvelt::ui {
class OGrid;
}

class frmNetSearch : public QWidget {
  Q_OBJECT
 public:
  explicit frmNetSearch(QWidget *parent = nullptr);
  ~frmNetSearch() override;

  // Controls, by their names.
  orvelt::ui::OGrid *spdAddr = nullptr;
  orvelt::ui::OGrid *spdList = nullptr;
  QLineEdit *txtISBN = nullptr;
  QPushButton *cmdInsert = nullptr;
  QPushButton *cmdDelete = nullptr;
  QPushButton *cmdClear = nullptr;
  QPushButton *cmdImport = nullptr;
  QPushButton *cmdExport = nullptr;
  QLineEdit *txtFileName = nullptr;
  QPushButton *cmdBrowse = nullptr;
  QRadioButton *optCode[2] = {nullptr, nullptr};  // 0 GBK, 1 Unicode
  QPushButton *cmdOk = nullptr;
  QPushButton *cmdStop = nullptr;
  QPushButton *cmdCancel = nullptr;

  // The servers: entry k is row k + 1 of spdAddr.
  QVector<orvelt::remote::typWebSite> m_arrWebSite;

  // The per-attempt time-out (60 s; tests shorten it).
  static void setRequestTimeoutMs(int ms);

  void subLoadWebSite();
  void subSaveWebSite();
  void subAddIsbnRow(const QString &isbn);
  bool blnRunning() const { return m_running; }

  Q_INVOKABLE void cmdInsert_Click();
  Q_INVOKABLE void cmdDelete_Click();
  Q_INVOKABLE void cmdClear_Click();
  Q_INVOKABLE void cmdImport_Click();
  Q_INVOKABLE void cmdExport_Click();
  Q_INVOKABLE void cmdBrowse_Click();
  Q_INVOKABLE void cmdOk_Click();
  Q_INVOKABLE void cmdStop_Click();
  Q_INVOKABLE void cmdCancel_Click();

 protected:
  void closeEvent(QCloseEvent *event) override;

 private:
  void subSearchIsbn(int row);
  void subSetRunButtons(bool running);
  void subNumberRows(orvelt::ui::OGrid *grid, int marked = -1);
  void spdList_HeaderClick(int col);
  void spdAddr_Click(int row, int col);
  void spdAddr_Changed(int row, int col);
  bool blnWriteRecord(const QString &record);
  QString strServerTime() const;
  QWidget *outerWindow();

  bool m_running = false;
  bool m_closeAsked = false;
  bool m_fetching = false;
  bool m_unloaded = false;
  QString m_strSavedList;   // the file's text as last read or written
  bool m_blnListClean = false;  // the file holds m_strSavedList
  QString m_strSaveError;   // the failure last said
};
