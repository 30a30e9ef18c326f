#pragma once
// The print preview of one table (打印预览), the cataloguing work sheet's:
// a loader copies a grid, a spread-sheet grid or an array, the work-sheet
// format may follow, then a print method lays out the document (running
// header and footer, the paragraph above the table, the table, the
// paragraph below) and shows it modally, or prints it at once in direct
// mode. Over the preview, "打印设置" chooses
// the page and lays the document out again, and "导出文件" writes the
// table to a text file. Each use is a new window: nothing is carried over.

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

#include "statistics/worklist.h"

class QWidget;

namespace orvelt::statistics {

class frmNewPrint {
 public:
  explicit frmNewPrint(QWidget *parent = nullptr);

  // The paragraphs above and below the table; empty after loading.
  QString lblHeader, lblFooter;
  // Not 0: the print methods print without showing the preview.
  int m_iDrtPrint = 0;

  // The loaders: each replaces the table.
  void Flex2Flex(const orvelt::ui::OGrid &source, int iGroup = 0);
  // A spread's block (the texts its cells show) from row 0, column 0.
  void SpdSel2Flex(const orvelt::ui::OGrid &spdSourse, int Row1, int Row2, int Col1, int Col2,
                   int iOrder);
  // The whole spread, its header row and column included (cell values).
  void Spd2Flex(const orvelt::ui::OGrid &spdSrc, int iOrder);
  void Spd702Flex(const orvelt::ui::OGrid &spdSrc, int iOrder);
  // The array's rows below an empty row 0, PrtArray[r][c] in row r + 1.
  void LoadArray2Flex(const std::vector<QStringList> &PrtArray);
  void FormatWorkList(int iBM_Mode);
  void subColAlign(int iCol, int iAlign);
  // Rows row1..row2 and columns col1..col2 (inclusive).
  void PrintSel(int row1, int col1, int row2, int col2, const QString &strHead,
                const QString &strFoot, const QString &strDocName, const QString &strAbtMsg);
  void PrintAll(const QString &strHead, const QString &strFoot, const QString &strDocName,
                const QString &strAbtMsg);

  // The two picture buttons of the preview.
  void picBtn_Click();
  void picBtn2_Click();

  const WorkTable &table() const { return m_buf; }
  const WorkDocument &document() const { return m_doc; }
  // The pages of the document as laid out now.
  std::shared_ptr<const orvelt::reports::ReportPages> pages() const;

 private:
  void subFit();
  void subFinish();

  QWidget *m_parent;
  QWidget *m_preview = nullptr;  // while shown
  WorkTable m_buf;
  WorkDocument m_doc;
  QString m_strDocName;
  bool m_blnRelayout = false;
};

}  // namespace orvelt::statistics
