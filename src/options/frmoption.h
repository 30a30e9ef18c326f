#pragma once
// The options dialog (系统选项设置): the cataloguer's own options in five
// tabs, the news-channel list and the Z39.50 sites and favourites. OK takes
// the boxes into the program values and writes the settings store and the
// channel file; Cancel and the close box write nothing. The fonts, the
// delimiter display and the colour apply at once, and stay for the run
// after a Cancel. Site and favourite changes go to their files at once.

#include <QDialog>
#include <QSet>
#include <QString>

#include "options/open.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTabWidget;
class QTreeWidgetItem;

namespace orvelt::ui {
class Z39TargetTree;
}

class frmOption : public QDialog {
  Q_OBJECT
 public:
  explicit frmOption(QWidget *parent = nullptr);

  // The tabs, in their order.
  enum Tab { TabZ3950 = 0, TabCatalogue, TabNetwork, TabOther, TabWithdrawal };

  QTabWidget *sstOption;
  QPushButton *cmdOK, *cmdExit;

  // 编目设置
  QCheckBox *chkMarcCheck, *chk4500, *chkEditMode, *chkAutoSort, *chkPyMode, *chkPyFirstChar,
      *chkYear, *chkAutoPropNo, *chkAutoBarcode, *chkMissCheckPoint;
  QLineEdit *txtSlidDelay, *txtMarcFilePath, *txtPinyin;
  QPushButton *cmdBrowse;
  QComboBox *cboMarcFileSelType, *cboSubId_Rep, *cboReportPrinter;
  QLabel *lblListFont, *lblFont, *lblCardFont;
  QPushButton *cmdChangeListFont, *cmdDefaultListFont, *cmdChangeFont, *cmdDefaultFont,
      *cmdChangeCardFont, *cmdDefaultCardFont;
  QPushButton *picIDColor;

  // 网络设置
  QLineEdit *txtILLMode, *txtCalisDelay;
  QCheckBox *chkCalisCheck, *chkCalisUnicode, *chkAutoAudit, *chkUseProxy;
  QLineEdit *txtProxyAddress, *txtProxyPort, *txtProxyUserName, *txtProxyUserPwd;
  QLineEdit *txtZ3950FilterField, *txtZ3950SaveField, *txtOtherLibName, *txtOtherLibCode,
      *txtOrveltOpac, *txtOrVeltWeb;

  // 其它设置
  QCheckBox *chkCreateItemBookStatus, *chkCreateItemCarrier, *chkCreateItemGetMode,
      *chkCreateItemLocation, *chkCreateItemRemark, *chkSingleCard;
  QLineEdit *txtLimitDay, *txtAuthDiv, *txtUnicode;
  QComboBox *cboCardPrinter, *cboBookMarkPrinter;
  QLineEdit *txtIEFav1, *txtIEFav2, *txtIEFav3, *txtCenterUser, *txtCenterPassword;
  QListWidget *lstChannel;
  QPushButton *cmdRefreshChannel;

  // 下架方式设置
  QCheckBox *optOffMarcOpac, *optOffMarcBlankMarc, *chkOffPropStat, *chkOffPropLoca,
      *chkOffPropISBN;
  QComboBox *cboOffPropStat, *cboOffPropLoca;

  // Z39.50设置
  QCheckBox *chkMainLib, *chkAsordLib;
  QLabel *lblZ3950;
  orvelt::ui::Z39TargetTree *trvAddress;
  QListWidget *lstFavorite;
  QPushButton *cmdNew, *cmdModify, *cmdDel, *cmdAddFavor, *cmdDelFavor;

  void Form_Load();
  void cmdOK_Click();
  void cmdExit_Click();

  void cboSubId_Rep_Click();
  void chkUseProxy_Click();
  void cmdBrowse_Click();
  void cmdChangeFont_Click();
  void cmdDefaultFont_Click();
  void cmdChangeCardFont_Click();
  void cmdDefaultCardFont_Click();
  void cmdChangeListFont_Click();
  void cmdDefaultListFont_Click();
  void picIDColor_Click();
  void cmdRefreshChannel_Click();

  void trvAddress_NodeClick(QTreeWidgetItem *node);
  void cmdNew_Click();
  void cmdModify_Click();
  void cmdDel_Click();
  void cmdAddFavor_Click();
  void lstFavorite_Click();
  void lstFavorite_DblClick();
  void subDeleteFavorite();
  // Entry 0 from the current choice, then the common search on it; no
  // control starts it.
  void subStartTempSearch();

  // The search set the common search is to open on after the dialog has
  // closed (a favourite's double-click), -1 for none.
  int searchToOpen() const { return m_searchToOpen; }

 protected:
  void showEvent(QShowEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  void subSetSiteCaptions();
  int intFillSiteTree();
  void subFillFavorites();
  void subAfterFavoritesChanged();
  // A loaded linked-search conditions window follows the site table.
  void subAfterSitesChanged();
  void subSetSiteButtons(bool on);
  void subForgetNode();
  void subShowFonts();
  void subProxyBoxes();
  void subFillChannels();
  bool m_loaded = false;
  int m_remHost = -1;  // the node last clicked: site index, -1 none
  int m_remDb = -1;    // its database, -1 for a site node
  int m_searchToOpen = -1;
  // Protected values that this user's key does not open: kept unless a
  // new one is typed.
  QSet<QString> m_lockedSecrets;
  QString m_storedSelType;
};
