/*
 * Sets up the I2C EEPROM frame: the chip list, Write and Verify as the shown operations with their
 * Run boxes, and the addressing the windows' bus steps build on. DeviceByte and the two
 * Send*Address routines turn a chip address into device and address bytes through the window's
 * I2cStart, I2cWriteByte and I2cAck. RunItems counts a pass good only while writeUnconfirmed_ is
 * clear, which VerifyDone clears.
 */
#include "families/memory/serial/i2c/I2cMemoryFrame.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "devicelist/RadioGroup.h"
#include "link/LinkGlobals.h"

const std::array<I2cChip, 13> I2cChips = {{
    {"Exit", 0},
    {"1: 24c01A  128x8", 0x7F},
    {"2: 24c02   256x8", 0xFF},
    {"3: 24c04   512x8", 0x1FF},
    {"4: 24c08   1024x8", 0x3FF},
    {"5: 24c16   2048x8", 0x7FF},
    {"6: 24c32   4kx8", 0xFFF},
    {"7: 24c64   8kx8", 0x1FFF},
    {"8: 24c128   16kx8", 0x3FFF},
    {"9: 24c256   32kx8", 0x7FFF},
    {"10: 24c512   64kx8", 0xFFFF},
    {"11: 24c1024 128kx8", 0x1FFFF},
    {"12: X24c01  128x8", 0x7F},
}};

TI2cMemoryFrame::TI2cMemoryFrame(QWidget* parent) : TSerialMemoryFrame(parent) {
  setWindowTitle("24c01-24c512");
  Write->setText("Write");
  Erase->hide();
  Blank->hide();
  GroupBox1 = RunGroup;
  GroupBox1->setTitle("Run mode");
  CheckBox3 = AddRunBox("Write");
  CheckBox4 = AddRunBox("Verify");
}

std::string TI2cMemoryFrame::DeviceRowName(int index) const {
  const std::string name(family::RowName(Devices[index]));
  // The "n: " prefix is dropped: "2: 24c02   256x8" becomes "24c02   256x8"; a name with no ": "
  // stays whole.
  const auto colon = name.find(": ");
  return colon == std::string::npos ? name : name.substr(colon + 2);
}

std::uint8_t TI2cMemoryFrame::DeviceByte(long long a) const {
  const int last = Row().LastAddress;
  // Up to 0x7FF, address bits 10..8 go into device byte bits 3..1, so a = 0x5A3 gives 0xAA; above
  // 0xFFFF, bit 16 goes to bit 1, so 0x1ABCD gives 0xA2.
  if (last <= 0x7FF) return static_cast<std::uint8_t>(0xA0 | ((a >> 7) & 0x0E));
  if (last > 0xFFFF) return static_cast<std::uint8_t>(0xA0 | ((a >> 15) & 0x02));
  return 0xA0;
}

void TI2cMemoryFrame::SendX24c01Address(long long a, bool read) {
  I2cStart();
  // The X24C01 takes the address in the upper seven bits, the last bit being read (1) or write
  // (0).
  I2cWriteByte(static_cast<std::uint8_t>(((2 * a) & 0xFE) | (read ? 1 : 0)));
  I2cAck();
}

void TI2cMemoryFrame::SendStandardAddress(long long a) {
  I2cStart();
  I2cWriteByte(DeviceByte(a));
  I2cAck();
  // A high address byte comes only above 0x7FF, ahead of the low byte.
  if (Row().LastAddress > 0x7FF) {
    I2cWriteByte(static_cast<std::uint8_t>(a >> 8));
    I2cAck();
  }
  I2cWriteByte(static_cast<std::uint8_t>(a));
  I2cAck();
}

TRadioGroup* TI2cMemoryFrame::AddRadioGroup(const char* title, std::initializer_list<const char*> items, int checked) {
  auto* group = new TRadioGroup(title, static_cast<int>(items.size()), this);
  int i = 0;
  for (const char* item : items) group->SetItem(i++, item);
  group->SetItemIndex(checked);
  SideLayout->addWidget(group);
  return group;
}

bool TI2cMemoryFrame::BufferReady(Operation& op, const char* noBufferText) {
  return op && HaveBufferWindow(noBufferText) && CheckBufferRange(0, Row().LastAddress + 1);
}

void TI2cMemoryFrame::WriteFinished(Operation& op, long long lastProgress) {
  // OpAbort 0 lets Run go on to its next step after the write.
  OpAbort = 0;
  ShowProgress(lastProgress);
  PowerDown();
  op.Done(UnverifiedText);
}

void TI2cMemoryFrame::VerifyDone(Operation& op) {
  writeUnconfirmed_ = false;
  VerifyPassed(op);
}

RunTable TI2cMemoryFrame::RunItems() {
  RunTable run;
  run.steps = {{.box = CheckBox3, .run = [this] { WriteClick(); }},
               {.box = CheckBox4, .run = [this] { VerifyClick(); }}};
  run.opener = PassOpener::None;
  run.repeat = false;
  run.passGood = [this] { return !writeUnconfirmed_; };
  run.successText = QString::fromUtf8(Texts.runDone);
  return run;
}
