/*
 * Shows a small frameless pop-up at a grid cell, takes a pair of MARC subfields and writes the
 * accepted pair into that grid. ShowNote stores the target, places the window and blocks in exec;
 * meanwhile an event filter on the two boxes sends Enter to boxEnter and Escape to reject.
 * boxEnter writes the pair before it accepts, so the caller finds the result in the grid once
 * ShowNote returns. The target is held as a guarded pointer and may be null.
 */
#include "reports/frmflexprtnode.h"

#include <QApplication>
#include <QFrame>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QVBoxLayout>

#include "common/environment.h"
#include "common/u8.h"
#include "platform/prompter.h"
#include "platform/ui/ogrid.h"
#include "platform/ui/twips.h"
#include "platform/ui/windowrules.h"
#include "reports/core/marccolumns.h"
#include "reports/frmflexprtcustom.h"

namespace orvelt::reports {

using orvelt::ui::OGrid;
using orvelt::ui::twipsToPixels;

namespace {

// The cell's corner in global pixels; the header row and column of the
// grid are its fixed cells.
QPoint cellCorner(const OGrid &g, int row, int col) {
  // A fixed row or column keeps 0, the grid's own edge.
  int x = 0, y = 0;
  const QHeaderView *h = g.horizontalHeader();
  const QHeaderView *v = g.verticalHeader();
  // Header sections leave out the fixed cells: with one fixed column, grid column 3 is section 2.
  // Its viewport position already allows for scrolling.
  if (col >= g.fixedCols())
    x = v->width() + h->sectionViewportPosition(col - g.fixedCols());
  if (row >= g.fixedRows())
    y = h->height() + v->sectionViewportPosition(row - g.fixedRows());
  return g.mapToGlobal(QPoint(x + g.frameWidth(), y + g.frameWidth()));
}

}  // namespace

int frmFlexPrtNode::intCheckSubFieldSpec(const QString &text) {
  // The full name is needed: inside the class the bare name means this member, which would call
  // itself without end.
  return orvelt::reports::intCheckSubFieldSpec(text.trimmed());
}

frmFlexPrtNode::frmFlexPrtNode(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmFlexPrtNode"));
  setWindowTitle(varGetSysPara(1).toString());
  setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
  // Whoever opens the pop-up deletes it after ShowNote; deleting on close as well would destroy it
  // twice.
  setAttribute(Qt::WA_DeleteOnClose, false);
  setAutoFillBackground(true);
  QPalette p = palette();
  p.setColor(QPalette::Window, p.color(QPalette::Button));
  setPalette(p);

  frmCnt = new QFrame(this);
  frmCnt->setObjectName(QStringLiteral("frmCnt"));
  frmCnt->setFrameShape(QFrame::NoFrame);
  const char *captions[3] = {"CN_Marc：", "在此输入Marc子字段名：", "US_Marc："};
  for (int i = 0; i < 3; ++i) {
    auto *l = new QLabel(u8(captions[i]), frmCnt);
    l->setObjectName(QStringLiteral("lbl"));
    l->setProperty("index", i);
    lbl.push_back(l);
  }
  txtCN = new QLineEdit(frmCnt);
  txtCN->setObjectName(QStringLiteral("txtCN"));
  txtUS = new QLineEdit(frmCnt);
  txtUS->setObjectName(QStringLiteral("txtUS"));
  for (QLineEdit *box : {txtCN, txtUS}) {
    box->setMaxLength(4);
    box->installEventFilter(this);
  }
  lbl[0]->setBuddy(txtCN);
  lbl[2]->setBuddy(txtUS);
  auto *g = new QGridLayout(frmCnt);
  g->setContentsMargins(twipsToPixels(60), twipsToPixels(45), twipsToPixels(60), twipsToPixels(45));
  g->setVerticalSpacing(twipsToPixels(45));
  // The labels' indexes do not follow the layout: 1 is the line across the top, 0 and 2 stand
  // before their boxes.
  g->addWidget(lbl[1], 0, 0, 1, 2);
  g->addWidget(lbl[0], 1, 0);
  g->addWidget(txtCN, 1, 1);
  g->addWidget(lbl[2], 2, 0);
  g->addWidget(txtUS, 2, 1);
  auto *outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(frmCnt);
  // 2100 by 1080 twips, or what the texts need in a larger font.
  const QSize design = twipsToPixels(QSize(2100, 1080));
  resize(design.expandedTo(sizeHint()));
}

void frmFlexPrtNode::ShowNote(OGrid *grid, int row, int col) {
  m_grid = grid;
  m_row = row;
  m_col = col;
  // Without a grid the pop-up still runs, unplaced, and an accepted pair is written nowhere.
  if (grid) {
    const QPoint at = cellCorner(*grid, row, col) + QPoint(twipsToPixels(200), twipsToPixels(400));
    QRect r(at, size());
    const QScreen *screen = grid->screen() ? grid->screen() : QGuiApplication::primaryScreen();
    if (screen) r = orvelt::ui::rcFitFrame(r, screen->availableGeometry());
    move(r.topLeft());
  }
  txtCN->setFocus();
  exec();
}

// Both keys are consumed here, so the dialog's own handling of Enter and Escape does not act on
// them a second time.
bool frmFlexPrtNode::eventFilter(QObject *watched, QEvent *event) {
  if (event->type() == QEvent::KeyPress && (watched == txtCN || watched == txtUS)) {
    const int key = static_cast<QKeyEvent *>(event)->key();
    if (key == Qt::Key_Escape) {
      reject();
      return true;
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      boxEnter(static_cast<QLineEdit *>(watched));
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

bool frmFlexPrtNode::event(QEvent *event) {
  // Clicking elsewhere closes it, as a pop-up; its own message does not.
  if (event->type() == QEvent::WindowDeactivate && isVisible() && !m_inMessage) reject();
  return QDialog::event(event);
}

// The two boxes are judged together, whichever of them Enter was pressed in.
void frmFlexPrtNode::boxEnter(QLineEdit *box) {
  const QString cn = txtCN->text(), us = txtUS->text();
  if (blnSpecPairAccepted(cn, us)) {
    // The guarded pointer is null if the grid was destroyed meanwhile.
    if (m_grid) {
      // A marked set-up row gets the pair in the very cell. Otherwise the grid is a report grid
      // and the pair goes to row 1 of the column, whatever m_row says, with the mark in front;
      // subReadGrid takes the hidden title from there.
      if (blnIsNewFieldRow(*m_grid, m_row))
        m_grid->setTextMatrix(m_row, m_col, strSpecPair(cn, us));
      else
        m_grid->setTextMatrix(1, m_col, QString::fromLatin1(kMarcColumnMark) + strSpecPair(cn, us));
    }
    m_iAccepted = 1;
    accept();
    return;
  }
  PromptRequest req;
  req.type = u'E';
  req.icon = PromptIcon::Error;
  req.title = varGetSysPara(1).toString();
  req.text = u8("Marc子字段格式错误!");
  req.buttons = PromptButtons::OkCancel;
  req.defaultAnswer = AnswerOk;
  // The message takes the activation from the pop-up; without this flag event() would reject it
  // while the question is still open.
  m_inMessage = true;
  const PromptAnswer a = prompter().ask(req);
  m_inMessage = false;
  // OK empties only the box Enter was pressed in and lets the user try again; any other answer
  // closes the pop-up with the target unchanged.
  if (a == AnswerOk) {
    box->clear();
    box->setFocus();
  } else {
    reject();
  }
}

}  // namespace orvelt::reports
