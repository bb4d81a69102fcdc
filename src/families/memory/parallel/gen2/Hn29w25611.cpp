/*
 * A window for the HN29V25611 on the gen-2 frame, with one 16-bit row whose every density is
 * 0x7FFFF. The start checks "pkg=" against the package codes PackageBitstream knows, takes the
 * program command from "we0=" and the erase delay from "dly=", then shows the unprotect group only
 * for a row with a VPP pin. Erase, the ID read and Program first power the chip through
 * ProgramModeSequence. Edit3 is read as a length.
 */
#include "families/memory/parallel/gen2/Hn29w25611.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "devicelist/Selection.h"
#include "families/kit/DeviceParams.h"
#include "link/Ep3.h"
#include "link/LinkGlobals.h"
#include "link/UsbCmd.h"
#include "protocol/CommandBytes.h"

// Set by the constructor; the destructor clears it only while it still points at this window, so a
// newer window's pointer is kept.
THn29w25611x* Hn29w25611x = nullptr;

BURNIX_FAMILY_WINDOW("HN29AND", THn29w25611x)

namespace {

using Row = TGen2MemoryFrame::Gen2Record;

// "mem=" plays no part: every density is the row's size.
constexpr std::array<int, 8> kEverySize = {0x7FFFF, 0x7FFFF, 0x7FFFF, 0x7FFFF, 0x7FFFF, 0x7FFFF, 0x7FFFF, 0x7FFFF};

namespace hn29w25611 {
// In this table only row 1 has a name, and neither row has a VPP pin, so the 12 V group stays
// hidden and disabled.
const std::array<Row, 2> kRows = {{
    {.Name = "???"},
    {.Name = "1.HN29V25611 ", .LastAddress = 0x7FFFF, .DataWidth = 16, .VccPin = 34, .GndPin = 31,
     .LastAddressByDensity = kEverySize},
}};
}  // namespace hn29w25611

constexpr int kChipErase = 2901;

}  // namespace

// An empty result is how ReadWindowParams refuses an unknown code. Codes 4801 and 4401 load the
// same file.
std::string THn29w25611x::PackageBitstream(int code) {
  switch (code) {
    case 4801: return "intel48tsop16.bit";
    case 4802: return "tsop29cmd2aa.bit";
    case 4803: return "tsop29cmd2aaa.bit";
    case 4401: return "intel48tsop16.bit";
    case 4402: return "mx44sop02.bit";
    case 4408: return "mbm44sop08.bit";
    case 4096: return "at27c4096dip40.bit";
    default: return {};
  }
}

THn29w25611x::THn29w25611x(QWidget* parent) : TGen2MemoryFrame(parent) {
  Hn29w25611x = this;
  Texts.readStart = "Read ...";
  Texts.blankStart = "检查空...";
  Texts.blankError = "%06x:出错! 器件不空=%02x";
  Texts.verifyStart = "校对...";
  Texts.verifyError = "%06x:出错! (文件=%02x,器件=%02x)";
  Texts.runDone = "Achieved";
  ReadButton->setText("读器件");
  Blank->setText("检查空");
  Erase->setText("擦 除");
  Write->setText("写器件");
  Verify->setText("校 对");
  MFG->setText("读厂家");
  Message->setText("提示信息");
  Edit6->setText("地址");
  Edit7->setText("型号");
  GroupBox1->setTitle("组合操作");
  CheckBox1->setText("擦除");
  CheckBox2->setText("检查空");
  CheckBox3->setText("写");
  CheckBox4->setText("校对");
  Button1->setText("自 动");
  Label1->setText("文件开始地址：");
  Label2->setText("器件开始地址：");
  Label3->setText("数据长度：");
  // Hidden until StartSession has a row; it is then shown and enabled only when the row has a
  // VppPin.
  GroupBox2 = new QGroupBox("擦和写方式：", ExtraRow);
  CheckBox5 = new QCheckBox("解保护(12V)", GroupBox2);
  (new QVBoxLayout(GroupBox2))->addWidget(CheckBox5);
  ExtraRow->layout()->addWidget(GroupBox2);
  GroupBox2->hide();
  // SpanEnd then gives DeviceStart + DataLength, e.g. 0x100 + 0x200 = 0x300, which Gen2Span keeps
  // within the chip.
  EndIsLength = true;
  InitDeviceTable();
}

THn29w25611x::~THn29w25611x() {
  if (Hn29w25611x == this) Hn29w25611x = nullptr;
}

void THn29w25611x::InitDeviceTable() { Devices.Fill(hn29w25611::kRows); }

bool THn29w25611x::ReadWindowParams() {
  ParamReader p(*this);
  // A code the window does not know would leave another family's bitstream in
  // the box; any program command but these four would make the box run file
  // data as commands.
  PackageCode = DevParam("pkg=");
  if (PackageBitstream(PackageCode).empty()) {
    RefuseStart(QString("pkg=%1 names no package of this window!").arg(PackageCode));
    return false;
  }
  if (!p.Mode("we0=", {Gen2Bits::ProgramWord, Gen2Bits::ProgramByte, Gen2Bits::CommandWord, Gen2Bits::CommandByte},
              ProgramCommand))
    return false;
  EraseMode = DevParam("era=");
  // Without "dly=" the chip erase waits 10 s.
  return EraseMode != kChipErase || p.Timing("dly=", 100, 1, 6000, EraseDelay);
}

bool THn29w25611x::ReadVccLevel(int& vcc) {
  vcc = 3300;
  return true;
}

// The level is 12000 only on rows with a VPP pin, else 5000.
void THn29w25611x::StartSupplies() { Ep3->SetVpp(Chip.VppPin != 0 ? 12000 : 5000); }

void THn29w25611x::StartSession() {
  TGen2MemoryFrame::StartSession();
  if (CurrentRow() < 0) return;
  GroupBox2->setVisible(Chip.VppPin != 0);
  CheckBox5->setEnabled(Chip.VppPin != 0);
  // The last address in hex, e.g. "0 to 7ffff".
  setWindowTitle(QString("0 to %1").arg(Chip.LastAddress, 0, 16));
  Edit7->setText(QString::fromStdString(DeviceTitle));
}

int THn29w25611x::SpanEnd(bool) const { return DeviceStart + DataLength; }

int THn29w25611x::AlignEditValue(int field, int value) {
  // Only fields 1 and 2 go through PageDown with 0x100; every other field keeps its value.
  return field == 1 || field == 2 ? PageDown(value, 0x100) : value;
}

bool THn29w25611x::EnterProgramMode() { return ProgramModeSequence(true, 0); }

// After the program mode, VCC is selected and the current checked again. Package 4802 writes the
// unlock at 0x555/0x2AA/0x555 and 4803 at 0x5555/0x2AAA/0x5555. Every other package reads the ID
// at address 0 with no command.
bool THn29w25611x::ReadChipId() {
  Message->repaint();
  if (!EnterProgramMode()) return false;
  Ep3->SelectVccPin(Chip.VccPin);
  if (!Ep3->CheckCurrent()) return false;
  WriteState();
  if (PackageCode == 4802 || PackageCode == 4803) {
    const bool shortUnlock = PackageCode == 4802;
    SetAddress(shortUnlock ? 0x555 : 0x5555);
    WriteCommandWord(0xAA);
    SetAddress(shortUnlock ? 0x2AA : 0x2AAA);
    WriteCommandWord(0x55);
    SetAddress(shortUnlock ? 0x555 : 0x5555);
    WriteCommandWord(0x90);
  }
  return ReadIdAfterCommand(0);
}

void THn29w25611x::EraseClick() {
  Operation op(*this);
  if (!op) return;
  // Without the chip erase the handler would power the chip and say "OK".
  if (EraseMode != kChipErase) {
    SetMessage(QString("era=%1: this device has no chip erase here!").arg(EraseMode));
    OpAbort = 1;
    return;
  }
  // The erase-mode test comes before the check, so a refused erase never powers the chip.
  if (!CheckSignature()) return;
  SetMessage("Erase...");
  if (!EnterProgramMode()) return;
  // The 12 V goes on before the current check, so the check covers it.
  UnprotectVoltage();
  if (!Ep3->CheckCurrent()) return;
  WriteState();
  ChipEraseAndWait(op, EraseDelay);
}

void THn29w25611x::ProgramSupplies() {
  Ep3->SelectVccPin(Chip.VccPin);
  UnprotectVoltage();
}

void THn29w25611x::UnprotectVoltage() {
  if (CheckBox5->isChecked() && CheckBox5->isEnabled()) Ep3->SelectVppPin(Chip.VppPin);
}

void THn29w25611x::ProgramStep(long long i, long long address, const unsigned char* bytes, bool) {
  // Progress is shown at every 16384th step (i & 0x3FFF == 0).
  if ((i & 0x3FFF) == 0) ShowProgress(ChipToBuffer(address));
  const auto command = static_cast<unsigned char>(ProgramCommand);
  // A byte command takes one data byte: the word's two bytes go in two commands.
  if (Gen2Bits::CommandLength(command) == 2) {
    UsbPut2(command, bytes[0]);
    UsbPut2(command, bytes[1]);
    return;
  }
  UsbPut3(command, bytes[0], bytes[1]);
}

void THn29w25611x::Button1Click() {
  RunTable run = RunItems();
  // Run takes the window's items, with no opener and no repeat.
  run.opener = PassOpener::None;
  run.repeat = false;
  run.needsBufferWindow = CheckBox3;
  Run(run);
}
