/*
 * Test support for the record window's editor: text conversion, a scoped swap of the fixed-field
 * tables, and a fixture. SetUp puts lambdas into the editor's hooks, and those that record append
 * to one shared list, so a test can check which aid ran and in what order. editOn must come first,
 * because the other helpers work through the window pointer it stores. After that enter or click
 * moves to a cell, key and type feed its open editor, and cell and editorText read the results
 * back.
 */
#pragma once
// A record window editing one record, offscreen, with keys and clicks sent
// through the window system's path (shortcuts first) and recorders in the
// editor's hooks. Data is written with "$" for the subfield delimiter.

#include <QClipboard>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

#include "checkfixture.h"
#include "common/settingsregistry.h"
#include "common/windowglobals.h"
#include "marc/displayitem.h"
#include "marc/fixfield.h"
#include "platform/ui/ogrid.h"
#include "recordwindow/editor/editorgrid.h"
#include "recordwindow/recordwindowtest.h"

namespace edittest {

using namespace rwtest;
using orvelt::editor::ColData;
using orvelt::editor::ColInd;
using orvelt::editor::ColName;
using orvelt::editor::ColTag;
using orvelt::editor::FirstFieldRow;
using orvelt::editor::LeaderRow;
using orvelt::ui::OGridCellEdit;

// "$" for the delimiter, and back.
inline QString d(const QString &s) {
  // replace() changes a string in place, so it works on a copy. Every "$" is converted, so test
  // data cannot hold a literal dollar sign.
  return QString(s).replace(u'$', QChar(MarcSubfieldDelim));
}
inline QString dollars(const QString &s) {
  return QString(s).replace(QChar(MarcSubfieldDelim), u'$');
}

// Fixed-field definitions of a format for one test.
class FixFieldScope {
 public:
  // The old table and count are copied before the body clears them. The format must be a valid
  // index of both global arrays.
  FixFieldScope(int format, const QStringList &tags)
      : m_format(format), m_defs(g_arrFixField[format]), m_count(g_intFixFieldCount[format]) {
    g_arrFixField[format].clear();
    for (const QString &t : tags) {
      typFixFieldDef def;
      def.strTag = t;
      g_arrFixField[format] << def;
    }
    // The count is a separate global and has to agree with the list: two tags give 2.
    g_intFixFieldCount[format] = short(tags.size());
  }
  // Runs even when a failed ASSERT leaves the test early, so later tests get the earlier
  // definitions back.
  ~FixFieldScope() {
    g_arrFixField[m_format] = m_defs;
    g_intFixFieldCount[m_format] = m_count;
  }

 private:
  int m_format;
  QVector<typFixFieldDef> m_defs;
  short m_count;
};

class EditWindowTest : public WindowTest {
 public:
  void SetUp() override {
    WindowTest::SetUp();
    calls.clear();
    auto &a = orvelt::recordwindow::recordWindowHooks().editorAids;
    a.holdingsToPrintQueue = [this](frmMarcBrowse &) { calls << "F5"; };
    a.addToCardQueue = [this](frmMarcBrowse &, const QString &no) { calls << "F6 " + no; };
    a.addOneToWorkSpace = [this](frmMarcBrowse &) { calls << "F7"; };
    a.autoFieldByTag = [this](frmMarcBrowse &, const QString &tag, int index) {
      // Tag 701 with index 2 is logged as "F3 701 2".
      calls << QStringLiteral("F3 %1 %2").arg(tag).arg(index);
    };
    a.linkSubjectClass = [this](frmMarcBrowse &, const QString &tag) { calls << "F12 " + tag; };
    a.meshHeading = [this](frmMarcBrowse &, const QString &tag) { calls << "F11 " + tag; };
    a.pinyin = [this](frmMarcBrowse &, const QString &text) -> std::optional<QString> {
      calls << "pinyin " + text;
      return QStringLiteral(" Zhong Guo ");
    };
    a.convertScript = [this](frmMarcBrowse &, const QString &text,
                             bool toTraditional) -> std::optional<QString> {
      calls << (toTraditional ? "tc " : "sc ") + text;
      // One character for each UTF-16 unit received, so three in give three out.
      return QString(toTraditional ? u8("國") : u8("国")).repeated(int(text.size()));
    };
    a.phrase = [](int n) { return d(QStringLiteral("$xP%1").arg(n)); };
  }
  void TearDown() override {
    // These are globals and would otherwise carry over into the next test.
    g_strStatusText.clear();
    g_intStatusId = 0;
    WindowTest::TearDown();
  }

  // A window editing one record of kind (catalogue by default).
  frmMarcBrowse *editOn(const marctest::Fields &fields, const QString &type = QStringLiteral("C"),
                        int kind = MarcKindBiblio, const QString &useFlag = QStringLiteral(" ")) {
    typMarcRecord r = wholeRecord(kind, fields, type);
    if (kind == MarcKindBiblio) r.strMarcNo = QStringLiteral("0000000001");
    r.strUseFlag = useFlag;
    if (type == u"c" || type == u"u") r.strDocType = QStringLiteral("00");
    w = open({r}, type == u"c" || type == u"u" ? 1 : 0, u8("【MARC】书目数据"));
    // Null goes back to the caller, so tests wrap the call in ASSERT_TRUE. A second call points w
    // at the new window; keep the old pointer first if it is still needed.
    if (!w) return nullptr;
    if (w->m_iEditMode != 1) w->MARC_BROWSE_Edit();
    QApplication::processEvents();
    return w;
  }

  OGridCellEdit *editor() const { return w->vsfBM->cellEdit(); }
  QWidget *editorWidget() const { return editor() ? editor()->widget() : nullptr; }

  // The cell made current, as the arrow keys or a program do.
  OGridCellEdit *enter(int row, int col) {
    w->vsfBM->setCurrentCell(row, col);
    QApplication::processEvents();
    return editor();
  }

  QRect cellRect(int row, int col) const {
    // Grid rows and columns count from 1 here, the model's from 0: row 3, column 2 is index (2,
    // 1).
    return w->vsfBM->visualRect(w->vsfBM->gridModel()->index(row - 1, col - 1));
  }
  void click(int row, int col, Qt::KeyboardModifiers m = {}) {
    // The name column is the vertical header, outside the grid's viewport. This branch does not
    // scroll, so the row must be in view.
    if (col == ColName) {
      QHeaderView *h = w->vsfBM->verticalHeader();
      QTest::mouseClick(h->viewport(), Qt::LeftButton, m,
                        QPoint(4, h->sectionViewportPosition(row - 1) + 3));
    } else {
      // Scroll before cellRect is taken, since its rectangle is relative to the viewport.
      w->vsfBM->scrollTo(w->vsfBM->gridModel()->index(row - 1, col - 1));
      QTest::mouseClick(w->vsfBM->viewport(), Qt::LeftButton, m, cellRect(row, col).center());
    }
    QApplication::processEvents();
  }

  // A key into the open editor, as the keyboard sends it.
  void key(Qt::Key k, Qt::KeyboardModifiers m = {}) {
    QWidget *target = editorWidget();
    // A failed ASSERT leaves only this helper; the calling test runs on.
    ASSERT_TRUE(target);
    QTest::keyClick(target, k, m);
    QApplication::processEvents();
  }
  void type(const QString &text) {
    for (QChar c : text) {
      // Looked up again for each character, as a key may close or replace the editor.
      QWidget *target = editorWidget();
      ASSERT_TRUE(target);
      QTest::keyClick(target, c.toLatin1());
    }
    QApplication::processEvents();
  }

  QString cell(int row, int col = ColData) const { return dollars(w->vsfBM->textMatrix(row, col)); }
  QString editorText() const {
    // The marker tells a closed editor from an open, empty one.
    return editor() ? dollars(editor()->text()) : QStringLiteral("<closed>");
  }

  frmMarcBrowse *w = nullptr;
  QStringList calls;
};

}  // namespace edittest
