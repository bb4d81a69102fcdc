/*
 * Every event passes through a catch for std::exception, whose message appears in an error box;
 * the event then counts as unhandled.
 */
#include "app/Application.h"

#include <exception>

#include "platform/Dialogs.h"

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& e) {
    platform::Dialogs().MessageDlg(e.what(), platform::DlgType::Error, platform::mbOK);
  }
  return false;
}
