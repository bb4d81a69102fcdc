/*
 * Builds the AT28C64B and 28C256 window on the page-write frame, with one 28-pin address map and
 * no pins raised afterwards. Protect and Unprotect power up without a contact check. Run uses the
 * parallel-memory frame's table instead of the page-write table. Erase turns software data
 * protection off, then pulses WE# for 200 ms with CE# low while OE# holds 12 V.
 */
#include "families/memory/parallel/pagewrite/At28c256.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "link/Ep3.h"
#include "link/UsbCmd.h"

TAt28c256x* At28c256x = nullptr;

BURNIX_FAMILY_WINDOW("AT28C256", TAt28c256x)

namespace {

using F = TPageWriteFlashFrame;

namespace at28c256 {
// The AT28C64B mask leaves out socket pins 7 and 32 (no connection in an 8 KB
// part); its SizeMask keeps A13 and A14 high.
const std::array<F::PageRecord, 3> kRows = {{
    F::Row({.Name = "???", .SizeMask = 0, .VccPin = 0}, 0, 0),
    F::Row({.Name = "AT28C64B (8K)", .LastAddress = 0x1FFF, .VccPin = 34, .PinMaskLo = 0x7FFFFF80, .PinMaskHi = 0x3},
           0x3F, 33),
    F::Row({.Name = "28C256 (32K)", .LastAddress = 0x7FFF, .VccPin = 34, .PinMaskLo = 0xFFFFFFC0, .PinMaskHi = 0x3},
           0x3F, 33),
}};
}  // namespace at28c256

}  // namespace

TAt28c256x::TAt28c256x(QWidget* parent) : TPageWriteFlashFrame(parent, at28c256::kRows) {
  At28c256x = this;
  setWindowTitle("AT28c256/AT28C64B");
  VppLevel = 12000;  // the chip clear's level on OE#
  GroundInProgram = false;
  GroundInSdp = false;
  // Protect and Unprotect power up without a contact check. EraseClick still calls ContactCheck
  // itself.
  ContactCheckedOps &= ~static_cast<unsigned>(ChipOp::Sdp);
  ReadBackEvery = 256;
  SdpByDataStrobes = true;
  // SdpOff uses this wait, a 100 ms pause just before the SDP-off cycles. SdpOn ignores SdpOffWait
  // and takes the pause after switching to write bus mode instead.
  SdpOffWait = SdpWait::BeforeCycles;
  SdpOnWaitsAfterBusMode = true;
  Texts.readStart = "Reading...!";
  Texts.readDone = "OK!";
  Texts.blankDone = "OK";
  Texts.blankError = "%06x:Not a blank chip!%02x";
  Texts.verifyError = "%06x:Error! (file=%02x,chip=%02x)";
  Texts.programStart = "Programming...";
  Texts.runDone = "Achieved";
  PageText.readBackError = "%06x:Error (File=%02x,Chip=%02x)";
  PageText.sdpOffDone = "OK!";
  PageText.sdpOnDone = "OK!";
  // Button2 is the frame's Read button under a second name; Button2Click forwards to ReadClick.
  Button2 = ReadButton;
  Write->setText("Programe");
  CheckBox3->setText("Programe");
  Unprotect->setText("Unpro");
  GroupBox1->setTitle("");
  Label1->setText("File start");
  Label2->setText("Chip start");
  Label3->setText("Length");
  for (QWidget* w : {static_cast<QWidget*>(MFG), static_cast<QWidget*>(CancelBtn), static_cast<QWidget*>(CheckBox5),
                     static_cast<QWidget*>(CheckBox6), static_cast<QWidget*>(Label4), static_cast<QWidget*>(Edit4)})
    w->hide();
  // Hidden and unchecked, so Unprotect stays out of any Run that reads this box.
  CheckBox5->setChecked(false);
  AddSpeed("Delay", {"Nomal", "Slower"});
}

TAt28c256x::~TAt28c256x() {
  if (At28c256x == this) At28c256x = nullptr;
}

// Always the 28-pin map with nothing driven high afterwards. The frame's own 28-pin branch would
// also raise pins 34 and 7.
void TAt28c256x::SetAddress(int address) {
  AddressPins.assign(AddressPins28.begin(), AddressPins28.end());
  HighAfterAddress = 0;
  TParallelMemoryFrame::SetAddress(address);
}

// Puts the first page's address on the pins and waits 100 ms. It flushes so the wait takes place
// before the first page's bytes are queued.
void TAt28c256x::BeforePages(int address) {
  SetAddress(address);
  Ep3->Pause100ms();
  UsbFlush();
}

void TAt28c256x::AfterPageReadBack() {
  Ep3->PinHigh(CePin);
  Ep3->PinLow(OePin);
}

// Skips the page-write frame's table, so a Run here has no Unprotect or Protect step.
RunTable TAt28c256x::RunItems() { return TParallelMemoryFrame::RunItems(); }

// Order: contact check, then SdpOff (which switches VCC off at its end), then VCC off, 10 ms, CE#
// high, and power-up with 12 V on OE#.
void TAt28c256x::EraseClick() {
  Operation op(*this);
  if (!op || !ContactCheck()) return;
  // The clear needs the protection off first.
  if (!SdpOff()) return;
  SetMessage("Erase...");
  Ep3->SelectVccPin(0);
  Ep3->Pause10ms();
  Ep3->PinHigh(CePin);
  // 12 V (the start's VPP level) on OE#: the current is checked once it is there.
  const bool powered = op.PowerUp([this] {
    Ep3->SelectVccPin(Record().VccPin);
    Ep3->SelectVppPin(OePin);
  });
  if (!powered) return;
  const int we = Chosen().WePin;
  Ep3->Pause100ms();
  // The clear itself: write bus mode, OE# high, CE# low, WE# low for 200 ms, then WE# high and
  // another 200 ms. CE# is toggled before VPP and VCC are released.
  Ep3->SetBusMode(WriteBusMode);
  Ep3->PinHigh(OePin);
  Ep3->PinLow(CePin);
  Ep3->PinLow(we);
  Ep3->Pause100ms();
  Ep3->Pause100ms();
  Ep3->PinHigh(we);
  Ep3->Pause100ms();
  Ep3->Pause100ms();
  Ep3->PinHigh(CePin);
  Ep3->PinLow(CePin);
  Ep3->SelectVppPin(0);
  Ep3->SelectVccPin(0);
  op.Done("OK");
}
