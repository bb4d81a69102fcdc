/*
 * Programs the AT90S2323 and 2343 in high-voltage serial mode. Every operation is a fixed chain of
 * instruction pairs. HvspInstruction puts one byte on the SII port and one on the SDI port, then
 * pulses the clock line, which is driven through register 12. Reads add a capture command after
 * the pair that brings out a byte, and writes end with one or two 6 ms waits. EnterProgramMode
 * only zeroes the lines and ports and routes VCC and Vpp; StartPackage loads the row's bitstream
 * and sets the two fuse box captions from the row's caption set.
 */
#include "families/avr/serial/At90s2323Hi.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <array>

#include "link/Ep3.h"
#include "link/Place.h"
#include "link/UsbCmd.h"
#include "protocol/CommandBytes.h"

// Set by the constructor; the destructor clears it only while it still points at the instance
// being destroyed.
TAt90s2323Hix* At90s2323Hix = nullptr;

BURNIX_FAMILY_WINDOW("AT90S2323HI", TAt90s2323Hix)

namespace {

// The device row plus two per-row values that StartPackage and HvspInstruction read through
// CurrentRow.
struct RowHi {
  TAvrFrame::DeviceRow row;
  int captionSet;        // HvspFuseCaptions
  int instructionWaits;  // 100 us waits while a pair's clock is high
};

namespace at90s2323hi {
// Pin 1 (RESET) on socket pin 11, GND 14, VCC 30; the mask covers socket
// pins 11 to 14 and 27 to 30.
const std::array<RowHi, 3> kRows = {{
    {{"Exit", 0, 0, 0, 0, 0, 0, {}, 0, 0, 0, 0, nullptr, 0}, 0, 0},
    {{"1: AT90S2323", 0, 11, 30, 14, 0x7FF, 0x7F, {}, 0x3C003C00, 0, 0, 0, "Atiny12.bit", 4}, 0, 0},
    {{"2: AT90S2343", 0, 11, 30, 14, 0x7FF, 0x7F, {}, 0x3C003C00, 0, 0, 0, "Atiny12.bit", 4}, 1, 0},
}};
}  // namespace at90s2323hi

// Indexed by RowHi::captionSet: entry 0 is used for the AT90S2323 row and entry 1 for the
// AT90S2343 row. The first caption goes to CheckBox1 and the second to CheckBox2.
const std::array<std::array<const char*, 2>, 2> HvspFuseCaptions = {{{"SPIEN", "FSTRT"}, {"SPIEN", "RCEN 内部RC"}}};

constexpr int LineClock = 5;
constexpr int LineFour = 4;
constexpr int PortSii = 0;
constexpr int PortSdi = 1;

}  // namespace

TAt90s2323Hix::TAt90s2323Hix(QWidget* parent) : TAvrSerialFrame(parent) {
  At90s2323Hix = this;
  setWindowTitle("2323/2343 12v");
  Note->setText("Data (EEPROM) at：0000h");
  Write->setText("Programe");
  WtFuse->setText("Write fuse");
  RdData->setText("Read data");
  ReadFuse->setText("Read fuse ");
  ReadFuse->hide();
  Speed->hide();
  CancelBtn->hide();
  GroupBox2->setTitle("");
  Button1->setText("Run");
  CheckBoxWrite->setText("Programe");
  CheckBoxrWrData->setText("Write data");
  CheckBoxFuse->setText("Write fuse");
  GroupBox3->setTitle("Lock(打Checked=0)");
  GroupBox1->setTitle("Fuse(Checked=0)");
  // High-voltage serial mode can set SPIEN back: the box writes its bit.
  AddFuseBox(1, "SPIEN (Read only)", Fuses, 5);
  // Ticked as the low-voltage window's: a Run never unprograms SPIEN unasked.
  CheckBox1->setChecked(true);
  AddFuseBox(2, "RCEN", Fuses, 0);
  ReadBits = {{CheckBox1, 5}, {CheckBox2, 0}};
  StartVpp = 12000;
  FlashFlushEvery = 2;
  EepromFlushEvery = 8;
  Texts.connected = "OK ";
  Texts.notConnected = "通讯失败!";
  Texts.note = "EEPROM地址：%04x";
  Texts.readStart = "Read code...";
  Texts.blankError = "Not blank!";
  Texts.verifyError = "Error";
  Texts.verifyDone = "OK!";
  Texts.programStart = "Programe...";
  Texts.eraseDone = "OK";
  Texts.runDone = "OK";
  InitDeviceTable();
}

TAt90s2323Hix::~TAt90s2323Hix() {
  if (At90s2323Hix == this) At90s2323Hix = nullptr;
}

void TAt90s2323Hix::InitDeviceTable() {
  std::array<DeviceRow, at90s2323hi::kRows.size()> rows;
  for (std::size_t i = 0; i < at90s2323hi::kRows.size(); ++i) rows[i] = at90s2323hi::kRows[i].row;
  Devices.Fill(rows);
}

void TAt90s2323Hix::StartPackage() {
  // CurrentRow indexes at90s2323hi::kRows directly, so that table must keep the device list's
  // order.
  const RowHi& row = at90s2323hi::kRows[static_cast<std::size_t>(CurrentRow())];
  OwnBitstream = row.row.BitstreamName;
  LoadBitstream(OwnBitstream);
  ShowPlaceDiagram(11, 8, 0, 0);
  // For example, the AT90S2343 row has caption set 1, which gives "SPIEN" and "RCEN 内部RC".
  const auto& captions = HvspFuseCaptions[static_cast<std::size_t>(row.captionSet)];
  CheckBox1->setText(QString::fromUtf8(captions[0]));
  CheckBox2->setText(QString::fromUtf8(captions[1]));
}

// --- the high-voltage serial level ---------------------------------------------------------------

void TAt90s2323Hix::SetCtlLine(int line) { SetReg12Flag(line); }

// Clearing a line calls SetReg12 and setting one calls SetReg12Flag; HvspInstruction and
// EnterProgramMode reach the register only through these two.
void TAt90s2323Hix::ClearCtlLine(int line) { SetReg12(line); }

void TAt90s2323Hix::HvspInstruction(std::uint8_t sdi, std::uint8_t sii) {
  // The clock is brought low first, so both ports already hold their new bytes when it goes high.
  ClearCtlLine(LineClock);
  Ep3->WritePort(PortSii, sii);
  Ep3->WritePort(PortSdi, sdi);
  SetCtlLine(LineClock);
  // With no row chosen (CurrentRow negative) the count is 0, and both table rows also give 0, so
  // the clock stays high only between the commands.
  const int waits = CurrentRow() >= 0 ? at90s2323hi::kRows[static_cast<std::size_t>(CurrentRow())].instructionWaits : 0;
  for (int i = 0; i < waits; ++i) Ep3->Pause100us();
  ClearCtlLine(LineClock);
}

void TAt90s2323Hix::HvspCapture() { UsbPut1(SerialBits::Capture); }

void TAt90s2323Hix::HvspWait() {
  // Each call waits 6 ms; EEPROM, fuse and lock writes call it twice, for 12 ms in all.
  for (int i = 0; i < 6; ++i) Ep3->Pause1ms();
}

int TAt90s2323Hix::EnterProgramMode() {
  // If the contact check fails, the function returns 0 and no line, port or supply is touched.
  if (!ContactCheck()) return 0;
  ClearCtlLine(LineClock);
  ClearCtlLine(LineFour);
  Ep3->WritePort(PortSii, 0);
  Ep3->WritePort(PortSdi, 0);
  // VCC is routed before Vpp reaches the reset pin, and both come only after every line and port
  // is at 0.
  Ep3->SelectVccPin(Row().VccPin);
  Ep3->SelectVppPin(Row().ResetPin);
  return 1;
}

// --- primitives ----------------------------------------------------------------------------------

void TAt90s2323Hix::ReadFlashWord(int byteAddress) {
  // The word address goes out high byte first. For example, byte address 0x0456 gives word 0x022B:
  // 0x02 is sent with 0x1C and 0x2B with 0x0C.
  const int w = byteAddress / 2;
  HvspInstruction(0x02, 0x4C);
  HvspInstruction(static_cast<std::uint8_t>(w >> 8), 0x1C);
  HvspInstruction(static_cast<std::uint8_t>(w & 0xFF), 0x0C);
  HvspInstruction(0x00, 0x68);
  HvspInstruction(0x00, 0x6C);
  // Each word yields two captures, one after the 0x6C pair and one after the 0x7C pair, and they
  // are queued in that order.
  HvspCapture();
  HvspInstruction(0x00, 0x78);
  HvspInstruction(0x00, 0x7C);
  HvspCapture();
}

int TAt90s2323Hix::WriteFlashWord(int byteAddress, unsigned word) {
  const int w = byteAddress / 2;
  HvspInstruction(0x10, 0x4C);
  HvspInstruction(static_cast<std::uint8_t>(w >> 8), 0x1C);
  HvspInstruction(static_cast<std::uint8_t>(w & 0xFF), 0x0C);
  // The low data byte goes out with 0x2C and is written with its own 6 ms wait before the high
  // byte follows with 0x3C.
  HvspInstruction(static_cast<std::uint8_t>(word & 0xFF), 0x2C);
  HvspInstruction(0x00, 0x64);
  HvspInstruction(0x00, 0x6C);
  HvspWait();
  HvspInstruction(static_cast<std::uint8_t>(word >> 8), 0x3C);
  HvspInstruction(0x00, 0x74);
  HvspInstruction(0x00, 0x7C);
  HvspWait();
  return 1;
}

void TAt90s2323Hix::ReadEepromByte(int address) {
  HvspInstruction(0x03, 0x4C);
  // Only one address byte is sent, so the address is cut to 8 bits; 0x7F, the last EEPROM byte of
  // both rows, fits.
  HvspInstruction(static_cast<std::uint8_t>(address), 0x0C);
  HvspInstruction(0x00, 0x68);
  HvspInstruction(0x00, 0x6C);
  HvspCapture();
}

void TAt90s2323Hix::WriteEepromByte(int address, std::uint8_t value) {
  HvspInstruction(0x11, 0x4C);
  HvspInstruction(static_cast<std::uint8_t>(address), 0x0C);
  HvspInstruction(value, 0x2C);
  HvspInstruction(0x00, 0x64);
  HvspInstruction(0x00, 0x6C);
  HvspWait();
  HvspWait();
}

void TAt90s2323Hix::ReadSignatureByte(int index) {
  HvspInstruction(0x08, 0x4C);
  HvspInstruction(static_cast<std::uint8_t>(index), 0x0C);
  HvspInstruction(0x00, 0x68);
  HvspInstruction(0x00, 0x6C);
  HvspCapture();
}

// The window has no fuse read (its button stays hidden).
bool TAt90s2323Hix::ReadFuseLock(std::uint8_t& /*value*/) { return false; }

// Unlike the low-voltage window, which sends only bit 0, this passes the whole fuse byte, so the
// SPIEN box's bit 5 is written too.
void TAt90s2323Hix::WriteFuseByte(std::uint8_t fuse) {
  HvspInstruction(0x40, 0x4C);
  HvspInstruction(fuse, 0x2C);
  HvspInstruction(0x00, 0x64);
  HvspInstruction(0x00, 0x6C);
  HvspWait();
  HvspWait();
}

bool TAt90s2323Hix::WriteLockBits(std::uint8_t lock) {
  HvspInstruction(0x20, 0x4C);
  HvspInstruction(lock, 0x2C);
  HvspInstruction(0x00, 0x64);
  HvspInstruction(0x00, 0x6C);
  HvspWait();
  HvspWait();
  // The function always returns true because no reply is checked.
  return true;
}

void TAt90s2323Hix::EraseChip() {
  HvspInstruction(0x80, 0x4C);
  HvspInstruction(0x00, 0x64);
  HvspInstruction(0x00, 0x6C);
  // The erase pair is followed by a single 100 ms pause and no capture.
  Ep3->Pause100ms();
}
