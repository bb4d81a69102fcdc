/*
 * Builds the window for 2816 to 28C64 EEPROMs written byte by byte. ProgramBlock walks each span
 * in 64-byte pages: one address per page, then each byte is put on port 2 with a pin-driven WE#
 * cycle, a per-byte delay from the Speed item, and an address step. Every 1 KB-aligned block is
 * read back. The 21 V 2816 row is refused. Erase pulls WE# low for 100 ms with 12 V on OE#, and
 * closing the window releases all pins.
 */
#include "families/memory/parallel/pagewrite/P2816.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <algorithm>

#include "buffer/DataBuffer.h"
#include "link/Ep3.h"
#include "link/LinkGlobals.h"
#include "link/UsbCmd.h"
#include "protocol/CommandBytes.h"

TP2816x* P2816x = nullptr;

BURNIX_FAMILY_WINDOW("P2816", TP2816x)

namespace {

using F = TPageWriteFlashFrame;
// Marks the 21 V 2816 row, which has no write-strobe pin; RowRefusal refuses it.
constexpr int kNoPin = 255;

namespace p2816 {
const std::array<F::PageRecord, 8> kRows = {{
    F::Row({.Name = "???", .SizeMask = 0, .VccPin = 0}, 0, 0),
    F::Row({.Name = "2816    21v", .LastAddress = 0x7FF, .VccPin = 32}, 0x3F, kNoPin),
    F::Row({.Name = "2816A   5v", .LastAddress = 0x7FF, .VccPin = 32}, 0x3F, 29),
    F::Row({.Name = "28c16   5v", .LastAddress = 0x7FF, .VccPin = 32}, 0x3F, 29),
    F::Row({.Name = "2817A   5v", .LastAddress = 0x7FF, .VccPin = 34}, 0x3F, 33),
    F::Row({.Name = "28c17   5v", .LastAddress = 0x7FF, .VccPin = 34}, 0x3F, 33),
    F::Row({.Name = "2864A   5v", .LastAddress = 0x1FFF, .VccPin = 34}, 0x3F, 33),
    F::Row({.Name = "28c64   5v", .LastAddress = 0x1FFF, .VccPin = 34}, 0x3F, 33),
}};
}  // namespace p2816

// The Speed item each row starts with.
constexpr std::array<int, 8> kDefaultDelay = {0, 3, 3, 2, 2, 2, 2, 1};
// ProgramBlock breaks spans at multiples of 64 and waits PageWaits() × 10 ms after each piece.
constexpr int kPage = 64;

}  // namespace

TP2816x::TP2816x(QWidget* parent) : TPageWriteFlashFrame(parent, p2816::kRows) {
  P2816x = this;
  setWindowTitle("P2816-64");
  NotConnectedText = QString::fromUtf8("Comunication failured!");
  ContactCheckedOps = 0;  // the rows carry no contact mask
  // One set of terse texts, with "All right!" as the success text.
  Texts = ParallelMemoryTexts::Terse("All right!");
  PageText.readBackError = "Error!!!";
  Edit6->setPlaceholderText("Addr");
  Message->setPlaceholderText("Info");
  Edit7->setPlaceholderText("Model");
  for (QWidget* w : {static_cast<QWidget*>(MFG), static_cast<QWidget*>(Protect), static_cast<QWidget*>(Unprotect),
                     static_cast<QWidget*>(CheckBox5), static_cast<QWidget*>(CheckBox6), static_cast<QWidget*>(Label4),
                     static_cast<QWidget*>(Edit4)})
    w->hide();
  CheckBox5->setChecked(false);
  CheckBox6->setChecked(false);
  CheckBox2->setChecked(false);
  AddSpeed("Delay(mS/byte)", {"  1mS", "  2mS", "  5mS", "  10mS", "  20mS"});
}

TP2816x::~TP2816x() {
  if (P2816x == this) P2816x = nullptr;
}

// Rows 1 to 7 get their table entry, capped at 4, the last Speed item. Row 0, no row (−1) or a
// higher row gets 0. For example, row 1 (2816) gives 3, the 10 ms item, and row 7 gives 1, the 2
// ms item.
int TP2816x::DefaultDelay() const {
  const int row = CurrentRow();
  return row > 0 && row < static_cast<int>(kDefaultDelay.size()) ? std::min(kDefaultDelay[static_cast<std::size_t>(row)], 4)
                                                                  : 0;
}

// Each call selects the row's default delay, replacing whatever the user had chosen.
void TP2816x::FamilyOptions() { SpeedItems[static_cast<std::size_t>(DefaultDelay())]->setChecked(true); }

std::optional<QString> TP2816x::RowRefusal() const {
  // The 21 V 2816 needs its programming voltage on a pin the window has no
  // sequence for; writing it at 5 V would only look like programming.
  if (Chosen().WePin == kNoPin)
    return QString("%1: this chip is programmed with 21 V, which this window does not apply. Not supported!")
        .arg(QString::fromUtf8(Record().Name).simplified());
  return std::nullopt;
}

// The same seven-pin map for every row, with socket pins 34 and 33 driven high after every
// address.
void TP2816x::SetAddress(int address) {
  AddressPins.assign(AddressPins28.begin(), AddressPins28.end());
  HighAfterAddress = 0;
  TParallelMemoryFrame::SetAddress(address);
  Ep3->PinHigh(34);
  Ep3->PinHigh(33);
}

// VCC goes on the row's pin (32 or 34), then ground on GndPin.
void TP2816x::PowerUpChip() {
  Ep3->SelectVccPin(Record().VccPin);
  Ep3->SelectGndPin(GndPin);
}

// One byte: data on port 2, a CE#/WE# cycle driven pin by pin, then DelayMs[SpeedIndex()] pauses
// of 1 ms (item 2, for example, waits 5 ms).
void TP2816x::WriteByte(std::uint8_t data) {
  Ep3->WritePort(2, data);
  PinStrobedCycle();
  for (int i = 0; i < DelayMs[static_cast<std::size_t>(SpeedIndex())]; ++i) Ep3->Pause1ms();
}

void TP2816x::ProgramBlock(int, int first, int last) {
  // Page by page (64 bytes), each followed by the page wait; the bytes are
  // exactly those Verify compares.
  for (int a = first; a <= last;) {
    // end is the last byte of a's 64-byte page, or last if that comes sooner. For example, 0x30 to
    // 0x95 is written as 0x30–0x3F, 0x40–0x7F and 0x80–0x95.
    const int end = std::min(last, (a | (kPage - 1)));
    Ep3->SetBusMode(WriteBusMode);
    SetAddress(a);
    ShowProgress(ChipToBuffer(a));
    Ep3->PinLow(CePin);
    Ep3->PinHigh(OePin);
    for (int k = a; k <= end; ++k) {
      WriteByte(DataBuffer[ChipToBuffer(k)]);
      // The address advances with AddressStep after each byte, so SetAddress is needed only at the
      // start of a page.
      UsbPut1(BaseBits::AddressStep);
    }
    for (int i = 0; i < PageWaits(); ++i) Ep3->Pause10ms();
    UsbFlush();
    a = end + 1;
  }
}

bool TP2816x::AfterProgramBlock(int blockAddress, int first, int last) {
  // The block at each 1 KB boundary is read back.
  return blockAddress % BlockSize != 0 || ReadBackBlock(blockAddress, first, last, PageText.readBackError);
}

void TP2816x::EraseClick() {
  Operation op(*this);
  if (!op) return;
  SetMessage("Erase...");
  Ep3->SetBusMode(15);
  SetAddress(0);
  // 12 V on OE#, then WE# low for 100 ms with CE# low.
  const bool powered = op.PowerUp([this] {
    PowerUpChip();
    Ep3->SetVpp(12000);
    Ep3->PinHigh(OePin);
    Ep3->SelectVppPin(OePin);
  });
  // When power-up fails, return at once; nothing after this is sent.
  if (!powered) return;
  const int we = Chosen().WePin;
  Ep3->PinLow(CePin);
  Ep3->PinLow(we);
  Ep3->Pause100ms();
  Ep3->PinHigh(we);
  Ep3->PinHigh(CePin);
  Ep3->SelectVppPin(0);
  Ep3->PinLow(OePin);
  // Ten 100 ms pauses, each flushed, give a full second after VPP is removed before Done.
  for (int i = 0; i < 10; ++i) {
    Ep3->Pause100ms();
    UsbFlush();
  }
  op.Done("OK");
  // A user takes the chip out after Erase: no supply stays on.
  Ep3->SelectVccPin(0);
}

// After the frame's own close, and only while connected, the Vpp level, the VPP pin and all pins
// are set to 0.
void TP2816x::OnClose() {
  TPageWriteFlashFrame::OnClose();
  if (!Ep3 || !Ep3->Connected) return;
  Ep3->SetVpp(0);
  Ep3->SelectVppPin(0);
  Ep3->SetAllPins(0);
}
