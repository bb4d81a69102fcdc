/*
 * Sets up the SST29EE window on the page-write base: an eight-row table in which the 28-pin
 * 29ee256 loads pages on pin 33 and the others on pin 35, and a constructor that drops the long
 * SDP wait and the ground reselection during SDP. Before Program's first page, BeforePages chooses
 * the write bus and the start address and flushes them, and the base QueuePage then loads the
 * pages.
 */
#include "families/memory/parallel/pagewrite/Sst29ee.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include "link/Ep3.h"
#include "link/UsbCmd.h"

TSst29eex* Sst29eex = nullptr;

BURNIX_FAMILY_WINDOW("SST29EE", TSst29eex)
namespace {
// A second key, "P29EEX", builds the same class.
[[maybe_unused]] const bool registeredP29eex =
    RegisterFamilyWindowClass("P29EEX", "TSst29eex", [] { return new TSst29eex; });

using F = TPageWriteFlashFrame;

namespace sst29ee {
// Page() is the mask + 1, so 0x3F gives 64-byte pages, 0x7F gives 128 and 0xFF gives 256.
const std::array<F::PageRecord, 8> kRows = {{
    F::Row({.Name = "-----", .SizeMask = 0, .VccPin = 0}, 0, 0),
    F::Row({.Name = "29ee256 (32K)", .LastAddress = 0x7FFF, .VccPin = 34, .PinMaskLo = 0xFFFFFF80, .PinMaskHi = 0x3}, 0x3F, 33),
    F::Row({.Name = "29ee257 (32K)", .LastAddress = 0x7FFF}, 0x3F, 35),
    F::Row({.Name = "29ee512 (64K)", .LastAddress = 0xFFFF, .PinMaskLo = 0xFFFFFF80, .PinMaskHi = 0x3}, 0x7F, 35),
    F::Row({.Name = "29ee010 (128K)", .LastAddress = 0x1FFFF, .PinMaskLo = 0xFFFFFFE0, .PinMaskHi = 0xD}, 0x7F, 35),
    F::Row({.Name = "29ee020 (256K)", .LastAddress = 0x3FFFF, .PinMaskLo = 0xFFFFFFE0, .PinMaskHi = 0xF}, 0x7F, 35),
    F::Row({.Name = "29ee040 (512K)", .LastAddress = 0x7FFFF, .PinMaskLo = 0xFFFFFFE0, .PinMaskHi = 0xF}, 0xFF, 35),
    F::Row({.Name = "29ee040A (512K)", .LastAddress = 0x7FFFF, .PinMaskLo = 0xFFFFFFE0, .PinMaskHi = 0xF}, 0xFF, 35),
}};
}  // namespace sst29ee

}  // namespace

TSst29eex::TSst29eex(QWidget* parent) : TPageWriteFlashFrame(parent, sst29ee::kRows) {
  Sst29eex = this;
  setWindowTitle("sst29ee");
  SdpLongWait = SdpWait::None;
  GroundInSdp = false;
  Texts.readDone = "已读完!";
  Texts.programStart = "Programing...";
  PageText.readBackError = "%06x:Error! (file=%02x,device=%02x)";
  // The waits per page are 2 pauses of 10 ms for Stand, 3 for Mid and 4 for Slow.
  AddSpeed("Speed", {"Stand", "Mid", "Slow"});
}

TSst29eex::~TSst29eex() {
  if (Sst29eex == this) Sst29eex = nullptr;
}

void TSst29eex::FamilyOptions() {
  Ep3->InitSocket();
  Ep3->SelectGndPin(GndPin);
}

void TSst29eex::BeforePages(int address) {
  Ep3->SetBusMode(WriteBusMode);
  SetAddress(address);
  UsbFlush();
}

// SDP goes off first, but the ground pin is not selected again after it and there is no
// all-pins-high step before VCC; one 100 ms wait follows the cycles.
void TSst29eex::EraseClick() { EraseChip({.groundAgain = false, .allPinsHigh = false}); }
