/*
 * Runs the 28F flash window on the parallel memory frame. It has a sixteen-row table with a Vpp
 * pin per row, an erase loop repeated until a verify read gives 0xFF, and Program by the frame's
 * block steps with a command byte before each data byte. For each block, BeforeProgramBlock picks
 * the write bus, then ProgramBlock drops CE#, raises OE#, selects Vpp and queues the bytes.
 * AfterProgramBlock then removes Vpp and reads the block back, but only for blocks on a BlockSize
 * boundary. OnClose switches Vpp off and drives every pin low when the link is up.
 */
#include "families/memory/parallel/pi28f/Pi28f.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "buffer/DataBuffer.h"
#include "link/Ep3.h"
#include "link/LinkGlobals.h"
#include "link/UsbCmd.h"
#include "protocol/CommandBytes.h"

TPi28fxxx* Pi28fxxx = nullptr;

BURNIX_FAMILY_WINDOW("PI28F", TPi28fxxx)

namespace {

using R = TPi28fxxx;
// These masks are shared by the i28f010 and i28f020 rows; kMaskHi is also used by i28f512.
constexpr std::uint32_t kMask010Lo = 0xFFFFFFE0;
constexpr std::uint32_t kMaskHi = 0xD;
// Rows 7 to 10 are empty; the 1 MB rows reach past the pins (the start
// refuses them).
const std::array<R::FlashRecord, 16> kRows = {{
    R::Row({.Name = "???", .SizeMask = 0, .VccPin = 0}, 0),
    R::Row({.Name = "i28f256", .LastAddress = 0x7FFF, .SizeMask = 0x0FFF8000}),
    R::Row({.Name = "i28f257", .LastAddress = 0x7FFF}),
    R::Row({.Name = "i28f512", .LastAddress = 0xFFFF, .PinMaskLo = 0xFFFFFFD0, .PinMaskHi = kMaskHi}),
    R::Row({.Name = "i28f010", .LastAddress = 0x1FFFF, .PinMaskLo = kMask010Lo, .PinMaskHi = kMaskHi}),
    R::Row({.Name = "i28f020", .LastAddress = 0x3FFFF, .PinMaskLo = kMask010Lo, .PinMaskHi = kMaskHi}),
    R::Row({.Name = "i28f040", .LastAddress = 0x7FFFF}),
    {}, {}, {}, {},
    R::Row({.Name = "28f004 BX-T", .LastAddress = 0x7FFFF}),
    R::Row({.Name = "28f004 Bx-B", .LastAddress = 0x7FFFF}),
    R::Row({.Name = "28f008 Bx-T ", .LastAddress = 0xFFFFF}),
    R::Row({.Name = "28f008 Bx-B ", .LastAddress = 0xFFFFF}),
    R::Row({.Name = "28f008SA", .LastAddress = 0xFFFFF}),
}};

}  // namespace

TPi28fxxx::TPi28fxxx(QWidget* parent) : TPi28fxxx(parent, kRows) {}

TPi28fxxx::TPi28fxxx(QWidget* parent, std::span<const FlashRecord> rows) : TParallelMemoryFrame(parent), rows_(rows) {
  Pi28fxxx = this;
  setWindowTitle("Pi28fx");
  NotConnectedText = QString::fromUtf8("Comunication failured!");
  AddressPins.assign(AddressPins32.begin(), AddressPins32.end());
  HighAfterAddress = 35;
  VppLevel = 12000;
  Texts = ParallelMemoryTexts::Terse("Achieved!");
  GroupBox1->setTitle("Run Item");
  Label1->setText("File start");
  Label2->setText("Start Addr");
  Label3->setText("Data length");
  Edit6->setPlaceholderText("Addr");
  Message->setPlaceholderText("Info");
  Edit7->setPlaceholderText("Model");
  // All four Run items start checked.
  for (QCheckBox* box : {CheckBox1, CheckBox2, CheckBox3, CheckBox4}) box->setChecked(true);
}

TPi28fxxx::~TPi28fxxx() {
  if (Pi28fxxx == this) Pi28fxxx = nullptr;
}

void TPi28fxxx::OnClose() {
  TParallelMemoryFrame::OnClose();
  // The base close runs first; Vpp and the pins are reset only while the link is connected.
  if (!Ep3 || !Ep3->Connected) return;
  Ep3->SetVpp(0);
  Ep3->SelectVppPin(0);
  Ep3->SetAllPins(0);
}

std::vector<FormatText> TPi28fxxx::FormatTexts() const {
  auto texts = TParallelMemoryFrame::FormatTexts();
  texts.push_back({"readBackError", ReadBackErrorText, "iii"});  // buffer offset, buffer byte, chip byte
  return texts;
}

RunTable TPi28fxxx::RunItems() {
  RunTable run = TParallelMemoryFrame::RunItems();
  run.opener = PassOpener::None;
  run.repeat = false;
  run.needsBufferWindow = CheckBox3;
  return run;
}

// --- Erase ---------------------------------------------------------------------------------

void TPi28fxxx::EraseClick() {
  Operation op(*this);
  if (!op || !ContactCheck()) return;
  SetMessage("Erase...");
  const bool powered = op.PowerUp([this] {
    PowerUpChip();
    Ep3->SelectVppPin(Chosen().VppPin);
  });
  if (!powered) return;
  Ep3->SetBusMode(15);
  SetAddress(0);
  bool erased = false;
  // Runs up to MaxErasePasses passes. The first BlindErasePasses passes are not checked; each
  // later pass samples one byte and stops once it reads 0xFF. The message shows the pass number.
  for (int pass = 0; pass < MaxErasePasses && !erased; ++pass) {
    SetMessage(QString::asprintf(" %d%%", pass));
    LetRepaint();
    // Erase set-up and erase, the erase time, then one erase-verify cycle.
    Ep3->SetBusMode(15);
    Ep3->PinHigh(OePin);
    Ep3->PinLow(CePin);
    Ep3->WritePort2Pair(0x20, 0x20);
    Ep3->Pause100ms();
    Ep3->WritePort(2, 0xA0);
    Ep3->PinHigh(OePin);
    Ep3->PinLow(CePin);
    Ep3->PinLow(WePin);
    Ep3->PinHigh(WePin);
    Ep3->PinHigh(CePin);
    Ep3->PinLow(OePin);
    // The read bus with CE# low lets DataSample read the erase-verify byte.
    Ep3->SetBusMode(12);
    Ep3->PinLow(CePin);
    UsbFlush();
    // Blind passes only flush their commands and erase again.
    if (pass < BlindErasePasses) continue;
    UsbPut1(BaseBits::DataSample);
    if (!UsbTryRead64(UsbReply)) {
      FailShortRead();
      return;
    }
    // Only the byte at address 0, set before the loop and never moved inside it, decides the
    // result.
    erased = UsbReply[0] == 0xFF;
  }
  // Vpp and VCC are deselected whether or not the chip erased.
  Ep3->SelectVppPin(0);
  Ep3->SelectVccPin(0);
  if (!erased) {
    // Run must not program a chip that did not erase.
    SetMessage("Bad!!!");
    OpAbort = 1;
    return;
  }
  op.Done("OK");
}

// --- Program ---------------------------------------------------------------------------------

void TPi28fxxx::BeforeProgramBlock(int) { Ep3->SetBusMode(WriteBusMode); }

void TPi28fxxx::BlockVpp() { Ep3->SelectVppPin(Chosen().VppPin); }

// The address is not used: each byte is a 0x40 command strobe, then a data strobe, then an
// AddressStep that moves the chip's counter on to the next byte.
void TPi28fxxx::ProgramByte(int, unsigned char data) {
  Ep3->WritePort(2, 0x40);
  UsbPut1(BaseBits::WriteStrobe);
  Ep3->WritePort(2, data);
  UsbPut1(BaseBits::WriteStrobe);
  UsbPut1(BaseBits::AddressStep);
}

void TPi28fxxx::ProgramBlock(int blockAddress, int first, int last) {
  Ep3->PinLow(CePin);
  Ep3->PinHigh(OePin);
  BlockVpp();
  // The bytes follow the address counter from the first one.
  if (first != blockAddress) SetAddress(first);
  // ChipToBuffer maps each chip address to its buffer offset.
  for (int a = first; a <= last; ++a) ProgramByte(a, DataBuffer[ChipToBuffer(a)]);
}

bool TPi28fxxx::AfterProgramBlock(int blockAddress, int first, int last) {
  // Blocks that are not on a BlockSize multiple pass without a read-back. For the others, Vpp is
  // removed first when the chip uses a Vpp pin.
  if (blockAddress % BlockSize != 0) return true;
  if (UsesVppPin) Ep3->SelectVppPin(0);
  return ReadBackBlock(blockAddress, first, last, ReadBackErrorText);
}
