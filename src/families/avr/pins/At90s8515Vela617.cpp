/*
 * Drives AT90S4414, 8515, 4434 and 8535 through TAvrPinFrame without loading a bitstream:
 * StartPackage is empty, the data byte goes on port 0, and reads are sampled with BusSample. The
 * 40-pin rows use ground 20, while the 4434 and 8535 rows use ground 11 and another pin set, wired
 * to the socket as ConvertTable shows. EnterProgramMode sets the supplies itself as StartLevels
 * does. LockEntersAgain makes each lock write re-enter first, and AfterReadFlash follows a flash
 * read with a fuse and lock read that refreshes the boxes.
 */
#include "families/avr/pins/At90s8515Vela617.h"

#include <QPushButton>
#include <array>

#include "devicelist/Selection.h"
#include "link/Ep3.h"
#include "link/UsbCmd.h"
#include "platform/Dialogs.h"
#include "protocol/CommandBytes.h"

// Set by the constructor; the destructor clears it only while it still points at the instance
// being destroyed.
TAt90s8515x_vela617* At90s8515x_vela617 = nullptr;

BURNIX_FAMILY_WINDOW("AT90S8515S", TAt90s8515x_vela617)

namespace {

using Row = TAvrFrame::DeviceRow;

namespace at90s8515vela617 {
// Pin sets: RESET level, RDY/BSY, OE, WR, BS1, XA0, XA1, XTAL1.
const std::array<Row, 5> kRows = {{
    {"Exit", 0, 0, 0, 0, 0, 0, {}, 0, 0},
    {"1: AT90S4414", 12000, 9, 40, 20, 0xFFF, 0xFF, {9, 11, 12, 13, 14, 15, 16, 19}, 0, 0},
    {"2: AT90S8515", 12000, 9, 40, 20, 0x1FFF, 0x1FF, {9, 11, 12, 13, 14, 15, 16, 19}, 0, 0},
    {"3: AT90S4434", 12000, 9, 30, 11, 0xFFF, 0xFF, {9, 15, 16, 17, 18, 19, 20, 28}, 0, 0},
    {"4: AT90S8535", 12000, 9, 30, 11, 0x1FFF, 0x1FF, {9, 15, 16, 17, 18, 19, 20, 28}, 0, 0},
}};
}  // namespace at90s8515vela617

}  // namespace

// Each line pairs a programmer socket pin with the chip pin it must be wired to; AfterShow
// displays the table in a message box.
const char* const TAt90s8515x_vela617::ConvertTable =
    "---------Convert table:---------\n\n"
    "Programmer   Chip   | Programmer   Chip\n"
    "Pin1    to   Pin1   | Pin40   to   Pin10\n"
    "Pin2    to   Pin2   | Pin20   to   Pin11\n"
    "Pin3    to   Pin3   | Pin11   to   Pin15\n"
    "Pin4    to   Pin4   | Pin12   to   Pin16\n"
    "Pin5    to   Pin5   | Pin13   to   Pin17\n"
    "Pin6    to   Pin6   | Pin14   to   Pin18\n"
    "Pin7    to   Pin7   | Pin15   to   Pin19\n"
    "Pin8    to   Pin8   | Pin16   to   Pin20\n"
    "Pin9    to   Pin9   | Pin19   to   Pin13\n"
    "\n";

TAt90s8515x_vela617::TAt90s8515x_vela617(QWidget* parent) : TAvrPinFrame(parent) {
  At90s8515x_vela617 = this;
  setWindowTitle("AT90s8515");
  SetFuseBoxes("Fuse(Cheohed=0)", {{"RCEN", 0}, {"SPI", 5}});
  Texts.notConnected = "通讯失败!";
  Texts.note = "File%xh=EEPROM 0000h";
  Texts.readStart = "Reading...";
  Texts.blankError = "Not a blank chip";
  Texts.verifyError = "Error!";
  Texts.programStart = "Programming...";
  Texts.readDataStart = "Reading EEPROM...";
  Texts.writeDataStart = "Programing EEPROM...";
  Texts.fuseDone = nullptr;
  Texts.fuseRead = "Config=%02x";
  Texts.eraseDone = "OK";
  Texts.runDone = "OK";
  EraseMessageFirst = true;
  RunRepeats = false;
  StopAfterSecurity = true;
  BusOnPort0 = true;
  SampleCommand = AvrBits::BusSample;
  DriveBusMode = 0;
  ReadBusMode = 1;
  LockEntersAgain = true;
  InitDeviceTable();
}

TAt90s8515x_vela617::~TAt90s8515x_vela617() {
  if (At90s8515x_vela617 == this) At90s8515x_vela617 = nullptr;
}

void TAt90s8515x_vela617::InitDeviceTable() { Devices.Fill(at90s8515vela617::kRows); }

void TAt90s8515x_vela617::AfterShow() {
  // The table is shown only when the first expected ID byte is 2; any other value shows nothing.
  if (ExpectedIdBytes[0] == 2) platform::ShowBox(ConvertTable);
}

void TAt90s8515x_vela617::StartLevels() {
  Ep3->SelectGndPin(Row().GndPin);
  Ep3->SetVcc(5500);
  Ep3->SetVpp(12000);
}

int TAt90s8515x_vela617::EnterProgramMode() {
  // Ground, VCC and Vpp levels repeat StartLevels, so each entry sets them itself, including the
  // one WriteLockBits makes because LockEntersAgain is true.
  Ep3->SelectGndPin(Row().GndPin);
  Ep3->SetVcc(5500);
  Ep3->SetVpp(12000);
  PinSet = Row().Pins;
  Drive();
  Ep3->SelectVccPin(Row().VccPin);
  IdleProgrammingPins();
  Low(ResetLevel);
  Low(Bs1);
  // A 100 us pause with the RESET level and BS1 low comes before Vpp reaches the reset pin.
  Ep3->Pause100us();
  Ep3->SelectVppPin(Row().ResetPin);
  High(ResetLevel);
  Ep3->Pause100ms();
  // No contact check is made, so this entry never returns 0.
  UsbFlush();
  return 1;
}

bool TAt90s8515x_vela617::AfterReadFlash() {
  // The read also brings the fuse boxes and the lock mode up to date.
  std::uint8_t value = 0;
  // If either the re-entry or the reply read fails, the function returns false and the boxes keep
  // their old state.
  if (!EnterProgramMode() || !ReadFuseLock(value)) return false;
  ShowFuseLock(value);
  return true;
}
