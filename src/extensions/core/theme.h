#pragma once
// UI themes: a folder below the program's themes folder holding theme.xml
// (the theme's identity on the root element, the settings for named windows
// and controls in its body) and the pictures it names.
//
// cTheme reads one description: Initialize the header, LoadTheme the body
// into form entries (applied to the open windows by ApplyTheme in
// extensions/themeapply.h, which needs widgets). cThemesCollection finds the
// themes of one module of the suite by the folder rule
// "qzui.orvelt.<module code>.<free>[.<free>...]" (at least five parts,
// letter case ignored) and keys them by id, letter case ignored.
//
// Element and attribute names compare by local name without case. Every
// picture a theme names must lie inside its own folder.

#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

// One property to set or method to call, with its arguments as texts.
struct cThemeParam {
  enum Kind { Property, Method };
  Kind kind = Property;
  QString name;
  // 0 none or unknown, 1 CBool, 2 Integer, 3 Long, 4 String, 5 Double,
  // 6 Picture, 7 RGBColor, 8 StrColor, 9 LongColor.
  int type = 0;
  QStringList values;
};

// The settings of one window (controlId "") or one control of it.
struct cThemeFormEntry {
  QString formId;
  QString controlId;
  qint16 index = -1;  // -1: the window itself, or a control outside an array
  QList<cThemeParam> before, apply, after;
};

class cTheme {
 public:
  QString Name, ID, Description, Version;
  QImage DemoPic, DemoIcon;  // null: none
  QString UpgradeURL;
  QString ThemePath;   // the description's folder, with its trailing "/"
  QString ConfigFile;  // the description file, full path
  bool Selected = false;

  // Reads the header. True when the file is a usable description: it loads
  // as XML with a root, the root's id is not empty and every picture it
  // names loads. The fields read before a failure keep their values.
  bool Initialize(const QString &strConfigFile);

  // Appends the body's entries to the theme's list. A file that does not
  // load appends nothing (true). An index attribute that is not a 16-bit
  // number ends the reading there: what came before stays (false).
  bool LoadTheme();

  const QList<cThemeFormEntry> &entries() const { return m_entries; }

  // The code of a type name (letter case ignored); 0 for any other text.
  static int intTypeCode(const QString &typeName);

  // The largest description read; a larger one does not load.
  static constexpr qint64 kMaxDescriptionBytes = 4 * 1024 * 1024;

 private:
  QList<cThemeFormEntry> m_entries;
};

// The keyed list of themes: entries keep the order they were added in
// (positions from 1); keys compare without letter case.
class cThemeList {
 public:
  int Count() const { return int(m_items.size()); }
  // False (and nothing added) when the key is held already or empty.
  bool Add(std::shared_ptr<cTheme> theme, const QString &key);
  // False when no entry has the key.
  bool Remove(const QString &key);
  // The theme of the key, or at the position; null when absent.
  std::shared_ptr<cTheme> Item(const QString &key) const;
  std::shared_ptr<cTheme> Item(int position) const;
  void Clear() { m_items.clear(); }

  struct Entry {
    QString key;
    std::shared_ptr<cTheme> theme;
  };
  std::vector<Entry>::const_iterator begin() const { return m_items.begin(); }
  std::vector<Entry>::const_iterator end() const { return m_items.end(); }

 private:
  std::vector<Entry> m_items;
};

class cThemesCollection {
 public:
  qint32 Module = 0;
  QString Path;        // the themes folder, no trailing "/"
  QString ConfigFile;  // the description's file name in each theme folder

  cThemeList &Themes() { return m_themes; }
  const cThemeList &Themes() const { return m_themes; }
  std::shared_ptr<cTheme> Item(const QString &key) const { return m_themes.Item(key); }
  std::shared_ptr<cTheme> Item(int position) const { return m_themes.Item(position); }
  // The themes in collection order.
  const cThemeList &NewEnum() const { return m_themes; }
  // The first theme marked Selected, or null.
  std::shared_ptr<cTheme> SelectedItem() const;
  void Clear() { m_themes.Clear(); }

  // Empties the collection and fills it from the qualifying subfolders of
  // strPath ("" scans Path again), in name order; the first of two equal
  // ids stays. False when the folder cannot be listed.
  bool LoadThemes(const QString &strPath);

  // The module code of a module number: "cf", "bm", "dc", "lt1".."lt4",
  // "qk", "tj", "sys" for 0..9, "" for any other.
  static QString strModuleCode(qint32 module);
  // Whether a folder name follows the rule for the module.
  static bool blnThemeFolderName(const QString &name, qint32 module);

 private:
  cThemeList m_themes;
};

// The program's themes: made by the main window at start-up, dropped at
// exit; the applied theme (it stays valid after leaving the collection) and
// its id, saved as the setting StyleID.
extern std::unique_ptr<cThemesCollection> g_objThemes;
extern std::shared_ptr<cTheme> g_objCurTheme;
extern QString g_strThemeId;
