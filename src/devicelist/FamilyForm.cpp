#include "devicelist/FamilyForm.h"

#include <QCloseEvent>
#include <QScreen>
#include <QShowEvent>

TFamilyForm::TFamilyForm(QWidget* parent) : QWidget(parent, Qt::Window) {}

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
