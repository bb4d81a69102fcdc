/*
 * Drives the SST 29F and 39LF/VF parts. The row's VCC level is used as the start voltage, so the
 * 39LF/VF rows run at 3300 and the others at 5000. Programming uses three fillers after each
 * strobe and a bus set-up per block. Each 1 KB-aligned block is read back, with CE# raised after a
 * good one. Read sets its own control-pin order. The erase runs a contact check, the JEDEC erase
 * cycles and 21 queued 100 ms pauses.
 */
#include "families/memory/parallel/jedec/Sst29xf.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

#include "link/Ep3.h"
#include "link/UsbCmd.h"

Tsst29xf1* sst29xf1 = nullptr;

BURNIX_FAMILY_WINDOW("SST29XF", Tsst29xf1)

namespace {

using R = TJedecFlashFrame;
constexpr std::uint32_t kLo = 0xFFFFFFE0;

namespace sst29xf {
// Rows 1 to 5 take VCC 5000, rows 6 to 9 take 3300; none names a VPP pin, so the erase's
// SelectVppPin gets 0.
const std::array<TJedecFlashFrame::JedecRecord, 10> kRows = {{
    R::Row({.Name = "???", .SizeMask = 0, .VccPin = 0}),
    R::Row({.Name = "1: 29f256", .LastAddress = 0x7FFF}),
    R::Row({.Name = "2: 29f512", .LastAddress = 0xFFFF}),
    R::Row({.Name = "3: 29F010", .LastAddress = 0x1FFFF, .PinMaskLo = kLo, .PinMaskHi = 0x0D}),
    R::Row({.Name = "4: 29F020", .LastAddress = 0x3FFFF, .PinMaskLo = kLo, .PinMaskHi = 0x0F}),
    R::Row({.Name = "5: 29F040", .LastAddress = 0x7FFFF, .PinMaskLo = kLo, .PinMaskHi = 0x0F}),
    R::Row({.Name = "6: 39LF/VF512", .LastAddress = 0xFFFF}, 0, 3300),
    R::Row({.Name = "7: 39LF/VF010", .LastAddress = 0x1FFFF, .PinMaskLo = kLo, .PinMaskHi = 0x0D}, 0, 3300),
    R::Row({.Name = "8: 39LF/VF020", .LastAddress = 0x3FFFF, .PinMaskLo = kLo, .PinMaskHi = 0x0F}, 0, 3300),
    R::Row({.Name = "9: 39LF/VF040", .LastAddress = 0x7FFFF, .PinMaskLo = kLo, .PinMaskHi = 0x0F}, 0, 3300),
}};
}  // namespace sst29xf

}  // namespace

Tsst29xf1::Tsst29xf1(QWidget* parent) : TJedecFlashFrame(parent, sst29xf::kRows, false) {
  sst29xf1 = this;
  AfterStrobe = jedec::AfterStrobe::ThreeFillers;
  BusSetUpPerBlock = true;
  ReadBackBlocks = true;
  CeHighAfterReadBack = true;
  VppLevel = 0;
  Texts.readDone = "OK";
  Label1->setText("File Start");
  Label2->setText("Start Addr");
  Label3->setText("Data length");
  MFG->setText("ID");
  // The cancel button is hidden for this window.
  CancelBtn->hide();
  for (QCheckBox* box : {CheckBox1, CheckBox2, CheckBox3, CheckBox4}) box->setChecked(true);
}

Tsst29xf1::~Tsst29xf1() {
  if (sst29xf1 == this) sst29xf1 = nullptr;
}

// The row says the level: 5 V for the 29F parts, 3.3 V for the 39LF/VF parts.
bool Tsst29xf1::StartVccLevel(int& vcc) {
  // Always succeeds; only the current row decides the level, so row 7 gives 3300.
  vcc = Chosen().VccLevel;
  return true;
}

void Tsst29xf1::FamilyOptions() {
  // Only the socket initialisation and ground selection happen here; VCC comes from StartVccLevel,
  // and VPP stays at the VppLevel of 0 set in the constructor.
  Ep3->InitSocket();
  Ep3->SelectGndPin(GndPin);
}

void Tsst29xf1::BeforeRead() {
  // Read mode: WE# high, OE# low, CE# high, then CE# low.
  Ep3->PinHigh(WePin);
  Ep3->PinLow(OePin);
  Ep3->PinHigh(CePin);
  Ep3->PinLow(CePin);
}

RunTable Tsst29xf1::RunItems() {
  RunTable run = TJedecFlashFrame::RunItems();
  run.opener = PassOpener::None;
  run.repeat = false;
  run.needsBufferWindow = CheckBox3;
  return run;
}

void Tsst29xf1::EraseClick() {
  Operation op(*this);
  // Nothing is powered unless the contact check passes.
  if (!op || !ContactCheck()) return;
  SetMessage("Erase...");
  ResetSocketPins();
  const bool powered = op.PowerUp([this] {
    Ep3->SelectVccPin(Record().VccPin);
    Ep3->SelectVppPin(Chosen().VppPin);
  });
  if (!powered) return;
  // Address 0, write bus mode 15, OE# high and CE# low are the bus state the erase cycles need.
  SetAddress(0);
  SetMessage("Erase... ");
  Ep3->SetBusMode(15);
  Ep3->PinHigh(OePin);
  Ep3->PinLow(CePin);
  jedec::ChipErase();
  // The erase time is queued behind the cycles and goes out with the closing commands.
  for (int i = 0; i < 21; ++i) Ep3->Pause100ms();
  op.Done("OK");
  // The supplies are deselected after the result is shown; the flush then sends the 21 pauses of
  // 100 ms, about 2.1 s, together with these commands.
  Ep3->SelectVppPin(0);
  Ep3->SelectVccPin(0);
  UsbFlush();
}
