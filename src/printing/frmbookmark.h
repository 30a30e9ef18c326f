#pragma once
// The spine-label window: the labels of one source laid out at their place
// on the sheet in a preview, printed with F1 (one class group at a time
// when the layout made groups, else the whole document through the print
// dialog), page by page with F2, or handed to the library's web print
// service with F3. One shared set of public variables survives between
// openings, so an opener sets every variable its mode reads.

#include <QDialog>
#include <QPageLayout>
#include <QVector>

#include <functional>
#include <memory>

#include "printing/core/spinelabellayout.h"

class QAction;
class QPrinter;
class QPrintPreviewWidget;

namespace orvelt::printing {

// The three label sources; the mode chooses which one is read.
struct SpineLabelSource {
  QVector<QStringList> arrLabelText;  // mode 0, with its spare row
  QVector<typQueueEntry> arrQueue;    // mode 1
  typSelectResult varLabelCopies;     // mode 2
};

// The window's public variables and the state kept from its last layout.
struct BookMarkShared {
  short m_iMode = SpineLabelTable;
  short m_iType = 0;
  int m_iPrintStart = 0;
  int m_intBeginRow = 1;
  int m_intBeginCol = 1;
  QString m_MetaBookMark;
  QVector<int> m_arrGroupEnd{0};
  SpineLabelSource source;
};
BookMarkShared &bookMarkShared();

class frmBookMark : public QDialog {
  Q_OBJECT
 public:
  explicit frmBookMark(QWidget *parent = nullptr);
  ~frmBookMark() override;

  QPrintPreviewWidget *vspBookMark;
  QAction *mnuPageSet, *mnuPrinterSetup, *mnuPrint, *mnuPrintByPage, *mnuWebPrint;

  // Chooses the printer and lays the source out (run by the first show).
  void Form_Load();
  // The layout step: hourglass, hand-off data cleared, layout of the mode.
  void subLayOut();

  void subPrint();        // F1 and mnuPrint
  void subPrintByPage();  // F2
  void subWebPrint();     // F3
  void mnuPageSet_Click();
  void mnuPrinterSetup_Click();

  const SpineLabelLayout &layout() const { return m_layout; }
  QString device() const { return m_device; }
  int pageCount() const { return int(m_layout.arrPages.size()); }
  int currentPage() const;

  // The print dialog of the whole document: true to print, with the
  // printer's page range set. Tests replace it; null restores QPrintDialog.
  using PrintDialogRunner = std::function<bool(QPrinter &printer, QWidget *parent)>;
  static void setPrintDialogRunner(PrintDialogRunner runner);
  // A whole number 0 to 25 per letter of the web print's random text.
  // Tests fix it; null restores the system's random source.
  static void setLetterSource(std::function<int()> source);

 protected:
  void showEvent(QShowEvent *event) override;

 private:
  void showPage(int page);                                // from 1
  bool printPages(int first, int last, bool withDialog);  // from 1
  void updateCaption();

  bool m_loaded = false;
  bool m_hasPrinter = false;
  QString m_device;
  QPageLayout m_paper;
  std::unique_ptr<QPrinter> m_previewPrinter;
  SpineLabelLayout m_layout;
};

// The web print address of a hand-off text: base + "/markLogin?token=" ...
// with rs the six letters given. "" when a proof word is missing.
QString strWebPrintAddress(const QString &base, const QString &meta, const QString &rs);

}  // namespace orvelt::printing
