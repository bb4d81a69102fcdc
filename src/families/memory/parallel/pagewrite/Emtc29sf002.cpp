/*
 * Builds the EM28SF001 and EM29SF002 window, plus three 32K/64K rows, on the page-write frame. The
 * 32-pin map is cut to its first ten pins and drives pin 5 high afterwards. QueuePage sends the
 * JEDEC SDP-on command before loading each page. WriteClick reads no pages back, so Verify is the
 * only comparison. Erase uses the frame's chip erase with default steps.
 */
#include "families/memory/parallel/pagewrite/Emtc29sf002.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "buffer/DataBuffer.h"
#include "link/Ep3.h"
#include "link/UsbCmd.h"
#include "protocol/CommandBytes.h"

TEmtc29sf00x* Emtc29sf00x = nullptr;

BURNIX_FAMILY_WINDOW("EMTC29SF002", TEmtc29sf00x)

namespace {

using F = TPageWriteFlashFrame;

namespace emtc29sf002 {
const std::array<F::PageRecord, 6> kRows = {{
    F::Row({.Name = "-----", .SizeMask = 0, .VccPin = 0}, 0, 0),
    F::Row({.Name = "256 (32K)", .LastAddress = 0x7FFF, .VccPin = 34}, 0x3F, 33),
    F::Row({.Name = "257 (32K)", .LastAddress = 0x7FFF}, 0x3F, 35),
    F::Row({.Name = "512 (64K)", .LastAddress = 0xFFFF, .PinMaskLo = 0xFFFFFF80, .PinMaskHi = 0x3}, 0x7F, 35),
    F::Row({.Name = "EM28SF001 (128K)", .LastAddress = 0x1FFFF, .PinMaskLo = 0xFFFFFFE0, .PinMaskHi = 0xD}, 0x7F, 35),
    F::Row({.Name = "EM29SF002 (256K)", .LastAddress = 0x3FFFF, .PinMaskLo = 0xFFFFFFE0, .PinMaskHi = 0xD}, 0x7F, 35),
}};
}  // namespace emtc29sf002

}  // namespace

TEmtc29sf00x::TEmtc29sf00x(QWidget* parent) : TPageWriteFlashFrame(parent, emtc29sf002::kRows) {
  Emtc29sf00x = this;
  setWindowTitle("EMTC29SF002");
  // Its 32-pin map stops at A17 and ends with device pin 1 high.
  AddressPins32.assign(jedec::AddressPins32.begin(), jedec::AddressPins32.begin() + 10);
  HighAfter32 = 5;
  SdpLongWait = SdpWait::None;
  // WriteClick never calls ReadBackPage for this window, whatever ReadBackEvery holds.
  ReadBackPages = false;
  Texts.readStart = "Read...";
  Texts.blankDone = "OK";
  Texts.blankError = "Not a blank chip";
  Texts.verifyDone = "OK!";
  Texts.verifyError = "%06x:Error! (file=%02x,chip=%02x)";
  Texts.runDone = "OK";
  GroupBox1->setTitle("Run item");
  PageText.sdpOffDone = "OK!";
  PageText.sdpOnDone = "OK!";
  Write->setText("Programe");
  CheckBox3->setText("Programe");
  CancelBtn->hide();
  MFG->hide();
  Edit4->hide();
  Label4->hide();
  AddSpeed("Delay", {"Stand", "Mid", "Sllower"});
}

TEmtc29sf00x::~TEmtc29sf00x() {
  if (Emtc29sf00x == this) Emtc29sf00x = nullptr;
}

void TEmtc29sf00x::FamilyOptions() { Ep3->InitSocket(); }

RunTable TEmtc29sf00x::RunItems() {
  RunTable run = TPageWriteFlashFrame::RunItems();
  // Run does not require the buffer window for this window.
  run.needsBufferWindow = nullptr;
  return run;
}

// Write bus mode comes first, then the first page's address, flushed before the first QueuePage.
void TEmtc29sf00x::BeforePages(int address) {
  Ep3->SetBusMode(WriteBusMode);
  SetAddress(address);
  UsbFlush();
}

// Each page is two WE# frames: the first carries the SDP-on command, the second carries Page()
// bytes with PageLoad. WE# high ends each frame.
void TEmtc29sf00x::QueuePage(int a, int f) {
  const int we = Chosen().WePin;
  Ep3->SetBusMode(WriteBusMode);
  Ep3->PinHigh(CePin);
  Ep3->PinHigh(OePin);
  Ep3->PinLow(we);
  // The SDP write command opens every page.
  jedec::SdpOn();
  Ep3->PinHigh(we);
  SetAddress(a);
  ShowProgress(f);
  Ep3->PinHigh(CePin);
  Ep3->PinHigh(OePin);
  Ep3->PinLow(we);
  // Sends DataBuffer[f] to DataBuffer[f + Page() − 1]; for example, a 64-byte page at f = 0x40
  // sends bytes 0x40 to 0x7F.
  for (int k = 0; k < Page(); ++k) UsbPut2(BaseBits::PageLoad, DataBuffer[f + k]);
  UsbFlush();
  Ep3->PinHigh(we);
  UsbFlush();
}

// Every ChipEraseSteps field is left at its default.
void TEmtc29sf00x::EraseClick() { EraseChip({}); }
