#include "devicelist/FamilyForm.h"

#include <QCloseEvent>
#include <QScreen>
#include <QShowEvent>

// A family window belongs to the main window, as a form owned by it did on the
// original platform: the window manager keeps it above the main window, so a
// click there (Load, Fill, Save) never buries it. An X window manager learns
// the owner only from a window that is not an ordinary top-level one (Qt
// writes WM_TRANSIENT_FOR for dialog-type windows alone); the window is still
// not modal, and keeps its minimise box.
TFamilyForm::TFamilyForm(QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint) {}

TFamilyForm::~TFamilyForm() = default;

void TFamilyForm::closeEvent(QCloseEvent* event) {
  // The instance stays for the next dispatch; subclasses switch the supplies
  // off in their own close handling before this hides the window.
  event->accept();
  hide();
}

void TFamilyForm::showEvent(QShowEvent* event) {
  if (!placed_ && !event->spontaneous()) {
    placed_ = true;
    adjustSize();
    if (QScreen* screen = this->screen()) {
      QRect r = frameGeometry();
      r.moveCenter(screen->availableGeometry().center());
      move(r.topLeft());
    }
  }
  QWidget::showEvent(event);
}
