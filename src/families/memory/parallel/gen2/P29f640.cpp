/*
 * Runs the window for 29F-class flash in 8- and 16-bit rows. The device entry supplies the erase
 * wait ("dly=", sized from the chip by default), the filler count after each programmed unit
 * ("ptw="), and the unlock addressing ("cm3="). It also gives the protect method ("prt=") and
 * which protect controls show ("msk="). Writing goes through the frame's ProgramSupplies and
 * ProgramStep hooks. Protection goes through ProtectOrUnprotect, which checks the mode before
 * powering. It then walks sectors in-system or at high voltage, or sends a protect command.
 * Button4Click reads the protection register, and Button6Click hands writing it to the frame.
 */
#include "families/memory/parallel/gen2/P29f640.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <initializer_list>
#include <utility>

#include "devicelist/Selection.h"
#include "families/kit/DeviceParams.h"
#include "link/AutoRunLink.h"
#include "link/Ep3.h"
#include "link/LinkGlobals.h"
#include "link/UsbCmd.h"
#include "platform/Dialogs.h"
#include "protocol/CommandBytes.h"

// Set by the constructor; the destructor clears it only while it still names that window.
TP29f640x* P29f640x = nullptr;

BURNIX_FAMILY_WINDOW("P29F640", TP29f640x)

namespace {

using Row = TGen2MemoryFrame::Gen2Record;

namespace p29f640 {
constexpr std::array<int, 8> D(int first, int last) { return TGen2MemoryFrame::Densities(first, last); }
constexpr auto M = TGen2MemoryFrame::Mask;

// Per density: the contact mask, 0 where the row has none.
constexpr std::array<std::uint64_t, 8> Masks(std::initializer_list<std::pair<int, std::uint64_t>> entries) {
  // Starts from zero, so a density not listed has mask 0. For example, {{4, x}} fills only
  // masks[4].
  std::array<std::uint64_t, 8> masks{};
  for (const auto& [m, mask] : entries) masks[static_cast<std::size_t>(m)] = mask;
  return masks;
}

// Row 0 is empty. Rows 3 and 10 share a bitstream with different masks, and rows 5 and 6 give no
// masks. Rows 11 and 12 have VppPin 0, so StartSupplies gives them 5000 instead of 12000.
const std::array<Row, 13> kRows = {{
    {},
    {.Name = "tsop48at49f321.bit", .DataWidth = 16, .VccPin = 21, .GndPin = 100, .VppPin = 44, .ProtectPinA = 12,
     .ProtectPinB = 39, .LastAddressByDensity = D(1, 7),
     .PinMaskByDensity = Masks({{1, M(0xFFFFFFFE, 0x3CFF)}, {2, M(0xFFFFFFFF, 0x3CFF)}, {3, M(0xFFFFFFFF, 0x3CFF)},
                                {4, M(0xFFFFFFFF, 0xBCFF)}, {5, M(0xFFFFFFFF, 0xFCFF)}, {6, M(0xFFFFFFFF, 0xFCFF)},
                                {7, M(0xFFFFFFFF, 0xFEFF)}})},
    {.Name = "tsop48p29.bit", .DataWidth = 16, .VccPin = 21, .GndPin = 100, .VppPin = 44, .ProtectPinA = 12,
     .ProtectPinB = 39, .LastAddressByDensity = D(1, 7),
     .PinMaskByDensity = Masks({{1, M(0xBFFFFFF0, 0xFF)}, {2, M(0xBFFFFFFE, 0xFF)}, {3, M(0xBFFFFFFF, 0xFF)},
                                {4, M(0xBFFFFFFF, 0xFF)}, {5, M(0xBFFFFFFF, 0xFF)}, {6, M(0xFFFFDFFF, 0xCFFF)},
                                {7, M(0xFFFFFFFF, 0xFF)}})},
    {.Name = "mbm29f008tsop40.bit", .AddressType = 4, .DataWidth = 8, .VccPin = 101, .GndPin = 101, .VppPin = 40,
     .ProtectPinA = 14, .ProtectPinB = 37, .LastAddressByDensity = D(1, 5),
     .PinMaskByDensity = Masks({{3, M(0xF3FBFFFE, 0xFF)}, {4, M(0xF3FBFFFE, 0xFF)}, {5, M(0xF3FBFFFE, 0xFF)}})},
    {.Name = "sop44p29.bit", .DataWidth = 16, .VccPin = 21, .GndPin = 100, .VppPin = 44, .ProtectPinA = 12,
     .ProtectPinB = 39, .LastAddressByDensity = D(1, 5),
     .PinMaskByDensity = Masks({{1, M(0x7FFFFFFE, 0x3FF)}, {2, M(0xFFFFFFFE, 0x3FF)}, {3, M(0xFFFFFFFF, 0x3FF)},
                                {4, M(0xFFFFFFFF, 0x83FF)}, {5, M(0xFFFFFFFF, 0xC3FF)}})},
    {.Name = "mbm29f080sop44.bit", .DataWidth = 8, .VccPin = 21, .GndPin = 20, .VppPin = 48, .ProtectPinA = 27,
     .ProtectPinB = 3, .LastAddressByDensity = D(1, 5)},
    {.Name = "Am29lv160sop44.bit", .DataWidth = 16, .VccPin = 21, .GndPin = 100, .VppPin = 47, .ProtectPinA = 12,
     .ProtectPinB = 39, .LastAddressByDensity = D(5, 5)},
    {.Name = "at29c040dip32.bit", .AddressType = 4, .DataWidth = 8, .VccPin = 36, .GndPin = 20, .VppPin = 5,
     .ProtectPinA = 28, .ProtectPinB = 30, .LastAddressByDensity = D(1, 2),
     .PinMaskByDensity = Masks({{1, M(0xFFFFFFE0, 0x0D)}, {2, M(0xFFFFFFE0, 0x0F)}})},
    {.Name = "MBM29f080tsop40.bit", .AddressType = 4, .DataWidth = 8, .VccPin = 21, .GndPin = 20, .VppPin = 2,
     .ProtectPinA = 27, .ProtectPinB = 5, .LastAddressByDensity = D(1, 5),
     .PinMaskByDensity = Masks({{4, M(0xCFFFFFFE, 0xFF)}})},
    {.Name = "MBM29f016tsop48.bit", .AddressType = 3, .DataWidth = 8, .VccPin = 21, .GndPin = 20, .VppPin = 46,
     .ProtectPinA = 27, .ProtectPinB = 1, .LastAddressByDensity = D(1, 5),
     .PinMaskByDensity = Masks({{5, M(0x2FFFFC3F, 0xEFFC)}})},
    {.Name = "mbm29f008tsop40.bit", .AddressType = 4, .DataWidth = 8, .VccPin = 101, .GndPin = 101, .VppPin = 40,
     .ProtectPinA = 14, .ProtectPinB = 37, .LastAddressByDensity = D(1, 5),
     .PinMaskByDensity = Masks({{4, M(0xF3FBFFFC, 0x7F)}})},
    {.Name = "mbm29f008tsop48.bit", .AddressType = 4, .DataWidth = 8, .VccPin = 21, .GndPin = 100, .VppPin = 0,
     .ProtectPinA = 12, .ProtectPinB = 40, .LastAddressByDensity = D(1, 5),
     .PinMaskByDensity = Masks({{4, M(0xBAB55FFF, 0x84EF)}})},
    {.Name = "mbm29f008dip34.bit", .AddressType = 4, .DataWidth = 8, .VccPin = 36, .GndPin = 20, .VppPin = 0,
     .ProtectPinA = 28, .ProtectPinB = 30, .LastAddressByDensity = D(1, 5),
     .PinMaskByDensity = Masks({{4, M(0xFFFFFFF8, 0x1F)}})},
}};
}  // namespace p29f640

// Without "dly=" the erase waits 10 s per megabyte, at least 10 s: the chip
// erase times of these parts.
int DefaultEraseDelay(int lastAddress) { return std::max(1, (lastAddress + 1) >> 20) * 100; }

// Shown when mode 3 is asked to unprotect, both in ProtectOrUnprotect and in
// ProtectSectorsByCommand.
const char* const OnlyProtectText = "这个器件只能加保护，不能解保护！";

}  // namespace

TP29f640x::TP29f640x(QWidget* parent) : TGen2MemoryFrame(parent) {
  P29f640x = this;
  setWindowTitle("29f640");
  Texts.readStart = "Reading...";
  Texts.blankError = "%06x:Error=%02x";
  Texts.verifyError = "%06x:Error of (file=%02x,device=%02x)";
  Texts.runDone = "Achieved";
  Write->setText("Programe");
  CheckBox3->setText("Programe");
  MFG->setText("MFG");
  Edit7->hide();

  CheckBox6 = new QCheckBox("Unprotect", GroupBox1);
  CheckBox7 = new QCheckBox("Protect", GroupBox1);
  CheckBox8 = new QCheckBox("Pro Register", GroupBox1);
  auto* runLayout = static_cast<QVBoxLayout*>(GroupBox1->layout());
  // "Unprotect" heads the run group, while "Protect" and "Pro Register" sit just above Button1,
  // matching where RunItems puts them.
  runLayout->insertWidget(0, CheckBox6);
  runLayout->insertWidget(runLayout->indexOf(Button1), CheckBox7);
  runLayout->insertWidget(runLayout->indexOf(Button1), CheckBox8);

  TempUnprotect = new QGroupBox("Protect mode", ExtraRow);
  CheckBox5 = new QCheckBox("temporality Unprotect", TempUnprotect);
  (new QVBoxLayout(TempUnprotect))->addWidget(CheckBox5);
  Protect = new QPushButton("Protect", ExtraRow);
  UnProtect = new QPushButton("Unprotect", ExtraRow);
  // The protection-register controls are built together and copied into this window's fields, so
  // the slots below can reach Button4 and Button6.
  const ProtectionRegisterControls& pr = MakeProtectionRegister(ExtraRow);
  Bit128 = pr.group;
  R1 = pr.R1;
  R2 = pr.R2;
  R3 = pr.R3;
  R4 = pr.R4;
  Button4 = pr.Button4;
  Button6 = pr.Button6;
  LockStatus = pr.LockStatus;
  auto* extra = static_cast<QHBoxLayout*>(ExtraRow->layout());
  for (QWidget* w : {static_cast<QWidget*>(TempUnprotect), static_cast<QWidget*>(Protect),
                     static_cast<QWidget*>(UnProtect), static_cast<QWidget*>(Bit128)})
    extra->addWidget(w);

  connect(Protect, &QPushButton::clicked, this, &TP29f640x::ProtectClick);
  connect(UnProtect, &QPushButton::clicked, this, &TP29f640x::UnProtectClick);
  connect(Button4, &QPushButton::clicked, this, &TP29f640x::Button4Click);
  connect(Button6, &QPushButton::clicked, this, &TP29f640x::Button6Click);
  // StartSession calls this again once "msk=" has been read for the chosen entry.
  ShowProtectControls();
  // The table names its rows before the first start (the dispatcher's checks).
  InitDeviceTable();
}

TP29f640x::~TP29f640x() {
  if (P29f640x == this) P29f640x = nullptr;
}

void TP29f640x::InitDeviceTable() { Devices.Fill(p29f640::kRows); }

// --- start ---------------------------------------------------------------------------

bool TP29f640x::ReadWindowParams() {
  ParamReader p(*this);
  // The default comes from the current chip size. LastAddress 0x7FFFFF gives 8 MB, so 800;
  // anything under 1 MB gives 100. ptw= runs from 0 to 32 and defaults to 0.
  if (!p.Timing("dly=", DefaultEraseDelay(Chip.LastAddress), 1, 6000, EraseDelay)) return false;
  if (!p.Timing("ptw=", 0, 0, 32, ProgramFill)) return false;
  // These three are taken unchecked; prt= is range-checked only when Protect or Unprotect runs.
  CommandMode = DevParam("cm3=");
  ProtectMode = DevParam("prt=");
  ControlMask = DevParam("msk=");
  return true;
}

void TP29f640x::StartSupplies() {
  // cm3=3 sets control bit 6, and any other value clears it.
  if (CommandMode == 3)
    SetControlBit(6);
  else
    ClearControlBit(6);
  Ep3->SetVpp(Chip.VppPin != 0 ? 12000 : 5000);
}

void TP29f640x::StartSession() {
  TGen2MemoryFrame::StartSession();
  if (CurrentRow() < 0) return;
  // The title follows the chosen entry, and the protect controls are re-shown for its "msk=".
  setWindowTitle(QString::fromStdString(DeviceTitle));
  ShowProtectControls();
}

void TP29f640x::ShowProtectControls() {
  // A hidden control is disabled too: Run never takes a box the user cannot see.
  const auto show = [](QWidget* w, bool on) {
    w->setVisible(on);
    w->setEnabled(on);
  };
  // Each mask bit controls one group: 1 for temporary unprotect, 2 for Protect, 4 for Unprotect,
  // and 8 for the register group with its run box. For example, msk=6 shows only Protect and
  // Unprotect.
  show(TempUnprotect, ControlMask & 1);
  show(Protect, ControlMask & 2);
  show(CheckBox7, ControlMask & 2);
  show(UnProtect, ControlMask & 4);
  show(CheckBox6, ControlMask & 4);
  show(Bit128, ControlMask & 8);
  show(CheckBox8, ControlMask & 8);
}

// A box left ticked does nothing once mask bit 1 hides it.
bool TP29f640x::TempUnprotectOn() const { return (ControlMask & 1) && CheckBox5->isChecked(); }

// --- frame hooks ------------------------------------------------------------------------

bool TP29f640x::SignatureCheckWanted() const { return AutoRunTicked() || DetectPinStatusTicked(); }

bool TP29f640x::EnterProgramMode() { return ProgramModeSequence(false, -1); }

void TP29f640x::ProgramSupplies() {
  // VPP reaches the row's pin during writes only under temporary unprotect.
  Ep3->SelectVccPin(Chip.VccPin);
  if (TempUnprotectOn()) Ep3->SelectVppPin(Chip.VppPin);
}

void TP29f640x::ProgramStep(long long i, long long address, const unsigned char* bytes, bool secondByte) {
  // Progress updates once every 16384 units.
  if ((i & 0x3FFF) == 0) ShowProgress(address);
  const auto fill = [this] {
    for (int k = 0; k < ProgramFill; ++k) UsbPut1(Cmd::Filler);
  };
  // A 16-bit row sends one word command per step. A byte row sends one byte, plus a second only
  // when secondByte is set. Each command is followed by ProgramFill fillers; for example, ptw=3
  // with two bytes sends 6 fillers.
  if (Chip.DataWidth == 16) {
    UsbPut3(Gen2Bits::ProgramWord, bytes[0], bytes[1]);
    fill();
    return;
  }
  UsbPut2(Gen2Bits::ProgramByte, bytes[0]);
  fill();
  if (!secondByte) return;
  UsbPut2(Gen2Bits::ProgramByte, bytes[1]);
  fill();
}

bool TP29f640x::ReadChipId() {
  SetMessage("MFG...");
  if (!EnterProgramMode() || !Ep3->CheckCurrent()) return false;
  WriteState();
  for (int n : {1, 2, 7, 0}) JedecCycle(n);
  // The JEDEC cycles go out in write state before ReadIdAfterCommand fetches the reply.
  return ReadIdAfterCommand(0);
}

// --- handlers -------------------------------------------------------------------------------

void TP29f640x::EraseClick() {
  Operation op(*this);
  if (!op || !CheckSignature()) return;
  SetMessage("Erase...");
  if (!EnterProgramMode()) return;
  // VPP is applied before CheckCurrent, so the current check covers it.
  if (TempUnprotectOn()) Ep3->SelectVppPin(Chip.VppPin);
  if (!Ep3->CheckCurrent()) return;
  WriteState();
  ChipEraseAndWait(op, EraseDelay);
}

RunTable TP29f640x::RunItems() {
  RunTable run;
  // Unprotect runs before erase, and protect runs last, after verify. Each step runs only when its
  // box is ticked.
  run.steps = {{CheckBox6, [this] { UnProtectClick(); }}, {CheckBox1, [this] { EraseClick(); }},
               {CheckBox2, [this] { BlankClick(); }},     {CheckBox3, [this] { WriteClick(); }},
               {CheckBox4, [this] { VerifyClick(); }},    {CheckBox7, [this] { ProtectClick(); }}};
  run.beforeRun = [this] { return SignatureCheck(); };
  // Each good chip is counted and stamped when its pass ends; the next pass
  // starts once the chip swap has been seen.
  run.opener = PassOpener::WaitAfterGoodPass;
  // Each good pass is counted, and the next pass waits for a chip swap.
  run.count = CountRule::EachGoodPass;
  run.successText = QString::fromUtf8(Texts.runDone);
  return run;
}

void TP29f640x::Button1Click() { Run(RunItems()); }

// --- sector protection -------------------------------------------------------------------

void TP29f640x::ProtectClick() { ProtectOrUnprotect(1); }

void TP29f640x::UnProtectClick() { ProtectOrUnprotect(0); }

void TP29f640x::ProtectOrUnprotect(int protect) {
  Operation op(*this);
  if (!op) return;
  // A mode the device has not is refused before the chip is powered.
  if (ProtectMode < 1 || ProtectMode > 3) {
    SetMessage(QString("prt=%1 is no protect mode of this device!").arg(ProtectMode));
    OpAbort = 1;
    return;
  }
  // Mode 3 cannot unprotect; this is refused before the chip is powered.
  if (ProtectMode == 3 && !protect) {
    platform::ShowBox(OnlyProtectText);
    OpAbort = 1;
    return;
  }
  if (!CheckSignature()) return;
  SetMessage(protect ? "Protect..." : "Unprotect...");
  if (!EnterProgramMode() || !Ep3->CheckCurrent()) return;
  // Mode 1 walks sectors in-system, mode 2 walks them at high voltage, and mode 3 uses the command
  // sequence.
  switch (ProtectMode) {
    case 1: ProtectSectorsInSystem(protect); break;
    case 2: ProtectSectorsHighVoltage(protect); break;
    default: ProtectSectorsByCommand(protect); break;
  }
  // The supplies are released even when the routine set OpAbort.
  Ep3->SelectVppPin(0);
  Ep3->SelectVccPin(0);
  op.Done("OK");
}

void TP29f640x::SectorWalk(int protect, bool highVoltage) {
  SetControlBit(3);
  ClearControlBit(2);
  ClearControlBit(1);
  // At high voltage, VPP goes to both protect pins, the second one or'ed with 0x80. In-system, it
  // goes to the row's VppPin.
  if (highVoltage) {
    Ep3->SelectVppPin(Chip.ProtectPinA);
    Ep3->SelectVppPin(Chip.ProtectPinB | 0x80);
  } else {
    Ep3->SelectVppPin(Chip.VppPin);
  }
  // Start and end come from the hex edits; either one failing sets OpAbort before any sector is
  // touched.
  if (!TakeHexEdit(Edit2, DeviceStart) || !TakeHexEdit(Edit3, DeviceEnd)) {
    OpAbort = 1;
    return;
  }
  unsigned start = static_cast<unsigned>(DeviceStart);
  unsigned end = static_cast<unsigned>(DeviceEnd);
  // 16-bit rows walk word addresses, so the byte range is halved.
  if (Chip.DataWidth == 16) {
    start /= 2;
    end /= 2;
  }
  const unsigned flag = protect ? 0x002 : 0x042;
  // The end is exclusive, and steps are 0x1000. For example, 16-bit bytes 0 to 0x10000 give words
  // 0 to 0x8000 and 8 sectors. Each address keeps its upper bits and has flag 0x002 (protect) or
  // 0x042 (unprotect) or'ed in.
  for (unsigned a = start; a < end; a += 0x1000) {
    SetAddress(static_cast<int>((a & ~0xFFFu) | flag));
    ShowProgress(Chip.DataWidth == 16 ? 2LL * a : a);
    // High voltage holds 0xFFFF on the bus with a 100 us strobe low. In-system writes 0x60 and
    // then waits 20 ms.
    if (highVoltage) {
      UsbPut3(Gen2Bits::BusWord, 0xFF, 0xFF);
      ClearControlBit(Gen2Bits::StrobeLine);
      UsbPut1(Cmd::Pause100us);
      SetControlBit(Gen2Bits::StrobeLine);
    } else {
      WriteCommandWord(0x60);
      UsbPut1(Cmd::Pause10ms);
      UsbPut1(Cmd::Pause10ms);
    }
    // Flushed once per sector, so each sector's commands reach the box in turn.
    UsbFlush();
  }
  ReleaseBus();
  UsbFlush();
}

void TP29f640x::ProtectSectorsInSystem(int protect) { SectorWalk(protect, false); }

void TP29f640x::ProtectSectorsHighVoltage(int protect) { SectorWalk(protect, true); }

void TP29f640x::ProtectSectorsByCommand(int protect) {
  // This repeats the caller's refusal, so a direct call cannot unprotect either.
  if (!protect) {
    platform::ShowBox(OnlyProtectText);
    OpAbort = 1;
    return;
  }
  SetControlBit(3);
  ClearControlBit(2);
  ClearControlBit(1);
  // The sequence is AA, 55, 80, AA, 55, 40 on the unlock addresses, then a 1 s wait of ten 100 ms
  // pauses.
  WriteUnlockWord555(0xAA);
  WriteUnlockWord2AA(0x55);
  WriteUnlockWord555(0x80);
  WriteUnlockWord555(0xAA);
  WriteUnlockWord2AA(0x55);
  WriteUnlockWord555(0x40);
  for (int i = 0; i < 10; ++i) UsbPut1(Cmd::Pause100ms);
  ReleaseBus();
  UsbFlush();
}

void TP29f640x::WriteUnlockWord555(int word) {
  // cm3=3 selects 0x555 and 0x2AA; any other value selects 0x5555 and 0x2AAA.
  SetAddress(CommandMode == 3 ? 0x555 : 0x5555);
  WriteCommandWord(word);
}

void TP29f640x::WriteUnlockWord2AA(int word) {
  SetAddress(CommandMode == 3 ? 0x2AA : 0x2AAA);
  WriteCommandWord(word);
}

// --- protection register --------------------------------------------------------------------

void TP29f640x::ProgramProtectionWord(int address, int value) {
  // Unlike the protect sequence, this keys the unlock addresses on the row's AddressType rather
  // than cm3=. It sends AA, 55 and C0, then the value at the target address.
  const int u1 = Chip.AddressType == 3 ? 0x555 : 0x5555;
  const int u2 = Chip.AddressType == 3 ? 0x2AA : 0x2AAA;
  SetAddress(u1);
  WriteCommandWord(0xAA);
  SetAddress(u2);
  WriteCommandWord(0x55);
  SetAddress(u1);
  WriteCommandWord(0xC0);
  SetAddress(address);
  WriteCommandWord(value);
}

void TP29f640x::Button4Click() {
  Operation op(*this);
  if (!op || !CheckSignature()) return;
  if (!EnterProgramMode() || !Ep3->CheckCurrent()) return;
  WriteState();
  // Enters the ID state, switches to read, and reads from address 0x80. The first 18 bytes are
  // shown as the result.
  for (int n : {1, 2, 7, 0}) JedecCycle(n);
  SetControlBit(1);
  ClearControlBit(3);
  SetAddress(0x80);
  if (!ReadIdBlock()) return;
  Ep3->SelectVccPin(0);
  op.Done(RegisterBytesText(18));
}

bool TP29f640x::RegisterWriteOpening() {
  if (!EnterProgramMode() || !Ep3->CheckCurrent()) return false;
  // OpAbort is cleared here so a register write starts with no abort pending.
  OpAbort = 0;
  WriteState();
  return true;
}

// The caption and 0xFFF0 are passed unchanged to the frame's register writer.
void TP29f640x::Button6Click() { WriteProtectionRegister("Write Status...", 0xFFF0); }
