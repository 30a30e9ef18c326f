/*
 * Drives the call-number box of the copy dialogs: function keys fill the box, and confirming
 * stores, changes or deletes the number. F1 and the group keys draw a class serial, which locks
 * its row of max_class_serial in a drawing, a transaction on a connection of its own, and keeps it
 * open while the user edits. cmdCallNoOK_Click then stores the number and raises the maximum
 * inside that same transaction, so both are kept or dropped together. Loading or closing the form,
 * changing the mode or opening the class chooser rolls an open drawing back. Failures are recorded
 * before a rollback and shown only after the drawing's connection has been left.
 */
#include "holdings/callno/callnumberframe.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>

#include <algorithm>

#include "common/dblike.h"
#include "common/codetables.h"
#include "common/dbdrawing.h"
#include "common/dbstatement.h"
#include "common/dbtransaction.h"
#include "common/environment.h"
#include "common/errorreport.h"
#include "common/locations.h"
#include "common/messages.h"
#include "common/rights.h"
#include "common/settingsregistry.h"
#include "common/sitesettings.h"
#include "common/strutil.h"
#include "holdings/callno/authornumber.h"
#include "holdings/callno/frmclsmanauthormodal.h"
#include "holdings/callno/frmclsmanmodal.h"
#include "marc/holdings906.h"
#include "marc/iso2709.h"
#include "marc/marckeys.h"

namespace orvelt::callno {
namespace {

// The value intShiftOf gives for Ctrl alone. It is compared for equality, so Ctrl+Shift, which
// gives 3, is not a frame key.
constexpr int kShiftCtrl = 2;

// The record of a failure, taken before the drawing connection is left and
// reported after, so that no message box (and no timer it lets run) finds
// the layer on the drawing's connection.
struct Failure {
  DbSharedState state;
  bool lost = false;
};

Failure takeFailure() {
  return {saveDbSharedState(), false};
}

void report(const Failure &f, bool drawingLost) {
  // The state goes back first: a rollback may have changed it since the failure, and
  // LIB_ReportError takes no arguments and depends on it.
  restoreDbSharedState(f.state);
  if (drawingLost) {
    // Not the main connection: no reconnecting, the next drawing opens a
    // new one.
    LIB_WriteLogFile(QStringLiteral("cmdCallNoOK_Click"), f.state.strErrText);
    LIB_DB_ClearError();
    intShowMsg(QStringLiteral("EBM752"));
    return;
  }
  LIB_ReportError();
}

// *ok tells a failed query from one without matches; both return an empty list.
QStringList callNumbersLike(const QString &prefix, bool *ok) {
  DbStatement st = DbStatement::sql(u"SELECT call_no FROM call_no_lst WHERE call_no like ");
  st.like(likePattern(prefix, LikeWildcards::Kept));
  typSelectResult r;
  g_intDbRet = LIB_DB_Select(st, r);
  *ok = g_intDbRet >= 0;
  QStringList out;
  out.reserve(r.lngRecordCount);
  for (int i = 0; i < r.lngRecordCount; ++i) out << r.text(0, i);
  return out;
}

// ASCII digits only, where QChar::isDigit would also accept the digits of other scripts.
bool isDigit(QChar c) {
  return c >= u'0' && c <= u'9';
}

}  // namespace

QString strCallNoSeparator() {
  return varGetSysPara(20).toString().left(1);
}

QString strAuthorSerialSeparator() {
  const SettingValues &s = orvelt::settings();
  // The hyphen stands in only when the setting is absent; a value that is present is used as it
  // is.
  return s.contains(QStringLiteral("BM_AuthDiv")) ? s.text(QStringLiteral("BM_AuthDiv"))
                                                  : QStringLiteral("-");
}

// Returns base itself when no number begins with it and startAtOne is false, otherwise base with
// the first free serial. If "X/W1" and "X/W1-1" are in use, the answer is "X/W1-2". Being taken
// goes by the beginning, so "X/W1-10" alone also blocks "X/W1-1". The list is passed by value
// because it is sorted here.
QString strFreeAuthorSerial(const QString &base, const QString &separator, QStringList callNumbers,
                            bool startAtOne) {
  std::sort(callNumbers.begin(), callNumbers.end());
  // Every number that begins with a candidate sorts at or just after it.
  const auto taken = [&](const QString &candidate) {
    const auto it = std::lower_bound(callNumbers.cbegin(), callNumbers.cend(), candidate);
    return it != callNumbers.cend() && it->startsWith(candidate);
  };
  if (!startAtOne && !taken(base)) return base;
  for (qint64 n = 1;; ++n) {
    const QString candidate = base + separator + QString::number(n);
    if (!taken(candidate)) return candidate;
  }
}

// Translates Qt keys into the numeric codes that txtCallNoEdit_KeyDown tests: F1 to F12 become 112
// to 123 and the digits 48 to 57. Keypad digits get 96 to 105 and therefore never count as group
// keys. Other keys give 0.
int intKeyCodeOf(int qtKey, Qt::KeyboardModifiers modifiers) {
  if (qtKey == Qt::Key_Return || qtKey == Qt::Key_Enter) return 13;
  if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F12) return 112 + (qtKey - Qt::Key_F1);
  if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
    return (modifiers & Qt::KeypadModifier) ? 96 + (qtKey - Qt::Key_0) : 48 + (qtKey - Qt::Key_0);
  return 0;
}

int intShiftOf(Qt::KeyboardModifiers modifiers) {
  return ((modifiers & Qt::ShiftModifier) ? 1 : 0) | ((modifiers & Qt::ControlModifier) ? 2 : 0) |
         ((modifiers & Qt::AltModifier) ? 4 : 0);
}

CallNumberFrameController::CallNumberFrameController(CopyDialog dialog, CallNumberFrameHost *host)
    : m_dialog(dialog), m_host(host) {
  // Both windows are opened through stored functions, set here to the real dialogs, so the key and
  // button handlers do not call them directly.
  m_openBrowser = [](QWidget *parent, const QString &callNo, int mode, const QString &text) {
    showAuthorBrowser(parent, callNo, mode, text);
  };
  m_openChooser = [](QWidget *parent, const QString &text, const QString &docType,
                     const QString &clsId) {
    return strChooseClassSerial(parent, text, docType, clsId);
  };
}

CallNumberFrameController::~CallNumberFrameController() {
  // A drawing left open would go on holding its row lock after the frame is gone.
  endDrawing();
}

bool CallNumberFrameController::blnDrawingHeld() const {
  // The stored id alone is not enough, because beginning another drawing ends this one without the
  // frame being told.
  return m_drawing > 0 && blnDrawingOpen(m_drawing);
}

void CallNumberFrameController::endDrawing() {
  if (blnDrawingHeld()) LIB_DB_RollbackDrawing();
  m_drawing = 0;
}

// Forgets the drawn serial along with its lock, so that a later confirmation cannot raise a
// maximum it no longer holds.
void CallNumberFrameController::Form_Load() {
  endDrawing();
  m_blnSerialDrawn = false;
}

void CallNumberFrameController::optMode_Click() {
  endDrawing();
  m_blnSerialDrawn = false;
}

void CallNumberFrameController::Form_Unload() {
  endDrawing();
}

void CallNumberFrameController::F_Click(int n) {
  // Button n stands for key Fn: 1 gives 112 and 12 gives 123.
  txtCallNoEdit_KeyDown(111 + n, 0);
}

// Returns true when the key belongs to the frame, whether or not its action changed the box. F1
// draws from group "01", F2 to F4 form author numbers and serials, and the remaining keys name
// their group by arithmetic: F5 (116) gives "02", F12 (123) "09", Ctrl+0 (48) "10" and Ctrl+9 (57)
// "19".
bool CallNumberFrameController::txtCallNoEdit_KeyDown(int keyCode, int shift) {
  const bool frameKey = keyCode == 13 || (keyCode >= 112 && keyCode <= 123) ||
                        (keyCode >= 48 && keyCode <= 57 && shift == kShiftCtrl);
  if (!frameKey) return false;
  if (keyCode == 13)
    cmdCallNoOK_Click();
  else if (keyCode == 115)
    perAuthorSerial();
  else if (keyCode == 112)
    drawSerial(QStringLiteral("01"), true);
  else if (keyCode == 113)
    authorNumber();
  else if (keyCode == 114)
    cutterNumber();
  else if (keyCode >= 116)
    drawSerial(QStringLiteral("%1").arg(keyCode - 114, 2, 10, QLatin1Char('0')), false);
  else
    drawSerial(QString::number(keyCode - 38), false);
  return true;
}

void CallNumberFrameController::txtCallNoEdit_Change() {
  const QString text = m_host->callNoText();
  m_host->setConfirmEnabled(!text.isEmpty());
  // Looks up the circulation type by the trimmed capitals, the form the box takes when it loses
  // the focus, so the row does not depend on how the text was typed.
  m_host->setCircTypeRow(
      intCircTypeIndex(strGetCircTypeByClass(m_host->schemeId(), text.trimmed().toUpper())));
}

void CallNumberFrameController::txtCallNoEdit_LostFocus() {
  const QString text = m_host->callNoText();
  const QString upper = text.trimmed().toUpper();
  if (upper != text) m_host->setCallNoText(upper);
}

// Puts the part before the separator into strCls. With "/" as separator, "A/B/3" gives "A", or
// "A/B" when the last separator counts. Without a separator it returns false and strCls holds the
// whole text; the callers then stop.
bool CallNumberFrameController::takeClassNumber(bool lastSeparator) {
  const QString upper = m_host->callNoText().toUpper();
  if (upper != m_host->callNoText()) m_host->setCallNoText(upper);
  strCls = upper;
  const QString sep = strCallNoSeparator();
  const qsizetype at = sep.isEmpty()   ? -1
                       : lastSeparator ? strCls.lastIndexOf(sep)
                                       : strCls.indexOf(sep);
  if (at < 0) return false;
  strCls = strCls.left(at);
  return true;
}

QString CallNumberFrameController::captionForGroup(bool isF1) const {
  const QString name = strClsGroupName(m_strSerialGroup);
  if (m_dialog == CopyDialog::ItemEdit) return QString::fromUtf8("分配索书号      分组:") + name;
  return isF1 ? QString::fromUtf8("分配索书号      ") + name : QString::fromUtf8("回溯   ") + name;
}

// Locks the maximum of the class, shows the next number and leaves the drawing open for
// cmdCallNoOK_Click. The maximum itself is not raised here, so a number that is never confirmed
// uses up no serial. afterAdding marks the second run after a class was added and keeps the
// question from being asked twice.
void CallNumberFrameController::drawSerial(const QString &group, bool isF1, bool afterAdding) {
  if (isF1) {
    if (!takeClassNumber(siteVariant() == SiteVariant::ClassToLastSeparator)) return;
    m_strSerialGroup = group;
    m_host->setCaption(captionForGroup(true));
  } else {
    m_strSerialGroup = group;
    // A key whose group is not set up does nothing further.
    if (intArrayIndex(g_arrClsGroup, group) < 0) return;
    m_host->setCaption(captionForGroup(false));
    if (!takeClassNumber(false)) return;
  }
  // A drawing still open, this frame's or another's, is ended first.
  m_drawing = LIB_DB_BeginDrawing();
  if (m_drawing < 0) {
    m_drawing = 0;
    const Failure f = takeFailure();
    report(f, blnDrawingConnectionLost());
    return;
  }
  typSelectResult row;
  bool failed = false, timedOut = false, lost = false;
  Failure failure;
  {
    // Sends the statements of this block to the drawing's connection. It is left before any
    // message appears.
    DbDrawingScope onDrawing(m_drawing);
    DbStatement st = DbStatement::sql(
        u" SELECT doc_type_code,cls_id,cls_no,class_prefix,max_serial,postfix FROM "
        u"max_class_serial  WHERE cls_id=");
    st.text(m_host->schemeId()).append(u" AND doc_type_code=").text(m_strDocType);
    st.append(u" AND cls_no=").text(strCls).append(u" AND grp_code=").text(m_strSerialGroup);
    // The lock on the row lasts until the drawing is committed or rolled back, which keeps two
    // users from getting the same serial.
    st.append(strSqlForUpdate());
    g_intDbRet = LIB_DB_Select(st, row);
    if (g_intDbRet < 0) {
      failed = true;
      timedOut = g_lngErrNo == 54;
      failure = takeFailure();
    }
    onDrawing.leave();
    lost = failed && blnDrawingConnectionLost();
  }
  // Without a row there is nothing to hold, so the drawing ends before the user is asked; adding
  // the class runs in a transaction of its own.
  if (failed || row.lngRecordCount == 0) {
    LIB_DB_RollbackDrawing();
    m_drawing = 0;
    if (failed) {
      // The class is being drawn elsewhere past the lock limit, or the
      // drawing's connection is gone: said so. Other failures end the key
      // without a message, the box keeping its text.
      if (lost) {
        report(failure, true);
      } else if (timedOut) {
        LIB_DB_ClearError();
        intShowMsg(QStringLiteral("EBM751"));
      } else {
        LIB_DB_ClearError();
      }
      return;
    }
    // The class just added gives its first serial at once: one key, as the
    // cataloguer meant it.
    if (!afterAdding && subAskAddClassSerial()) drawSerial(group, isF1, true);
    return;
  }
  // Confirming needs the row, the group and the old maximum as they were at the draw. The group is
  // kept separately because a later key overwrites m_strSerialGroup even when it draws nothing.
  m_varSerialRow = row;
  m_strDrawnGroup = m_strSerialGroup;
  m_strMaxSerial = row.text(4, 0);
  m_host->setCallNoText(strCls + strCallNoSeparator() + strNextNumber(m_strMaxSerial) +
                        row.text(5, 0));
  m_blnSerialDrawn = true;
}

bool CallNumberFrameController::subAskAddClassSerial() {
  // Adding the class is how the work goes on: Return adds it.
  const QString question =
      QStringLiteral("S") + QString::fromUtf8("未检索到") + strClsGroupName(m_strSerialGroup) +
      QLatin1Char(' ') + m_host->schemeText() + QLatin1Char(' ') + strDocTypeName(m_strDocType) +
      QLatin1Char(' ') + strCls + QString::fromUtf8("类的最大号") + QStringLiteral("\r\n") +
      QString::fromUtf8("是否在分类种次表中新增该分类？");
  if (intShowMsg(question) != 1) return false;
  // The parameters go by position: document type, scheme, class, prefix, maximum, postfix and
  // group. The maximum starts at "0", so the draw that follows gives the first serial.
  DbStatement call = DbStatement::call(QStringLiteral("INSERT_max_class_serial"));
  call.text(m_strDocType).text(m_host->schemeId()).text(strCls).text(QString());
  call.text(QStringLiteral("0")).text(QString()).text(m_strSerialGroup);
  DbTransaction tx;
  if (!tx.begun()) {
    LIB_ReportError();
    return false;
  }
  g_intDbRet = LIB_DB_Run(call);
  if (g_intDbRet < 0) {
    // The error is recorded before the rollback, which may replace it.
    const Failure f = takeFailure();
    tx.rollback();
    report(f, false);
    return false;
  }
  if (tx.commit() < 0) {
    LIB_ReportError();
    return false;
  }
  return true;
}

// Replaces the part after the class number by a fixed mark or by the author's number.
void CallNumberFrameController::authorNumber() {
  if (!takeClassNumber(false)) return;
  const SiteVariant variant = siteVariant();
  const QString sep = strCallNoSeparator();
  if (variant == SiteVariant::LetterMark && m_strDocType == QLatin1String("03")) {
    m_host->setCallNoText(strCls + sep + QStringLiteral("JA"));
  } else if (variant == SiteVariant::LetterMark && m_strDocType == QLatin1String("05")) {
    m_host->setCallNoText(strCls + sep + QStringLiteral("KO"));
  } else {
    const std::optional<QString> number =
        strAuthorNumber(strCls, strAuthor, strAuthorPY, strMarcType, variant);
    // A lookup inside strAuthorNumber may fail and still leave a usable text, so the error state
    // is cleared in either case. Without a number the box stays as it is.
    LIB_DB_ClearError();
    if (!number) return;
    m_host->setCallNoText(*number);
  }
  // A letter mark is shared by many authors, so a serial is added at once: "X/JA" becomes "X/JA-1"
  // when nothing blocks it.
  if (variant == SiteVariant::LetterMark) perAuthorSerial();
}

// Any type other than "C" selects the rule for non-Chinese headings, whatever the record's own
// type, and it works on strCNCart. Pinyin is not needed there.
void CallNumberFrameController::cutterNumber() {
  if (!takeClassNumber(false)) return;
  const std::optional<QString> number =
      strAuthorNumber(strCls, strCNCart, QString(), QStringLiteral("U"));
  LIB_DB_ClearError();
  if (number) m_host->setCallNoText(*number);
}

// Makes the number in the box unique among the stored ones by adding a serial where needed. An
// unused "X/W715" stays as it is; a used one becomes "X/W715-1". The text must contain the
// separator, or nothing happens.
void CallNumberFrameController::perAuthorSerial() {
  QString s = m_host->callNoText().trimmed().toUpper();
  if (s != m_host->callNoText()) m_host->setCallNoText(s);
  const QString sep = strCallNoSeparator();
  if (sep.isEmpty() || !s.contains(sep)) return;
  const QString div = strAuthorSerialSeparator();
  bool ok = false;
  if (siteVariant() == SiteVariant::LetterMark) {
    // Another record under the same author heading with a number beginning
    // so: the browser shows them instead of a serial.
    QString key = strTrimBlanksDbcs(strNormalizeKey(strAuthor.trimmed().toUpper()));
    // The heading is cut to the length of the stored index keys, because the comparison below is
    // for equality and a longer key would never match.
    key = key.left(intTextFitBytes(key, g_intIdxKeyLen));
    DbStatement st = DbStatement::sql(
        u"SELECT distinct marc_rec_no from marc_idx   where marc_idx_grp='03' and marc_idx_cont "
        u"=");
    st.stored(strNormalizeKey(key));
    st.append(strMarcType == QLatin1String("C")
                  ? u" and marc_data_code in ('701a','711a','721a') "
                  : u" and marc_data_code in ('100a','110a','111a','130a') ");
    st.append(u"    and marc_rec_no in (select marc_rec_no FROM call_no_lst WHERE call_no like ");
    st.like(likePattern(s, LikeWildcards::Kept)).append(u")");
    typSelectResult others;
    g_intDbRet = LIB_DB_Select(st, others);
    if (g_intDbRet < 0) {
      LIB_DB_ClearError();
      return;
    }
    if (others.lngRecordCount > 0) {
      m_openBrowser(m_host->window(), QString(), 2, strAuthor);
      return;
    }
    const QStringList used = callNumbersLike(s, &ok);
    if (!ok) {
      LIB_DB_ClearError();
      return;
    }
    // The serial starts at 1 here even if the bare mark is unused. The common step below then
    // checks the new text once more and keeps it if it is free.
    s = strFreeAuthorSerial(s, div, used, true);
  }
  const QStringList used = callNumbersLike(s, &ok);
  if (!ok) {
    LIB_DB_ClearError();
    return;
  }
  m_host->setCallNoText(strFreeAuthorSerial(s, div, used, false));
}

void CallNumberFrameController::cmdClsMan_Click() {
  // Its row commands would wait on the lock of our own drawing.
  endDrawing();
  // Cancelling the chooser returns an empty text and leaves the box alone.
  const QString chosen =
      m_openChooser(m_host->window(), m_host->callNoText(), m_strDocType, m_host->schemeId());
  if (!chosen.isEmpty()) m_host->setCallNoText(chosen);
}

void CallNumberFrameController::cmdAuthMan_Click() {
  m_openBrowser(m_host->window(), m_host->callNoText(), 0, QString());
}

// Mode 2 deletes the number, mode 1 changes it and any other mode adds it. The statement, the
// workload, the log and a raised maximum share one transaction; the record's list is reloaded only
// after the commit.
void CallNumberFrameController::cmdCallNoOK_Click() {
  if (!blnCheckRight(QStringLiteral("2007"), 0, true)) return;
  m_host->setCaption(m_dialog == CopyDialog::CreateItem ? QString::fromUtf8("回溯")
                                                        : QString::fromUtf8("分配索书号"));
  const QString t = strStripControlChars(m_host->callNoText().toUpper());
  const int mode = m_host->operationMode();
  // In the ItemEdit dialog, changing or deleting needs a number chosen from the list; adding does
  // not.
  if (mode != 0 && m_dialog == CopyDialog::ItemEdit && !m_host->callNoEditChosen()) return;
  const QString old = m_host->callNoEditText();

  // With a drawing open its connection takes every statement, so the number,
  // the raised maximum, the log and the workload end with its lock.
  // The guard takes over the drawing's transaction; without one it is a
  // transaction of its own, or a level of the caller's.
  DbDrawingScope onDrawing(blnDrawingHeld() ? m_drawing : 0);
  DbTransaction tx;
  // The order matters: record the error, roll back, leave the drawing's connection, then report.
  // rollback is false where beginning or committing failed.
  const auto fail = [&](bool rollback) {
    const Failure f = takeFailure();
    if (rollback) tx.rollback();
    onDrawing.leave();
    report(f, blnDrawingConnectionLost());
  };
  if (!tx.begun()) {
    fail(false);
    return;
  }
  const QString cls = m_host->schemeId(), grd = m_host->lendGrade(), circ = m_host->circType();
  if (mode == 2) {
    DbStatement del = DbStatement::call(QStringLiteral("delete01_call_no_lst"));
    del.text(t);
    if (LIB_DB_Run(del) < 0) {
      fail(true);
      return;
    }
    intAddWorkerJobQty(QStringLiteral("219"), 1, 0, 0);
    intWriteOperLog(QStringLiteral("20019"), m_strMarcNo, {}, {}, t);
    if (tx.commit() < 0) {
      fail(false);
      return;
    }
    onDrawing.leave();
    m_host->reloadRecordCallNos();
    return;
  }
  bool renamed = false;
  if (mode == 1) {
    renamed = t != old;
    // A rename uses the procedure that finds the row by its old number and takes the new one as an
    // extra last parameter. With the number unchanged, t itself is the key.
    DbStatement call = DbStatement::call(renamed ? QStringLiteral("update02_call_no_lst")
                                                 : QStringLiteral("update01_call_no_lst"));
    call.text(renamed ? old : t).text(cls).text(grd).text(circ).text(m_strMarcNo);
    for (int i = 0; i < 6; ++i) call.null();
    if (renamed) call.text(t);
    if (LIB_DB_Run(call) < 0) {
      fail(true);
      return;
    }
    intAddWorkerJobQty(QStringLiteral("218"), 1, 0, 0);
    intWriteOperLog(QStringLiteral("20018"), m_strMarcNo, {}, {}, t, renamed ? old : QString());
  } else {
    DbStatement call = DbStatement::call(QStringLiteral("insert_call_no_lst"));
    call.text(t).text(cls).text(grd).text(circ).text(m_strMarcNo);
    for (int i = 0; i < 6; ++i) call.number(0);
    if (LIB_DB_Run(call) < 0) {
      fail(true);
      return;
    }
    intAddWorkerJobQty(QStringLiteral("211"), 1, 0, 0);
    intWriteOperLog(QStringLiteral("20011"), m_strMarcNo, {}, {}, t);
  }

  if (m_blnSerialDrawn) {
    const typSelectResult &r = m_varSerialRow;
    const QString clsNo = r.text(2, 0);
    const QString sep = strCallNoSeparator();
    // The maximum is raised from a number of the drawn class only: a number
    // typed over into another class is stored and leaves the maximum alone.
    if (!sep.isEmpty() && t.startsWith(clsNo + sep)) {
      // Takes the part after class and separator and drops what follows its first run of digits.
      // For class "X", "X/13A" gives "13" and "X/W13A" gives "W13". Under SerialAfterThreeDash a
      // leading "3-" is stepped over, so "3-13A" gives "3-13" and not "3".
      QString b = t.mid(clsNo.size() + sep.size());
      const qsizetype p =
          siteVariant() == SiteVariant::SerialAfterThreeDash && b.startsWith(QLatin1String("3-"))
              ? 2
              : 0;
      qsizetype i = p;
      while (i < b.size() && !isDigit(b[i])) ++i;
      while (i < b.size() && isDigit(b[i])) ++i;
      if (i < b.size()) b.truncate(i);
      // Both numbers are compared from the same offset: "3-12" and "3-13" compare as 12 and 13,
      // where without it both would read as 3. A smaller number typed over the drawn one is stored
      // but does not lower the maximum.
      if (lngFirstInteger(m_strMaxSerial.mid(p)) <= lngFirstInteger(b.mid(p))) {
        DbStatement raise = DbStatement::call(QStringLiteral("update01_max_class_serial"));
        raise.text(r.text(0, 0)).text(r.text(1, 0)).text(clsNo).text(r.text(3, 0));
        // Passes the maximum read at the draw along with the new one, and the group of the draw
        // rather than that of the last key.
        raise.text(m_strMaxSerial).text(b).text(r.text(5, 0)).text(m_strDrawnGroup);
        if (LIB_DB_Run(raise) < 0) {
          fail(true);
          return;
        }
      }
    }
  }
  m_blnSerialDrawn = false;
  if (tx.commit() < 0) {
    // The flag comes back when the commit fails, so a repeated confirmation still goes through the
    // raise.
    m_blnSerialDrawn = true;
    fail(false);
    return;
  }
  onDrawing.leave();
  // The commit has ended the drawing and its lock, so the id is dropped without a rollback.
  m_drawing = 0;
  // The copy's own call number follows its rename once the rename is stored.
  if (renamed && old == m_strCallNo) m_strCallNo = t;
  m_host->reloadRecordCallNos();
}

// Routes the box's keys, its loss of focus and its text changes to the controller. The filter is a
// child of the box and goes with it, but the controller is held by a plain pointer and must
// outlive the box.
void connectCallNumberBox(QLineEdit *box, CallNumberFrameController *controller) {
  class Filter : public QObject {
   public:
    Filter(QLineEdit *box, CallNumberFrameController *c) : QObject(box), m_c(c) {}
    bool eventFilter(QObject *, QEvent *e) override {
      if (e->type() == QEvent::ShortcutOverride || e->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(e);
        const int code = intKeyCodeOf(k->key(), k->modifiers());
        const int shift = intShiftOf(k->modifiers());
        // Must match the test in txtCallNoEdit_KeyDown: a key accepted only here would be
        // swallowed without effect.
        const bool frameKey = code == 13 || (code >= 112 && code <= 123) ||
                              (code >= 48 && code <= 57 && shift == kShiftCtrl);
        if (!frameKey) return false;
        // Claimed before any shortcut sees it, then handled as typed.
        if (e->type() == QEvent::ShortcutOverride) {
          e->accept();
          return true;
        }
        m_c->txtCallNoEdit_KeyDown(code, shift);
        return true;
      }
      // Returns false afterwards, so the box still handles its own loss of focus.
      if (e->type() == QEvent::FocusOut) m_c->txtCallNoEdit_LostFocus();
      return false;
    }

   private:
    CallNumberFrameController *m_c;
  };
  box->installEventFilter(new Filter(box, controller));
  QObject::connect(box, &QLineEdit::textChanged, box,
                   [controller] { controller->txtCallNoEdit_Change(); });
}

}  // namespace orvelt::callno
