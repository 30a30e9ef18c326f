// Moving between the listed records: first, previous, next and last, each
// once for browsing and once for editing (which first protects unsaved
// edits), automatic browsing at the pace of setting SlidDelay, and the two
// record-number boxes, which always hold the same number.

#include <QApplication>

#include "common/messages.h"
#include "common/settingsregistry.h"
#include "recordwindow/browserules.h"
#include "recordwindow/frmmarcbrowse.h"

namespace rw = orvelt::recordwindow;

namespace {

int slideDelaySetting() {
  const QVariant v = orvelt::settings().value(QStringLiteral("SlidDelay"));
  return v.isValid() ? v.toInt() : orvelt::settingDefault(QStringLiteral("SlidDelay")).toInt();
}

}  // namespace

bool frmMarcBrowse::blnBusy() {
  const QCursor *c = QApplication::overrideCursor();
  return c && c->shape() == Qt::WaitCursor;
}

// Both boxes take the number (they mirror each other), then the record of
// that position shows and the linked windows follow.
void frmMarcBrowse::subMoveTo(int position) {
  QPointer<frmMarcBrowse> self(this);
  if (position >= 1) {
    txtPointer->setText(QString::number(position));
    subShowRecordAt(position);
    if (!self || m_bClosing) return;
  }
  subSyncLinkedWindows();
}

void frmMarcBrowse::GoHome() {
  subMoveTo(1);
}

void frmMarcBrowse::GoPrev() {
  if (blnBusy()) return;
  const int position = rw::intPointerValue(txtPointer->text());
  subMoveTo(position > 1 ? position - 1 : 0);
}

void frmMarcBrowse::GoNext() {
  if (blnBusy()) return;
  const int position = rw::intPointerValue(txtPointer->text());
  subMoveTo(position < m_iMarcTotalNum ? position + 1 : 0);
}

void frmMarcBrowse::GoEnd() {
  if (blnBusy()) return;
  subMoveTo(m_iMarcTotalNum);
}

bool frmMarcBrowse::blnGiveUpEdits() {
  // The simple view is left first: another record would not fit its rows.
  if (blnRefuseInSimpleView()) return false;
  if (!m_bModified) return true;
  QPointer<frmMarcBrowse> self(this);
  const short answer = intShowMsg(QStringLiteral("WCM000"));
  if (!self || m_bClosing || answer != 1) return false;
  m_bModified = false;
  blnKeepRecovery();
  return true;
}

// Save and Audit for the record now shown, without marking it edited: an
// audited record keeps only the audit save.
void frmMarcBrowse::subResetSaveAudit() {
  subSetEditToolState(QStringLiteral("SaveEditBrowse"),
                      m_typCurMarc.strUseFlag != QLatin1String("4"));
  subSetEditToolState(QStringLiteral("AuditEditBrowse"), true);
}

void frmMarcBrowse::GoHomeEdit() {
  if (!blnGiveUpEdits()) return;
  QPointer<frmMarcBrowse> self(this);
  GoHome();
  if (self && !m_bClosing) subResetSaveAudit();
}

void frmMarcBrowse::GoPrevEdit() {
  if (!blnGiveUpEdits() || blnBusy()) return;
  QPointer<frmMarcBrowse> self(this);
  GoPrev();
  if (self && !m_bClosing) subResetSaveAudit();
}

void frmMarcBrowse::GoNextEdit() {
  if (!blnGiveUpEdits() || blnBusy()) return;
  QPointer<frmMarcBrowse> self(this);
  GoNext();
  if (self && !m_bClosing) subResetSaveAudit();
}

void frmMarcBrowse::GoEndEdit() {
  if (!blnGiveUpEdits() || blnBusy()) return;
  QPointer<frmMarcBrowse> self(this);
  GoEnd();
  if (self && !m_bClosing) subResetSaveAudit();
}

void frmMarcBrowse::subToggleSlide(orvelt::ui::KeyedToolBar *bar) {
  connect(tmrSlide, &QTimer::timeout, this, &frmMarcBrowse::tmrSlide_Timer, Qt::UniqueConnection);
  tmrSlide->setInterval(rw::intSlideIntervalMs(slideDelaySetting()));
  auto *button = bar->button(QStringLiteral("Slide"));
  if (tmrSlide->isActive()) {
    tmrSlide->stop();
    if (button) button->setPicture(QStringLiteral("Slide"));
  } else {
    tmrSlide->start();
    if (button) button->setPicture(QStringLiteral("Pause"));
  }
}

void frmMarcBrowse::Slide() {
  subToggleSlide(tbBrowseWindow);
}

void frmMarcBrowse::SlideEdit() {
  if (!blnGiveUpEdits()) return;
  subToggleSlide(tbEditWindow);
}

void frmMarcBrowse::tmrSlide_Timer() {
  // A tick that asks about unsaved edits waits in its box while the timer
  // goes on: the ticks meanwhile are let go.
  if (m_bSlideTick) return;
  m_bSlideTick = true;
  QPointer<frmMarcBrowse> self(this);
  if (!tbBrowseWindow->isHidden())
    GoNext();
  else
    GoNextEdit();
  if (self) m_bSlideTick = false;
}

bool frmMarcBrowse::subPointerKey(QLineEdit *box, int keyAscii) {
  const bool digit = keyAscii >= '0' && keyAscii <= '9';
  if (!digit && keyAscii != 8 && keyAscii != 13) return false;
  if (keyAscii != 13) return true;
  if (blnBusy() || blnRefuseInSimpleView()) return false;
  const int position = rw::intPointerTarget(box->text(), m_iMarcTotalNum);
  box->setText(QString::number(position));
  QPointer<frmMarcBrowse> self(this);
  if (position >= 1) subShowRecordAt(position);
  if (self && !m_bClosing) subSyncLinkedWindows();
  return false;
}

bool frmMarcBrowse::txtPointer_KeyPress(int keyAscii) {
  return subPointerKey(txtPointer, keyAscii);
}
