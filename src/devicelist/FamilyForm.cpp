#include "devicelist/FamilyForm.h"

#include <QCloseEvent>

TFamilyForm::TFamilyForm(QWidget* parent) : QWidget(parent, Qt::Window) {}

TFamilyForm::~TFamilyForm() = default;

void TFamilyForm::closeEvent(QCloseEvent* event) {
  // The instance stays for the next dispatch; subclasses switch the supplies
  // off in their own close handling before this hides the window.
  event->accept();
  hide();
}
