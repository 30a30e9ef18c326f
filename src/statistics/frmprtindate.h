#pragma once
// The grouped print of an accession list (打印预览): the rows handed over
// cut into runs of equal values in the group column, each printed as its
// title, its table and its totals ("册数： … 总价： …"), a rule or a page
// break between, and "本批统计 " with the report's totals at the end; the
// group column and hidden columns never print. "分页打印" starts every
// later group on a new page. The report window hands its list over through
// subPrintGrouped; no command of it does so yet.

#include <QString>

#include <memory>

#include "statistics/worklist.h"

class QWidget;

namespace orvelt::statistics {

// The numbers at the start of a cell, 0 when it starts with none.
double dblLeadingNumber(const QString &cell);

class frmPrtInDate {
 public:
  explicit frmPrtInDate(QWidget *parent = nullptr);

  qint64 m_iGroupOn = 0;   // the group column
  qint64 m_iCountOn1 = 0;  // "册数"
  qint64 m_iCountOn2 = 0;  // "价格"
  QString m_strTotal;      // printed after "本批统计 "
  QString lblHeader;       // the line above the groups; "" none
  bool chkInPage = false;  // 分页打印

  // The list: its title row, rows, widths and hidden columns.
  void Flex2Flex(const orvelt::ui::OGrid &source);
  // Fits the columns to the page, lays out the document and shows it
  // modally (show false: lays it out only, for tests and the benchmark).
  void PrintAll(const QString &strDocName, const QString &strAbtMsg, bool show = true);

  void subFitColumns();
  orvelt::reports::ReportDocument subBuildPreview() const;
  std::shared_ptr<const orvelt::reports::ReportPages> pages() const;
  const WorkTable &table() const { return m_buf; }

 private:
  QWidget *m_parent;
  WorkTable m_buf;
  WorkDocument m_doc;
  QString m_strDocName;
};

}  // namespace orvelt::statistics
