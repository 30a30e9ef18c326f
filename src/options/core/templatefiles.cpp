/*
 * Turns a tab number into a folder, a list of files and a mark for each file, driven by the
 * constant table that templateTabs returns. listTemplateTab asks strTemplateTabFolder for the
 * folder, reads it once and tries each name against the tab's patterns. A tab number outside 0 to
 * kTemplateTabs - 1 gives an empty result from each of the three lookups.
 */
#include "options/core/templatefiles.h"

#include <QDir>
#include <QRegularExpression>

#include "common/environment.h"

namespace orvelt::options {

const std::array<TemplateTab, kTemplateTabs> &templateTabs() {
  static const std::array<TemplateTab, kTemplateTabs> tabs = {{
      {"书目MARC", 19, {"*.C??", "*.U??"}, true, {"CNMARC", "USMARC"}, {"CNQMARC", "USQMARC"},
       -1, nullptr},
      {"规范MARC", 19, {"*.C00", "*.U00"}, false, {"CNAUMARC", "USAUMARC"}, {nullptr, nullptr},
       -1, nullptr},
      {"卡片基本参数", 18, {"*.inb", nullptr}, false, {"Card", nullptr}, {nullptr, nullptr}, 0,
       "CardUse"},
      {"卡片字段参数", 18, {"*.inf", nullptr}, false, {"Card", nullptr}, {nullptr, nullptr}, 1,
       "CardUse"},
      {"书标参数", 18, {"*.ini", nullptr}, false, {"BookMark", nullptr}, {nullptr, nullptr}, 2,
       "BookMarkUse"},
  }};
  return tabs;
}

QString strTemplateTabFolder(int tab) {
  if (tab < 0 || tab >= kTemplateTabs) return {};
  QString folder = varGetSysValue(templateTabs()[size_t(tab)].folderCode).toString();
  // A folder already ending in either kind of slash is left alone, and an empty setting stays
  // empty instead of turning into the root "/".
  if (!folder.isEmpty() && !folder.endsWith(u'/') && !folder.endsWith(u'\\')) folder += u'/';
  return folder;
}

QString strPlainMark(int tab) {
  if (tab < 0 || tab >= kTemplateTabs) return {};
  const TemplateTab &t = templateTabs()[size_t(tab)];
  return t.defaultLine < 0 ? QString() : QString::fromLatin1(t.marks[0]);
}

QVector<TemplateItem> listTemplateTab(int tab, const QStringList &defaults) {
  QVector<TemplateItem> items;
  if (tab < 0 || tab >= kTemplateTabs) return items;
  const TemplateTab &t = templateTabs()[size_t(tab)];
  const QString folder = strTemplateTabFolder(tab);
  // One pass over the folder, in its own order; each pattern then picks
  // its files from it.
  const QStringList names = QDir(folder).entryList(
      QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
  // defaultLine runs from 0 to 2 on the layout tabs, so three lines cover each of them.
  const QString defaultName =
      t.defaultLine >= 0 && defaults.size() >= 3 ? defaults[t.defaultLine] : QString();
  for (int p = 0; p < 2 && t.patterns[p]; ++p) {
    const QRegularExpression match(
        QRegularExpression::wildcardToRegularExpression(QString::fromLatin1(t.patterns[p])),
        QRegularExpression::CaseInsensitiveOption);
    for (const QString &name : names) {
      if (!match.match(name).hasMatch()) continue;
      if (t.dropDoubleZero && name.endsWith(QLatin1String("00"))) continue;
      TemplateItem item;
      // Each pattern ends in a dot and three characters, so four are cut: "A.C01" gives "A".
      item.text = name.left(name.size() - 4);
      item.path = folder + name;
      // Layout tabs compare with the default name; record tabs look at the next-to-last character,
      // so "A.C10" gets CNQMARC and "A.C01" gets CNMARC.
      if (t.defaultLine >= 0)
        item.mark = QString::fromLatin1(!defaultName.isEmpty() && name == defaultName
                                            ? t.defaultMark
                                            : t.marks[p]);
      else if (t.serialMarks[p] && name.size() >= 2 && name[name.size() - 2] == u'1')
        item.mark = QString::fromLatin1(t.serialMarks[p]);
      else
        item.mark = QString::fromLatin1(t.marks[p]);
      items << item;
    }
  }
  return items;
}

}  // namespace orvelt::options
