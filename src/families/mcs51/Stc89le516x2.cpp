/*
 * Drives the STC89LE5xAD/X2 parts through the Ep3 link: the constructor builds an option panel
 * (four option boxes, the EN6T box, an ISP size list) and a "Read Opt" button, and each handler
 * runs GuardChip, EnterProgramMode and SetModePins before queuing pin and data commands.
 * SetAddress and LatchPulse put every address out. Reads queue one strobe-and-sample per byte and
 * collect them in one 64-byte USB reply. Writes latch each byte's low address and pulse ProgramPin
 * once per byte. OptionByte0/OptionByte1 pack the panel into two bytes and Button2Click unpacks
 * them with the same layout, where a ticked box is a 0 bit.
 */
#include "families/mcs51/Stc89le516x2.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "buffer/DataBuffer.h"
#include "buffer/FileWin.h"
#include "devicelist/RadioGroup.h"
#include "devicelist/Selection.h"
#include "families/kit/BlockWalker.h"
#include "link/Ep3.h"
#include "link/LinkGlobals.h"
#include "link/UsbCmd.h"
#include "protocol/CommandBytes.h"

// Set by the constructor and cleared by the destructor only while it still points at that window.
TStc516x2ad* Stc516x2ad = nullptr;

BURNIX_FAMILY_WINDOW("STC516X2", TStc516x2ad)

namespace {

namespace stc89le516x2 {
// The names are longer than the 16 characters the rows used to hold; they are
// kept whole, as the device lists spell them.
const std::array<TMcs51Frame::DeviceRow, 7> kRows = {{
    {"Exit", {0, 0, 0}, 0, 0},
    {"1:STC89LE51AD/X2   4K", {0, 19, 0}, 0xFFF, 0},
    {"2:STC89LE52AD/X2   8K", {0, 19, 0}, 0x1FFF, 0},
    {"3:STC89LE54AD/X2   16K", {0, 19, 0}, 0x3FFF, 0},
    {"4:STC89LE58AD/X2   32K", {0, 19, 0}, 0x7FFF, 0},
    {"5:STC89LE516AD/X2   64K", {0, 19, 0}, 0xFFFF, 0},
    {"6:STC89LE516X2   64K", {0, 19, 0}, 0xFFFF, 0},
}};
// Two-byte format used by IDClick for its message and published by FormatTexts with two integer
// arguments.
const char* const IdText = "ID: %02x,%02x";
}  // namespace stc89le516x2

// Index 16 (" ") and index 0 both write the ISP bits as 1111.
const char* const kIspItems[] = {
    "No (0.0KB)",            "0FC00 to 0FFFF(1.0K)", "0FA00 to 0FFFF(1.5K)", "0F800 to 0FFFF(2.0K)",
    "0F600 to 0FFFF(2.5K)",  "0F400 to 0FFFF(3.0K)", "0F200 to 0FFFF(3.5K)", "0F000 to 0FFFF(4.0K)",
    "0EE00 to 0FFFF(4.5K)",  "0EC00 to 0FFFF(5.0K)", "0EA00 to 0FFFF(5.5K)", "0E800 to 0FFFF(6.0K)",
    "0E600 to 0FFFF(6.5K)",  "0E400 to 0FFFF(7.0K)", "0E200 to 0FFFF(7.5K)", "0E000 to 0FFFF(9.0K)",
    " "};

// WriteClick programs in blocks of this size with one flush each; a 4K row (last address 0xFFF)
// takes the 16 blocks at 0x000, 0x100, … 0xF00.
constexpr int ProgramBlock = 256;

}  // namespace

TStc516x2ad::TStc516x2ad(QWidget* parent) : TMcs51Frame(parent) {
  Stc516x2ad = this;
  setWindowTitle("STC89LE5xAD/X2");
  NotConnectedText = QString::fromUtf8("连接错误!");
  // The order in which each Mcs51Mode's ten values reach the pins; it is the order the header's
  // mode constants are written in.
  ModePins = {28, 27, 26, 25, 24, 23, 22, 21, 3, 7};
  Texts.readDone = "OK";
  Texts.blankDone = "OK!";
  Texts.blankError = "Error!";
  Texts.verifyDone = "OK!";
  Texts.verifyError = "Verify error！";
  Texts.runDone = "OK";
  Erase->setEnabled(true);
  Secrity->setText("Option");
  ID->setText("ID");
  // Button3 and the frame's ID button are the same widget.
  Button3 = ID;
  CheckBox2->setChecked(false);
  CheckBox5->setText("Option");
  // The option panel below replaces the radio group.
  RadioGroup1->hide();
  Button2 = new QPushButton("Read Opt", this);

  GroupBox2 = new QGroupBox(this);
  auto* options = new QVBoxLayout(GroupBox2);
  CheckBox6 = new QCheckBox("Loke", GroupBox2);
  CheckBox7 = new QCheckBox("ENCRYTP ", GroupBox2);
  CheckBox8 = new QCheckBox("MOVCL", GroupBox2);
  CheckBox9 = new QCheckBox("HWEN_ISP", GroupBox2);
  CheckBox10 = new QCheckBox("EN6T ", GroupBox2);
  // Lock and encryption start ticked, so the default first option byte is ~0x03 = 0xFC.
  CheckBox6->setChecked(true);
  CheckBox7->setChecked(true);
  Label1 = new QLabel(QString::fromUtf8("ISP空间："), GroupBox2);
  ComboBox1 = new QComboBox(GroupBox2);
  // The item index becomes the ISP nibble of OptionByte0, so the 17 items must stay in this order.
  for (const char* item : kIspItems) ComboBox1->addItem(QString::fromUtf8(item));
  // The list shows "No (0.0KB)" and writes what it shows.
  ComboBox1->setCurrentIndex(0);
  for (QWidget* widget : std::initializer_list<QWidget*>{CheckBox6, CheckBox7, CheckBox8, CheckBox9, CheckBox10, Label1,
                                                          ComboBox1})
    options->addWidget(widget);
  AddOptionGroup(Button2);
  AddOptionGroup(GroupBox2);
  connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
  InitDeviceTable();
}

// Clears the global only if no newer window has taken it over.
TStc516x2ad::~TStc516x2ad() {
  if (Stc516x2ad == this) Stc516x2ad = nullptr;
}

// Seven rows, the first being "Exit"; each row's hex field is the part's last code address, e.g.
// 0xFFF for 4K.
void TStc516x2ad::InitDeviceTable() { Devices.Fill(stc89le516x2::kRows); }

std::vector<FormatText> TStc516x2ad::FormatTexts() const {
  std::vector<FormatText> texts = TMcs51Frame::FormatTexts();
  // The "ii" gives IdText's two integer arguments.
  texts.push_back({"id", stc89le516x2::IdText, "ii"});
  return texts;
}

// --- start -------------------------------------------------------------------------

// The levels go out before the design is loaded.
bool TStc516x2ad::AdaptRow() {
  // Both levels are fixed at 5000 mV whatever the row, so this always succeeds.
  Ep3->SetVpp(5000);
  Ep3->SetVcc(5000);
  return true;
}

void TStc516x2ad::StartLevels() { Ep3->SelectGndPin(SocketGndPin); }

void TStc516x2ad::AfterBitstreamReload() {
  // Sends both supplies and the ground pin again after the design reload.
  AdaptRow();
  StartLevels();
}

// --- hardware ------------------------------------------------------------------------

int TStc516x2ad::GuardChip() {
  // A failed contact check returns 0 before any supply is switched.
  if (!ContactCheck()) return 0;
  Ep3->SelectVccPin(SocketVccPin);
  Ep3->Pause10ms();
  Ep3->LegacyCheck(19, 18);
  return 1;
}

// VCC is switched off while the pins are set up and switched back on at the end, so the chip
// powers up with its mode pins already in place.
int TStc516x2ad::EnterProgramMode() {
  Ep3->SelectGndPin(SocketGndPin);
  Ep3->SetPinControl(40, 1);
  Ep3->SelectVccPin(0);
  Ep3->SelectClockPin(0);
  Ep3->SetPinControl(18, 1);
  Ep3->SetPinControl(XtalPin, 0);
  Ep3->WritePort(Mcs51Bits::AddressPort, 0xFF);
  Ep3->PinLow(XtalPin);
  Ep3->PinLow(EaVppPin);
  Ep3->PinLow(PsenPin);
  Ep3->PinHigh(ProgPin);
  Ep3->PinHigh(RstPin);
  // Pins 28, 27, 26, 24, 23, 22, 21 and 3 take the levels ReadCode gives them.
  for (int pin : {28, 27, 26}) Ep3->PinHigh(pin);
  for (int pin : {24, 23, 22}) Ep3->PinLow(pin);
  Ep3->PinHigh(21);
  Ep3->PinHigh(3);
  Ep3->SelectVccPin(SocketVccPin);
  // Everything queued above goes out in one transfer.
  UsbFlush();
  return 1;
}

void TStc516x2ad::LatchPulse() {
  // The rising then falling edge on pin 8 latches whatever is on the data port as the low address
  // byte.
  Ep3->PinHigh(LatchPin);
  Ep3->PinLow(LatchPin);
}

void TStc516x2ad::SetAddress(int address) {
  // Address bit 8+k goes to pin 10+k; for 0x1234 the high byte 0x12 puts pins 11 and 14 high, and
  // 0x34 goes out on the data port and is latched; bits above 15 are dropped.
  for (int k = 0; k < 8; ++k) SetPin(address & (0x100 << k), 10 + k);
  UsbPut2(Mcs51Bits::DataOut, static_cast<std::uint8_t>(address & 0xFF));
  LatchPulse();
}

void TStc516x2ad::ReadByteAt(int address) {
  // Bus mode 15 while the address is driven, bus mode 7 during the strobe and sample; the sampled
  // byte lands in the next reply that ReadSampledBytes fetches.
  Ep3->SetBusMode(15);
  Ep3->PinHigh(ReadStrobePin);
  SetAddress(address);
  Ep3->SetBusMode(7);
  Ep3->PinLow(ReadStrobePin);
  UsbPut1(Mcs51Bits::StrobeSample);
  Ep3->PinHigh(ReadStrobePin);
}

void TStc516x2ad::ProgramByte(std::uint8_t data) {
  // The data is queued before ProgramPin rises, and the three PauseStrobe commands set how long
  // the pulse lasts.
  UsbPut2(Mcs51Bits::DataOut, data);
  Ep3->PinHigh(ProgramPin);
  for (int i = 0; i < 3; ++i) UsbPut1(Cmd::PauseStrobe);
  Ep3->PinLow(ProgramPin);
}

std::uint8_t TStc516x2ad::OptionByte0() const {
  unsigned ticked = 0;
  int bit = 0;
  // Boxes 6 to 9 fill bits 0 to 3.
  for (const QCheckBox* box : {CheckBox6, CheckBox7, CheckBox8, CheckBox9}) ticked |= (box->isChecked() ? 1u : 0u) << bit++;
  // The ISP index fills bits 4 to 7; index 16 (" ") masks to 0, like index 0. With nothing ticked
  // and index 3, ticked is 0x30 and the byte is 0xCF.
  ticked |= (static_cast<unsigned>(ComboBox1->currentIndex()) & 0x0F) << 4;
  return static_cast<std::uint8_t>(~ticked);
}

// Only bit 2 carries EN6T: ticked clears it (0xFB), unticked leaves all bits set.
std::uint8_t TStc516x2ad::OptionByte1() const { return CheckBox10->isChecked() ? 0xFB : 0xFF; }

// The walk latches every byte's address and strobes it out on its own; the
// 64 samples come back in one reply.
BlockWalk TStc516x2ad::ChipWalk() {
  // The high byte on P3 is set once per chunk and only the low byte is relatched for each byte, so
  // a chunk must stay inside one 256-byte page, as 64-byte chunks starting at multiples of 64 do.
  BlockWalk walk = ChipWalkOf(ChunkSize, [this](unsigned char* dest, int bytes) {
    const int a = chunkAddress_;
    Ep3->SetBusMode(15);
    Ep3->PinHigh(ReadStrobePin);
    SetAddress(a);
    for (int i = 0; i < bytes; ++i) {
      Ep3->SetBusMode(15);
      UsbPut2(Mcs51Bits::DataOut, static_cast<std::uint8_t>((a + i) & 0xFF));
      LatchPulse();
      Ep3->SetBusMode(7);
      Ep3->PinLow(ReadStrobePin);
      UsbPut1(Mcs51Bits::StrobeSample);
      Ep3->PinHigh(ReadStrobePin);
    }
    // Two filler bytes go ahead of the 64-byte read; a short reply ends the walk with
    // FailShortRead's result.
    UsbPut2(Cmd::Filler, Cmd::Filler);
    if (!UsbTryRead64(dest)) return FailShortRead();
    return true;
  });
  // The fetch lambda gets only the destination and a count, so the chunk's start address is handed
  // over here before each fetch.
  walk.before = [this](long long a) {
    ShowProgress(a);
    chunkAddress_ = static_cast<int>(a);
  };
  return walk;
}

// Switches VCC off whatever the flag says.
void TStc516x2ad::CompareFailedSupplies(bool) { Ep3->SelectVccPin(0); }

void TStc516x2ad::ChecksPassed(const char* text) {
  // Clears OpAbort, shows the text, moves the progress to the row's last address and switches VCC
  // off.
  OpAbort = 0;
  SetMessage(QString::fromUtf8(text));
  ShowProgress(RowLastAddress());
  Ep3->SelectVccPin(0);
}

// --- handlers ------------------------------------------------------------------------

void TStc516x2ad::ReadRom() {
  Operation op(*this);
  if (!op || !GuardChip()) return;
  EnterProgramMode();
  SetMessage("Read...");
  SetModePins(ReadCode);
  if (!Ep3->CheckCurrent()) return;
  // Runs the read walk with ChipWalk's per-byte fetch.
  ReadBlocks(false);
}

void TStc516x2ad::BlankClick() {
  Operation op(*this);
  if (!op || !GuardChip()) return;
  EnterProgramMode();
  SetMessage("Blank...");
  if (!Ep3->CheckCurrent()) return;
  SetModePins(ReadCode);
  if (BlankBlocks()) ChecksPassed(Texts.blankDone);
}

void TStc516x2ad::VerifyClick() {
  Operation op(*this);
  if (!op || !NeedBufferWindow() || !GuardChip()) return;
  EnterProgramMode();
  SetMessage("Verify...");
  if (!Ep3->CheckCurrent()) return;
  SetModePins(ReadCode);
  if (VerifyBlocks()) ChecksPassed(Texts.verifyDone);
}

void TStc516x2ad::EraseClick() {
  Operation op(*this);
  if (!op || !GuardChip()) return;
  SetMessage("Erase...");
  EnterProgramMode();
  if (!Ep3->CheckCurrent()) return;
  // Pin 21 (ErasePin) is held low for 30 × 10 ms = 300 ms, then pin 23 drops and, 100 µs later,
  // ErasePin goes high again.
  Ep3->SetBusMode(255);
  SetModePins(ChipErase);
  UsbFlush();
  Ep3->PinLow(ErasePin);
  for (int i = 0; i < 30; ++i) Ep3->Pause10ms();
  Ep3->PinLow(23);
  Ep3->Pause100us();
  Ep3->PinHigh(ErasePin);
  Ep3->SelectVccPin(0);
  op.Done("OK");
}

void TStc516x2ad::WriteClick() {
  Operation op(*this);
  if (!op || !SignatureCame()) return;
  // An expected first byte of 0 accepts any chip; otherwise both bytes IDClick read must match the
  // expected pair.
  const bool idGood = ExpectedIdBytes[0] == 0 ||
                      (ReadIdBytes[0] == ExpectedIdBytes[0] && ReadIdBytes[1] == ExpectedIdBytes[1]);
  if (!idGood) {
    SetMessage("Bad ID!");
    // Setting OpAbort marks the refused write.
    OpAbort = 1;
    return;
  }
  if (!GuardChip() || !NeedBufferWindow()) return;
  SetMessage("Programming...");
  EnterProgramMode();
  if (!Ep3->CheckCurrent()) return;
  Ep3->SetBusMode(15);
  SetModePins(ProgramCode);
  // Whole blocks up to the row's end, whatever the buffer window holds.
  const int last = RowLastAddress();
  int a = 0;
  // For a 4K row, last is 0xFFF, so a runs 0x000 to 0xF00 and ends at 0x1000; the final progress
  // shows 0xFFF.
  for (; a < last; a += ProgramBlock) {
    ShowProgress(a);
    SetAddress(a);
    for (int i = 0; i < ProgramBlock; ++i) {
      // a is a multiple of 256, so the low address byte of a + i is just i.
      UsbPut2(Mcs51Bits::DataOut, static_cast<std::uint8_t>(i));
      LatchPulse();
      ProgramByte(DataBuffer[a + i]);
    }
    UsbFlush();
    // Each block is flushed and checked before the next one starts.
    if (op.WriteFailed()) return;
  }
  ShowProgress(a - 1);
  Ep3->SelectVccPin(0);
  op.Done("OK");
  // OpAbort is cleared only when no write failure was reported.
  if (!op.WriteFailed()) OpAbort = 0;
}

void TStc516x2ad::SecrityClick() {
  Operation op(*this);
  if (!op) return;
  SetMessage(QString::fromUtf8("加密..."));
  // Both bytes are taken from the panel before the chip is touched.
  const std::uint8_t first = OptionByte0(), second = OptionByte1();
  EnterProgramMode();
  if (!Ep3->CheckCurrent()) return;
  Ep3->SetBusMode(15);
  SetModePins(WriteOptions);
  // The first byte goes to address 0 and the second to address 1, the addresses Button2Click reads
  // back.
  SetAddress(0);
  ProgramByte(first);
  SetAddress(1);
  ProgramByte(second);
  Ep3->SelectVccPin(0);
  op.Done("OK");
}

bool TStc516x2ad::ReadSampledBytes() {
  // The samples queued by ReadByteAt come back in UsbReply[0], [1], … in the order they were
  // queued.
  UsbPut2(Cmd::Filler, Cmd::Filler);
  if (!UsbTryRead64(UsbReply)) return FailShortRead();
  Ep3->SelectVccPin(0);
  return true;
}

void TStc516x2ad::Button2Click() {
  Operation op(*this);
  if (!op || !GuardChip()) return;
  EnterProgramMode();
  SetModePins(ReadOptions);
  ReadByteAt(0);
  ReadByteAt(1);
  if (!ReadSampledBytes()) return;
  const std::uint8_t first = UsbReply[0], second = UsbReply[1];
  int bit = 0;
  // This reverses OptionByte0: a box is ticked where its bit is 0; 0xFC ticks boxes 6 and 7.
  for (QCheckBox* box : {CheckBox6, CheckBox7, CheckBox8, CheckBox9}) box->setChecked((first & (1u << bit++)) == 0);
  // The item shown is the item selected, so that Option writes what the chip held.
  ComboBox1->setCurrentIndex((~first >> 4) & 0x0F);
  op.Done("OK");
  // Bit 2 of the second byte sets EN6T, the same bit OptionByte1 writes.
  CheckBox10->setChecked((second & 0x04) == 0);
}

void TStc516x2ad::IDClick() {
  Operation op(*this);
  if (!op || !GuardChip()) return;
  EnterProgramMode();
  // Each ID byte is read in its own mode: ReadId0 at address 0, then ReadId1 at address 1; both
  // samples come back in one reply.
  SetModePins(ReadId0);
  ReadByteAt(0);
  SetModePins(ReadId1);
  ReadByteAt(1);
  if (!ReadSampledBytes()) return;
  // WriteClick compares these two bytes with ExpectedIdBytes.
  ReadIdBytes[0] = UsbReply[0];
  ReadIdBytes[1] = UsbReply[1];
  ReadIdBytes[2] = 0;
  op.Done(QString::asprintf(stc89le516x2::IdText, ReadIdBytes[0], ReadIdBytes[1]));
}
