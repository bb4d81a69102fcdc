/*
 * Sets up a window for Intel-style command-set block flash on top of the Gen2 frame. A row table
 * names each package's bitstream, data width, VCC, GND and VPP pins, size per density and contact
 * mask per density. The frame's Read, Blank, Verify, Program and ID paths call back into this
 * class's hooks for window parameters, supplies, ID reads and per-byte programming. Erase and Lock
 * both walk the blocks with BlockWalkOf, and erase waits on each block through WaitReady. The
 * device entry's "dly=", "vpv=", "oth=" and "prt=" values decide the erase budget, VPP level, lock
 * clearing and timing byte.
 */
#include "families/memory/parallel/gen2/F640.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "devicelist/Selection.h"
#include "families/kit/DeviceParams.h"
#include "link/Ep3.h"
#include "link/LinkGlobals.h"
#include "link/UsbCmd.h"
#include "protocol/CommandBytes.h"

TF640x* F640x = nullptr;

BURNIX_FAMILY_WINDOW("F640", TF640x)

namespace {

using Row = TGen2MemoryFrame::Gen2Record;
constexpr std::array<int, 8> D(int first, int last) { return TGen2MemoryFrame::Densities(first, last); }
constexpr auto M = TGen2MemoryFrame::Mask;

// Each array is indexed by density. ContactMask in the frame clamps DensityIndex into range, and
// an entry of 0 gives no contact mask for that density.
constexpr std::array<std::uint64_t, 8> kTsop48Masks = {
    0, M(0xFFFFFFFE, 0x3CFF), M(0xFFFFFFFF, 0x3CFF), M(0xFFFFFFFF, 0x3CFF), M(0xFFFFFFFF, 0xBCFF),
    M(0xFFFFFFFF, 0xFCFF), M(0xFFFFFFFF, 0xFCFF), M(0xFFFFFFFF, 0xFEFF)};
constexpr std::array<std::uint64_t, 8> kTsop40Masks = {
    0, 0, M(0xF3FBFFF9, 0xFF), M(0xF3FBFFFF, 0xFF), M(0xF3FBFFFF, 0xFF), M(0xF3FBFFFF, 0xFF), M(0xF3FBFFFF, 0xFF),
    M(0xF3FBFFFF, 0xFF)};
constexpr std::array<std::uint64_t, 8> kSop44Masks = {
    0, M(0xFFFFFFFE, 0x3CFF), M(0xFFFFFFFF, 0x3CFF), M(0xFFFFFFFF, 0x3CFF), M(0xFFFFFFFF, 0xBCFF), 0, 0, 0};

// Block sizes are in address units, which are words on 16-bit rows. So the SmallBlockSize of
// 0x1000 here covers 0x1000 words.
Row Tsop48(int mainBlock) {
  return {.Name = "intel48tsop16.bit", .DataWidth = 16, .VccPin = 21, .GndPin = 100, .VppPin = 45,
          .LastAddressByDensity = D(1, 7), .PinMaskByDensity = kTsop48Masks, .SmallBlockSize = 0x1000,
          .MainBlockSize = mainBlock};
}
Row Tsop40(int mainBlock) {
  return {.Name = "intel40ts08.bit", .DataWidth = 8, .VccPin = 101, .GndPin = 101, .VppPin = 1,
          .LastAddressByDensity = D(1, 7), .PinMaskByDensity = kTsop40Masks, .SmallBlockSize = 0x2000,
          .MainBlockSize = mainBlock};
}
Row Sop44(int width, int vcc, int vpp, int gnd) {
  return {.Name = "intel44sop.bit", .DataWidth = width, .VccPin = vcc, .GndPin = gnd, .VppPin = vpp,
          .LastAddressByDensity = D(1, 4), .PinMaskByDensity = kSop44Masks, .SmallBlockSize = 0x1000,
          .MainBlockSize = 0x8000};
}

const std::array<Row, 9> kRows = {{
    {},
    Tsop48(0x8000),
    Tsop40(0x10000),
    Tsop48(0x10000),
    Tsop40(0x20000),
    Sop44(16, 21, 47, 100),
    Sop44(8, 21, 47, 100),
    Sop44(8, 11, 32, 5),
    {.Name = "p28f001bxdip32.bit", .DataWidth = 8, .VccPin = 36, .GndPin = 20, .VppPin = 5,
     .LastAddressByDensity = D(1, 7), .SmallBlockSize = 0x2000, .MainBlockSize = 0x20000},
}};

// Status bits: 7 ready; 5 erase, 4 program, 3 VPP, 1 locked block.
constexpr int kReady = 0x80;
// 0x3A is 0x20 + 0x10 + 0x08 + 0x02, the erase, program, VPP and locked-block bits.
constexpr int kErrors = 0x3A;
// Without "dly=": 40 x 25 waits of 10 ms, 10 s for a block.
constexpr int kDefaultEraseDelay = 40;

}  // namespace

TF640x::TF640x(QWidget* parent) : TGen2MemoryFrame(parent) {
  F640x = this;
  setWindowTitle("intel 28f640");
  TypeErrorQuestion = "Type error ！\nContinue?";
  Texts.readStart = "Reading...";
  Texts.blankError = "%06x:Error at =%02x";
  Texts.verifyError = "%06x:出错! (文件=%02x,器件=%02x)";
  Texts.runDone = "Achieved!";
  Write->setText("Programe");
  CheckBox3->setText("Programe");
  MFG->setText("MFG");
  Label1->setText("File addr");
  Label2->setText("Device star");
  Edit7->hide();
  CheckBox5 = new QCheckBox("Status", GroupBox1);
  auto* runLayout = static_cast<QVBoxLayout*>(GroupBox1->layout());
  // The Status box is inserted just above Button1 in the Run group's layout.
  runLayout->insertWidget(runLayout->indexOf(Button1), CheckBox5);
  // A box no step reads: never a step of Run.
  CheckBox5->setEnabled(false);
  Button2 = new QPushButton("Lock", ExtraRow);
  Button3 = new QPushButton("Unlock", ExtraRow);
  // The button has no handler: it stays disabled rather than do nothing.
  Button3->setEnabled(false);
  // The frame builds the register controls and owns them; the window copies their pointers into
  // its own fields. The group stays hidden until StartSession sees bit value 4 in "oth=".
  const ProtectionRegisterControls& pr = MakeProtectionRegister(ExtraRow);
  Status = pr.group;
  R1 = pr.R1;
  R2 = pr.R2;
  R3 = pr.R3;
  R4 = pr.R4;
  Button4 = pr.Button4;
  Button6 = pr.Button6;
  LockStatus = pr.LockStatus;
  for (QWidget* w : {static_cast<QWidget*>(Button2), static_cast<QWidget*>(Button3), static_cast<QWidget*>(Status)})
    ExtraRow->layout()->addWidget(w);
  Status->hide();
  connect(Button2, &QPushButton::clicked, this, &TF640x::Button2Click);
  connect(Button4, &QPushButton::clicked, this, &TF640x::Button4Click);
  connect(Button6, &QPushButton::clicked, this, &TF640x::Button6Click);
  InitDeviceTable();
}

TF640x::~TF640x() {
  if (F640x == this) F640x = nullptr;
}

void TF640x::InitDeviceTable() { Devices.Fill(kRows); }

// A value of 0 or below counts as 8, giving (8 - 6) * 3 = 6. With prt=6 the result is 0, clamped
// up to 1; with prt=100 it is 282, clamped down to 255.
int TF640x::TimingValue(int prt) {
  int v = prt <= 0 ? 8 : prt;
  v = (v - 6) * 3;
  return std::clamp(v, 1, 255);
}

bool TF640x::ReadWindowParams() {
  ParamReader p(*this);
  // Without a budget the erase would send its blocks' commands and no wait.
  if (!p.Timing("dly=", kDefaultEraseDelay, 1, 1000, EraseDelay)) return false;
  int vpv = 0;
  if (!p.RawLevel("vpv=", vpv)) return false;
  // A "vpv=" of 0 or below gives 12000 mV.
  ProgramVpp = vpv > 0 ? vpv : 12000;
  OptionBits = DevParam("oth=");
  return true;
}

void TF640x::StartSupplies() {
  // The timing byte is sent first, then the VPP level is set.
  UsbPut2(Gen2Bits::Timing, static_cast<unsigned char>(TimingValue(DevParam("prt="))));
  Ep3->SetVpp(ProgramVpp);
}

void TF640x::StartSession() {
  TGen2MemoryFrame::StartSession();
  if (CurrentRow() < 0) return;
  setWindowTitle(QString::fromStdString(DeviceTitle));
  // OptionBits & 4 both shows and enables the protection-register group.
  Status->setVisible(OptionBits & 4);
  Status->setEnabled(OptionBits & 4);
}

bool TF640x::EnterProgramMode() { return ProgramModeSequence(true, 0); }

// Sends command 0x90 at the given address and switches the lines to read before reading the ID
// block. VPP and VCC are off on success. ID reads pass address 0, and the register read passes
// 0x80.
bool TF640x::ReadIdentifier(int address) {
  if (!EnterProgramMode()) return false;
  Ep3->SelectVccPin(Chip.VccPin);
  if (!Ep3->CheckCurrent()) return false;
  SetAddress(address);
  WriteState();
  WriteCommandWord(0x90);
  UsbFlush();
  SetControlBit(1);
  ClearControlBit(3);
  UsbFlush();
  if (!ReadIdBlock()) return false;
  Ep3->SelectVppPin(0);
  Ep3->SelectVccPin(0);
  return true;
}

bool TF640x::ReadChipId() {
  if (!ReadIdentifier(0)) return false;
  std::copy(UsbReply, UsbReply + 4, ReadIdBytes);
  ShowIdBytes();
  return true;
}

template <typename Visit>
void TF640x::BlockWalkOf(int units, int mainStep, Visit visit) {
  const int s = Chip.SmallBlockSize;
  const int low = 8 * s;
  const int high = units - 8 * s;
  for (int a = 0; a < units; a += (a < low || a >= high) ? s : mainStep)
    if (!visit(a)) return;
}

bool TF640x::WaitReady(long long address) {
  // Without bit value 2 in ProgrammerInfo[2], every turn only pauses 10 ms. With it, each turn
  // sends 0x70 and reads one status byte. A status without the ready bit keeps waiting, and a
  // ready status with any error bit fails.
  const bool polls = (ProgrammerInfo[2] & 2) != 0;
  for (int n = 0; n < EraseDelay * 25; ++n) {
    UsbPut1(Cmd::Pause10ms);
    if (!polls) continue;
    WriteCommandWord(0x70);
    SetControlBit(1);
    ClearControlBit(3);
    UsbPut1(Gen2Bits::Status);
    UsbRead64(UsbReply);
    ClearControlBit(1);
    SetControlBit(3);
    if (!(UsbReply[0] & kReady)) continue;
    if ((UsbReply[0] & kErrors) == 0) return true;
    // For example, status 0xA0 is ready with the erase-error bit 0x20 set, so the walk stops at
    // that block.
    SetMessage(QString::asprintf("%06llx:Erase error, status=%02x", address, UsbReply[0]));
    OpAbort = 1;
    return false;
  }
  return true;
}

void TF640x::EraseClick() {
  Operation op(*this);
  if (!op || !CheckSignature()) return;
  SetMessage("Erase...");
  if (!EnterProgramMode()) return;
  WriteState();
  Ep3->SelectVppPin(Chip.VppPin);
  // 16-bit rows count words, so LastAddress 0x7FFFFF gives 0x400000 units. Progress and error
  // addresses are shown in bytes (2 * a).
  const int units = Chip.DataWidth == 16 ? (Chip.LastAddress + 1) / 2 : Chip.LastAddress + 1;
  bool good = true;
  BlockWalkOf(units, Chip.MainBlockSize, [&](int a) {
    SetAddress(a);
    ShowProgress(Chip.DataWidth == 16 ? 2LL * a : a);
    // With "oth=" bit value 2, each block gets 0x60, 0xD0 before its 0x20, 0xD0 erase.
    if (OptionBits & 2) {
      WriteCommandWord(0x60);
      WriteCommandWord(0xD0);
    }
    WriteCommandWord(0x20);
    WriteCommandWord(0xD0);
    good = WaitReady(Chip.DataWidth == 16 ? 2LL * a : a);
    UsbFlush();
    // The walk stops on a status error or a failed USB write.
    return good && !op.WriteFailed();
  });
  ReleaseBus();
  Ep3->SelectVppPin(0);
  Ep3->SelectVccPin(0);
  // On a status error, WaitReady has already set the message, so OK is shown only when every block
  // passed.
  if (good) op.Done("OK");
}

// VPP is switched on only after the chip is in write state and the start address is loaded, with a
// 100 ms pause before and after.
bool TF640x::ProgramOpening(int first) {
  if (!EnterProgramMode()) return false;
  Ep3->SelectVccPin(Chip.VccPin);
  OpAbort = 0;
  WriteState();
  UsbPut1(Cmd::Pause100ms);
  SetAddress(UnitOf(first));
  Ep3->SelectVppPin(Chip.VppPin);
  if (!Ep3->CheckCurrent()) return false;
  UsbPut1(Cmd::Pause100ms);
  return true;
}

// The address is in bytes. With "oth=" bit value 2, 0x60, 0xD0 go out at every 0x1000-byte
// boundary, and progress updates every 0x2000 bytes. 16-bit rows send both bytes in one
// CommandWord; 8-bit rows send the second byte only when it is still inside the span.
void TF640x::ProgramStep(long long, long long address, const unsigned char* bytes, bool secondByte) {
  if ((address & 0xFFF) == 0 && (OptionBits & 2)) {
    WriteCommandWord(0x60);
    WriteCommandWord(0xD0);
  }
  if ((address & 0x1FFF) == 0) ShowProgress(ChipToBuffer(address));
  if (Chip.DataWidth == 16) {
    UsbPut3(Gen2Bits::CommandWord, bytes[0], bytes[1]);
    return;
  }
  UsbPut2(Gen2Bits::CommandByte, bytes[0]);
  if (secondByte) UsbPut2(Gen2Bits::CommandByte, bytes[1]);
}

void TF640x::ProgramClosing(long long address) {
  // VPP goes off before VCC.
  Ep3->SelectVppPin(0);
  ShowProgress(ChipToBuffer(address) - 1);
  Ep3->SelectVccPin(0);
}

// --- block lock --------------------------------------------------------------------------

void TF640x::Button2Click() {
  Operation op(*this);
  if (!op || !CheckSignature()) return;
  SetMessage("Lock block...");
  if (!EnterProgramMode()) return;
  WriteState();
  Ep3->SelectVppPin(Chip.VppPin);
  // Address units: words on 16-bit rows, bytes on 8-bit rows, so the walk
  // reaches every block of either.
  const bool wide = Chip.DataWidth == 16;
  const int units = wide ? (Chip.LastAddress + 1) / 2 : Chip.LastAddress + 1;
  // The main step here is 8 small blocks instead of the row's main block size. At each visited
  // address the walk sends 0x60 then 0x2F.
  BlockWalkOf(units, 8 * Chip.SmallBlockSize, [&](int a) {
    SetAddress(a);
    ShowProgress(wide ? 2LL * a : a);
    WriteCommandWord(0x60);
    WriteCommandWord(0x2F);
    UsbFlush();
    return !op.WriteFailed();
  });
  ReleaseBus();
  Ep3->SelectVppPin(0);
  Ep3->SelectVccPin(0);
  op.Done("OK");
}

// --- protection register -------------------------------------------------------------------

void TF640x::ProgramProtectionWord(int address, int value) {
  // Command 0xC0 goes first, then the value at the same register address.
  SetAddress(address);
  WriteCommandWord(0xC0);
  WriteCommandWord(value);
}

void TF640x::Button4Click() {
  Operation op(*this);
  // Reads from register address 0x80 and shows its first 16 bytes as hex.
  if (op && ReadIdentifier(0x80)) op.Done(RegisterBytesText(16));
}

bool TF640x::RegisterWriteOpening() {
  if (!EnterProgramMode()) return false;
  Ep3->SelectVccPin(Chip.VccPin);
  if (!Ep3->CheckCurrent()) return false;
  OpAbort = 0;
  WriteState();
  Ep3->SelectVppPin(Chip.VppPin);
  return true;
}

// WriteProtectionRegister writes 0xFFFD at 0x80 only when Lock is checked, enabled and confirmed.
void TF640x::Button6Click() { WriteProtectionRegister("Write...", 0xFFFD); }

// --- Run --------------------------------------------------------------------------------------

void TF640x::Button1Click() {
  // Before the run the signature is checked once. The opener waits before every pass, and only
  // good passes are counted.
  RunTable run = RunItems();
  run.beforeRun = [this] { return SignatureCheck(); };
  run.opener = PassOpener::WaitBeforeEachPass;
  run.count = CountRule::EachGoodPass;
  Run(run);
}
