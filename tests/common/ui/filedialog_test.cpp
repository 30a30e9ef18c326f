// The real file dialog behind runFileDialog: the filter chosen in it comes
// back as its place in the request's filter text, whatever form Qt gives
// the chosen name filter in; and a dialog that names no folder opens where
// the last one chose a file.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QTemporaryDir>

#include "common/u8.h"
#include "common/ui/filedialog.h"
#include "support/whenmodal.h"

namespace ui = orvelt::ui;

namespace {

void touch(const QString &path) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
  f.write("x");
}

class RealFileDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    ui::setFileDialogRunner({});
    ui::setLastFileDialogFolder(QString());
  }
  void TearDown() override { ui::setLastFileDialogFolder(QString()); }
  QTemporaryDir dir;
};

TEST_F(RealFileDialog, TheFilterChosenComesBackAsItsPlaceInTheRequest) {
  struct Case {
    const char *filter;
    int choose;  // 0-based name filter chosen in the dialog
    bool save;
  };
  const Case cases[] = {
      {"GBK编码文件(*.*)|*.*|Unicode编码文件(*.*)|*.*", 1, false},
      {"GBK编码文件(*.*)|*.*|Unicode编码文件(*.*)|*.*", 0, false},
      {"GBK编码文件(*.*)|*.*|Unicode编码文件(*.*)|*.*", 1, true},
      {"文本文件 (*.txt)|*.txt|MARC流文件 (*.mrc)|*.mrc|MARC流文件 (*.iso)|*.iso|任意文件 "
       "(*.*)|*.*",
       3, false},
  };
  const QString file = dir.filePath(QStringLiteral("records.txt"));
  touch(file);
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.filter) + " #" + std::to_string(c.choose));
    ui::FileDialogRequest req;
    req.title = u8("打开MARC文件");
    req.filter = u8(c.filter);
    req.folder = dir.path();
    req.save = c.save;
    const QStringList shown = ui::fileDialogNameFilters(req.filter);
    // A save is given a new name: an existing one would be asked about.
    const QString chosen = c.save ? dir.filePath(QStringLiteral("new.txt")) : file;
    orvelt::test::whenModalShown<QFileDialog>([&](QFileDialog *d) {
      d->selectNameFilter(shown[c.choose]);
      d->selectFile(chosen);
      static_cast<QDialog *>(d)->accept();  // the dialog's own accept, as Open does
    });
    const ui::FileDialogAnswer a = ui::runFileDialog(nullptr, req);
    EXPECT_EQ(QFileInfo(a.fileName).fileName(), QFileInfo(chosen).fileName());
    EXPECT_EQ(a.filterIndex, c.choose + 1);
  }
}

TEST_F(RealFileDialog, ADialogWithoutAFolderOpensWhereTheLastOneChoseAFile) {
  ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("orders")));
  const QString folder = dir.filePath(QStringLiteral("orders"));
  const QString file = folder + QStringLiteral("/2024.txt");
  touch(file);
  ui::FileDialogRequest first;
  first.filter = u8("任意文件(*.*)|*.*");
  first.folder = folder;
  orvelt::test::whenModalShown<QFileDialog>([&](QFileDialog *d) {
    d->selectFile(file);
    static_cast<QDialog *>(d)->accept();
  });
  ASSERT_FALSE(ui::runFileDialog(nullptr, first).fileName.isEmpty());

  ui::FileDialogRequest next;
  next.filter = first.filter;
  QString openedIn;
  orvelt::test::whenModalShown<QFileDialog>([&](QFileDialog *d) {
    openedIn = d->directory().absolutePath();
    d->reject();
  });
  EXPECT_TRUE(ui::runFileDialog(nullptr, next).fileName.isEmpty());
  EXPECT_EQ(openedIn, QDir(folder).absolutePath());

  // A folder the request names is kept.
  ui::FileDialogRequest named;
  named.filter = first.filter;
  named.folder = dir.path();
  orvelt::test::whenModalShown<QFileDialog>([&](QFileDialog *d) {
    openedIn = d->directory().absolutePath();
    d->reject();
  });
  ui::runFileDialog(nullptr, named);
  EXPECT_EQ(openedIn, QDir(dir.path()).absolutePath());
}

TEST(ScriptedFileDialog, TheRunnerIsToldTheLastFolderAndAnAnswerMovesIt) {
  ui::setLastFileDialogFolder(QStringLiteral("/tmp"));
  QStringList seen;
  ui::setFileDialogRunner([&](QWidget *, const ui::FileDialogRequest &r) {
    seen << r.folder;
    return ui::FileDialogAnswer{QStringLiteral("/var/tmp/a.txt"), 1};
  });
  ui::FileDialogRequest req;
  ui::runFileDialog(nullptr, req);
  ui::runFileDialog(nullptr, req);
  ui::setFileDialogRunner({});
  ui::setLastFileDialogFolder(QString());
  EXPECT_EQ(seen, (QStringList{QStringLiteral("/tmp"), QStringLiteral("/var/tmp")}));
}

}  // namespace
