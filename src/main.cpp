#include <QApplication>
#include <QLabel>
#include <QMainWindow>

#include "platform/ui/messageboxprompter.h"
#include "version.h"

int main(int argc, char **argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("orvelt"));
  QApplication::setApplicationVersion(QStringLiteral(ORVELT_VERSION_TEXT));
  orvelt::MessageBoxPrompter boxes;
  orvelt::setPrompter(&boxes);

  QMainWindow w;
  w.setWindowTitle(QString::fromUtf8("编目 ") + QStringLiteral(ORVELT_VERSION_TEXT));
  auto *label = new QLabel(QString::fromUtf8("编目客户端：程序正在建设中。"));
  label->setAlignment(Qt::AlignCenter);
  w.setCentralWidget(label);
  w.resize(800, 600);
  w.show();
  return app.exec();
}
