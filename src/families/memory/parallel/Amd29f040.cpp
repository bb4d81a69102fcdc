/*
 * Drives 5 V 29F flash through the parallel frame. Each byte is programmed with the JEDEC program
 * cycles and three filler pauses. Erase queues the six-cycle chip erase and then waits about three
 * seconds. MFG puts the VPP supply on A9 to read the ID bytes. FamilyOptions reads "upr=" at each
 * start into UnprotectMode. That mode picks one of three unprotect sequences, enables the
 * Unprotect and Protect buttons, and is applied by Erase before it erases. The global AMD29f040x
 * points at the live window.
 */
#include "families/memory/parallel/Amd29f040.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

#include "devicelist/Selection.h"
#include "families/kit/DeviceParams.h"
#include "families/memory/parallel/JedecCommands.h"
#include "link/Ep3.h"
#include "protocol/CommandBytes.h"
#include "link/UsbCmd.h"
#include "link/UsbTransport.h"

TAMD29f040x* AMD29f040x = nullptr;

BURNIX_FAMILY_WINDOW("AMD29f040", TAMD29f040x)

namespace {

// The high address pins above a device are held high by the frame's SizeMask
// (minus the device size); VCC is on pin 36 (a 32-pin chip).
constexpr std::uint32_t kMask010Lo = 0xFFFFFFE0;  // the contact mask of most rows
// The high half of the contact mask for most rows. The AM29f040 and 29f004 Bx-B rows use
// 0xFFFFFFF0 and 0x0F instead.
constexpr std::uint32_t kMask010Hi = 0x0D;
// Row 0 has zero mask and VCC pin. The other rows keep DeviceRecord's defaults apart from their
// sizes and masks; their padded names are trimmed where RowRefusal quotes them.
const std::array<TParallelMemoryFrame::DeviceRecord, 12> kRows = {{
    {.Name = "???", .SizeMask = 0, .VccPin = 0},
    {.Name = "AM29f256", .LastAddress = 0x7FFF},
    {.Name = "AM29f512", .LastAddress = 0xFFFF},
    {.Name = "AM29f010", .LastAddress = 0x1FFFF, .PinMaskLo = kMask010Lo, .PinMaskHi = kMask010Hi},
    {.Name = "AM29f020", .LastAddress = 0x3FFFF, .PinMaskLo = kMask010Lo, .PinMaskHi = kMask010Hi},
    {.Name = "AM29f040", .LastAddress = 0x7FFFF, .PinMaskLo = 0xFFFFFFF0, .PinMaskHi = 0x0F},
    {.Name = "29f001 BX-T ", .LastAddress = 0x1FFFF, .PinMaskLo = kMask010Lo, .PinMaskHi = kMask010Hi},
    {.Name = "29f001 BX-B ", .LastAddress = 0x1FFFF, .PinMaskLo = kMask010Lo, .PinMaskHi = kMask010Hi},
    {.Name = "29f002 Bx-T ", .LastAddress = 0x3FFFF, .PinMaskLo = kMask010Lo, .PinMaskHi = kMask010Hi},
    {.Name = "29f002 Bx-B ", .LastAddress = 0x3FFFF, .PinMaskLo = kMask010Lo, .PinMaskHi = kMask010Hi},
    {.Name = "29f004 Bx-T ", .LastAddress = 0x7FFFF, .PinMaskLo = kMask010Lo, .PinMaskHi = kMask010Hi},
    {.Name = "29f004 Bx-B ", .LastAddress = 0x7FFFF, .PinMaskLo = 0xFFFFFFF0, .PinMaskHi = 0x0F},
}};

}  // namespace

TAMD29f040x::TAMD29f040x(QWidget* parent) : TMemoryTableWindow(parent, kRows) {
  AMD29f040x = this;
  setWindowTitle("AMD 29F010/020/040");
  // Address bits 8 to 18 follow the 32-pin JEDEC map.
  AddressPins.assign(JedecAddressPins.begin(), JedecAddressPins.end());
  // SetAddress ends by driving WE# high, so WE# is high again after every address change.
  HighAfterAddress = WePin;
  UsesVppPin = false;
  Texts.blankError = "%06x:出错! 器件不空=%02x";
  Texts.verifyError = "%06x:Error of (file=%02x,device=%02x)";
  Texts.runDone = "Achieved";
  Write->setText("Programe");
  CheckBox3->setText("Programe");
  // All four Run items start checked, including Erase and Blank.
  for (QCheckBox* box : {CheckBox1, CheckBox2, CheckBox3, CheckBox4}) box->setChecked(true);
  CancelBtn->hide();
  Edit7->hide();
  UnProtectChip = new QPushButton("Unprotect", ExtraRow);
  Button2 = new QPushButton("Protect", ExtraRow);
  ExtraRow->layout()->addWidget(UnProtectChip);
  ExtraRow->layout()->addWidget(Button2);
  // The buttons stay disabled until FamilyOptions sees a nonzero mode.
  UnProtectChip->setEnabled(false);
  Button2->setEnabled(false);
  connect(UnProtectChip, &QPushButton::clicked, this, &TAMD29f040x::UnProtectChipClick);
  connect(Button2, &QPushButton::clicked, this, &TAMD29f040x::Button2Click);
}

TAMD29f040x::~TAMD29f040x() {
  // Only the window the pointer still names clears it, so a newer window's pointer survives.
  if (AMD29f040x == this) AMD29f040x = nullptr;
}

void TAMD29f040x::FamilyOptions() {
  // An unknown mode would send only the closing steps and say "OK".
  UnprotectMode = 0;
  ParamReader(*this).Mode("upr=", {0, 1, 2, 3}, UnprotectMode);
  // With mode 0 neither button can be used.
  UnProtectChip->setEnabled(UnprotectMode != 0);
  Button2->setEnabled(UnprotectMode != 0);
}

void TAMD29f040x::ProgramByte(int address, unsigned char data) {
  // Three 30 us pauses after the strobe give the chip its program time.
  jedec::ProgramByte(*this, address, data, jedec::AfterStrobe::ThreeFillers);
}

void TAMD29f040x::EraseClick() {
  Operation op(*this);
  if (!op || !ContactCheck()) return;
  // Protected sectors would stay as they are: unprotect first.
  if (!Unprotect()) return;
  SetMessage("Erase...");
  // Supplies are dropped and the pins reset before the erase power-up.
  ResetSocketPins();
  if (!op.PowerUp()) return;
  Ep3->PinHigh(WePin);
  Ep3->SetBusMode(15);
  // Thirty steps of 100 ms make about three seconds of erase time. Each step flushes and repaints,
  // so the bar moves while the queue drains.
  RdBar->setMaximum(30);
  SetAddress(0);
  Ep3->SetBusMode(15);
  Ep3->PinHigh(OePin);
  Ep3->PinLow(CePin);
  // CE# is low and OE# high, so the six cycles are writes.
  jedec::ChipErase();
  for (int i = 0; i < 30; ++i) {
    RdBar->setValue(i);
    LetRepaint();
    Ep3->Pause100ms();
    UsbFlush();
  }
  op.Done("OK");
  Ep3->SelectVccPin(0);
}

void TAMD29f040x::MFGClick() {
  Operation op(*this);
  if (!op || !ContactCheck()) return;
  SetAddress(0);
  Ep3->SelectVccPin(Record().VccPin);
  // A9 gets the VPP supply for the ID read. A failed current check returns before OE# and CE# are
  // driven.
  Ep3->SelectVppPin(A9Pin);
  if (!Ep3->CheckCurrent()) return;
  Ep3->SetBusMode(12);
  Ep3->PinHigh(WePin);
  Ep3->PinLow(OePin);
  Ep3->PinLow(CePin);
  UsbFlush();
  // One block is read; its first three bytes are shown as manufacturer, device and protect codes.
  UsbPut1(BaseBits::ReadBlock1K);
  UsbFlush();
  if (!ReadChipBlock(UsbReply)) return;
  Ep3->SelectVppPin(0);
  Ep3->SelectVccPin(0);
  SetMessage(QString::asprintf("MFG:%02x, Device:%02x, Protect:%02x", UsbReply[0], UsbReply[1], UsbReply[2]));
}

void TAMD29f040x::UnProtectChipClick() {
  Operation op(*this);
  if (!op) return;
  // Unprotect sets its own "OK" message.
  Unprotect();
}

bool TAMD29f040x::Unprotect() {
  const int vccPin = Record().VccPin;
  // Mode 1 puts address 0x20 on the bus, sends VPP to WE# and then OE#, and pulses CE# twice for
  // 100 ms. Mode 2 puts 0x00 on the data port and VPP on A9, then gives one 10 ms CE# pulse. Mode
  // 3 puts 0xFF on the data port and VPP on A9, OE# and CE#, then gives one 10 ms WE# pulse. Any
  // other mode skips to the closing steps.
  switch (UnprotectMode) {
    case 1:
      SetAddress(0x20);
      Ep3->PinLow(vccPin);
      Ep3->SelectVccPin(vccPin);
      if (!Ep3->CheckCurrent()) return false;
      Ep3->PinLow(OePin);
      Ep3->PinHigh(CePin);
      Ep3->SelectVppPin(WePin);
      Ep3->Pause1ms();
      Ep3->SelectVppPin(0x80 + OePin);
      for (int pulse = 0; pulse < 2; ++pulse) {
        Ep3->PinLow(CePin);
        Ep3->Pause100ms();
        Ep3->PinHigh(CePin);
        Ep3->Pause100ms();
      }
      break;
    case 2:
      SetAddress(0);
      Ep3->WritePort(2, 0x00);
      Ep3->PinLow(CePin);
      Ep3->SelectVccPin(vccPin);
      Ep3->PinHigh(A9Pin);
      Ep3->SelectVppPin(A9Pin);
      Ep3->PinLow(OePin);
      Ep3->PinLow(CePin);
      Ep3->Pause10ms();
      Ep3->PinHigh(CePin);
      Ep3->Pause10ms();
      break;
    case 3:
      SetAddress(0);
      Ep3->WritePort(2, 0xFF);
      Ep3->PinLow(CePin);
      Ep3->SelectVccPin(vccPin);
      Ep3->PinHigh(A9Pin);
      Ep3->SelectVppPin(A9Pin);
      Ep3->SelectVppPin(0x80 + OePin);
      Ep3->PinLow(CePin);
      Ep3->SelectVppPin(0x80 + CePin);
      Ep3->PinLow(WePin);
      Ep3->Pause10ms();
      Ep3->PinHigh(WePin);
      Ep3->Pause10ms();
      break;
    default: break;
  }
  // Every mode, including 0, ends here: VPP and VCC are deselected, the VCC pin is driven low, and
  // the message reads OK.
  Ep3->SelectVppPin(0);
  Ep3->SelectVccPin(0);
  Ep3->PinLow(vccPin);
  SetMessage("OK");
  return true;
}

void TAMD29f040x::Button2Click() {
  Operation op(*this);
  if (!op) return;
  // Only mode 1 has a protect sequence: VPP goes on A9 and then OE# while WE# is pulsed. The other
  // modes only pause and drop the supplies.
  if (UnprotectMode == 1) {
    SetAddress(0);
    Ep3->SelectVccPin(Record().VccPin);
    if (!Ep3->CheckCurrent()) return;
    Ep3->PinHigh(WePin);
    Ep3->PinLow(CePin);
    Ep3->SelectVppPin(A9Pin);
    Ep3->SelectVppPin(0x80 + OePin);
    Ep3->PinLow(WePin);
    Ep3->PinHigh(WePin);
  }
  Ep3->Pause10ms();
  Ep3->SelectVppPin(0);
  Ep3->SelectVccPin(0);
}
