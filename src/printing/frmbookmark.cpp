/*
 * Lays the labels of the shared source out on the job's paper, shows the pages in a preview and
 * sends them to a printer, a PDF file or a web address. The first show picks printer and paper and
 * runs the layout; accepting either setup dialog runs it again. Preview, printing and web hand-off
 * all read the same m_layout, so what is sent is what was last laid out. An opener fills
 * bookMarkShared() before the window is shown, and the layout writes its hand-off text and group
 * ends back there.
 */
#include "printing/frmbookmark.h"

#include <QAction>
#include <QApplication>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRandomGenerator>
#include <QResizeEvent>
#include <QScreen>
#include <QVBoxLayout>

#include "common/encoding.h"
#include "common/environment.h"
#include "common/md5.h"
#include "common/messages.h"
#include "common/settingsregistry.h"
#include "common/sitesettings.h"
#include "common/ui/webopener.h"
#include "platform/prompter.h"
#include "platform/settings.h"
#include "platform/ui/printer.h"
#include "printing/core/labelpaper.h"
#include "printing/core/textmeasurer.h"
#include "printing/spinelabelface.h"

namespace orvelt::printing {

namespace {

// Compared with the finished address in UTF-16 units, base, token and letters included: 14000
// still goes out, 14001 does not.
constexpr int kMaxWebAddress = 14000;

// A function-local static exists from the first call on, whatever order other files initialise in.
frmBookMark::PrintDialogRunner &printDialogRunner() {
  static frmBookMark::PrintDialogRunner r;
  return r;
}

std::function<int()> &letterSource() {
  static std::function<int()> s;
  return s;
}

bool runPrintDialog(QPrinter &printer, QWidget *parent) {
  if (printDialogRunner()) return printDialogRunner()(printer, parent);
  QPrintDialog d(&printer, parent);
  // printPages has put the page count into the printer's range beforehand, so toPage() is the last
  // page here; without that the dialog's upper limit would be wrong.
  d.setMinMax(1, printer.toPage());
  return d.exec() == QDialog::Accepted;
}

// The paper of the label jobs: the one chosen for them in the designer's
// panel, else the printer's default; A4 when it names none.
QPageLayout defaultPaper(const QString &device) {
  int orientation = 1;
  // Width and height are thousandths of a millimetre: 210000 by 297000 becomes 210 by 297 mm.
  // ExactMatch keeps an odd label sheet from being taken for a near standard size.
  if (const std::optional<PaperForm> chosen = chosenLabelPaper(&orientation))
    return QPageLayout(QPageSize(QSizeF(chosen->intWidth, chosen->intHeight) / 1000.0,
                                 QPageSize::Millimeter, chosen->strName, QPageSize::ExactMatch),
                       orientation == 2 ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF());
  // A device name Qt does not know gives a null printer info, whose page size is not valid.
  QPageSize size = QPrinterInfo::printerInfo(device).defaultPageSize();
  if (!size.isValid()) size = QPageSize(QPageSize::A4);
  return QPageLayout(size, QPageLayout::Portrait, QMarginsF());
}

// The information box with OK and Cancel; true for OK.
bool blnPaperReady() {
  PromptRequest req;
  req.type = u'I';
  req.icon = PromptIcon::Information;
  req.title = varGetSysPara(1).toString();
  req.text = QString::fromUtf8("请放好纸张后点击确定开始打印！");
  req.buttons = PromptButtons::OkCancel;
  req.defaultAnswer = AnswerOk;
  return prompter().ask(req) == AnswerOk;
}

}  // namespace

BookMarkShared &bookMarkShared() {
  static BookMarkShared s;
  return s;
}

// The runner is shared by all windows of this class and stays until it is set again.
void frmBookMark::setPrintDialogRunner(PrintDialogRunner runner) {
  printDialogRunner() = std::move(runner);
}

void frmBookMark::setLetterSource(std::function<int()> source) {
  letterSource() = std::move(source);
}

// The token is a lower-case digest of rs between the two proof words, and rs also goes into the
// address beside it. Both must be the same letters, so the caller makes them once and passes them
// in.
QString strWebPrintAddress(const QString &base, const QString &meta, const QString &rs) {
  const QString proof1 = strSiteSetting(QStringLiteral("BookMarkWebProof1"));
  const QString proof2 = strSiteSetting(QStringLiteral("BookMarkWebProof2"));
  if (proof1.isEmpty() || proof2.isEmpty()) return {};
  const QString token = clsMD5Utf8().Md5_String_Calc(proof1 + rs + proof2).toLower();
  return base + QStringLiteral("/markLogin?token=") + token + QStringLiteral("&rs=") + rs +
         QStringLiteral("&data=") + strBase64Utf8(meta);
}

frmBookMark::frmBookMark(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmBookMark"));
  setWindowFlag(Qt::WindowMaximizeButtonHint);
  updateCaption();
  // This printer only lends the preview its page geometry. PDF output needs no installed printer,
  // and full-page mode puts the painter's origin at the sheet's corner instead of inside a margin.
  m_previewPrinter = std::make_unique<QPrinter>(QPrinter::HighResolution);
  m_previewPrinter->setOutputFormat(QPrinter::PdfFormat);
  m_previewPrinter->setFullPage(true);
  vspBookMark = new QPrintPreviewWidget(m_previewPrinter.get(), this);
  vspBookMark->setObjectName(QStringLiteral("vspBookMark"));
  vspBookMark->setFocusPolicy(Qt::StrongFocus);
  // The pages are read from m_layout when the widget asks for them, so a new layout must be stored
  // before updatePreview is called.
  connect(vspBookMark, &QPrintPreviewWidget::paintRequested, this, [this](QPrinter *printer) {
    orvelt::ui::paintJobPages(*printer, pageCount(), spineLabelPagePainter(m_layout));
  });
  auto *box = new QVBoxLayout(this);
  box->setContentsMargins(5, 5, 5, 5);
  box->addWidget(vspBookMark);
  // It opens maximised; restored (or where nothing maximises it) the page
  // keeps most of the screen, not the few pixels the preview asks for.
  resize(screen()->availableGeometry().size() * 3 / 4);

  // Window shortcuts reach the window before the preview sees the key.
  auto action = [this](const char *name, const QString &text, QKeySequence key,
                       void (frmBookMark::*slot)()) {
    auto *a = new QAction(text, this);
    a->setObjectName(QString::fromLatin1(name));
    if (!key.isEmpty()) a->setShortcut(key);
    a->setShortcutContext(Qt::WindowShortcut);
    connect(a, &QAction::triggered, this, slot);
    // Adding the action to the window is what makes its shortcut work, as no menu or button here
    // holds it.
    addAction(a);
    return a;
  };
  mnuPageSet =
      action("mnuPageSet", QString::fromUtf8("页面设置"), {}, &frmBookMark::mnuPageSet_Click);
  mnuPrinterSetup = action("mnuPrinterSetup", QString::fromUtf8("打印机设置"), {},
                           &frmBookMark::mnuPrinterSetup_Click);
  mnuPrint = action("mnuPrint", QString::fromUtf8("打印"), QKeySequence(Qt::Key_F1),
                    &frmBookMark::subPrint);
  mnuPrintByPage =
      action("mnuPrintByPage", QString(), QKeySequence(Qt::Key_F2), &frmBookMark::subPrintByPage);
  mnuWebPrint =
      action("mnuWebPrint", QString(), QKeySequence(Qt::Key_F3), &frmBookMark::subWebPrint);
}

frmBookMark::~frmBookMark() = default;

// Tests the same setting as subWebPrint, so F3 is named just when it does something.
void frmBookMark::updateCaption() {
  setWindowTitle(settings().integer(QStringLiteral("BookMarkWebPrint")) == 1
                     ? QString::fromUtf8("书标打印(按F1键打印,F2键逐页打印,F3键调用打印)")
                     : QString::fromUtf8("书标打印(按F1键打印,F2键逐页打印)"));
}

void frmBookMark::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  if (!m_loaded) Form_Load();
}

void frmBookMark::Form_Load() {
  if (m_loaded) return;
  // Set before the work, so a further show event cannot choose printer and paper afresh and undo
  // what the user set up.
  m_loaded = true;
  updateCaption();
  // The label printer serves this window's jobs only; other printing keeps
  // its own printer. Without an installed printer the labels go to PDF
  // files.
  m_device =
      orvelt::ui::strJobPrinter(getSetting(settingsSection(), QStringLiteral("BookMarkPrinter")));
  if (m_device.isEmpty()) {
    const orvelt::ui::PrinterList printers = orvelt::ui::installedPrinters();
    m_device = printers.names.isEmpty() ? orvelt::ui::strPdfPrinterName() : printers.names.first();
  }
  // subLayOut, printPages and both setup dialogs do nothing until this is true, so it must precede
  // the layout call below.
  m_hasPrinter = true;
  m_paper = defaultPaper(m_device);
  subLayOut();
}

void frmBookMark::subLayOut() {
  if (!m_hasPrinter) return;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  BookMarkShared &s = bookMarkShared();
  s.m_MetaBookMark.clear();
  // A leading 0 lets group k run from entry k-1 plus 1 to entry k; alone it means no groups.
  s.m_arrGroupEnd = {0};
  SpineLabelRequest r = spineLabelRequest(s.m_iMode);
  r.m_iType = s.m_iType;
  r.m_iPrintStart = s.m_iPrintStart;
  r.m_intBeginRow = s.m_intBeginRow;
  r.m_intBeginCol = s.m_intBeginCol;
  r.sizPaperTwips = sizPaperTwips(m_paper);
  switch (s.m_iMode) {
    case SpineLabelTable:
      r.arrLabelText = s.source.arrLabelText;
      break;
    case SpineLabelQueue:
      r.arrQueue = s.source.arrQueue;
      break;
    case SpineLabelCopies:
      r.varLabelCopies = s.source.varLabelCopies;
      break;
    default:
      break;
  }
  if (s.m_iMode >= SpineLabelTable && s.m_iMode <= SpineLabelCopies) {
    const QtTextMeasurer measurer;
    m_layout = layOutSpineLabels(r, measurer);
  } else {
    // For an unknown mode the old layout must go too, or its labels would still show and print.
    m_layout = SpineLabelLayout{};
    m_layout.sizPaperTwips = r.sizPaperTwips;
  }
  s.m_MetaBookMark = m_layout.m_MetaBookMark;
  s.m_arrGroupEnd = m_layout.m_arrGroupEnd;
  const QSizeF paper =
      m_layout.sizPaperTwips.isEmpty() ? QSizeF(r.sizPaperTwips) : m_layout.sizPaperTwips;
  // Twips to inches: 2880 by 1440 gives 2 by 1. Portrait takes the two sides as they are given;
  // Landscape would swap them.
  m_previewPrinter->setPageLayout(
      QPageLayout(QPageSize(paper / 1440.0, QPageSize::Inch, QString(), QPageSize::ExactMatch),
                  QPageLayout::Portrait, QMarginsF()));
  vspBookMark->updatePreview();
  QApplication::restoreOverrideCursor();
  subReportSpineLabelLayout(m_layout);
}

int frmBookMark::currentPage() const {
  return vspBookMark->currentPage();
}

void frmBookMark::showPage(int page) {
  vspBookMark->setCurrentPage(page);
}

// False means nothing was printed or the job did not finish, and the loops in subPrint and
// subPrintByPage stop on it.
bool frmBookMark::printPages(int first, int last, bool withDialog) {
  const int count = pageCount();
  if (count == 0 || !m_hasPrinter) return false;
  orvelt::ui::PrintJob job(m_device, QSizeF(m_layout.sizPaperTwips).toSize(),
                           QString::fromUtf8("书标"));
  job.setParentWidget(this);
  // A PDF file is named when the job is sent: no print dialog asks first.
  if (withDialog && !orvelt::ui::blnIsPdfPrinter(m_device)) {
    job.printer().setFromTo(1, count);
    if (!runPrintDialog(job.printer(), this)) return false;
    // Any other choice in the dialog keeps the caller's range; a fromPage() of 0 is Qt's sign for
    // no range set. Asking for 3 to 20 of 12 pages prints 3 to 12.
    if (job.printer().printRange() == QPrinter::PageRange && job.printer().fromPage() > 0) {
      first = std::max(1, job.printer().fromPage());
      last = std::min(count, job.printer().toPage());
    }
  }
  first = std::max(first, 1);
  last = std::min(last, count);
  if (first > last) return false;
  const SpineLabelLayout *l = &m_layout;
  // The job counts from 0 and `first` from 1: with first = 4, the job's page 0 paints arrPages[3].
  const bool ok = job.print(last - first + 1, [l, first](QPainter &p, int page) {
    paintSpineLabelPage(p, l->arrPages[first - 1 + page]);
  });
  if (!ok && !job.cancelled()) intShowMsg(QStringLiteral("E") + job.error());
  return ok;
}

void frmBookMark::subPrint() {
  if (pageCount() == 0) return;
  const QVector<int> &groups = m_layout.m_arrGroupEnd;
  if (m_layout.blnHasGroups()) {
    // A PDF file a group, the first named, the others numbered beside it.
    const orvelt::ui::PdfRun run;
    // Ends {0, 3, 7} print pages 1 to 3, then 4 to 7, with a paper prompt before each. A 0 after
    // the first entry ends the list early.
    for (int k = 1; k < groups.size() && groups[k] != 0; ++k) {
      showPage(groups[k]);
      if (!blnPaperReady()) return;
      if (!printPages(groups[k - 1] + 1, groups[k], false)) return;
    }
    return;
  }
  printPages(1, pageCount(), true);
}

void frmBookMark::subPrintByPage() {
  // Declared outside the loop so that one run spans all the pages.
  const orvelt::ui::PdfRun run;
  for (int page = 1; page <= pageCount(); ++page) {
    showPage(page);
    if (!blnPaperReady()) return;
    if (!printPages(page, page, false)) return;
  }
}

void frmBookMark::subWebPrint() {
  if (settings().integer(QStringLiteral("BookMarkWebPrint")) != 1) return;
  const QString meta = m_layout.m_MetaBookMark;
  if (meta.isEmpty()) return;
  QString rs;
  for (int i = 0; i < 6; ++i) {
    const int n = letterSource() ? letterSource()() : int(QRandomGenerator::global()->bounded(26));
    // The clamp keeps a replaced letter source inside the alphabet: 0 gives A, 25 and anything
    // above give Z.
    rs += QChar(u'A' + std::clamp(n, 0, 25));
  }
  const QString address =
      strWebPrintAddress(settings().text(QStringLiteral("BookMarkWebPrintUrl")), meta, rs);
  if (address.isEmpty()) {
    intShowMsg(QString::fromUtf8("E书标网络打印尚未配置。"));
    return;
  }
  if (address.size() > kMaxWebAddress) {
    intShowMsg(QString::fromUtf8("I达到打印上限，请减少书标数量"));
    return;
  }
  if (!orvelt::ui::openWebAddress(address))
    intShowMsg(QString::fromUtf8("E无法打开网址：") + address.left(200));
}

void frmBookMark::mnuPageSet_Click() {
  if (!m_hasPrinter) return;
  QPrinter printer(QPrinter::HighResolution);
  printer.setPageLayout(m_paper);
  QPageSetupDialog d(&printer, this);
  if (d.exec() != QDialog::Accepted) return;
  m_paper = printer.pageLayout();
  // Margins from the dialog are dropped, as in defaultPaper, so m_paper stays a bare sheet.
  m_paper.setMargins(QMarginsF());
  subLayOut();
}

void frmBookMark::mnuPrinterSetup_Click() {
  if (!m_hasPrinter) return;
  QPrinter printer(QPrinter::HighResolution);
  printer.setPrinterName(m_device);
  printer.setPageLayout(m_paper);
  QPrintDialog d(&printer, this);
  if (d.exec() != QDialog::Accepted) return;
  // A name that is not an installed printer leaves the device as it was; the paper is taken over
  // either way.
  if (orvelt::ui::installedPrinters().names.contains(printer.printerName()))
    m_device = printer.printerName();
  m_paper = printer.pageLayout();
  m_paper.setMargins(QMarginsF());
  subLayOut();
}

}  // namespace orvelt::printing
