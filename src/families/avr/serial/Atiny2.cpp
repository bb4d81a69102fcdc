/*
 * Drives the ATtiny26 window over the shared serial engine. The constructor builds sixteen fuse
 * boxes (eight for the low fuse byte, eight for the high) and the window's fixed texts. The start
 * loads the window's bitstream and draws the socket place, and entry adds a contact check before
 * the base power-up and RESET pulse. Flash goes in a page at a time, and the two fuse bytes go in
 * as separate instructions. A fuse read fetches both bytes and ticks each box whose bit is 0.
 */
#include "families/avr/serial/Atiny2.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <array>
#include <cstdio>

#include "buffer/DataBuffer.h"
#include "link/Ep3.h"
#include "link/LinkGlobals.h"
#include "link/Place.h"
#include "link/UsbCmd.h"

TAtiny2x* Atiny2x = nullptr;

BURNIX_FAMILY_WINDOW("ATTINY2", TAtiny2x)

namespace {

using Row = TAvrFrame::DeviceRow;

namespace atiny2 {
// The 20-pin chip with pin 1 on socket pin 9: VCC 13, GND 14.
const std::array<Row, 2> kRows = {{
    {"Exit", 0, 0, 0, 0, 0, 0, {}, 0, 0, 0, 0, nullptr, 0},
    {"1: ATINY26 1kx16", 0, 0, 13, 14, 0x7FF, 0x7F, {}, 0, 0, 0, 32, nullptr, 6},
}};
}  // namespace atiny2

}  // namespace

TAtiny2x::TAtiny2x(QWidget* parent) : TAvrSpiFrame(parent) {
  Atiny2x = this;
  setWindowTitle("ATiny26");
  Msg->setText("Info");
  Edit6->setText("Addr");
  Edit7->setText("Model");
  Edit7->setReadOnly(true);
  Note->setText("EEPROM ID：0000h");
  Button1->setText("Run");
  CancelBtn->setText("Exit");
  CheckBoxVer->setText("Verify ");
  GroupBox1->setTitle("Config Fuse(Cheoked=0)");
  int bit = 0;
  // Boxes 1 to 8 are bound to bits 0 to 7 of Fuses, in caption order.
  for (const char* caption : {"CKSEL0", "CKSEL1", "CKSEL2", "CKSEL3", "SUT0", "SUT1", "CKOPT", "PLLCK"}) {
    AddFuseBox(bit + 1, caption, Fuses, bit);
    ++bit;
  }
  bit = 0;
  // Boxes 9 to 16 are bound to bits 0 to 7 of HighFuses, so box n stands for bit n - 9.
  for (const char* caption : {"BODEN", "BODLEVER", "EESAVE", "SPIEN", "RSTDIS", "NO USED", "NO USED", "NO USED"}) {
    // SPIEN stays programmed (the ticked, disabled box); RSTDIS and the unused
    // bits stay 1.
    AddFuseBox(bit + 9, caption, HighFuses, bit, bit == 3);
    // Disabled boxes count by their safeTicked flag, so of bits 3 to 7 only bit 3 writes as 0.
    if (bit >= 3) Box(bit + 9)->setEnabled(false);
    ++bit;
  }
  // CheckBox12 is box 3 + 9, the SPIEN box, shown ticked to match the 0 it always writes.
  CheckBox12->setChecked(true);
  GroupBox3->setTitle("Security bit Lock(Cheoked=0)");
  SetSpeedItems("Quick", {"Quick", "Slow"});
  AddCalibration("RC Stard adjust:", "RC adjust");
  Label2 = Label1;
  Texts.note = "EEPROM地址：%04x";
  Texts.verifyDone = "OK!";
  Texts.eraseDone = "OK";
  Texts.fuseRead = "Fuse=%02x,%02x";
  Texts.calibration = "Calibration: %02x,%02x,%02x,%02x";
  Texts.calibrationError = "Error addr!";
  // Four bytes are stored from Edit1 on, and the calibration text is formatted with four
  // arguments.
  CalibrationBytes = 4;
  RunRepeats = true;
  EepromDelays = 2;
  InitDeviceTable();
}

TAtiny2x::~TAtiny2x() {
  if (Atiny2x == this) Atiny2x = nullptr;
}

void TAtiny2x::InitDeviceTable() { Devices.Fill(atiny2::kRows); }

void TAtiny2x::StartPackage() {
  OwnBitstream = "ATdip20spi.bit";
  LoadBitstream(OwnBitstream);
  ShowPlaceDiagram(9, 20, 0, 0);
}

// This suggests the last four flash bytes as the calibration address: 0x7FF - 3 = 0x7FC, so the
// bytes land at 0x7FC to 0x7FF.
void TAtiny2x::AfterShow() { ShowAddress(Edit1, Row().FlashLast - 3); }

bool TAtiny2x::PowerAndReset() {
  if (!ContactCheck()) return false;
  return TAvrSpiFrame::PowerAndReset();
}

void TAtiny2x::WriteFuseByte(std::uint8_t fuse) { Instruction(0xAC, 0xA0, 0x00, fuse); }

void TAtiny2x::WriteHighFuseByte(std::uint8_t fuse) { Instruction(0xAC, 0xA8, 0x00, fuse); }

void TAtiny2x::ProgramFlash() {
  const int last = Row().FlashLast;
  const int page = Row().FlashPageSize;
  // A page size of 0 would never advance s. The whole flash range 0..last must be in the buffer
  // before anything is sent.
  if (page <= 0 || !CheckBufferRange(0, last + 1)) return;
  for (int s = 0; s <= last; s += page) {
    for (int i = 0; i < page; i += 2) {
      // This is the word index inside the page. For example, s = 32 and i = 4 load word 2 from
      // DataBuffer[36] (low byte) and DataBuffer[37] (high byte).
      const auto word = static_cast<std::uint8_t>(i / 2);
      Instruction(0x40, 0x00, word, DataBuffer[s + i]);
      Instruction(0x48, 0x00, word, DataBuffer[s + i + 1]);
    }
    const int w = s / 2;
    // The page is committed at its first word address, sent high byte first: s = 32 gives w = 16,
    // so the bytes are 0x00 and 0x10.
    Instruction(0x4C, static_cast<std::uint8_t>(w >> 8), static_cast<std::uint8_t>(w & 0xFF), 0x00);
    WriteDelay();
    ShowProgress(s);
    // The queue is flushed once per page, after the write delay.
    UsbFlush();
  }
  // Progress ends at last, because the loop reports only each page's start.
  ShowProgress(last);
}

void TAtiny2x::WtFuseClick() {
  // Both fuse bytes are read from the boxes before the operation starts, from base 0xFF with each
  // ticked bit cleared.
  const auto low = static_cast<std::uint8_t>(Fuses.Word(0xFF));
  const auto high = static_cast<std::uint8_t>(HighFuses.Word(0xFF));
  Operation op(*this);
  if (!op) return;
  SetMessage(Texts.fuseStart);
  LetRepaint();
  // A refused guard leaves both fuses unwritten.
  if (!Guard()) return;
  WriteFuseByte(low);
  WriteDelay();
  WriteDelay();
  WriteHighFuseByte(high);
  WriteDelay();
  WriteDelay();
  op.Done(Texts.fuseDone);
  Ep3->SelectVccPin(0);
}

void TAtiny2x::ReadFuseClick() {
  Operation op(*this);
  if (!op || !EnterProgramMode()) return;
  // The low fuse byte is fetched before the high fuse is requested, so each answer is read at
  // UsbReply[0].
  ReadInstruction(0x50, 0x00, 0x00);
  if (!FetchReply(UsbReply)) return;
  const std::uint8_t low = UsbReply[0];
  ReadInstruction(0x58, 0x08, 0x00);
  if (!FetchReply(UsbReply)) return;
  const std::uint8_t high = UsbReply[0];
  for (int i = 0; i < 8; ++i) {
    Box(1 + i)->setChecked((low >> i & 1) == 0);
    Box(9 + i)->setChecked((high >> i & 1) == 0);
  }
  char text[32];
  // The high byte is printed first. For example, high 0xF7 and low 0xE1 give "Fuse=f7,e1".
  std::snprintf(text, sizeof text, Texts.fuseRead, high, low);
  op.Done(QString::fromLatin1(text));
  Ep3->SelectVccPin(0);
}

std::vector<FormatText> TAtiny2x::FormatTexts() const {
  auto texts = TAvrSpiFrame::FormatTexts();
  for (auto& t : texts)
    if (std::string(t.name) == "fuseRead") t.args = "ii";
  return texts;
}
