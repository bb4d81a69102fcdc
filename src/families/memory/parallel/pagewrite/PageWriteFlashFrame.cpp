/*
 * Base window for page-write parallel flash and EEPROM families: subclasses pass a row table and
 * then set flags and override hooks. WriteClick widens the span to whole pages. It powers the chip
 * through PowerUpChip, calls BeforePages once, then for each page calls QueuePage, waits
 * PageWaits() × 10 ms, and may read the page back. SdpOff and SdpOn save page 0, send the SDP
 * cycles either as JEDEC commands or as data strobes, and reload the saved bytes. EraseChip runs
 * the JEDEC chip erase with the steps set in ChipEraseSteps.
 */
#include "families/memory/parallel/pagewrite/PageWriteFlashFrame.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>

#include "buffer/DataBuffer.h"
#include "devicelist/Selection.h"
#include "link/Ep3.h"
#include "link/LinkGlobals.h"
#include "link/UsbCmd.h"
#include "protocol/CommandBytes.h"

// rows_ keeps only a view of the caller's array; every subclass shown passes a namespace-scope
// array, which outlives the window.
TPageWriteFlashFrame::TPageWriteFlashFrame(QWidget* parent, std::span<const PageRecord> rows)
    : TParallelMemoryFrame(parent), rows_(rows) {
  NotConnectedText = QString::fromUtf8("没有连接!");
  // The AT29C window's texts and captions, which its sisters mostly keep.
  Texts.readStart = "Read!";
  Texts.blankDone = "OK!";
  Texts.blankError = "Error!!!";
  Texts.verifyError = "Error!!!";
  Texts.runDone = "Achieved!";
  GroupBox1->setTitle("Run Item");
  Label1->setText("File Start");
  Label2->setText("Start Addr");
  Label3->setText("Data Length");
  VppLevel = 0;
  UsesVppPin = false;
  CheckBox5 = new QCheckBox("Unprotect", GroupBox1);
  CheckBox6 = new QCheckBox("Protect", GroupBox1);
  auto* run = static_cast<QBoxLayout*>(GroupBox1->layout());
  // Unprotect goes in front of the four inherited boxes, and Protect at index 5 goes after them.
  run->insertWidget(0, CheckBox5);
  run->insertWidget(5, CheckBox6);
  // Protect (CheckBox6) is the only Run box that starts unchecked.
  for (QCheckBox* box : {CheckBox5, CheckBox1, CheckBox2, CheckBox3, CheckBox4}) box->setChecked(true);
  Protect = new QPushButton("Protect", ExtraRow);
  Unprotect = new QPushButton("Unprotect", ExtraRow);
  ExtraRow->layout()->addWidget(Protect);
  ExtraRow->layout()->addWidget(Unprotect);
  connect(Protect, &QPushButton::clicked, this, &TPageWriteFlashFrame::ProtectClick);
  connect(Unprotect, &QPushButton::clicked, this, &TPageWriteFlashFrame::UnprotectClick);
}

// Each item becomes a radio button in a group box on ExtraRow. SpeedItems keeps them in the order
// given, so SpeedIndex matches the position in items.
void TPageWriteFlashFrame::AddSpeed(const char* caption, std::initializer_list<const char*> items) {
  Speed = new QGroupBox(caption, ExtraRow);
  auto* layout = new QVBoxLayout(Speed);
  for (const char* item : items) {
    auto* button = new QRadioButton(item, Speed);
    layout->addWidget(button);
    SpeedItems.push_back(button);
  }
  // front() needs at least one item, and each caller passes two or more.
  SpeedItems.front()->setChecked(true);
  ExtraRow->layout()->addWidget(Speed);
}

// Returns the position of the checked button. It returns 0 when none is checked or the list is
// empty.
int TPageWriteFlashFrame::SpeedIndex() const {
  for (std::size_t i = 0; i < SpeedItems.size(); ++i)
    if (SpeedItems[i]->isChecked()) return static_cast<int>(i);
  return 0;
}

QString TPageWriteFlashFrame::SessionDeviceText() const { return QString::fromStdString(SelectedDeviceName); }

void TPageWriteFlashFrame::SetAddress(int address) {
  // The frame's drive with the row's map: the 28-pin map ends with VCC (34)
  // and device pin 1 (7) high.
  if (TwentyEightPins()) {
    AddressPins.assign(jedec::AddressPins28.begin(), jedec::AddressPins28.end());
    HighAfterAddress = 0;
    TParallelMemoryFrame::SetAddress(address);
    Ep3->PinHigh(34);
    Ep3->PinHigh(7);
    return;
  }
  // The 32-pin map and the pin driven high after it are fields a subclass can change; the Emtc
  // window cuts the map to ten pins.
  AddressPins = AddressPins32;
  HighAfterAddress = HighAfter32;
  TParallelMemoryFrame::SetAddress(address);
}

std::optional<QString> TPageWriteFlashFrame::RowRefusal() const {
  const std::size_t pins = TwentyEightPins() ? jedec::AddressPins28.size() : AddressPins32.size();
  const QString name = QString::fromUtf8(Record().Name).trimmed();
  const long long size = static_cast<long long>(Record().LastAddress) + 1;
  // The message names the highest line as A(7 + pins). With the seven-pin 28-pin map it reads A14;
  // with a ten-pin map it reads A17.
  if (!PinsReach(pins, size))
    return QString("%1: this window drives address lines A0 to A%2 only; a chip of %3 KB needs more. Not supported!")
        .arg(name)
        .arg(7 + pins)
        .arg(size / 1024);
  if (const int strobe = ProgramStrobePin()) {
    const int legs = TwentyEightPins() ? 28 : 32;
    // The chip sits at the socket's bottom. A 28-leg chip covers socket pins 7 to 34 (21 − 14, 20
    // + 14), and a 32-leg chip covers 5 to 36.
    const bool onChip = strobe >= 21 - legs / 2 && strobe <= 20 + legs / 2;
    const auto& map = TwentyEightPins() ? std::vector<int>(jedec::AddressPins28.begin(), jedec::AddressPins28.end())
                                        : AddressPins32;
    const bool addressPin = std::find(map.begin(), map.end(), strobe) != map.end();
    // The row is refused if the strobe is off the chip or falls on one of its address pins.
    if (!onChip || addressPin)
      return QString("%1: the write strobe on socket pin %2 %3; this row cannot program the chip. Not supported!")
          .arg(name)
          .arg(strobe)
          .arg(onChip ? "is an address line of this chip" : "is no pin of this chip");
  }
  return std::nullopt;
}

int TPageWriteFlashFrame::AlignEditValue(int field, int value) {
  // With no row chosen there is no page size, so the value is kept as typed.
  if (CurrentRow() < 0) return value;
  // Field 3 is raised to the end of its page; every other field is lowered to the start of its
  // page.
  return field == 3 ? PageOrMask(value, Page()) : PageDown(value, Page());
}

RunTable TPageWriteFlashFrame::RunItems() {
  RunTable run;
  // Run order: Unprotect, Erase, Blank, Write, Verify, Protect.
  run.steps = {{CheckBox5, [this] { UnprotectClick(); }},
               {CheckBox1, [this] { EraseClick(); }},
               {CheckBox2, [this] { BlankClick(); }},
               {CheckBox3, [this] { WriteClick(); }},
               {CheckBox4, [this] { VerifyClick(); }},
               {CheckBox6, [this] { ProtectClick(); }}};
  run.opener = PassOpener::None;
  run.repeat = false;
  run.needsBufferWindow = CheckBox3;
  run.successText = QString::fromUtf8(Texts.runDone);
  return run;
}

// --- Program ---------------------------------------------------------------------------

void TPageWriteFlashFrame::QueuePage(int a, int f) {
  const int we = Chosen().WePin;
  Ep3->SetBusMode(WriteBusMode);
  SetAddress(a);
  ShowProgress(f);
  Ep3->PinHigh(CePin);
  Ep3->PinHigh(OePin);
  Ep3->PinLow(we);
  // The pin levels are flushed before the page bytes. WE# stays low through all Page() PageLoad
  // transfers and rises only after them.
  UsbFlush();
  for (int k = 0; k < Page(); ++k) UsbPut2(BaseBits::PageLoad, DataBuffer[f + k]);
  UsbFlush();
  Ep3->PinHigh(we);
  UsbFlush();
}

bool TPageWriteFlashFrame::ReadBackPage(int a, int f) {
  Ep3->SetBusMode(ReadBusMode);
  SetAddress(a);
  Ep3->PinLow(CePin);
  Ep3->PinLow(OePin);
  QueueBlockRead();
  UsbFlush();
  // The read fills UsbReply, but only the first Page() bytes are compared with the buffer at f.
  if (!ReadChipBlock(UsbReply)) return false;
  for (int j = 0; j < Page(); ++j) {
    if (UsbReply[j] != DataBuffer[f + j]) {
      char text[160];
      // The address shown is the buffer index f + j. The text goes into a 160-byte array, and
      // snprintf cuts anything longer.
      std::snprintf(text, sizeof text, PageText.readBackError, static_cast<unsigned>(f + j), DataBuffer[f + j],
                    UsbReply[j]);
      SetMessage(QString::fromUtf8(text));
      Ep3->SelectVccPin(0);
      // A mismatch turns VCC off and sets OpAbort before returning false; WriteClick then returns
      // at once.
      OpAbort = 1;
      return false;
    }
  }
  return true;
}

void TPageWriteFlashFrame::WriteClick() {
  Operation op(*this);
  if (!op) return;
  int first = 0;
  int last = 0;
  if (!ChipSpan(first, last)) return;
  // Whole pages: from the page of DeviceStart (and of BufferStart) to the end
  // of the page that holds the span's last byte.
  const int page = Page();
  // Example with 64-byte pages: a span of 0x1234 to 0x1290 becomes 0x1200 to 0x12BF, which is
  // three pages. The buffer start is lowered to its own page in the same way.
  first = PageDown(first, page);
  last = PageOrMask(last, page);
  const int bufferFirst = PageDown(BufferStart, page);
  // The buffer must hold the whole widened span from bufferFirst, not only the bytes that were
  // typed.
  if (!CheckBufferRange(bufferFirst, static_cast<long long>(last) - first + 1)) return;
  if (!ContactCheckBefore(ChipOp::Program)) return;
  SetMessage(Texts.programStart);
  const bool powered = op.PowerUp([this] {
    if (GroundInProgram) Ep3->SelectGndPin(GndPin);
    PowerUpChip();
  });
  if (!powered) return;
  // ReadBackPage sets OpAbort on a mismatch, so it is cleared before the first page.
  OpAbort = 0;
  BeforePages(first);
  int f = bufferFirst;
  // The chip address a and the buffer index f move together, one page per pass.
  for (int a = first; a <= last; a += page, f += page) {
    QueuePage(a, f);
    for (int i = 0; i < PageWaits(); ++i) Ep3->Pause10ms();
    UsbFlush();
    // A write failure leaves the loop, but the code below still runs and powers the chip down.
    if (op.WriteFailed()) break;
    // Read-back happens only when ReadBackPages is set and a is a multiple of ReadBackEvery.
    // AfterPageReadBack restores the write pins afterwards.
    if (ReadBackPages && a % ReadBackEvery == 0) {
      if (!ReadBackPage(a, f)) return;
      AfterPageReadBack();
    }
  }
  // f − 1 is the last buffer byte that was queued.
  ShowProgress(f - 1);
  op.Done(Texts.programDone);
  Ep3->SelectVccPin(0);
  Ep3->SelectVccPin(0);
  Ep3->PinLow(OePin);
  Ep3->PinLow(CePin);
}

// --- software data protection ------------------------------------------------------------

bool TPageWriteFlashFrame::ReadFirstBlock(unsigned char* saved) {
  Ep3->SetBusMode(ReadBusMode);
  SetAddress(0);
  QueueBlockRead();
  UsbFlush();
  return ReadChipBlock(saved);
}

void TPageWriteFlashFrame::ReloadPage0(const unsigned char* saved) {
  // The strobe is the row's WE# strobe when SDP uses data strobes; otherwise it is the generic
  // WriteStrobe.
  const std::uint8_t strobe = SdpByDataStrobes ? RowStrobe() : BaseBits::WriteStrobe;
  // Writes back the first Page() bytes of the saved copy, each followed by an address step, so
  // Page() must not exceed BlockSize.
  for (int i = 0; i < Page(); ++i) {
    Ep3->WritePort(2, saved[i]);
    UsbPut1(strobe);
    UsbPut1(BaseBits::AddressStep);
  }
}

bool TPageWriteFlashFrame::SdpBegin(Operation& op, unsigned char* saved, bool sdpOff) {
  if (!op || !ContactCheckBefore(ChipOp::Sdp)) return false;
  const bool powered = op.PowerUp([this] {
    if (GroundInSdp) Ep3->SelectGndPin(GndPin);
    PowerUpChip();
  });
  if (!powered) return false;
  Ep3->PinLow(OePin);
  Ep3->PinLow(CePin);
  // SdpOff takes SdpOffWait when it is set and SdpLongWait otherwise; SdpOn always takes
  // SdpLongWait. Only BeforeRead pauses here.
  if ((sdpOff ? SdpOffWait.value_or(SdpLongWait) : SdpLongWait) == SdpWait::BeforeRead) Ep3->Pause100ms();
  // What page 0 holds now: the SDP command opens a page write there.
  return ReadFirstBlock(saved);
}

void TPageWriteFlashFrame::SdpEnd() {
  Ep3->PinHigh(CePin);
  // CE# high for 20 ms ends the page write, then OE# goes low.
  Ep3->Pause10ms();
  Ep3->Pause10ms();
  Ep3->PinLow(OePin);
}

bool TPageWriteFlashFrame::SdpOff() {
  Operation op(*this);
  unsigned char saved[BlockSize];
  if (!SdpBegin(op, saved, true)) return false;
  Ep3->SetBusMode(WriteBusMode);
  Ep3->PinHigh(OePin);
  Ep3->PinLow(CePin);
  if (SdpOffWait.value_or(SdpLongWait) == SdpWait::BeforeCycles) Ep3->Pause100ms();
  QueueSdpCycles(jedec::SdpOffCycles);
  Ep3->PinLow(CePin);
  // The command cycles open a page write at address 0, and the reload fills it with page 0's old
  // bytes so the data there is kept.
  SetAddress(0);
  ReloadPage0(saved);
  SdpEnd();
  UsbFlush();
  Ep3->SelectVccPin(0);
  op.Done(QString::fromUtf8(PageText.sdpOffDone));
  // Operations started inside this one can set OpAbort, and that decides the result.
  return !OpAbort;
}

bool TPageWriteFlashFrame::SdpOn() {
  Operation op(*this);
  unsigned char saved[BlockSize];
  if (!SdpBegin(op, saved, false)) return false;
  // Unlike SdpOff, OE# is raised before write bus mode, and the address is set before CE# drops.
  Ep3->PinHigh(OePin);
  if (SdpLongWait == SdpWait::BeforeCycles) Ep3->Pause100ms();
  Ep3->SetBusMode(WriteBusMode);
  if (SdpOnWaitsAfterBusMode) Ep3->Pause100ms();
  QueueSdpCycles(jedec::SdpOnCycles);
  SetAddress(0);
  Ep3->PinLow(CePin);
  ReloadPage0(saved);
  SdpEnd();
  SetAddress(0);
  Ep3->SelectVccPin(0);
  op.Done(QString::fromUtf8(PageText.sdpOnDone));
  return !OpAbort;
}

void TPageWriteFlashFrame::QueueSdpCycles(std::span<const jedec::Cycle> cycles) {
  if (!SdpByDataStrobes) {
    jedec::Queue(cycles);
    return;
  }
  // In strobe mode the At5555 command goes to 0x5555 and every other command to 0x2AAA, each
  // written with the row's strobe.
  for (const jedec::Cycle& c : cycles) WriteDataStrobe(c.command == jedec::At5555 ? 0x5555 : 0x2AAA, c.data);
}

std::uint8_t TPageWriteFlashFrame::RowStrobe() const { return BaseBits::StrobeFor(Chosen().WePin); }

void TPageWriteFlashFrame::WriteDataStrobe(int address, std::uint8_t data) {
  SetAddress(address);
  Ep3->WritePort(2, data);
  UsbPut1(RowStrobe());
}

// A single-byte write cycle with each pin set in turn. It ends with CE# high and OE# low.
void TPageWriteFlashFrame::PinStrobedCycle() {
  const int we = Chosen().WePin;
  Ep3->PinHigh(OePin);
  Ep3->PinLow(CePin);
  Ep3->PinLow(we);
  Ep3->PinHigh(we);
  Ep3->PinHigh(CePin);
  Ep3->PinLow(OePin);
}

// Per byte: data on port 2, one strobe, one address step. So Page() bytes cost three transfers
// each after one address set.
void TPageWriteFlashFrame::QueueStrobedPage(int a, int f, std::uint8_t strobe) {
  Ep3->SetBusMode(WriteBusMode);
  SetAddress(a);
  ShowProgress(f);
  Ep3->PinLow(CePin);
  Ep3->PinHigh(OePin);
  for (int k = 0; k < Page(); ++k) {
    Ep3->WritePort(2, DataBuffer[f + k]);
    UsbPut1(strobe);
    UsbPut1(BaseBits::AddressStep);
  }
}

void TPageWriteFlashFrame::EraseChip(const ChipEraseSteps& steps) {
  Operation op(*this);
  if (!op || !ContactCheck()) return;
  SetMessage("Erase...");
  // SdpOff runs as its own Operation and turns VCC off at its end. groundAgain then reselects the
  // ground pin.
  if (steps.sdpOffFirst && !SdpOff()) return;
  if (steps.sdpOffFirst && steps.groundAgain) Ep3->SelectGndPin(GndPin);
  Ep3->SetBusMode(15);
  Ep3->SelectVccPin(0);
  Ep3->SetAllPins(0);
  // The pins are cleared before the optional all-high, so without allPinsHigh they stay at 0;
  // socket pin 36 is raised in both cases.
  if (steps.allPinsHigh) Ep3->SetAllPins(0xFF);
  Ep3->PinHigh(36);
  if (!op.PowerUp()) return;
  if (steps.ceLowAndSettle) {
    SetAddress(0);
    Ep3->PinHigh(OePin);
    Ep3->PinLow(CePin);
    Ep3->Pause100ms();
  } else {
    Ep3->PinHigh(OePin);
    SetAddress(0);
  }
  jedec::ChipErase();
  // steps.waits pauses of 100 ms give the erase its time before VCC is removed.
  for (int i = 0; i < steps.waits; ++i) Ep3->Pause100ms();
  UsbFlush();
  Ep3->SelectVccPin(0);
  Ep3->SetAllPins(0);
  op.Done("OK");
}

// The result of SdpOff is discarded; a Run step or button only starts it.
void TPageWriteFlashFrame::UnprotectClick() { SdpOff(); }

void TPageWriteFlashFrame::ProtectClick() { SdpOn(); }
