#pragma once
// Modal dialogs go through one hook, so tests can play the user: fill the
// dialog's edits and press its buttons instead of running a nested event loop.
#include <functional>

class QDialog;

namespace platform {

// Runs the dialog modally (QDialog::exec) or hands it to the installed
// handler; returns the dialog's result (QDialog::Accepted / Rejected).
int ShowModal(QDialog& dialog);

using ModalHandler = std::function<int(QDialog&)>;
// An empty handler restores exec().
void SetModalHandler(ModalHandler handler);

}  // namespace platform
