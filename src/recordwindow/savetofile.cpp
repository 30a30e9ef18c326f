// Records to files: the window's records or the selected ones to a MARC
// text file, the ISBN column to a list, and the shown record appended to
// the file chosen last or to one chosen now.

#include <QFile>
#include <QPointer>

#include "common/environment.h"
#include "common/gbklacks.h"
#include "common/messages.h"
#include "common/ui/filedialog.h"
#include "marc/iso2709.h"
#include "marc/marctextfile.h"
#include "platform/prompter.h"
#include "recordwindow/batchprogress.h"
#include "recordwindow/frmmarcbrowse.h"
#include "recordwindow/recordwindowglobals.h"

namespace rw = orvelt::recordwindow;
using orvelt::marc::MarcTextFile;
namespace ui = orvelt::ui;
using orvelt::editor::GridConversion;
using orvelt::editor::GridProfile;
using orvelt::editor::GridWindow;

namespace {

bool blank(const QString &data) {
  for (QChar c : data)
    if (c != u' ') return false;
  return true;
}

ui::FileDialogAnswer askFile(QWidget *parent, const QString &title, const QString &filter) {
  ui::FileDialogRequest r;
  r.title = title;
  r.filter = filter;
  r.save = true;
  r.defaultSuffix = QStringLiteral("txt");
  return ui::runFileDialog(parent, r);
}

QString marcFilter() {
  return QStringLiteral("GBK编码文件(*.txt)|*.txt|Unicode编码文件(*.txt)|*.txt");
}

// The editor grid's conversion on a grid of its own: the window's grid and
// what it shows stay as they are, nothing is stamped, and a record's own
// text never turns into subfield marks on its way through.
GridProfile fileProfile() {
  GridProfile p = GridProfile::forWindow(GridWindow::RecordWindow);
  p.fillColours = false;
  p.stamps = false;
  p.langCountry = false;
  p.commit = false;
  p.displayDelimiter = false;
  return p;
}

// The ISO 2709 text of a listed record as a file of the encoding holds it:
// lengths in GBK widths or UTF-16 bytes; "" for an entry never read and for
// a record that cannot be built (said by the conversion).
QString isoTextFor(GridConversion &conversion, const typMarcRecord &entry, bool unicode) {
  if (blank(entry.strData)) return {};
  if (!unicode && entry.intUnicode == 0) return strBuildIso2709(entry);
  typMarcRecord copy = entry;
  conversion.subRecordToGrid(copy);
  const int rc =
      unicode ? conversion.intGridToRecordUnicode(copy, 1) : conversion.intGridToRecord(copy, 1);
  return rc == 0 ? strBuildIso2709(copy) : QString();
}

void showError(const QString &text) {
  intShowMsg(QStringLiteral("E") + text);
}

// The first field of a record that holds characters GBK lacks: its tag and
// those characters. False when the whole record fits a GBK file.
bool blnFirstGbkLoss(const typMarcRecord &r, QString *tag, QString *chars) {
  if (blank(r.strData)) return false;
  for (int i = 0; i < r.intFieldCount && i < r.arrDir.size(); ++i) {
    qsizetype start = 0, length = 0;
    if (!blnMarcFieldSpan(r, i, &start, &length)) continue;
    const QStringView field = QStringView(r.strData).mid(start, length);
    if (blnGbkHolds(field)) continue;
    *tag = r.arrDir[i].strTag;
    *chars = strGbkLacking(field);
    return true;
  }
  return false;
}

QString recordName(const typMarcRecord &r, int position) {
  return r.strMarcNo.trimmed().isEmpty() ? QStringLiteral("（第%1条）").arg(position + 1)
                                         : QStringLiteral("[%1]").arg(r.strMarcNo.trimmed());
}

enum class GbkChoice { Unicode, Gbk, Nothing };

// Asks what becomes of characters that a GBK file cannot hold, naming the
// first record and field that has them.
GbkChoice askAboutGbkLoss(const QString &record, const QString &tag, const QString &chars,
                          int records) {
  orvelt::PromptRequest req;
  req.type = u'W';
  req.icon = orvelt::PromptIcon::Warning;
  req.title = varGetSysPara(1).toString();
  req.text = QStringLiteral("记录%1的%2字段有GBK编码中没有的字符“%3”%4，"
                            "存为GBK编码文件时这些字符会变成“?”。\n"
                            "是：改存为Unicode编码文件；否：仍存为GBK编码文件；取消：不保存。")
                 .arg(record, tag, chars,
                      records > 1 ? QStringLiteral("（共%1条记录有这样的字符）").arg(records)
                                  : QString());
  req.buttons = orvelt::PromptButtons::YesNoCancel;
  req.defaultAnswer = orvelt::AnswerYes;
  switch (orvelt::prompter().ask(req)) {
    case orvelt::AnswerYes:
      return GbkChoice::Unicode;
    case orvelt::AnswerNo:
      return GbkChoice::Gbk;
    default:
      return GbkChoice::Nothing;
  }
}

}  // namespace

QList<int> frmMarcBrowse::listRowsOf(int iMode) const {
  QList<int> rows;
  if (iMode == 0) {
    for (int r = 1; r < spdMarcLine->rows(); ++r) rows << r;
    return rows;
  }
  for (int r : spdMarcLine->selectedRows())
    if (r >= 1 && r < spdMarcLine->rows()) rows << r;
  return rows;
}

int frmMarcBrowse::intRecordOfRow(int row) const {
  if (row < 1 || row >= spdMarcLine->rows()) return -1;
  const int i = spdMarcLine->textMatrix(row, listIndexCol()).toInt() - 1;
  return i >= 0 && i < m_iMarcTotalNum && i < m_arrMarc.size() ? i : -1;
}

QString frmMarcBrowse::MARC_BROWSE_SaveMarcFile(int iMode) {
  const ui::FileDialogAnswer answer =
      askFile(this, QStringLiteral("保存Marc(请注意选择格式和编码)"), marcFilter());
  if (answer.fileName.isEmpty()) return {};
  bool unicode = answer.filterIndex == 2;
  // Later appends go to this file in the encoding chosen for it.
  g_strSaveMarcFileName = answer.fileName;
  g_blnSaveMarcFileUnicode = unicode;
  subCommitEditText();

  QPointer<frmMarcBrowse> self(this);
  if (subLoadAllRecords() < 0 || !self || m_bClosing) return {};
  QVector<int> chosen;
  if (iMode == 0) {
    for (int i = 0; i < m_iMarcTotalNum && i < m_arrMarc.size(); ++i) chosen << i;
  } else {
    for (int row : listRowsOf(1)) {
      const int i = intRecordOfRow(row);
      if (i >= 0) chosen << i;
    }
  }

  if (!unicode) {
    int losing = 0;
    QString first, tag, chars;
    for (int i : chosen) {
      QString t, c;
      if (i >= m_arrMarc.size() || !blnFirstGbkLoss(m_arrMarc[i], &t, &c)) continue;
      if (losing++ == 0) {
        first = recordName(m_arrMarc[i], i);
        tag = t;
        chars = c;
      }
    }
    if (losing > 0) {
      const GbkChoice choice = askAboutGbkLoss(first, tag, chars, losing);
      if (!self || m_bClosing || choice == GbkChoice::Nothing) return {};
      if (choice == GbkChoice::Unicode) unicode = g_blnSaveMarcFileUnicode = true;
    }
  }

  MarcTextFile file(answer.fileName, unicode);
  if (!file.open()) {
    showError(file.errorString());
    return {};
  }
  GridConversion conversion(fileProfile());
  int skipped = 0;
  bool cancelled = false;
  QString failure;
  {
    orvelt::PromptScope messages(QStringLiteral("保存Marc"));
    rw::BatchProgress progress(*this, QStringLiteral("正在保存MARC记录"), int(chosen.size()));
    for (int i : chosen) {
      QString iso =
          i < m_arrMarc.size() ? isoTextFor(conversion, m_arrMarc[i], unicode) : QString();
      if (!unicode) iso = strGbkFileText(std::move(iso));
      const MarcTextFile::Line line =
          iso.isEmpty() ? MarcTextFile::Line::Refused : file.writeRecord(iso);
      if (line == MarcTextFile::Line::Refused) {
        ++skipped;
      } else if (line == MarcTextFile::Line::Failed) {
        failure = file.errorString();
        break;
      }
      if (!progress.step()) {
        if (progress.windowGone()) return {};
        cancelled = true;
        break;
      }
    }
  }
  if (!file.close() && failure.isEmpty()) failure = file.errorString();
  if (!failure.isEmpty()) {
    showError(failure);
    return {};
  }
  if (cancelled) return {};
  if (skipped > 0)
    intShowMsg(QStringLiteral("W有%1条记录没有写入文件 %2：记录没有读取，或无法生成ISO 2709格式。")
                   .arg(skipped)
                   .arg(answer.fileName));
  return answer.fileName;
}

QString frmMarcBrowse::MARC_BROWSE_SaveISBN(int iMode) {
  constexpr int kIsbnCol = 8;
  // The authority list's eighth column is its hidden entry number.
  if (listIndexCol() <= kIsbnCol) {
    intShowMsg(QStringLiteral("I此列表没有ISBN列，没有保存ISBN。"));
    return {};
  }
  const ui::FileDialogAnswer answer =
      askFile(this, QStringLiteral("保存ISBN"), QStringLiteral("文本文件(*.txt)|*.txt"));
  if (answer.fileName.isEmpty()) return {};
  MarcTextFile file(answer.fileName, false);
  bool ok = file.open();
  if (ok) {
    rw::BatchProgress busy(*this, QString(), 0);
    for (int row : listRowsOf(iMode == 0 ? 0 : 1))
      if (!(ok = file.writeLine(spdMarcLine->textMatrix(row, kIsbnCol)))) break;
  }
  if (ok) ok = file.close();
  if (!ok) {
    showError(file.errorString());
    return {};
  }
  return answer.fileName;
}

QString frmMarcBrowse::strAppendShownRecord(bool blnAlwaysAsk) {
  if (m_iMarcTotalNum <= 0 || m_arrMarc.isEmpty()) return {};
  if (blnAlwaysAsk || g_strSaveMarcFileName.isEmpty()) {
    const ui::FileDialogAnswer answer =
        askFile(this, QStringLiteral("保存Marc(请注意选择适当的编码)"), marcFilter());
    if (answer.fileName.isEmpty()) return {};
    g_strSaveMarcFileName = answer.fileName;
    g_blnSaveMarcFileUnicode = answer.filterIndex != 1;
  }
  const QString name = g_strSaveMarcFileName;
  bool unicode = g_blnSaveMarcFileUnicode;
  subCommitEditText();
  const int rc = unicode ? intGridToRecordUnicode(m_typCurMarc, 1) : intGridToRecord(m_typCurMarc, 1);
  if (rc != 0) return {};
  QString tag, chars;
  if (!unicode && blnFirstGbkLoss(m_typCurMarc, &tag, &chars)) {
    // A file that already holds GBK lines takes no UTF-16 ones.
    QFile existing(name);
    const QByteArray head = existing.open(QIODevice::ReadOnly) ? existing.read(2) : QByteArray();
    QPointer<frmMarcBrowse> self(this);
    if (!head.isEmpty() && head != QByteArray("\xFF\xFE", 2)) {
      // Cancel first: what was asked for cannot be kept.
      const short go = intShowMsg(
          QStringLiteral("W记录%1的%2字段有GBK编码中没有的字符“%3”，GBK编码文件 %4 "
                         "不能保存这些字符。\n确定：仍写入，这些字符写为“?”；取消：不写入"
                         "（可用“保存到文件”另选一个Unicode编码文件）。")
              .arg(recordName(m_typCurMarc, m_iCurMarc), tag, chars, name));
      if (!self || m_bClosing || go != 1) return {};
    } else {
      const GbkChoice choice =
          askAboutGbkLoss(recordName(m_typCurMarc, m_iCurMarc), tag, chars, 1);
      if (!self || m_bClosing || choice == GbkChoice::Nothing) return {};
      if (choice == GbkChoice::Unicode) {
        unicode = g_blnSaveMarcFileUnicode = true;
        if (intGridToRecordUnicode(m_typCurMarc, 1) != 0) return {};
      }
    }
  }
  QString iso = strBuildIso2709(m_typCurMarc);
  if (iso.isEmpty()) {
    showError(QStringLiteral("生成MARC错误：") + strMarcLastError());
    return {};
  }
  if (!unicode) iso = strGbkFileText(std::move(iso));
  MarcTextFile file(name, unicode);
  if (!file.open() || file.writeRecord(iso) != MarcTextFile::Line::Written || !file.close()) {
    showError(file.errorString());
    return {};
  }
  return name;
}

QString frmMarcBrowse::MARC_BROWSE_strAddMarcFile() {
  return strAppendShownRecord(false);
}

QString frmMarcBrowse::MarcSaveToFile() {
  return strAppendShownRecord(true);
}
