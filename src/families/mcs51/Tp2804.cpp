/*
 * Works the Topro flash 8051s: TTopro51 does all the hardware work, and TTp2804x and TTp2808x only
 * hand it a ToproVariant and keep a global pointer to themselves. Control runs through the port-2
 * latch: Latch merges set and clear masks into ControlLatch and writes it, so each sequence starts
 * from the bits the previous one left. Program and Lock both go through ProgramFrom with an image
 * from ImageWithLockArea: Program writes 0xFF into the lock area from address 0, and Lock writes
 * the lock byte from ispBase. Verify skips the lock area through Verified. Read, and Verify on the
 * TP2808, set wholeRow_ so that ChipWalk runs to the end of the row.
 */
#include "families/mcs51/Tp2804.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>
#include <array>
#include <span>

#include "buffer/DataBuffer.h"
#include "devicelist/RadioGroup.h"
#include "families/kit/BlockWalker.h"
#include "families/kit/DeviceParams.h"
#include "link/Ep3.h"
#include "link/LinkGlobals.h"
#include "link/UsbCmd.h"
#include "protocol/CommandBytes.h"

TTp2804x* Tp2804x = nullptr;
TTp2808x* Tp2808x = nullptr;

BURNIX_FAMILY_WINDOW("TP2804", TTp2804x)
BURNIX_FAMILY_WINDOW("TP2808", TTp2808x)

namespace {

using Row = TMcs51Frame::DeviceRow;

namespace tp2804 {
const std::array<Row, 7> kRows = {{
    {"Exit", {0, 0, 0}, 0, 0},
    {"1: 51", {0, 0, 0}, 0x0FFF, 0},
    {"2: 52", {0, 0, 0}, 0x1FFF, 0},
    {"3: 54", {0, 0, 0}, 0x3FFF, 0},
    {"4: 58", {0, 0, 0}, 0x7FFF, 0},
    {"5: PT2804", {0, 0, 0}, 0xFFFF, 0},
    {"6: PT2808", {0, 0, 0}, 0x1FFFF, 0},
}};
}  // namespace tp2804

// TP2804: the lock area is only FFFFh, the ISP items start at F000h, there are 5 device rows and
// item 7 is chosen. TP2808: the lock area is 128 bytes (1FF80h to 1FFFFh), the items start at
// 1F000h, there are 6 rows and item 0 is chosen.
const ToproVariant kTp2804{"TOPRO", false, 0xFFFF, 0xFFFF, 0xF000, 5, 7};
const ToproVariant kTp2808{"TOPRO2808", true, 0x1FFFF, 0x1FF80, 0x1F000, 6, 0};

const char* const IspItemText = "%x to %x";  // first and last address of the space

// Latch bits.
constexpr std::uint8_t B0 = 0x01, B1 = 0x02, B2 = 0x04, B3 = 0x08, B4 = 0x10, B5 = 0x20, B6 = 0x40, B7 = 0x80;

}  // namespace

TTopro51::TTopro51(const ToproVariant& variant, QWidget* parent) : TMcs51Frame(parent), Variant(variant) {
  setWindowTitle(variant.caption);
  Dip40.bitstream = "tp2804.bit";
  Plcc44.bitstream = "tp2804p44.bit";
  ConnectedText = "";
  Texts.blankError = "Not blank chip!";
  Texts.verifyError = "%04x:error! (buffer=%02x,chip=%02x)";
  Texts.runDone = "Complete";
  CheckBox5->setText("Lock");
  Secrity->hide();
  ID->hide();
  Lock = new QPushButton("Lock", this);
  AddOptionGroup(Lock);
  ReplaceRadioGroup1("ISP space", {"", "", "", "", "", "", "", ""}, variant.chosenItem);
  for (int i = 0; i < 8; ++i)
    RadioGroup1->SetItem(i, QString::asprintf(IspItemText, variant.ispBase + i * IspStep, variant.top));
  if (variant.bankBit) {
    Label1 = new QLabel(QString::fromUtf8("Power up boot：10000h"), this);
    AddOptionGroup(Label1);
  }
  connect(Lock, &QPushButton::clicked, this, [this] { LockClick(); });
  InitDeviceTable();
}

void TTopro51::InitDeviceTable() {
  // rows + 1 keeps "Exit": the TP2804 gets six rows, ending at PT2804, and the TP2808 gets all
  // seven.
  Devices.Fill(std::span<const DeviceRow>(tp2804::kRows.data(), static_cast<std::size_t>(Variant.rows + 1)));
}

bool TTopro51::AdaptRow() {
  // The entry names the supply; without it the chip would get 0 mV.
  return ParamReader(*this).Level("vcc=", 0, 1800, 6500, vccMv_);
}

void TTopro51::StartLevels() {
  Ep3->SelectGndPin(SocketGndPin);
  Ep3->SetVcc(vccMv_);
  // Only the TP2808 sets VPP, to 0.
  if (Variant.bankBit) Ep3->SetVpp(0);
}

// --- hardware helpers ----------------------------------------------------------------

int TTopro51::CheckSocket() {
  if (!ContactCheck()) return 0;
  // After the contact check, bus mode 7 is set and the clock goes to the crystal pin.
  Ep3->SetBusMode(7);
  Ep3->SelectClockPin(XtalPin);
  return 1;
}

int TTopro51::GuardChip() {
  if (!CheckSocket()) return 0;
  // The clock is taken off again and RstPin gets one high-low pulse. Blank, Verify and Erase call
  // CheckSocket again afterwards, so the clock is back on when they start.
  Ep3->SelectClockPin(0);
  Ep3->PinHigh(RstPin);
  Ep3->PinLow(RstPin);
  return 1;
}

void TTopro51::SetAddress(int address) {
  TMcs51Frame::SetAddress(address);
  // Port 1 gets bits 8 to 15; on the TP2808, A16 comes from latch bit 6, not from this call.
  Ep3->WritePort(HighAddressPort, (address >> 8) & 0xFF);
}

void TTopro51::AfterBlockAddress(int address) {
  Ep3->WritePort(HighAddressPort, (address >> 8) & 0xFF);
  // The upper 64 KB: bit 6 stays on for the rest of the walk.
  if (Variant.bankBit && address == 0x10000) Latch(BankBit, 0);
}

void TTopro51::WriteControlLatch() { Ep3->WritePort(LatchPort, ControlLatch); }

void TTopro51::Latch(std::uint8_t set, std::uint8_t clear) {
  // Clear wins over set when both masks name a bit; from 0x00, Latch(B1|B2|B3|B5|B7, B4|B6) leaves
  // 0xAE.
  ControlLatch = static_cast<std::uint8_t>((ControlLatch | set) & ~clear);
  WriteControlLatch();
}

void TTopro51::EnterProgramMode() {
  // Forces B4 and B6 low whatever the last operation left.
  Latch(B1 | B2 | B3 | B5 | B7, B4 | B6);
  Ep3->SelectVccPin(SocketVccPin);
  // B0 goes low for 50 µs once VCC is on.
  Latch(0, B0);
  Ep3->Pause50us();
  Latch(B0, 0);
  Latch(B4, 0);
  // B6 is raised while B4 is high, then both are dropped; the TP2808 waits 90 µs around each step.
  if (Variant.bankBit) {
    for (int i = 0; i < 3; ++i) Ep3->Pause30us();
    Latch(B6, 0);
    for (int i = 0; i < 3; ++i) Ep3->Pause30us();
    Latch(0, B4 | B6);
    Ep3->Pause50us();
  } else {
    Latch(B6, 0);
    Latch(0, B4);
    Latch(0, B6);
  }
  UsbFlush();
}

// Item 0 gives 0 and item 7 gives 224 (0xE0), so the byte never overflows.
std::uint8_t TTopro51::LockByte() const { return static_cast<std::uint8_t>(RadioGroup1->ItemIndex() * 32); }

std::vector<std::uint8_t> TTopro51::ImageWithLockArea(std::uint8_t fill) const {
  // top + 1 bytes: 0x10000 for the TP2804, where only FFFFh takes fill, and 0x20000 for the
  // TP2808.
  std::vector<std::uint8_t> image(DataBuffer, DataBuffer + Variant.top + 1);
  std::fill(image.begin() + Variant.lockFirst, image.end(), fill);
  return image;
}

bool TTopro51::ProgramFrom(int start, const std::vector<std::uint8_t>& image) {
  if (!CheckSocket()) return false;
  Ep3->SetBusMode(15);
  SetAddress(0);
  UsbPut2(Mcs51Bits::DataOut, 0xFF);
  Latch(0xFF & ~B4, B4);
  Ep3->SelectVccPin(SocketVccPin);
  Ep3->Pause10ms();
  Latch(0, B6);
  Latch(0, B0);
  Ep3->Pause30us();
  // The TP2804 always sets B6; the TP2808 sets it only when the start is at or above 10000h and
  // clears it otherwise.
  const bool upper = !Variant.bankBit || start >= 0x10000;
  Latch(static_cast<std::uint8_t>(B0 | B5 | (upper ? B6 : 0)), static_cast<std::uint8_t>(B1 | B2 | B3 | (upper ? 0 : B6)));
  Latch(B4, 0);
  Latch(B2, 0);
  Latch(0, B7);
  Latch(0, B5);
  UsbFlush();
  if (!Ep3->CheckCurrent()) return false;
  // a < top in 64-byte steps: from 0 the last block starts at FFC0h and ends at FFFFh; Lock from
  // F000h writes 64 blocks.
  for (int a = start; a < Variant.top; a += ProgramBlock) {
    UsbFlush();
    ShowProgress(a);
    // Steps of 64 from 0 land exactly on 10000h, where the bank bit switches on for the rest of
    // the loop.
    if (Variant.bankBit && a == 0x10000) Latch(BankBit, 0);
    SetAddress(a);
    Latch(B2, 0);
    Latch(0, B7);
    Latch(0, B5);
    for (int i = 0; i < ProgramBlock; ++i) {
      UsbPut2(Mcs51Bits::DataOut, image[static_cast<std::size_t>(a + i)]);
      // For each byte, B1 is raised for 30 µs after the data is out.
      Latch(B1, 0);
      Ep3->Pause30us();
      Latch(0, B1);
      NextAddress();
    }
    Latch(B7, 0);
    Latch(0, B2);
    Latch(B5, 0);
  }
  UsbFlush();
  ShowProgress(RowLastAddress());
  Ep3->SelectVccPin(0);
  return true;
}

BlockWalk TTopro51::ChipWalk() {
  BlockWalk walk = TMcs51Frame::ChipWalk();
  // With wholeRow_ set, the walk ends at the row's last address instead of the buffer window's
  // end.
  if (wholeRow_) walk.last = RowLastAddress();
  return walk;
}

bool TTopro51::Verified(long long address) const {
  // Program writes the lock area from its own image, not from the buffer.
  return address < Variant.lockFirst || address > Variant.top;
}

// --- handlers ------------------------------------------------------------------------

void TTopro51::ReadRom() {
  Operation op(*this);
  if (!op) return;
  // The TP2808 shows its message before the socket check, the TP2804 only after EnterProgramMode.
  if (Variant.bankBit) SetMessage("Read...");
  if (!CheckSocket()) return;
  EnterProgramMode();
  if (!Variant.bankBit) SetMessage("Read...");
  SetAddress(0);
  UsbFlush();
  if (!Ep3->CheckCurrent()) return;
  // Read covers the row whatever the buffer window's end.
  wholeRow_ = true;
  ReadBlocks(!Variant.bankBit);
  wholeRow_ = false;
}

void TTopro51::BlankClick() {
  Operation op(*this);
  if (!op || !GuardChip() || !CheckSocket()) return;
  EnterProgramMode();
  if (!Ep3->CheckCurrent()) return;
  SetMessage("Blank...");
  SetAddress(0);
  UsbFlush();
  if (BlankBlocks()) WalkPassed(Texts.blankDone);
}

void TTopro51::VerifyClick() {
  Operation op(*this);
  if (!op || !NeedBufferWindow() || !GuardChip() || !CheckSocket()) return;
  EnterProgramMode();
  SetMessage("Verify...");
  SetAddress(0);
  UsbFlush();
  if (!Ep3->CheckCurrent()) return;
  // The TP2808 compares the whole row but its lock area, whatever the
  // buffer window's end.
  wholeRow_ = Variant.bankBit;
  const bool same = VerifyBlocks();
  wholeRow_ = false;
  if (same) WalkPassed(Texts.verifyDone);
}

void TTopro51::EraseClick() {
  Operation op(*this);
  if (!op || !GuardChip() || !CheckSocket()) return;
  SetMessage("Erase...");
  Ep3->SetBusMode(15);
  // Erase drives address FFFFh with data 0xFF and holds the latch sequence for two 100 ms waits
  // before releasing it.
  Latch(B2 | B5 | B6, B1 | B3 | B4 | B7);
  Ep3->SelectVccPin(SocketVccPin);
  Latch(0, B0);
  Ep3->Pause50us();
  Latch(B0, 0);
  SetAddress(0xFFFF);
  UsbPut2(Mcs51Bits::DataOut, 0xFF);
  Latch(0, B2);
  Latch(B7, 0);
  Latch(B2, 0);
  Latch(0, B7);
  Latch(0, B5);
  Ep3->Pause100ms();
  Ep3->Pause100ms();
  Latch(B7, 0);
  Latch(B5, B2);
  Latch(B2, B5);
  Ep3->SelectVccPin(0);
  // A finished erase clears OpAbort.
  OpAbort = 0;
  op.Done("OK");
}

void TTopro51::WriteClick() {
  Operation op(*this);
  // CheckSignature always returns 1 here, so Program checks no ID.
  if (!op || !NeedBufferWindow() || !GuardChip() || !CheckSignature()) return;
  SetMessage("Programming...");
  if (ProgramFrom(0, ImageWithLockArea(0xFF))) op.Done("OK");
}

void TTopro51::LockClick() {
  Operation op(*this);
  if (!op || !NeedBufferWindow()) return;
  // The last 4 KB again, with the lock byte in place. A refused contact
  // check or over-current keeps its own message.
  if (ProgramFrom(Variant.ispBase, ImageWithLockArea(LockByte()))) op.Done("OK");
}

std::vector<FormatText> TTopro51::FormatTexts() const {
  auto texts = TMcs51Frame::FormatTexts();
  texts.push_back({"IspItemText", IspItemText, "ii"});
  return texts;
}

RunTable TTopro51::RunItems() {
  RunTable table = TMcs51Frame::RunItems();
  // The frame's last Run step is made to run LockClick.
  table.steps.back().run = [this] { LockClick(); };
  return table;
}

// --- the two windows -----------------------------------------------------------------

TTp2804x::TTp2804x(QWidget* parent) : TTopro51(kTp2804, parent) { Tp2804x = this; }

// Each destructor clears its global only while that global still points at it.
TTp2804x::~TTp2804x() {
  if (Tp2804x == this) Tp2804x = nullptr;
}

TTp2808x::TTp2808x(QWidget* parent) : TTopro51(kTp2808, parent) { Tp2808x = this; }

TTp2808x::~TTp2808x() {
  if (Tp2808x == this) Tp2808x = nullptr;
}
