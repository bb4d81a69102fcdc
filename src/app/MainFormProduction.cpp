// The main window's side of production: the good-chip counter and the
// settings menu items. The work lives with the settings window (tools/).
#include "app/MainForm.h"
#include "tools/Counter.h"
#include "tools/Setting1.h"

void TMainForm::CountSuccess() { CountGoodChip(Edit1); }

void TMainForm::N6Click() {
  if (Setting1) Setting1->ShowPage(TSetting1::PageIncrement);
}

void TMainForm::N7Click() {
  if (Setting1) Setting1->ShowPage(TSetting1::PageOther);
}
