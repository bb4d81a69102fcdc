/*
 * Keeps one process-wide handler in a function-local static; ShowModal calls it when set,
 * otherwise QDialog::exec.
 */
#include "platform/Modal.h"

#include <QDialog>

namespace platform {
namespace {
ModalHandler& Handler() {
  static ModalHandler handler;
  return handler;
}
}  // namespace

int ShowModal(QDialog& dialog) {
  if (Handler()) return Handler()(dialog);
  return dialog.exec();
}

void SetModalHandler(ModalHandler handler) { Handler() = std::move(handler); }

}  // namespace platform
