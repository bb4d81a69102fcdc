/*
 * Sets up the shared JEDEC flash frame for 29F parallel flash: a row per part, the frame's texts,
 * the four Run boxes checked and an Unprotect button in the frame's extra row. The boot-block rows
 * carry pin 5, and when the device list's "tmp=" value equals it, Program (through
 * ProgramSupplies) and Erase also put VPP on that pin. Erase powers the chip inside an Operation,
 * parks the address at 0 with OE high and CE low, runs the erase cycles and drops both supplies.
 * Unprotect drives pin 30 high and puts VPP on it while OE and CE are held low for 10 ms.
 */
#include "families/memory/P29f.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include "devicelist/TypeDlg.h"
#include "link/Ep3.h"
#include "link/UsbCmd.h"

TP29fxxx* P29fxxx = nullptr;

BURNIX_FAMILY_WINDOW("P29F", TP29fxxx)

namespace {

constexpr int kBootVppPin = 5;  // device pin 1 of the boot-block parts (RESET#)

const std::array<TJedecFlashFrame::JedecRecord, 14> kRows = {{
    TJedecFlashFrame::Row({.Name = "???", .SizeMask = 0, .VccPin = 0}),
    TJedecFlashFrame::Row({.Name = "29f256", .LastAddress = 0x7FFF}),
    TJedecFlashFrame::Row({.Name = "29f512", .LastAddress = 0xFFFF}),
    TJedecFlashFrame::Row({.Name = "29f010", .LastAddress = 0x1FFFF}),
    TJedecFlashFrame::Row({.Name = "29f020", .LastAddress = 0x3FFFF}),
    TJedecFlashFrame::Row({.Name = "29f040", .LastAddress = 0x7FFFF}),
    TJedecFlashFrame::Row({.Name = "29f001 BX-T ", .LastAddress = 0x1FFFF}, kBootVppPin),
    TJedecFlashFrame::Row({.Name = "29f001 BX-B ", .LastAddress = 0x1FFFF}, kBootVppPin),
    TJedecFlashFrame::Row({.Name = "29f002 Bx-T ", .LastAddress = 0x3FFFF}, kBootVppPin),
    TJedecFlashFrame::Row({.Name = "29f002 Bx-B ", .LastAddress = 0x3FFFF}, kBootVppPin),
    TJedecFlashFrame::Row({.Name = "29f004 Bx-T ", .LastAddress = 0x7FFFF}, kBootVppPin),
    TJedecFlashFrame::Row({.Name = "29f004 Bx-B ", .LastAddress = 0x7FFFF}, kBootVppPin),
    TJedecFlashFrame::Row({.Name = "29f008 Bx-T ", .LastAddress = 0xFFFFF}, kBootVppPin),
    TJedecFlashFrame::Row({.Name = "29f008 Bx-B ", .LastAddress = 0xFFFFF}, kBootVppPin),
}};

}  // namespace

TP29fxxx::TP29fxxx(QWidget* parent) : TJedecFlashFrame(parent) {
  P29fxxx = this;
  AfterStrobe = jedec::AfterStrobe::ThreeFillers;
  Texts.blankError = "Error!!!";
  Texts.verifyError = "Error!!!";
  Texts.programStart = "Programing...";
  Texts.runDone = "All right";
  Label1->setText("File start");
  Label2->setText("Start Addr");
  Label3->setText("Data length");
  ReadButton->setText("Raed");
  MFG->setText("Read ID");
  // All four Run steps start checked.
  for (QCheckBox* box : {CheckBox1, CheckBox2, CheckBox3, CheckBox4}) box->setChecked(true);
  UnProtectChip = new QPushButton("Unprotect", ExtraRow);
  ExtraRow->layout()->addWidget(UnProtectChip);
  connect(UnProtectChip, &QPushButton::clicked, this, &TP29fxxx::UnProtectChipClick);
}

TP29fxxx::~TP29fxxx() {
  // The global is cleared only while it still points at this window, so a newer window's pointer
  // survives this one's destruction.
  if (P29fxxx == this) P29fxxx = nullptr;
}

void TP29fxxx::InitDeviceTable() { Devices.Fill(kRows); }

int TP29fxxx::DeviceRowCount() const { return static_cast<int>(kRows.size()); }

// True only when the selected part's "tmp=" value is 5, the boot-block pin.
bool TP29fxxx::TemporaryUnprotect() { return TTypeDlg::DevParam("tmp=") == kBootVppPin; }

void TP29fxxx::ProgramSupplies() {
  // Called by the frame's Program after CE and OE are set, so VPP reaches the RESET# pin only
  // while programming.
  if (TemporaryUnprotect()) Ep3->SelectVppPin(kBootVppPin);
}

RunTable TP29fxxx::RunItems() {
  RunTable run = TJedecFlashFrame::RunItems();
  run.opener = PassOpener::None;
  run.repeat = false;
  // The buffer-window requirement follows the Program box.
  run.needsBufferWindow = CheckBox3;
  return run;
}

void TP29fxxx::EraseClick() {
  Operation op(*this);
  if (!op) return;
  SetMessage("Erase...");
  // Both supplies off and the socket pins set to 0 then 0xFF before powering, so the erase starts
  // from a known pin state.
  ResetSocketPins();
  const bool powered = op.PowerUp([this] {
    Ep3->SelectVccPin(Record().VccPin);
    Ep3->SelectVppPin(Chosen().VppPin);
    if (TemporaryUnprotect()) Ep3->SelectVppPin(kBootVppPin);
  });
  // A failed power-up has already ended the operation; nothing here is switched back off.
  if (!powered) return;
  Ep3->SetBusMode(15);
  SetAddress(0);
  Ep3->SetBusMode(15);
  Ep3->PinHigh(OePin);
  Ep3->PinLow(CePin);
  EraseCyclesAndWait(20);
  op.Done("OK");
  // VPP is dropped before VCC.
  Ep3->SelectVppPin(0);
  Ep3->SelectVccPin(0);
}

void TP29fxxx::UnProtectChipClick() {
  Operation op(*this);
  if (!op) return;
  SetMessage("Unprotect Chip...");
  SetAddress(0);
  Ep3->WritePort(2, 0x00);
  Ep3->Pause10ms();
  Ep3->PinLow(CePin);
  if (!op.PowerUp()) return;
  // Pin 30 is raised as a logic line first, then VPP is switched onto it.
  Ep3->PinHigh(30);  // A9
  Ep3->SelectVppPin(30);
  Ep3->PinLow(OePin);
  Ep3->PinLow(CePin);
  // OE and CE are held low for 10 ms with the high voltage applied, then CE returns high before
  // the supplies drop.
  Ep3->Pause10ms();
  Ep3->PinHigh(CePin);
  Ep3->Pause10ms();
  Ep3->SelectVppPin(0);
  Ep3->SelectVccPin(0);
  op.Done(QString::fromUtf8("终止"));
}
