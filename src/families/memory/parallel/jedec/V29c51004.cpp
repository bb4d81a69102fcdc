/*
 * Builds the V29C51000 to V29C51004 window on the JEDEC flash frame, with two extra Run boxes and
 * two buttons for boot-block unprotect and protect. RunItems wraps the frame's steps: Unprotect
 * runs first and Protect runs last. Both boot-block actions go through BootBlockSequence, which
 * supplies the parts they share: 12 V, the data byte, power-up with the current check, and the
 * final power-down. Each action passes its own pin settings as two lambdas.
 */
#include "families/memory/parallel/jedec/V29c51004.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QPushButton>

#include "link/Ep3.h"
#include "link/UsbCmd.h"

// Set by the constructor; the destructor clears it only while it still points at this window.
Tv29c51004x* v29c51004x = nullptr;

BURNIX_FAMILY_WINDOW("V29C51004", Tv29c51004x)

namespace {

namespace v29c51004 {
// Row 0 is the empty entry with SizeMask and VccPin 0. The other rows differ only by name and last
// address, from 0x7FFF (32 KB) to 0x7FFFF (512 KB).
const std::array<TJedecFlashFrame::JedecRecord, 6> kRows = {{
    TJedecFlashFrame::Row({.Name = "???", .SizeMask = 0, .VccPin = 0}),
    TJedecFlashFrame::Row({.Name = "No256", .LastAddress = 0x7FFF}),
    TJedecFlashFrame::Row({.Name = "V29C51000T/B", .LastAddress = 0xFFFF}),
    TJedecFlashFrame::Row({.Name = "V29C51001T/B", .LastAddress = 0x1FFFF}),
    TJedecFlashFrame::Row({.Name = "V29C51002T/B", .LastAddress = 0x3FFFF}),
    TJedecFlashFrame::Row({.Name = "V29C51004T/B", .LastAddress = 0x7FFFF}),
}};
}  // namespace v29c51004

// The boot block's protect address.
constexpr int kBootAddress = 0x200;

}  // namespace

Tv29c51004x::Tv29c51004x(QWidget* parent) : TJedecFlashFrame(parent, v29c51004::kRows, false) {
  v29c51004x = this;
  AfterStrobe = jedec::AfterStrobe::Nothing;
  VppLevel = 0;
  Texts.readStart = "Read!";
  Texts.readDone = "已读完!";
  Label1->setText("File start");
  Label2->setText("Data start");
  Label3->setText("Data Length");
  MFG->setText("ID");
  CheckBox5 = new QCheckBox("Unprotect", GroupBox1);
  CheckBox6 = new QCheckBox("Protect", GroupBox1);
  auto* run = static_cast<QBoxLayout*>(GroupBox1->layout());
  run->insertWidget(0, CheckBox5);
  // Index 5 already counts CheckBox5, which was inserted at index 0 just before.
  run->insertWidget(5, CheckBox6);
  // Only the frame's four boxes start checked, so a Run does neither boot-block step until the
  // user ticks it.
  for (QCheckBox* box : {CheckBox1, CheckBox2, CheckBox3, CheckBox4}) box->setChecked(true);
  UnProtectChip = new QPushButton("Unprotect", ExtraRow);
  Protect = new QPushButton("Protect", ExtraRow);
  ExtraRow->layout()->addWidget(UnProtectChip);
  ExtraRow->layout()->addWidget(Protect);
  connect(UnProtectChip, &QPushButton::clicked, this, &Tv29c51004x::UnProtectChipClick);
  connect(Protect, &QPushButton::clicked, this, &Tv29c51004x::ProtectClick);
}

Tv29c51004x::~Tv29c51004x() {
  if (v29c51004x == this) v29c51004x = nullptr;
}

void Tv29c51004x::FamilyOptions() {
  Ep3->InitSocket();
  Ep3->SelectGndPin(GndPin);
}

RunTable Tv29c51004x::RunItems() {
  RunTable run = TJedecFlashFrame::RunItems();
  // Inserted ahead of every frame step, so the unprotect comes before Erase and programming in the
  // same pass.
  run.steps.insert(run.steps.begin(), RunStep{CheckBox5, [this] { UnProtectChipClick(); }});
  // The boot block is protected only after a clean pass.
  run.steps.push_back(RunStep{CheckBox6, [this] { ProtectClick(); }});
  run.opener = PassOpener::None;
  run.repeat = false;
  run.needsBufferWindow = CheckBox3;
  return run;
}

void Tv29c51004x::EraseClick() { EraseWithRowVpp(21, 0, true); }

void Tv29c51004x::BootBlockSequence(const char* text, std::uint8_t data, const std::function<void()>& highVoltage,
                                    const std::function<void()>& pulse) {
  Operation op(*this);
  // An Operation that tests false means no operation can start, so nothing is driven.
  if (!op) return;
  SetMessage(text);
  // The level is set and given 100 ms to settle before the sequence's data byte goes to port 2:
  // 0x01 to unprotect, 0xFF to protect.
  Ep3->SetVpp(12000);
  Ep3->Pause100ms();
  Ep3->WritePort(2, data);
  // The current is checked once the 12 V is on its pins.
  const bool powered = op.PowerUp([&] {
    Ep3->SelectVccPin(Record().VccPin);
    SetAddress(kBootAddress);
    highVoltage();
  });
  // PowerUp failed, so the 12 V level set above is cleared here before returning.
  if (!powered) {
    Ep3->SetVpp(0);
    return;
  }
  pulse();
  // After the pulse, CE# goes high. The supplies are then dropped in this order: VPP pin, VCC pin,
  // and finally the level itself.
  Ep3->PinHigh(CePin);
  Ep3->SelectVppPin(0);
  Ep3->SelectVccPin(0);
  Ep3->SetVpp(0);
  op.Done("End");
}

void Tv29c51004x::UnProtectChipClick() {
  BootBlockSequence(
      "UnProtect Boot...", 0x01,
      [this] {
        // Unprotect's high voltage: CE# high, OE# selected, then pin 30 with 0x80 added. The
        // protect sequence passes these two the other way round: pin 30 plain and OE# with 0x80.
        Ep3->PinHigh(CePin);
        Ep3->SelectVppPin(OePin);
        Ep3->SelectVppPin(0x80 + 30);
      },
      [this] {
        // The pulse moves the VPP pin to CE#, raises OE#, and gives one WE# low-to-high strobe.
        Ep3->SelectVppPin(CePin);
        Ep3->PinHigh(OePin);
        Ep3->PinLow(WePin);
        Ep3->PinHigh(WePin);
      });
}

void Tv29c51004x::ProtectClick() {
  // 12 V on A9 and OE#.
  BootBlockSequence(
      "Protect Boot...", 0xFF,
      [this] {
        // For protect, CE# and WE# are already low before the high voltage is applied.
        Ep3->PinLow(CePin);
        Ep3->PinLow(WePin);
        Ep3->SelectVppPin(30);
        Ep3->SelectVppPin(0x80 + OePin);
      },
      [this] {
        // The protect pulse only raises OE# and WE#, which ends the cycle that the power-up lambda
        // opened.
        Ep3->PinHigh(OePin);
        Ep3->PinHigh(WePin);
      });
}
