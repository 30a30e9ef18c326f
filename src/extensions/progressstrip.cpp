/*
 * Draws its own pixmaps for a white strip and slides a gradient block across it between two framed
 * caps. The constructor builds the child labels and the timer once and leaves the strip hidden;
 * start shows it and runs the timer, each tick moves the block one step, and stop hides and halts
 * it. The block's own x coordinate is the only record of how far the sweep has got.
 */
#include "extensions/progressstrip.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>

#include "platform/ui/twips.h"

namespace {

using orvelt::ui::twipsToPixels;

QPixmap capPixmap(int w, int h) {
  QPixmap p(w, h);
  p.fill(Qt::white);
  QPainter g(&p);
  g.setPen(QColor(0x7f, 0x9d, 0xb9));
  g.drawRect(0, 0, w - 1, h - 1);
  return p;
}

QPixmap blockPixmap(int w, int h) {
  QPixmap p(w, h);
  QPainter g(&p);
  QLinearGradient grad(0, 0, w, 0);
  grad.setColorAt(0, QColor(0xd7, 0xf0, 0xd7));
  grad.setColorAt(0.5, QColor(0x2e, 0xa0, 0x3c));
  grad.setColorAt(1, QColor(0xd7, 0xf0, 0xd7));
  g.fillRect(0, 0, w, h, grad);
  return p;
}

}  // namespace

ProgressStrip::ProgressStrip(QWidget *parent) : QWidget(parent) {
  setObjectName(QStringLiteral("picProcess"));
  setFixedSize(twipsToPixels(1455), twipsToPixels(255));
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::white);
  setPalette(pal);
  const int capW = twipsToPixels(60);
  imgProcessLeft = new QLabel(this);
  imgProcessLeft->setObjectName(QStringLiteral("imgProcessLeft"));
  imgProcessLeft->setPixmap(capPixmap(capW, height()));
  imgProcessLeft->setGeometry(0, 0, capW, height());
  imgProcessRight = new QLabel(this);
  imgProcessRight->setObjectName(QStringLiteral("imgProcessRight"));
  imgProcessRight->setPixmap(capPixmap(capW, height()));
  imgProcessRight->setGeometry(width() - capW, 0, capW, height());
  imgProcess = new QLabel(this);
  imgProcess->setObjectName(QStringLiteral("imgProcess"));
  imgProcess->setPixmap(blockPixmap(twipsToPixels(330), twipsToPixels(165)));
  // 45 + 165 + 45 = 255 twips, which centres the block vertically in the strip.
  imgProcess->setGeometry(0, twipsToPixels(45), twipsToPixels(330), twipsToPixels(165));
  imgProcess->hide();
  // The caps stay in front of the sweeping picture.
  imgProcessLeft->raise();
  imgProcessRight->raise();
  tmProcess = new QTimer(this);
  tmProcess->setObjectName(QStringLiteral("tmProcess"));
  tmProcess->setInterval(50);
  connect(tmProcess, &QTimer::timeout, this, &ProgressStrip::tmProcess_Timer);
  hide();
}

void ProgressStrip::start() {
  show();
  raise();
  tmProcess->setInterval(20);
  imgProcess->show();
  tmProcess->start();
}

void ProgressStrip::stop() {
  hide();
  // The block keeps its x, so the next start resumes the sweep from there.
  imgProcess->hide();
  tmProcess->stop();
}

void ProgressStrip::tmProcess_Timer() {
  const int x = imgProcess->x();
  // In twips the strip is 1455 wide, so the block wraps once x passes 1355; at -200 the 330-wide
  // block still shows 130 at the left edge, 60 of them under the cap.
  if (x <= width() - twipsToPixels(100))
    imgProcess->move(x + twipsToPixels(15), imgProcess->y());
  else
    imgProcess->move(twipsToPixels(-200), imgProcess->y());
}
