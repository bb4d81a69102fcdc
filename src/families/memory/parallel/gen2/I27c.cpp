/*
 * Runs a family window for 16-bit EPROMs. The constructor relabels the shared frame, hides erase,
 * adds a pulse-length box and loads a seven-row device table. Programming goes through the frame's
 * hooks. ProgramOpening powers the chip, parks the row's pulse line high and connects VPP.
 * ProgramStep puts each word on the bus and pulls that line low for "dly=" × PulseCount waits of
 * 100 us. ProgramClosing drops VPP before VCC. ReadChipId sends 0x90 through WriteIdCommand and
 * keeps two reply bytes. Run chains blank check, program and verify behind a signature check.
 */
#include "families/memory/parallel/gen2/I27c.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "devicelist/Selection.h"
#include "families/kit/DeviceParams.h"
#include "link/Ep3.h"
#include "link/LinkGlobals.h"
#include "link/UsbCmd.h"
#include "protocol/CommandBytes.h"

// Set by the constructor; the destructor clears it only while it still names that window.
Ti27cx* I27cx = nullptr;

BURNIX_FAMILY_WINDOW("I27CX", Ti27cx)

namespace {

using Row = TGen2MemoryFrame::Gen2Record;

namespace i27c {
constexpr auto M = TGen2MemoryFrame::Mask;

// Sizes of this window's densities: 2^(15+m) bytes (m = 2: 128 KB ... 7: 4 MB).
constexpr std::array<int, 8> Sizes(int first, int last) { return TGen2MemoryFrame::Densities(first, last, 15); }

// Shared by rows 2 and 4, whose Sizes(2, 3) span densities 2 and 3, the only nonzero entries here;
// kDip42Masks serves rows 6 and 7 at densities 6 and 7.
constexpr std::array<std::uint64_t, 8> kDip40Masks = {0, 0, M(0xFFFFFFFF, 0xDF), M(0xFFFFFFFF, 0xFF), 0, 0, 0, 0};
constexpr std::array<std::uint64_t, 8> kDip42Masks = {0, 0, 0, 0, 0, 0, M(0xFFFFFFFF, 0x81FF), M(0xFFFFFFFF, 0x81FF)};

// Row 0 is empty. In every row, the nonzero contact masks fall only at densities inside that row's
// Sizes range.
const std::array<Row, 8> kRows = {{
    {},
    {.Name = "m27c160dip42.bit", .DataWidth = 16, .VccPin = 21, .GndPin = 100, .VppPin = 31,
     .LastAddressByDensity = Sizes(2, 6),
     .PinMaskByDensity = {0, 0, M(0xFF7FFFFE, 0xFF), M(0xFFFFFFFE, 0xFF), M(0xFFFFFFFF, 0xFF), M(0xFFFFFFFF, 0x80FF),
                          M(0xFFFFFFFF, 0x81FF), 0},
     .PulseLine = 2},
    {.Name = "at27c2048dip40.bit", .DataWidth = 16, .VccPin = 40, .GndPin = 100, .VppPin = 1,
     .LastAddressByDensity = Sizes(2, 3), .PinMaskByDensity = kDip40Masks, .PulseLine = 4},
    {.Name = "at27c4096dip40.bit", .DataWidth = 16, .VccPin = 40, .GndPin = 100, .VppPin = 1,
     .LastAddressByDensity = Sizes(4, 4), .PinMaskByDensity = {0, 0, 0, 0, M(0xFFFFFFFF, 0xFF), 0, 0, 0},
     .PulseLine = 2},
    {.Name = "at27c2048p44.bit", .DataWidth = 16, .VccPin = 42, .GndPin = 100, .VppPin = 48,
     .LastAddressByDensity = Sizes(2, 3), .PinMaskByDensity = kDip40Masks, .PulseLine = 4},
    {.Name = "at27c4096p44.bit", .DataWidth = 16, .VccPin = 42, .GndPin = 12, .VppPin = 48,
     .LastAddressByDensity = Sizes(4, 4), .PinMaskByDensity = {0, 0, 0, 0, M(0xFFFFFFFF, 0xFF), 0, 0, 0},
     .PulseLine = 2},
    {.Name = "m27c322dip42.bit", .DataWidth = 16, .VccPin = 21, .GndPin = 100, .VppPin = 12,
     .LastAddressByDensity = Sizes(6, 7), .PinMaskByDensity = kDip42Masks, .PulseLine = 2},
    {.Name = "m27v320sop44.bit", .DataWidth = 16, .VccPin = 21, .GndPin = 100, .VppPin = 12,
     .LastAddressByDensity = Sizes(6, 7), .PinMaskByDensity = kDip42Masks, .PulseLine = 2},
}};
}  // namespace i27c

// Without "dly=" a pulse of 100 us: the programming pulse these parts take.
constexpr int kDefaultPulse = 1;

}  // namespace

// Erase and CheckBox1 are hidden, and Button1Click's run has no erase step, so these parts are
// never erased here.
Ti27cx::Ti27cx(QWidget* parent) : TGen2MemoryFrame(parent) {
  I27cx = this;
  Texts.readStart = "Reading...";
  Texts.blankError = "%06x:Error at %02x";
  Texts.verifyError = "%06x:Error at (file=%02x,device=%02x)";
  Texts.runDone = "Achieved";
  Write->setText("Programe");
  CheckBox3->setText("Programe");
  MFG->setText("MFG");
  Erase->hide();
  CheckBox1->hide();
  CheckBox1->setEnabled(false);
  Label1->setText("File start");
  Label3->setText("Length");
  ComboBox1 = new QComboBox(ExtraRow);
  ComboBox1->addItems({"1 time", "2 time", "4 time"});
  Label5 = new QLabel("Delsy", ExtraRow);
  ExtraRow->layout()->addWidget(Label5);
  ExtraRow->layout()->addWidget(ComboBox1);
  // Goes with the "Length" caption on Label3: Program's end is DeviceStart + DataLength in
  // SpanEnd.
  EndIsLength = true;
  InitDeviceTable();
}

Ti27cx::~Ti27cx() {
  if (I27cx == this) I27cx = nullptr;
}

void Ti27cx::InitDeviceTable() { Devices.Fill(i27c::kRows); }

bool Ti27cx::ReadWindowParams() {
  // EraseDelay holds the pulse length in 100 us units, from 1 to 1000 and 1 by default. For
  // example, dly=5 gives 500 us per pulse before PulseCount multiplies it.
  return ParamReader(*this).Timing("dly=", kDefaultPulse, 1, 1000, EraseDelay);
}

// Only sets the level; VPP reaches a pin only when ProgramOpening or ReadChipId selects the row's
// VppPin.
void Ti27cx::StartSupplies() { Ep3->SetVpp(12700); }

void Ti27cx::StartSession() {
  TGen2MemoryFrame::StartSession();
  if (CurrentRow() < 0) return;
  // The range is shown in hex; for example, LastAddress 0x3FFFF gives "0 to 3ffff".
  setWindowTitle(QString("0 to %1").arg(Chip.LastAddress, 0, 16));
  SetMessage(QString::asprintf("type=%d,mem=%d", CurrentRow(), DensityIndex));
  Edit7->setText(QString::fromStdString(DeviceTitle));
}

int Ti27cx::SpanEnd(bool forProgram) const {
  // Read, Blank and Verify run to the chip's end; Program stops at the length.
  return forProgram ? DeviceStart + DataLength : Chip.LastAddress;
}

// Only fields 1 and 2 are rounded down; for example, 0x1234 becomes 0x1200. Other fields pass
// through unchanged.
int Ti27cx::AlignEditValue(int field, int value) {
  // Program starts on a 256-byte boundary of the chip and of the buffer alike.
  return field == 1 || field == 2 ? PageDown(value, 0x100) : value;
}

// VCC is switched off for 10 ms, then moved to the row's pin, and given 100 ms to settle before
// the current check. A failed check returns false before any control bit is set.
bool Ti27cx::EnterProgramMode() {
  Ep3->SelectVccPin(0);
  UsbPut1(Cmd::Pause10ms);
  Ep3->SelectVccPin(Chip.VccPin);
  UsbPut1(Cmd::Pause100ms);
  if (!Ep3->CheckCurrent()) return false;
  JedecCycle(0);
  SetControlBit(2);
  SetControlBit(4);
  ClearControlBit(3);
  SetControlBit(5);
  ClearControlBit(6);
  SetAddress(0);
  SetControlBit(1);
  Ep3->SetBusMode(0);
  UsbFlush();
  return true;
}

int Ti27cx::PulseCount() const {
  const QString text = ComboBox1->currentText();
  // An empty text counts as 1, and a non-digit first character gives digitValue -1. Both fall
  // through to 1 on the next line, so only "2 time" and "4 time" change the count.
  const int n = text.isEmpty() ? 1 : text.at(0).digitValue();
  return n == 2 || n == 4 ? n : 1;
}

bool Ti27cx::ProgramOpening(int first) {
  // The second CheckCurrent runs after the mode is entered, before the address and VPP are
  // applied.
  if (!EnterProgramMode() || !Ep3->CheckCurrent()) return false;
  SetAddress(UnitOf(first));
  OpAbort = 0;
  ClearControlBit(1);
  ClearControlBit(2);
  // The pulse line starts high, so each ProgramStep's clear-then-set makes one low pulse.
  SetControlBit(Chip.PulseLine);
  SetControlBit(3);
  // VPP is connected last, after the control lines are in their program state.
  Ep3->SelectVppPin(Chip.VppPin);
  return true;
}

void Ti27cx::ProgramStep(long long i, long long address, const unsigned char* bytes, bool) {
  // Progress updates once every 4096 words.
  if ((i & 0xFFF) == 0) ShowProgress(ChipToBuffer(address));
  UsbPut3(Gen2Bits::BusWord, bytes[0], bytes[1]);
  ClearControlBit(Chip.PulseLine);
  // With dly=1 and "4 time", this queues 4 waits, a 400 us pulse. The whole word is sent at once,
  // so secondByte is ignored.
  for (int n = EraseDelay * PulseCount(); n > 0; --n) UsbPut1(Cmd::Pause100us);
  SetControlBit(Chip.PulseLine);
  UsbPut1(Gen2Bits::EpromStepEnd);
}

void Ti27cx::ProgramClosing(long long address) {
  // VPP comes off before VCC, the reverse of the opening.
  Ep3->SelectVppPin(0);
  ShowProgress(ChipToBuffer(address) - 1);
  Ep3->SelectVccPin(0);
}

void Ti27cx::WriteIdCommand(int value) {
  Ep3->WritePort(0, value);
  SetControlBit(2);
  SetRegister(Gen2Bits::Lines, 25);
  ClearControlBit(2);
  ClearControlBit(4);
  SetRegister(Gen2Bits::Lines, 9);
  SetControlBit(2);
  SetControlBit(4);
}

bool Ti27cx::ReadChipId() {
  Message->repaint();
  if (!EnterProgramMode()) return false;
  // VPP stays on the row's pin while the 0x90 command is written.
  Ep3->SelectVppPin(Chip.VppPin);
  ClearControlBit(1);
  SetControlBit(3);
  SetAddress(0);
  WriteIdCommand(0x90);
  SetControlBit(1);
  ClearControlBit(3);
  UsbPut1(Gen2Bits::EpromIdRead);
  UsbFlush();
  // The box returns 1024 bytes, but only bytes 0 and 1 are kept; IdBytesCompared makes just those
  // two count.
  if (!ReadBlock(UsbReply, 1024)) return false;
  Ep3->SelectVppPin(0);
  Ep3->SelectVccPin(0);
  ReadIdBytes[0] = UsbReply[0];
  ReadIdBytes[1] = UsbReply[1];
  ReadIdBytes[2] = 0;
  SetMessage(QString::asprintf("MFG ID=%02x,%02x", ReadIdBytes[0], ReadIdBytes[1]));
  return true;
}

void Ti27cx::Button1Click() {
  RunTable run;
  // Steps run in this order, each only when its box is ticked; the signature check comes first,
  // and the run neither waits for a swap nor repeats.
  run.steps = {{CheckBox2, [this] { BlankClick(); }},
               {CheckBox3, [this] { WriteClick(); }},
               {CheckBox4, [this] { VerifyClick(); }}};
  run.beforeRun = [this] { return SignatureCheck(); };
  run.opener = PassOpener::None;
  run.repeat = false;
  run.successText = QString::fromUtf8(Texts.runDone);
  Run(run);
}
