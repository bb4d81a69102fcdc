/*
 * Shared handlers of the byte-programmed windows. GuardChip runs the contact check and then the
 * window's virtual GuardPower, and Run uses it as its one guard. ReadRom, BlankClick and
 * VerifyClick each open an Operation and pass the guard. Each then calls the window's ReadPowerUp
 * and ReadPins, checks the current and walks the blocks. The helpers queue pin, bus and supply
 * steps for the windows' erase, security and entry sequences. Passed and CompareFailedSupplies
 * choose which supplies go off when a check ends.
 */
#include "families/mcs51/smbyte/SmByteFrame.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>

#include "devicelist/RadioGroup.h"
#include "families/kit/BlockWalker.h"
#include "link/Ep3.h"
#include "link/LinkGlobals.h"
#include "link/UsbCmd.h"
#include "protocol/CommandBytes.h"

TSmByteFrame::TSmByteFrame(QWidget* parent) : TMcs51Frame(parent) {
  NotConnectedText = "No find VELA programmer!";
  Texts.blankError = "Blank error!";
  Texts.verifyError = "Error!!!";
  Erase->setEnabled(true);
  ID->hide();
  Write->setText("Program");
  GroupBox1->setTitle("Run Item");
  CheckBox3->setText("Program");
  AddressPins = {21, 22, 23, 24, 25, 26, 27, 28};
}

// Sets the same level on each listed pin, in list order; an empty list queues nothing.
void TSmByteFrame::SetPins(std::initializer_list<int> pins, int level) {
  for (int pin : pins) SetPin(level, pin);
}

void TSmByteFrame::VppOn() {
  Ep3->PinHigh(SocketVppPin);
  Ep3->SelectVppPin(SocketVppPin);
}

// A failed contact check returns false before any supply is routed, so GuardPower only runs on a
// chip that passed.
bool TSmByteFrame::GuardChip() {
  if (!ContactCheck()) return false;
  GuardPower();
  return true;
}

void TSmByteFrame::GuardPower() {
  Ep3->SelectGndPin(SocketGndPin);
  Ep3->SelectVccPin(SocketVccPin);
}

QString TSmByteFrame::DeviceLabel() const {
  // Example: "1: SM8951A 4K" loses "1:" and gives " SM8951A 4K", keeping the space; a name of two
  // characters or fewer gives an empty label.
  const std::string name(family::RowName(ChosenRow()));
  return QString::fromStdString(name.size() > 2 ? name.substr(2) : std::string());
}

void TSmByteFrame::StartControls() {
  Erase->setEnabled(true);
  CheckBox1->setEnabled(true);
}

void TSmByteFrame::Passed(const char* text, bool vppOff) {
  if (vppOff) Ep3->SelectVppPin(0);
  Ep3->SelectVccPin(0);
  SetMessage(QString::fromUtf8(text));
  OpAbort = 0;
  ShowProgress(RowLastAddress());
}

void TSmByteFrame::CompareFailedSupplies(bool blank) {
  if (blank) Ep3->SelectVppPin(0);
  Ep3->SelectVccPin(0);
}

RunTable TSmByteFrame::RunItems() {
  RunTable table = TMcs51Frame::RunItems();
  // Only the guard is replaced; the steps and the other settings of the table come from the MCS-51
  // frame.
  table.beforeRun = [this] { return GuardChip(); };
  return table;
}

void TSmByteFrame::EraseSetUp() {
  Ep3->SetBusMode(15);
  SetAddress(0xFFFF);
  UsbPut2(Mcs51Bits::DataOut, 0xFF);
}

void TSmByteFrame::SecuritySetUp(std::uint8_t data) {
  SetAddress(0);
  Ep3->SetBusMode(15);
  UsbPut2(Mcs51Bits::DataOut, data);
}

void TSmByteFrame::ReleaseForEntry() {
  Ep3->SetPinControl(40, 1);
  Ep3->SelectVccPin(0);
  Ep3->SelectClockPin(0);
  Ep3->SetPinControl(18, 1);
}

// Example: counts {1, 2, 4} with item 2 gives 4; item -1 (nothing chosen) or item 3 falls back to
// createdItem, which must itself index counts.
int TSmByteFrame::ChosenCount(std::initializer_list<int> counts, int createdItem) const {
  const int item = RadioGroup1->ItemIndex();
  const int at = item >= 0 && item < static_cast<int>(counts.size()) ? item : createdItem;
  return *(counts.begin() + at);
}

void TSmByteFrame::AuxSupplyReadPins(Access access) {
  Ep3->PinLow(PsenPin);
  Ep3->PinHigh(ProgPin);
  Ep3->PinLow(ProgPin);
  if (access == Access::Read) Ep3->PinHigh(StrobePin);
  SelectAuxSupplyPin(SocketVppPin);
}

void TSmByteFrame::ReadRom() {
  Operation op(*this);
  if (!op || !GuardChip()) return;
  SetMessage("Read...");
  ReadPowerUp();
  ReadPins(Access::Read);
  // A failed current check returns before any block is read or flushed.
  if (!Ep3->CheckCurrent()) return;
  UsbFlush();
  ReadBlocks(VppOffAfter.read);
  UsbFlush();
}

void TSmByteFrame::BlankClick() {
  Operation op(*this);
  if (!op || !GuardChip()) return;
  SetMessage("Blank...");
  ReadPowerUp();
  // Windows with BlankPinsAfterCheck set these pins only after the current check; the others set
  // them before it, so the check runs with them in place.
  if (!BlankPinsAfterCheck) ReadPins(Access::Blank);
  if (!Ep3->CheckCurrent()) return;
  if (BlankPinsAfterCheck) ReadPins(Access::Blank);
  if (BlankBlocks()) Passed(Texts.blankDone, VppOffAfter.blank);
}

void TSmByteFrame::VerifyClick() {
  Operation op(*this);
  if (!op || !GuardChip() || !NeedBufferWindow(NoFileText)) return;
  SetMessage("Verify...");
  ReadPowerUp();
  ReadPins(Access::Verify);
  if (!Ep3->CheckCurrent()) return;
  if (VerifyBlocks()) Passed(Texts.verifyDone, VppOffAfter.verify);
}
