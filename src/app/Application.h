#pragma once
// The application object: an exception that reaches the event loop is shown
// in a message box and the program goes on.
#include <QApplication>

class TApplication : public QApplication {
  Q_OBJECT
 public:
  TApplication(int& argc, char** argv);
  bool notify(QObject* receiver, QEvent* event) override;
};
