/*
 * Sets up the PW27 window for five W27-series rows and drives their program and erase at fixed
 * levels: 12000 mV to program and 14000 mV to erase. WriteClick reuses the frame's block path with
 * one 100 us pause per byte and no settle step. EraseClick holds the program pin low for 100 ms
 * while the erase level sits on both the VPP pin and A9, then puts VPP back to the program level.
 */
#include "families/memory/parallel/eprom/Pw27.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "link/Ep3.h"
#include "link/UsbCmd.h"
#include "protocol/CommandBytes.h"

TPW27x* PW27x = nullptr;

BURNIX_FAMILY_WINDOW("PW27", TPW27x)

namespace {

using Row = TEpromFrame::EpromRecord;

// MakeRow leaves PulseTime and VppLevel at 0 here, because the levels come from kProgramMv and
// kEraseMv.
constexpr auto& W27 = TEpromFrame::MakeRow;

namespace pw27 {
const std::array<Row, 6> kRows = {{
    W27("???", 0, 0, 0, 0, 0, 0),
    W27("W27e512 (64Kx8)", 0xFFFF, 34, 28, 26, 0xFFFFFF80, 3),
    W27("W27e010 (128Kx8)", 0x1FFFF, 36, 5, 35, 0xFFFFFFE0, 0x0D),
    W27("W27e020 (256Kx8)", 0x3FFFF, 36, 5, 35, 0xFFFFFFE0, 0x0D),
    W27("W27e040 (512Kx8)", 0x7FFFF, 36, 5, 26, 0xFFFFFFE0, 0x0D),
    W27("W27e256  (32Kx8)", 0x7FFF, 34, 7, 26, 0xFFFFFF80, 3),
}};
}  // namespace pw27

constexpr int kProgramMv = 12000;
constexpr int kEraseMv = 14000;
// The VPP pin control with bit 7: VPP also on A9 (socket pin 30).
constexpr int kVppAlsoOnA9 = 0x80 | TEpromFrame::A9Pin;

}  // namespace

TPW27x::TPW27x(QWidget* parent) : TEpromFrame(parent, pw27::kRows) {
  PW27x = this;
  setWindowTitle("PW27");
  AddressPins.assign(PW27AddressPins.begin(), PW27AddressPins.end());
  VppLevel = kProgramMv;
  Texts.readStart = "Read...!";
  Texts.runDone = "All right";
  Write->setText("Progran");
  MFG->setText("ID");
  Label1->setText("File start");
  Label2->setText("Start Addr");
  Label3->setText("Data length");
  for (QCheckBox* box : {CheckBox1, CheckBox2, CheckBox3, CheckBox4}) box->setChecked(true);
}

TPW27x::~TPW27x() {
  if (PW27x == this) PW27x = nullptr;
}

void TPW27x::StartSession() {
  if (!BeginStart(true)) return;
  show();
  // VPP goes to 0 before InitSocket and returns to the program level only after it.
  Ep3->SetVpp(0);
  Ep3->InitSocket();
  DataLength = Row().LastAddress + 1;
  ShowHexValue(Edit3, DataLength);
  VppLevel = kProgramMv;
  Ep3->SetVpp(VppLevel);
  Ep3->SelectGndPin(GndPin);
}

void TPW27x::WriteClick() {
  BlockProgram how;
  how.throughLast = true;
  how.pulse = [] { Ep3->Pause100us(); };
  ProgramBlocks(how);
}

void TPW27x::EraseClick() {
  Operation op(*this);
  if (!op || !ContactCheck()) return;
  SetMessage("Erase...");
  const EpromRecord& row = Row();
  // Bus mode 15 and address 0 are set before power-up; the pins follow only once PowerUp has
  // passed.
  Ep3->SetBusMode(15);
  SetAddress(0);
  if (!op.PowerUp()) return;
  Ep3->Pause100ms();
  Ep3->PinLow(CePin);
  Ep3->PinHigh(OePin);
  Ep3->PinHigh(A9Pin);
  Ep3->PinHigh(row.VppPin);
  Ep3->SetVpp(kEraseMv);
  // The row's VPP pin is selected first, then the same supply is added on A9 through bit 7.
  Ep3->SelectVppPin(row.VppPin);
  Ep3->SelectVppPin(kVppAlsoOnA9);
  // The erase pulse.
  Ep3->PinLow(row.PgmPin);
  Ep3->Pause100ms();
  Ep3->PinHigh(row.PgmPin);
  Ep3->PinLow(OePin);
  Ep3->PinHigh(CePin);
  Ep3->SetControl18(A9Pin);
  Ep3->SelectVppPin(0);
  Ep3->SetVpp(kProgramMv);
  op.Done("OK!");
}
