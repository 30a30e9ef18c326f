#pragma once
// The five families of files the template chooser lists: record templates
// (bibliographic and authority) in the template folder, card base and field
// parameters and spine-label templates in the card-parameter folder. What
// each tab lists, in which order, and with which mark, without widgets.

#include <QString>
#include <QStringList>
#include <QVector>

#include <array>

namespace orvelt::options {

struct TemplateTab {
  const char *caption;    // the tab's text
  int folderCode;         // varGetSysValue code of its folder
  const char *patterns[2];  // listed in this order; a second may be null
  bool dropDoubleZero;    // names ending in "00" (the authority kinds) left out
  // Per pattern: the mark of a file, and on the bibliographic tab the mark
  // of a serial's (the next-to-last character "1").
  const char *marks[2];
  const char *serialMarks[2];
  // The layout tabs: the line of BM_ComposeParam naming the default (-1
  // none) and the mark of the default.
  int defaultLine;
  const char *defaultMark;
};

inline constexpr int kTemplateTabs = 5;
const std::array<TemplateTab, kTemplateTabs> &templateTabs();

// The tab's folder, ending with a separator.
QString strTemplateTabFolder(int tab);

struct TemplateItem {
  QString text;  // the file name less its last four characters
  QString path;  // folder and file name
  QString mark;
};

// The files of the tab, pattern by pattern, each pattern's in the order the
// file system gives them; patterns match without regard to letter case. A
// layout is the default when its file name is the default line of
// defaults (BM_ComposeParam's three lines) exactly; with fewer than three
// lines no file is marked the default.
QVector<TemplateItem> listTemplateTab(int tab, const QStringList &defaults);

// The plain mark of a layout tab ("Card", "BookMark"); "" on the record tabs.
QString strPlainMark(int tab);

}  // namespace orvelt::options
