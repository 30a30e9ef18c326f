// The browse toolbar's OpenFile end to end, offscreen: the file window
// sorted by ISBN with its mark, tiled beside its owner by the main window,
// and showing the first record with the owner's ISBN after each move.

#include "recordwindowtest.h"

#include <QFile>
#include <QTemporaryDir>

#include "common/environment.h"
#include "common/settingsregistry.h"
#include "common/ui/filedialog.h"
#include "platform/gbk.h"

using namespace rwtest;
namespace ui = orvelt::ui;

// A main window whose tile command sets its windows side by side, as the
// program's does; the record window reaches it by name.
class TilingMain : public QMainWindow {
  Q_OBJECT
 public:
  int tiled = 0;
  Q_INVOKABLE void mnuWindowTileVertical_Click() {
    ++tiled;
    auto *area = qobject_cast<QMdiArea *>(centralWidget());
    const QList<QMdiSubWindow *> wins = area->subWindowList();
    const int w = area->viewport()->width() / int(wins.size());
    for (int i = 0; i < wins.size(); ++i)
      wins[i]->setGeometry(i * w, 0, w, area->viewport()->height());
  }
};

namespace {

QString book(const char *title, const char *isbn) {
  return marctest::isoText(
      {{"001", "B" + u8(title)}, {"010", "  $a" + u8(isbn)}, {"200", "1 $a" + u8(title)}}, false);
}

typMarcRecord ownerRecord(const char *title, const char *isbn) {
  return wholeRecord(
      MarcKindFile,
      {{"001", "O" + u8(title)}, {"010", "  $a" + u8(isbn)}, {"200", "1 $a" + u8(title)}});
}

class OpenFile : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    ASSERT_EQ(intReadEnvironment(), 0);
    orvelt::settings().set(QStringLiteral("Z3950FilterField"), QString());
    orvelt::settings().set(QStringLiteral("MarcFileSelType"), 1);
    // The test's area in a main window with the tile command.
    tiling.resize(1400, 900);
    tiling.setCentralWidget(main->window.takeCentralWidget());
    tiling.show();
  }
  void TearDown() override {
    ui::setFileDialogRunner({});
    orvelt::settings().set(QStringLiteral("MarcFileSelType"), 0);
    main->window.setCentralWidget(tiling.takeCentralWidget());
    WindowTest::TearDown();
  }
  QTemporaryDir files;
  TilingMain tiling;
};

TEST_F(OpenFile, TheFileWindowIsSortedTiledAndFollowsItsOwner) {
  frmMarcBrowse *owner =
      open({ownerRecord("o1", "7-5013-0002-2"), ownerRecord("o2", "7-5013-0001-1"),
            ownerRecord("o3", "7-5013-0009-9")});
  ASSERT_TRUE(owner);
  const QString path = files.filePath("download.iso");
  {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(gbk::encode(book("f1", "7-5013-0003-3") + book("f2", "7-5013-0002-2") +
                        book("f3", "7-5013-0001-1") + book("f4", "7-5013-0002-2") +
                        book("f5", "7-5013-0001-1")));
  }
  ui::setFileDialogRunner([&](QWidget *, const ui::FileDialogRequest &) {
    return ui::FileDialogAnswer{path, 1};
  });

  owner->tbBrowseWindow_ButtonClick("OpenFile");
  QPointer<frmMarcBrowse> file = g_frmFileLinkWindow;
  ASSERT_TRUE(file);
  EXPECT_EQ(g_frmFileLinkOwner, owner);
  // Sorted by ISBN, up, with the mark; equal ISBNs as the file has them.
  QStringList isbns, titles;
  for (int r = 1; r <= 5; ++r) {
    isbns << file->spdMarcLine->textMatrix(r, 8);
    titles << file->spdMarcLine->textMatrix(r, 5);
  }
  EXPECT_EQ(file->spdMarcLine->textMatrix(0, 8), u8("↑ISBN"));
  EXPECT_EQ(titles, QStringList({"f3", "f5", "f2", "f4", "f1"}));
  // Beside its owner.
  EXPECT_EQ(tiling.tiled, 1);
  const QRect o = owner->outerWindow()->geometry(), f = file->outerWindow()->geometry();
  EXPECT_EQ(o.top(), f.top());
  EXPECT_FALSE(o.intersects(f));
  // On the owner's first record's ISBN: f2, the first of two.
  EXPECT_EQ(file->windowTitle(), u8("命中结果 2 条"));
  EXPECT_EQ(file->txtPointer->text(), "3");
  EXPECT_EQ(file->m_iCurMarc, 1);

  struct Move {
    const char *what;
    int fileEntry;
    const char *caption;
  };
  const Move moves[] = {
      {"o2: f3, the first of two", 2, "命中结果 2 条"},
      {"o3: no carrier, f3 stays", 2, "命中结果 0 条"},
  };
  for (const Move &m : moves) {
    SCOPED_TRACE(m.what);
    owner->GoNext();
    EXPECT_EQ(file->m_iCurMarc, m.fileEntry);
    EXPECT_EQ(file->windowTitle(), u8(m.caption));
  }
  // The owner closes: the file window goes with it.
  QPointer<frmMarcBrowse> o2(owner);
  owner->outerWindow()->close();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(o2);
  EXPECT_FALSE(file);
}

}  // namespace

#include "openfile_test.moc"
