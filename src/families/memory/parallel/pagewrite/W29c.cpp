/*
 * Sets up the W29C window: a seven-row table and its own page load, which pulses the base
 * bitstream's write strobe for each byte whatever pin the row names. Program calls BeforePages
 * once (address, write bus, CE# low, OE# high, 100 ms) and then QueuePage for each page. Pages are
 * not read back, and the ground pin is not selected again in Program or in SDP.
 */
#include "families/memory/parallel/pagewrite/W29c.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include "buffer/DataBuffer.h"
#include "link/Ep3.h"
#include "link/UsbCmd.h"
#include "protocol/CommandBytes.h"

TW29cx* W29cx = nullptr;

BURNIX_FAMILY_WINDOW("W29C", TW29cx)

namespace {

using F = TPageWriteFlashFrame;

namespace w29c {
const std::array<F::PageRecord, 7> kRows = {{
    F::Row({.Name = "-----", .SizeMask = 0, .VccPin = 0, .PinMaskLo = 0xFFFFFFE0, .PinMaskHi = 0xF}, 0, 0),
    F::Row({.Name = "W29C256 (32K)", .LastAddress = 0x7FFF, .VccPin = 34, .PinMaskLo = 0xFFFFFF80, .PinMaskHi = 0x3}, 0x3F, 33),
    F::Row({.Name = "W29C257 (32K)", .LastAddress = 0x7FFF, .PinMaskLo = 0xFFFFFFE0, .PinMaskHi = 0xF}, 0x3F, 35),
    F::Row({.Name = "W29C512 (64K)", .LastAddress = 0xFFFF}, 0x7F, 35),
    F::Row({.Name = "W29C010 (128K)", .LastAddress = 0x1FFFF, .PinMaskLo = 0xFFFFFFE0, .PinMaskHi = 0xF}, 0x7F, 35),
    F::Row({.Name = "W29C020 (256K)", .LastAddress = 0x3FFFF, .PinMaskLo = 0xFFFFFFE0, .PinMaskHi = 0xF}, 0x7F, 35),
    F::Row({.Name = "W29C040 (512K)", .LastAddress = 0x7FFFF, .PinMaskLo = 0xFFFFFFE0, .PinMaskHi = 0xF}, 0xFF, 35),
}};
}  // namespace w29c

}  // namespace

TW29cx::TW29cx(QWidget* parent) : TPageWriteFlashFrame(parent, w29c::kRows) {
  W29cx = this;
  setWindowTitle("W29C");
  // The 100 ms SDP wait comes before the command cycles.
  SdpLongWait = SdpWait::BeforeCycles;
  GroundInProgram = false;
  GroundInSdp = false;
  ReadBackPages = false;
  Texts.readDone = "已读完!";
  Texts.programStart = "Programing...";
  CheckBox3->setText("Progarm");
  AddSpeed("Speed", {"Stand", "Mid", "Slow"});
}

TW29cx::~TW29cx() {
  if (W29cx == this) W29cx = nullptr;
}

void TW29cx::FamilyOptions() {
  Ep3->InitSocket();
  Ep3->SelectGndPin(GndPin);
}

void TW29cx::BeforePages(int address) {
  SetAddress(address);
  Ep3->SetBusMode(WriteBusMode);
  Ep3->PinLow(CePin);
  Ep3->PinHigh(OePin);
  Ep3->Pause100ms();
}

// The address is set once per page and each AddressStep advances it. For a=0x4000, f=0 and a
// 128-byte page, buffer bytes 0 to 0x7F go to chip addresses 0x4000 to 0x407F.
void TW29cx::QueuePage(int a, int f) {
  SetAddress(a);
  ShowProgress(f);
  UsbFlush();
  for (int k = 0; k < Page(); ++k) {
    Ep3->WritePort(2, DataBuffer[f + k]);
    UsbPut1(BaseBits::WriteStrobe);
    UsbPut1(BaseBits::AddressStep);
  }
}

// SDP is not turned off first; CE# goes low with a 100 ms settle before the cycles, then eleven
// 100 ms waits (1.1 s) follow them.
void TW29cx::EraseClick() { EraseChip({.sdpOffFirst = false, .ceLowAndSettle = true, .waits = 11}); }
