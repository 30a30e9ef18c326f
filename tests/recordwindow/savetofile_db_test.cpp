// The window's records to MARC text files and its ISBN column to a list,
// on SQLite and on PostgreSQL: the catalogue records read first, each
// record one line that the file window reads back, in GBK widths or UTF-16
// bytes as written, load order or list order, files appended to, the
// shown record appended in the encoding chosen last, and files that cannot
// be written said by name with the grid as it was.

#include "recordwindowtest.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "common/ui/filedialog.h"
#include "marc/iso2709.h"
#include "marc/marcload.h"
#include "platform/gbk.h"
#include "marc/marcstreamfile.h"
#include "support/readonlypath.h"

using namespace rwtest;
namespace rw = orvelt::recordwindow;
namespace ui = orvelt::ui;

namespace {

QByteArray readAll(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The lines of a MARC text file without their CR LF (and a UTF-16 file's
// mark), each as the text its bytes hold and its length in bytes.
struct Line {
  QString text;
  qint64 bytes = 0;
};
QVector<Line> linesOf(const QString &path, bool unicode) {
  QByteArray all = readAll(path);
  QVector<Line> out;
  if (unicode) {
    EXPECT_TRUE(all.startsWith("\xFF\xFE")) << path.toStdString();
    all = all.mid(2);
    const QString text =
        QString::fromUtf16(reinterpret_cast<const char16_t *>(all.constData()), all.size() / 2);
    for (const QString &l : text.split(QStringLiteral("\r\n"))) out << Line{l, 2 * l.size()};
  } else {
    for (const QByteArray &l : all.split('\n'))
      out << Line{gbk::decode(l.endsWith('\r') ? l.chopped(1) : l), l.size() - (l.endsWith('\r'))};
  }
  // The file ends with a line end: the last piece is empty.
  EXPECT_TRUE(!out.isEmpty() && out.back().text.isEmpty()) << path.toStdString();
  if (!out.isEmpty()) out.removeLast();
  return out;
}

// The leader's length is the line's length in bytes, and the directory's
// entries tile the data from its base in the file's units.
testing::AssertionResult unitsAddUp(const Line &line, bool unicode) {
  const int per = unicode ? 2 : 1;
  const QString &t = line.text;
  const qint64 total = t.left(5).toLongLong(), base = t.mid(12, 5).toLongLong();
  if (total != line.bytes)
    return testing::AssertionFailure()
           << "leader says " << total << ", the line has " << line.bytes << " bytes";
  qint64 next = 0;
  qsizetype p = 24;
  for (; p + 12 <= t.size() && t[p] != QChar(MarcFieldEnd); p += 12) {
    if (t.mid(p + 7, 5).toLongLong() != next)
      return testing::AssertionFailure() << "entry at " << p << " starts elsewhere";
    next += t.mid(p + 3, 4).toLongLong();
  }
  if (base != per * (p + 1))
    return testing::AssertionFailure() << "base " << base << " but the directory ends at " << p;
  if (base + next + per != total)
    return testing::AssertionFailure()
           << "fields " << next << " + base " << base << " != " << total;
  return testing::AssertionSuccess();
}

// The records of a file as the file window reads them.
QVector<typMarcRecord> readBack(const QString &path, bool unicode) {
  orvelt::marc::MarcStreamFile f(path, unicode, QStringLiteral("C01"), QString());
  EXPECT_TRUE(f.open()) << f.errorString().toStdString();
  QVector<typMarcRecord> out;
  for (;;) {
    typMarcRecord r;
    const auto step = f.next(r);
    if (step == orvelt::marc::MarcStreamFile::Step::Record) {
      out << r;
      continue;
    }
    if (step != orvelt::marc::MarcStreamFile::Step::End)
      ADD_FAILURE() << "a line that does not read back: " << f.badText().toStdString();
    break;
  }
  return out;
}

QStringList gridCells(frmMarcBrowse *w) {
  QStringList cells;
  for (int r = 0; r < w->vsfBM->rows(); ++r)
    for (int c = 0; c < w->vsfBM->cols(); ++c) cells << w->vsfBM->textMatrix(r, c);
  return cells;
}

void selectRows(frmMarcBrowse *w, const QList<int> &rows) {
  auto *sel = w->spdMarcLine->selectionModel();
  sel->clearSelection();
  for (int r : rows)
    sel->select(w->spdMarcLine->gridModel()->index(r - 1, 0),
                QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

class SaveToFilesDb : public WindowDbTest {
 protected:
  void SetUp() override {
    WindowDbTest::SetUp();
    g_strWorkerNo = QStringLiteral("ROOT");
    g_strSaveMarcFileName.clear();
    g_blnSaveMarcFileUnicode = false;
    ui::setFileDialogRunner([this](QWidget *, const ui::FileDialogRequest &r) {
      dialogs << r;
      return answers.isEmpty() ? ui::FileDialogAnswer{} : answers.takeFirst();
    });
  }
  void TearDown() override {
    ui::setFileDialogRunner({});
    g_strSaveMarcFileName.clear();
    g_blnSaveMarcFileUnicode = false;
    WindowDbTest::TearDown();
  }
  void answer(const QString &file, int filter) { answers << ui::FileDialogAnswer{file, filter}; }

  QString storeBook(const QString &title, const QString &isbn) {
    typMarcRecord r = marctest::record(
        {{"010", "  $a" + isbn}, {"200", "1 $a" + title}, {"210", u8("  $a北京$d2001")}});
    r.strDocType = QStringLiteral("01");
    r.strUseFlag = QStringLiteral("3");
    EXPECT_EQ(intSaveMarc(r, 0), 0) << g_strErrText.toStdString();
    return r.strMarcNo;
  }
  // Three catalogue records (one title with a character outside the code
  // page), a file record between them, and a record of a UTF-16 file; the
  // list sorted, so that list order is not load order.
  frmMarcBrowse *openMixed() {
    numbers = {storeBook(u8("甲书"), "7-100-00001-1"), storeBook(u8("乙书𠀀"), "7-100-00002-X"),
               storeBook(u8("丙书"), "7-100-00003-8")};
    loadHitList(numbers);
    typMarcRecord file = wholeRecord(MarcKindFile, {{"200", u8("1 $a文件ཀ题名")}});
    // A record read from a UTF-16 file counts UTF-16 bytes.
    typMarcRecord utf16 = marctest::record({{"200", u8("1 $a双字节计数")}}, -1);
    utf16.intKind = MarcKindFile;
    utf16.strDocType = QStringLiteral("01");
    frmMarcBrowse *w = open({numberOnly(0, numbers[0]), file, numberOnly(0, numbers[1]),
                             numberOnly(0, numbers[2]), utf16});
    if (!w) return nullptr;
    w->spdMarcLine->sort(5, Qt::AscendingOrder);
    return w;
  }

  QStringList numbers;
  QList<ui::FileDialogRequest> dialogs;
  QList<ui::FileDialogAnswer> answers;
  QTemporaryDir files;
};

TEST_P(SaveToFilesDb, EveryLineLoadsBackInItsEncodingAndOrder) {
  frmMarcBrowse *w = openMixed();
  ASSERT_TRUE(w);
  // Only the shown record has been read.
  EXPECT_TRUE(w->m_arrMarc[2].strData.trimmed().isEmpty());
  // An edit in the grid stays in the grid and is not written.
  w->editGrid().subSetGridData(3, u8("未保存的修改"));
  const QStringList grid = gridCells(w);
  QList<int> rowsOfRecord;
  for (int i = 0; i < 5; ++i)
    for (int r = 1; r <= 5; ++r)
      if (w->spdMarcLine->textMatrix(r, w->listIndexCol()).toInt() - 1 == i) rowsOfRecord << r;
  ASSERT_EQ(rowsOfRecord.size(), 5);
  ASSERT_NE(rowsOfRecord, (QList<int>{1, 2, 3, 4, 5})) << "the sort left the list in load order";

  for (bool unicode : {false, true}) {
    for (int mode : {0, 1}) {
      SCOPED_TRACE(std::string(unicode ? "UTF-16" : "GBK") + " mode " + std::to_string(mode));
      // Mode 1: the rows of records 3 and 1, which the sort put in that order or the other.
      selectRows(w, {rowsOfRecord[3], rowsOfRecord[1]});
      QVector<int> expected{0, 1, 2, 3, 4};
      if (mode == 1) {
        expected = {3, 1};
        if (rowsOfRecord[1] < rowsOfRecord[3]) expected = {1, 3};
      }
      const QString path = files.filePath(QStringLiteral("m%1%2.txt").arg(unicode).arg(mode));
      dialogs.clear();
      for (int n = 0; n < 2; ++n) {
        answer(path, unicode ? 2 : 1);
        // A GBK file of characters the code page lacks is asked about,
        // naming the first record and field; kept as GBK here.
        ScriptedPrompter::instance().clear();
        if (!unicode) ScriptedPrompter::instance().answer(orvelt::AnswerNo);
        EXPECT_EQ(w->MARC_BROWSE_SaveMarcFile(mode), path);
        if (unicode) {
          EXPECT_TRUE(asked().isEmpty()) << asked().join('\n').toStdString();
        } else {
          ASSERT_EQ(asked().size(), 1);
          EXPECT_TRUE(asked()[0].startsWith(
              u8("记录（第2条）的200字段有GBK编码中没有的字符“ཀ”") +
              (mode == 0 ? u8("（共2条记录有这样的字符）") : QString())))
              << asked()[0].toStdString();
        }
      }
      ASSERT_EQ(dialogs.size(), 2);
      EXPECT_EQ(dialogs[0].title, u8("保存Marc(请注意选择格式和编码)"));
      EXPECT_EQ(dialogs[0].filter, u8("GBK编码文件(*.txt)|*.txt|Unicode编码文件(*.txt)|*.txt"));
      EXPECT_EQ(dialogs[0].defaultSuffix, "txt");
      EXPECT_TRUE(dialogs[0].save);
      EXPECT_EQ(dialogs[0].fileName, "");
      EXPECT_EQ(g_strSaveMarcFileName, path);
      EXPECT_EQ(g_blnSaveMarcFileUnicode, unicode);

      const QVector<Line> lines = linesOf(path, unicode);
      const QVector<typMarcRecord> back = readBack(path, unicode);
      ASSERT_EQ(lines.size(), 2 * expected.size());
      ASSERT_EQ(back.size(), 2 * expected.size());
      for (int k = 0; k < back.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_TRUE(unitsAddUp(lines[k], unicode));
        EXPECT_EQ(back[k].intUnicode, unicode ? -1 : 0);
        const typMarcRecord &source = w->m_arrMarc[expected[k % expected.size()]];
        QString data = source.strData;
        // What the code page lacks is "?" in the GBK file only.
        if (!unicode) data = gbk::decode(gbk::encode(data));
        EXPECT_EQ(back[k].strData, data);
        EXPECT_EQ(back[k].intFieldCount, source.intFieldCount);
      }
      if (mode == 0) {
        EXPECT_NE(lines[2].text.indexOf(unicode ? u8("乙书𠀀") : u8("乙书?")), -1);
        EXPECT_NE(lines[1].text.indexOf(unicode ? u8("文件ཀ题名") : u8("文件?题名")), -1);
      }
    }
  }
  // Every catalogue record was read for the file; the edit is only in the grid.
  for (int i : {0, 2, 3}) EXPECT_FALSE(w->m_arrMarc[i].strData.trimmed().isEmpty()) << i;
  EXPECT_EQ(gridCells(w), grid);
  for (const auto &e : w->m_arrMarc) EXPECT_EQ(e.strData.indexOf(u8("未保存的修改")), -1);
  EXPECT_TRUE(asked().isEmpty()) << asked().join('\n').toStdString();

  // Mode 1 with nothing selected makes the file, with no record in it.
  w->spdMarcLine->selectionModel()->clearSelection();
  for (bool unicode : {false, true}) {
    const QString path = files.filePath(unicode ? "none-u.txt" : "none-g.txt");
    answer(path, unicode ? 2 : 1);
    EXPECT_EQ(w->MARC_BROWSE_SaveMarcFile(1), path);
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_EQ(readAll(path), unicode ? QByteArray("\xFF\xFE", 2) : QByteArray());
  }
  // A cancelled dialog writes nothing.
  EXPECT_EQ(w->MARC_BROWSE_SaveMarcFile(0), "");
  EXPECT_EQ(g_strSaveMarcFileName, files.filePath("none-u.txt"));
}

TEST_P(SaveToFilesDb, TheShownRecordIsAppendedInTheEncodingChosenLast) {
  frmMarcBrowse *w = openMixed();
  ASSERT_TRUE(w);
  // Nothing chosen yet: the dialog asks, and Cancel writes nothing.
  EXPECT_EQ(w->MARC_BROWSE_strAddMarcFile(), "");
  ASSERT_EQ(dialogs.size(), 1);
  EXPECT_EQ(dialogs[0].title, u8("保存Marc(请注意选择适当的编码)"));
  EXPECT_EQ(dialogs[0].filter, u8("GBK编码文件(*.txt)|*.txt|Unicode编码文件(*.txt)|*.txt"));
  EXPECT_EQ(dialogs[0].defaultSuffix, "txt");

  // A Unicode file saved whole, then the shown record with an edit appended
  // to it without asking, from this window and from another.
  const QString path = files.filePath("all.txt");
  answer(path, 2);
  ASSERT_EQ(w->MARC_BROWSE_SaveMarcFile(0), path);
  w->editGrid().subSetGridData(3, w->editGrid().strGetGridData(3) + u8("（改）"));
  dialogs.clear();
  EXPECT_EQ(w->MARC_BROWSE_strAddMarcFile(), path);
  frmMarcBrowse *other = open({wholeRecord(MarcKindFile, {{"200", u8("1 $a另一窗口")}})});
  ASSERT_TRUE(other);
  EXPECT_EQ(other->MARC_BROWSE_strAddMarcFile(), path);
  EXPECT_TRUE(dialogs.isEmpty());
  const QVector<typMarcRecord> back = readBack(path, true);
  ASSERT_EQ(back.size(), 7);
  const QVector<Line> lines = linesOf(path, true);
  for (const Line &l : lines) EXPECT_TRUE(unitsAddUp(l, true));
  EXPECT_NE(lines[5].text.indexOf(u8("（改）")), -1);
  EXPECT_NE(lines[6].text.indexOf(u8("另一窗口")), -1);
  // The appended record is the grid's; the list entry is as it was.
  EXPECT_EQ(w->m_typCurMarc.strData, back[5].strData);
  EXPECT_EQ(w->m_arrMarc[w->m_iCurMarc].strData.indexOf(u8("（改）")), -1);

  // Choosing the same file as a GBK file: GBK lines are refused, the file kept.
  const QByteArray before = readAll(path);
  answer(path, 1);
  EXPECT_EQ(w->MarcSaveToFile(), "");
  EXPECT_EQ(g_strSaveMarcFileName, path);
  EXPECT_FALSE(g_blnSaveMarcFileUnicode);
  ASSERT_EQ(asked().size(), 1);
  EXPECT_TRUE(asked()[0].contains(path)) << asked()[0].toStdString();
  EXPECT_EQ(readAll(path), before);
  // MarcSaveToFile always asks; a new GBK file is appended to from then on.
  const QString gbkPath = files.filePath("one.txt");
  answer(gbkPath, 1);
  EXPECT_EQ(w->MarcSaveToFile(), gbkPath);
  EXPECT_EQ(other->MARC_BROWSE_strAddMarcFile(), gbkPath);
  const QVector<Line> gbkLines = linesOf(gbkPath, false);
  ASSERT_EQ(gbkLines.size(), 2);
  for (const Line &l : gbkLines) EXPECT_TRUE(unitsAddUp(l, false));
  EXPECT_EQ(readBack(gbkPath, false).size(), 2);
}

// Characters a GBK file cannot hold are never dropped in silence: the
// question names the record and the field; Yes writes a UTF-16 file that
// keeps them, Cancel writes nothing, No writes "?" for each, the euro sign
// included, and never a lone byte.
TEST_P(SaveToFilesDb, CharactersAGbkFileLacksAreNamedAndTheFileCanBeUnicode) {
  frmMarcBrowse *w = openMixed();
  ASSERT_TRUE(w);
  struct Case {
    orvelt::PromptAnswer answer;
    bool written, unicode;
  } cases[] = {{orvelt::AnswerCancel, false, false},
               {orvelt::AnswerYes, true, true},
               {orvelt::AnswerNo, true, false}};
  int n = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(n);
    const QString path = files.filePath(QStringLiteral("all%1.txt").arg(n++));
    answer(path, 1);
    ScriptedPrompter::instance().clear();
    ScriptedPrompter::instance().answer(c.answer);
    EXPECT_EQ(w->MARC_BROWSE_SaveMarcFile(0), c.written ? path : QString());
    ASSERT_EQ(ScriptedPrompter::instance().asked.size(), 1);
    const orvelt::PromptRequest &q = ScriptedPrompter::instance().asked[0].request;
    EXPECT_EQ(q.buttons, orvelt::PromptButtons::YesNoCancel);
    EXPECT_EQ(q.defaultAnswer, orvelt::AnswerYes);
    EXPECT_EQ(QFile::exists(path), c.written);
    if (!c.written) continue;
    EXPECT_EQ(g_blnSaveMarcFileUnicode, c.unicode);
    const QVector<typMarcRecord> back = readBack(path, c.unicode);
    ASSERT_EQ(back.size(), 5);
    EXPECT_NE(back[2].strData.indexOf(c.unicode ? u8("乙书𠀀") : u8("乙书?")), -1);
    EXPECT_NE(back[1].strData.indexOf(c.unicode ? u8("文件ཀ题名") : u8("文件?题名")), -1);
  }

  // The shown record with a euro sign appended to a new GBK file: asked,
  // kept as GBK, the sign written as "?" in a line whose lengths add up.
  for (int r = 1; r <= 5; ++r)
    if (w->spdMarcLine->textMatrix(r, w->listIndexCol()).toInt() == 1) w->subShowRecordAt(r);
  ASSERT_EQ(w->m_typCurMarc.strMarcNo, numbers[0]);
  const int row = w->editGrid().intFindGridRow(QStringLiteral("200"));
  w->editGrid().subSetGridData(row, w->editGrid().strGetGridData(row) + u8("定价€39"));
  const QString gbkPath = files.filePath(QStringLiteral("euro.txt"));
  answer(gbkPath, 1);
  ScriptedPrompter::instance().clear();
  ScriptedPrompter::instance().answer(orvelt::AnswerNo);
  EXPECT_EQ(w->MarcSaveToFile(), gbkPath);
  ASSERT_EQ(asked().size(), 1);
  EXPECT_TRUE(asked()[0].contains(u8("200字段有GBK编码中没有的字符“€”"))) << asked()[0].toStdString();
  const QByteArray bytes = readAll(gbkPath);
  EXPECT_EQ(bytes.indexOf('\x80'), -1);
  const QVector<Line> lines = linesOf(gbkPath, false);
  ASSERT_EQ(lines.size(), 1);
  EXPECT_TRUE(unitsAddUp(lines[0], false));
  EXPECT_NE(lines[0].text.indexOf(u8("定价?39")), -1);
  // That file holds GBK lines now: asked, naming it, with Cancel first;
  // cancelled, nothing is appended; confirmed, the sign goes as "?".
  ScriptedPrompter::instance().clear();
  EXPECT_EQ(w->MARC_BROWSE_strAddMarcFile(), QString());
  ASSERT_EQ(asked().size(), 1);
  EXPECT_TRUE(asked()[0].contains(gbkPath)) << asked()[0].toStdString();
  EXPECT_EQ(ScriptedPrompter::instance().asked[0].request.defaultAnswer, orvelt::AnswerCancel);
  EXPECT_EQ(readAll(gbkPath), bytes);
  ScriptedPrompter::instance().clear();
  ScriptedPrompter::instance().answer(orvelt::AnswerOk);
  EXPECT_EQ(w->MARC_BROWSE_strAddMarcFile(), gbkPath);
  const QVector<Line> two = linesOf(gbkPath, false);
  ASSERT_EQ(two.size(), 2);
  EXPECT_TRUE(unitsAddUp(two[1], false));
  EXPECT_NE(two[1].text.indexOf(u8("定价?39")), -1);
  EXPECT_EQ(readAll(gbkPath).indexOf('\x80'), -1);
  // A new file, Yes: UTF-16, the sign kept.
  const QString utf16Path = files.filePath(QStringLiteral("euro-u.txt"));
  answer(utf16Path, 1);
  ScriptedPrompter::instance().clear();
  ScriptedPrompter::instance().answer(orvelt::AnswerYes);
  EXPECT_EQ(w->MarcSaveToFile(), utf16Path);
  EXPECT_TRUE(g_blnSaveMarcFileUnicode);
  const QVector<Line> kept = linesOf(utf16Path, true);
  ASSERT_EQ(kept.size(), 1);
  EXPECT_TRUE(unitsAddUp(kept[0], true));
  EXPECT_NE(kept[0].text.indexOf(u8("定价€39")), -1);
}

TEST_P(SaveToFilesDb, AFolderThatRefusesWritesIsSaidByNameAndTheGridStays) {
  frmMarcBrowse *w = openMixed();
  ASSERT_TRUE(w);
  w->editGrid().subSetGridData(3, u8("未保存"));
  const QString folder = files.filePath("locked");
  ASSERT_TRUE(QDir().mkpath(folder));
  const QString path = folder + "/records.txt";
  {
    orvelt::test::ReadOnlyPath locked(folder);
    // The shown record is rebuilt from the grid, which gets its new leader;
    // the other two leave the grid whole.
    struct Case {
      const char *what;
      std::function<QString()> run;
      bool leaderKept;
    };
    const Case cases[] = {
        {"all records", [&] { return w->MARC_BROWSE_SaveMarcFile(0); }, true},
        {"the ISBN list", [&] { return w->MARC_BROWSE_SaveISBN(0); }, true},
        {"the shown record", [&] { return w->MarcSaveToFile(); }, false},
    };
    for (bool unicode : {false, true}) {
      for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.what) + (unicode ? " UTF-16" : " GBK"));
        ScriptedPrompter::instance().clear();
        const QStringList grid = gridCells(w);
        answer(path, unicode ? 2 : 1);
        // Records with characters GBK lacks are asked about first: kept GBK.
        const bool lossAsked = !unicode && std::string(c.what) == "all records";
        if (lossAsked) ScriptedPrompter::instance().answer(orvelt::AnswerNo);
        EXPECT_EQ(c.run(), "");
        ASSERT_EQ(asked().size(), lossAsked ? 2 : 1);
        EXPECT_TRUE(asked().last().contains(path)) << asked().last().toStdString();
        EXPECT_EQ(ScriptedPrompter::instance().asked.last().request.icon, orvelt::PromptIcon::Error);
        QStringList now = gridCells(w), was = grid;
        if (!c.leaderKept) now[4 + 3] = was[4 + 3];
        EXPECT_EQ(now, was);
      }
    }
  }
  EXPECT_FALSE(QFile::exists(path));
}

TEST_P(SaveToFilesDb, TheIsbnColumnOfTheListInListOrder) {
  frmMarcBrowse *w = openMixed();
  ASSERT_TRUE(w);
  QStringList isbns;
  for (int r = 1; r <= 5; ++r) isbns << w->spdMarcLine->textMatrix(r, 8);
  EXPECT_EQ(isbns.count(QString()), 2);  // the file records' rows
  const QString path = files.filePath("isbn.txt");
  answer(path, 1);
  EXPECT_EQ(w->MARC_BROWSE_SaveISBN(0), path);
  ASSERT_EQ(dialogs.size(), 1);
  EXPECT_EQ(dialogs[0].title, u8("保存ISBN"));
  EXPECT_EQ(dialogs[0].filter, u8("文本文件(*.txt)|*.txt"));
  EXPECT_EQ(dialogs[0].defaultSuffix, "txt");
  selectRows(w, {4, 2});
  answer(path, 1);
  EXPECT_EQ(w->MARC_BROWSE_SaveISBN(1), path);
  const QByteArray expected =
      gbk::encode(isbns.join("\r\n") + "\r\n" + isbns[1] + "\r\n" + isbns[3] + "\r\n");
  EXPECT_EQ(readAll(path), expected);

  // An authority list has no ISBN column: nothing asked, nothing written.
  const QString au = store(2, u8("图书馆学"));
  frmMarcBrowse *a = open({numberOnly(MarcKindAuthority, au)}, 1, u8("【MARC】规范记录"), 0, 2);
  ASSERT_TRUE(a);
  dialogs.clear();
  ScriptedPrompter::instance().clear();
  EXPECT_EQ(a->MARC_BROWSE_SaveISBN(0), "");
  EXPECT_TRUE(dialogs.isEmpty());
  EXPECT_EQ(asked(), QStringList(u8("此列表没有ISBN列，没有保存ISBN。")));
}

INSTANTIATE_TEST_SUITE_P(Backends, SaveToFilesDb,
                         testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         orvelt::test::backendName);

}  // namespace
