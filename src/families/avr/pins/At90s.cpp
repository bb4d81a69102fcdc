/*
 * Configures the AT90S window for the base bitstream. The table gives four rows with their pin
 * sets and contact masks. The constructor sets two fuse boxes, four lock choices with their lock
 * bytes, and the TAvrPinFrame knobs: bus byte through the bus command instead of port 0, ReadStep
 * as the sample command, and the drive and read bus modes. EnterProgramMode checks contacts,
 * copies the row's pin set, drives the idle levels and then raises the RESET level with Vpp on the
 * reset pin.
 */
#include "families/avr/pins/At90s.h"

#include <QPushButton>
#include <array>

#include "devicelist/RadioGroup.h"
#include "link/Ep3.h"
#include "protocol/CommandBytes.h"

// Set by the constructor; the destructor clears it only while it still points at the instance
// being destroyed.
TAT90sx* AT90sx = nullptr;

BURNIX_FAMILY_WINDOW("AT90S", TAT90sx)

namespace {

using Row = TAvrFrame::DeviceRow;
// Ground is socket pin 20 in every row; the contact mask is the package's.
const std::array<Row, 5> kRows = {{
    {"Exit", 0, 0, 0, 0, 0, 0, {}, 0, 0},
    {"1: AT90S1200", 12000, 11, 30, 20, 0x3FF, 0x3F, {11, 13, 16, 17, 18, 19, 21, 15}, 0x3ffffc00, 0},
    {"2: AT90S2312", 12000, 11, 30, 20, 0x7FF, 0x7F, {11, 13, 16, 17, 18, 19, 21, 15}, 0x3ffffc00, 0},
    {"2: AT90S4414", 12000, 9, 40, 20, 0xFFF, 0xFF, {9, 11, 12, 13, 14, 15, 16, 19}, 0xffffffff, 0xff},
    {"2: AT90S8515", 12000, 9, 40, 20, 0x1FFF, 0x1FF, {9, 11, 12, 13, 14, 15, 16, 19}, 0xffffffff, 0xff},
}};

// The 20-pin chips take VCC on socket pin 30.
constexpr int Vcc20Pin = 30;

}  // namespace

TAT90sx::TAT90sx(QWidget* parent) : TAvrPinFrame(parent) {
  AT90sx = this;
  setWindowTitle("AT90S");
  SetFuseBoxes("Fuse(Cheohed=0)", {{"RCEN", 0}, {"SPI", 5}});
  SetLockChoices("Secu Mode", {"No Read & Write", "No Write", "No Used ", "No Security"});
  // The four bytes follow the order of the lock choices, so "No Read & Write" maps to 0x00 and "No
  // Security" maps to 0x06.
  LockBytes = {0x00, 0x04, 0x02, 0x06};
  ReadFuse->setText("Read F/S ");
  Button2->hide();
  Button2->setEnabled(false);
  Texts.connected = nullptr;
  Texts.verifyDone = "OK!";
  Texts.programDone = "终止";
  Texts.fuseStart = "Write Fuse...";
  Texts.fuseDone = nullptr;
  Texts.fuseRead = "Config=%02x";
  Texts.eraseDone = "OK!";
  Texts.runDone = "All right";
  EraseMessageFirst = true;
  RunRepeats = false;
  StopAfterSecurity = true;
  BusOnPort0 = false;
  SampleCommand = BaseBits::ReadStep;
  DriveBusMode = 15;
  ReadBusMode = 9;
  LockEntersAgain = false;
  InitDeviceTable();
}

TAT90sx::~TAT90sx() {
  if (AT90sx == this) AT90sx = nullptr;
}

void TAT90sx::InitDeviceTable() { Devices.Fill(kRows); }

void TAT90sx::StartPackage() {
  OwnBitstream = "vela3100.bit";
  LoadBitstream(OwnBitstream);
}

void TAT90sx::StartLevels() {
  Ep3->SetVcc(5000);
  Ep3->SetVpp(0);
  Ep3->SetVpp(12000);
}

int TAT90sx::EnterProgramMode() {
  // A failed contact check returns 0 before any pin or supply changes.
  if (!ContactCheck()) return 0;
  // PinSet has to be filled before Drive and the High and Low calls, because every pin-level call
  // indexes it.
  PinSet = Row().Pins;
  Ep3->SetAllPins(1);
  Drive();
  Ep3->SelectGndPin(Row().GndPin);
  // Pin 30 is VCC of a 20-pin chip only; in a DIP40 it is a signal pin.
  if (Row().VccPin == Vcc20Pin) Ep3->SelectVccPin(Vcc20Pin);
  IdleProgrammingPins();
  // VCC and ground are selected again after the idle levels are set. For the 20-pin rows VCC on
  // pin 30 was already chosen before the idle levels.
  Ep3->SelectVccPin(Row().VccPin);
  Ep3->SelectGndPin(Row().GndPin);
  // RESET level and BS1 go low before Vpp is routed to the reset pin, and the level is raised only
  // after that.
  Low(ResetLevel);
  Low(Bs1);
  Ep3->SelectVppPin(Row().ResetPin);
  High(ResetLevel);
  return 1;
}
