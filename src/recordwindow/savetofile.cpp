// Records to files: the window's records or the selected ones to a MARC
// text file, the ISBN column to a list, and the shown record appended to
// the file chosen last or to one chosen now.

#include <QPointer>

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
  const bool unicode = answer.filterIndex == 2;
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
      const QString iso =
          i < m_arrMarc.size() ? isoTextFor(conversion, m_arrMarc[i], unicode) : QString();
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
  const bool unicode = g_blnSaveMarcFileUnicode;
  subCommitEditText();
  const int rc =
      unicode ? intGridToRecordUnicode(m_typCurMarc, 1) : intGridToRecord(m_typCurMarc, 1);
  if (rc != 0) return {};
  const QString iso = strBuildIso2709(m_typCurMarc);
  if (iso.isEmpty()) {
    showError(QStringLiteral("生成MARC错误：") + strMarcLastError());
    return {};
  }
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
