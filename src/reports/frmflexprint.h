#pragma once
// frmFlexPrint, the grid report window: the opener's table as a grid on a
// white sheet as wide as the printed page, between the title, the heading
// and the footing boxes; the worker reshapes it on the sheet (sorts,
// aligns, renames, hides, deletes, merges columns, transposes, adds text
// boxes), previews it and prints it with page numbers. What prints is what
// the sheet shows: the page model is taken from the sheet at each build.

#include <QDialog>
#include <QFont>
#include <QMargins>
#include <QPageLayout>
#include <QPageSize>
#include <QPointer>

#include <memory>
#include <vector>

#include "printing/core/textmeasurer.h"
#include "reports/core/reporthistory.h"
#include "reports/core/reportpage.h"
#include "reports/core/reporttemplate.h"
#include "reports/core/setuptable.h"

class QAction;
class QLineEdit;
class QMenu;
class QMenuBar;
class QPlainTextEdit;
class QPrinter;
class QScrollBar;

namespace orvelt::ui {
class OGrid;
class PagePreview;
}

namespace orvelt::reports {

class frmFlexPrtCustom;
class frmFlexPrtStyle;

class frmFlexPrint : public QDialog {
  Q_OBJECT
 public:
  explicit frmFlexPrint(QWidget *parent = nullptr);
  ~frmFlexPrint() override;

  // Public variables an opener sets before Form_Load.
  QString m_strApp;
  short m_iAddOrder = 1;
  short m_iSimplePrint = 0;

  // Loading: the module state, the caption, the grid built from the input.
  void Form_Load();

  QMenuBar *menuBar;
  QAction *menuSetup, *menuChan, *menuPage, *menuPrint, *menuPreview, *menuExport, *menuTemplate;
  QMenu *mnuData, *mnuExport, *mnuTemplate, *mnuTable, *mnuStyle, *mnuText, *mnuInsertCol;
  QAction *menuSave, *menuExp01, *menuExp02, *menuExp03, *menuExp04, *menuExp05;
  QAction *menuCustom1, *menuCustom2;
  QAction *menuTrans, *menuUnTrans;
  QAction *menuAsc, *menuDesc, *menuColLeftAlign, *menuColCenterAlign, *menuColRightAlign;
  QAction *menuNewCol0, *menuNewCol1, *menuCut, *menuRename, *menuSelect, *menuUnion, *menuDisUnion;
  QAction *menuLeftAlign, *menuCenterAlign, *menuRightAlign, *menuTextFlat, *menuTextRaised,
      *menuTextInset, *menuDataFont, *menuGridColor, *menuGridLine;
  QAction *menuFont, *menuHide, *menuColor, *menuDel;

  QWidget *picClient = nullptr;  // the client area under the menu bar
  QWidget *frame1 = nullptr;     // the paper
  std::vector<QPlainTextEdit *> lblInfo;
  QLineEdit *txtAdd = nullptr;
  orvelt::ui::OGrid *grdOrder = nullptr;
  QWidget *lineScope = nullptr;
  orvelt::ui::PagePreview *vpOrder = nullptr;
  QScrollBar *vsb = nullptr, *hsb = nullptr;
  QLineEdit *txtRename = nullptr;  // the header cell being renamed

  // Module state (twips, full-width whole numbers).
  bool m_bEditView = true;
  int m_iMouseX = 0, m_iMouseY = 0;
  int m_iFixedBoxes = 7;
  int m_iLastBox = 0;
  int m_iCurBox = -1;
  QFont m_fntDefault;
  int m_iCutCols = 0;
  long m_vMouseRow = -1;
  int m_iMouseCol = -1;
  bool m_blnTransposed = false;

  void initRawGrid(orvelt::ui::OGrid &grid);
  void initRawGridTransPos(orvelt::ui::OGrid &grid);
  void ProperSize();
  // The page layout of the sheet, and the scope line.
  void subLayout();
  void subRedLine();

  // The page settings: paper, orientation, margins in twips.
  QPageSize pageSize() const { return m_pageSize; }
  QPageLayout::Orientation orientation() const { return m_orientation; }
  QMargins marginsTwips() const { return m_margins; }
  QSize paperTwips() const;
  void setPageSettings(const QPageSize &size, QPageLayout::Orientation orientation,
                       const QMargins &marginsTwips);
  // The printer of this window's jobs ("" the default).
  QString printerName() const { return m_printer; }

  // The sheet as it stands, and the document subPrintReport builds from it.
  ReportSheet sheetSnapshot() const;
  std::shared_ptr<const ReportPages> subPrintReport();
  std::shared_ptr<const ReportPages> document() const { return m_document; }

  // The font and colour of a text box, as printed.
  ReportFont boxFont(int index) const;
  void setBoxFont(int index, const ReportFont &font);
  QColor boxFore(int index) const;
  void setBoxFore(int index, const QColor &color);
  QString boxTag(int index) const;

  // Grid-wide display settings that the style dialog reads and sets.
  struct GridStyle {
    QColor back = Qt::white, fore = Qt::black, line = QColor(0x80, 0x80, 0x80), border = Qt::black;
    int lineStyle = 1;
    int lineWidth = 1;
    int textStyle = 0;  // 0 flat, 1 raised, 2 inset
    // The fixed cells' own: invalid and -1 leave them as the grid draws them.
    QColor fixedBack, fixedFore, fixedLine;
    int fixedLineStyle = -1;
  };
  GridStyle gridStyle() const { return m_style; }
  void setGridStyle(const GridStyle &style);
  bool colMerge(int col) const;

  // Menu commands.
  void menuSetup_Click();
  void menuPage_Click();
  void menuPrint_Click();
  void menuPreview_Click();
  void menuNotBuilt_Click();
  // 导出: the text file, the workbook table, the Excel workbook, the HTML
  // page and the XML file of the report as it stands.
  void subExportText();
  void menuExp02_Click();
  void menuExp03_Click();
  void menuExp04_Click();
  void menuExp05_Click();
  // 插入列: index 0 a column of MARC subfields, 1 a column typed in, 2 and
  // on the deleted column of that entry (the entries 删除列 makes). Each
  // goes in at the column whose title the menu was opened on.
  void menuNewCol_Click(int index);
  // A double-click on the shown title of a MARC-subfield column opens the
  // subfield pop-up with the column's CNMARC and USMARC subfield codes; an
  // accepted change fills the column again.
  void grdOrder_DblClick();
  void subShowMarcSpec(int col, const QString &cn, const QString &us);
  // Fills a MARC-subfield column from each row's record (its hidden title
  // "$CN;US." names the subfields).
  void subShowMarc(int col);

  // 输出项设置: the set-up dialog, read from the grid and shown modally.
  void menuChan_Click();
  // The set-up dialog, made on first use (also for the templates, unshown).
  frmFlexPrtCustom *customDialog();
  // A column's sort setting: 0 none, 1 ascending, 2 descending.
  int colSort(int col) const;
  // The report grid built again from the input by a set-up plan: OK of the
  // set-up dialog, or a template.
  void subRebuildColumns(const GridPlan &plan);

  // 模板: 保存用户设定 saves the template named m_strApp, 按用户模板打印
  // (CustomPrint) applies it; either refuses a name that is no file name.
  void menuCustom1_Click();
  void CustomPrint();
  // What the template keeps of the grid's format, and its application
  // (the grid-wide part before a rebuild, the columns' part after it).
  ReportGridFormat gridFormat() const;
  void applyGridFormat(const ReportGridFormat &format, bool columns);
  // The template's steps on the set-up grid.
  void subSaveTxtStyle(orvelt::ui::OGrid &grid);
  void subLoadTxtStyle(orvelt::ui::OGrid &grid);
  void subSavePrtCustom(orvelt::ui::OGrid &grid);
  void subLoadPrtCustom(orvelt::ui::OGrid &grid);
  // The set-up grid as path + ".txt"; false when it cannot be written or read.
  bool SaveGridText(orvelt::ui::OGrid &grid, const QString &path);
  bool LoadGridText(orvelt::ui::OGrid &grid, const QString &path);

  // 保存到历史报表.
  void subSaveHistory();
  // The report as a history report: the head's values and the details.
  HistoryReport historyReport() const;
  void menuTrans_Click();
  void menuUnTrans_Click();
  void menuSort_Click(Qt::SortOrder order);
  void menuColAlign_Click(Qt::Alignment alignment);
  void menuCut_Click();
  void menuRename_Click();
  void menuSelect_Click();
  void menuUnion_Click(bool on);
  void menuAlign_Click(Qt::Alignment alignment);
  void menuTextStyle_Click(int style);
  void menuDataFont_Click();
  void menuGridStyle_Click(int mode);
  void menuFont_Click();
  void menuHide_Click();
  void menuColor_Click();
  void menuDel_Click();

  // The paper's double-click and the insert box's Enter.
  void subShowInsertBox(int xTwips, int yTwips);
  void txtAdd_Enter();
  // The pop-up menu a right press at the grid cell opens.
  QMenu *popupFor(long row, int col) const;

 protected:
  void resizeEvent(QResizeEvent *event) override;
  void closeEvent(QCloseEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  void buildMenus();
  void notBuilt(QString caption);
  void renumber();
  void hideAgain();
  QPlainTextEdit *newBox(int index);
  void applyBoxFont(int index);
  void showPopup(QMenu *menu, const QPoint &globalPos);
  void finishRename(bool keep);
  void moveColumnToEnd(int col);
  // Moves a column with its cells, formats and flags to another place;
  // the columns between shift by one.
  void moveColumn(int from, int to);
  void paintHeaderRow();

  QPageSize m_pageSize = QPageSize(QPageSize::A4);
  QPageLayout::Orientation m_orientation = QPageLayout::Portrait;
  QMargins m_margins;
  QString m_printer;
  // Shared with the pages laid out on demand.
  std::shared_ptr<const QtTextMeasurer> m_measurer = std::make_shared<const QtTextMeasurer>();
  std::vector<ReportFont> m_boxFonts;
  std::vector<QColor> m_boxFores;
  std::vector<char> m_colMerge;
  std::vector<int> m_colSort;
  GridStyle m_style;
  std::shared_ptr<const ReportPages> m_document;
  QPointer<frmFlexPrtStyle> m_styleDialog;
  QPointer<frmFlexPrtCustom> m_customDialog;
  int m_renameCol = -1;
  bool m_userResizing = false;  // a press on a header: a resize is the worker's
  bool m_userResized = false;
  bool m_loaded = false;
};

}  // namespace orvelt::reports
