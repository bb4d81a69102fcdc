// Burnix: the control program of the universal device programmer.
#include <QApplication>
#include <QMainWindow>

#include "platform/Paths.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  platform::InitAppDir();
  QMainWindow w;
  w.setWindowTitle(QString::fromUtf8("Burnix  English Version 3.25 "));
  w.resize(800, 600);
  w.show();
  return app.exec();
}
