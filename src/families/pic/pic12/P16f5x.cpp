/*
 * Builds the window for the PIC16F5x parts described by device-list entries, with only the Exit
 * row fixed. The start takes a catalogue row and one of two packages, refuses a package without
 * supply pins, then selects GND and sets VCC and VPP once. Shared operations run through the
 * 12-bit layer with kForm as the command form and a device-ID check in Guard and PassPrelude.
 * AfterEntry routes VPP and then enables the serial lines. Erase, config read and config write are
 * replaced here with sequences of their own.
 */
#include "families/pic/pic12/P16f5x.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QLineEdit>
#include <array>

#include "buffer/FileWin.h"
#include "devicelist/RadioGroup.h"
#include "link/Ep3.h"
#include "link/LinkGlobals.h"
#include "link/UsbCmd.h"
#include "protocol/CommandBytes.h"

BURNIX_FAMILY_WINDOW("PIC16F5X", TP16f5x)

namespace {
// The 0xF0 form, but Load Configuration (the device-ID read) goes out plain.
const PicCommandForm kForm = {Pic14::LoadConfiguration,          PicBits::FormF0 | Pic14::LoadProgram,
                              PicBits::FormF0 | Pic14::LoadData, PicBits::FormF0 | Pic14::ReadProgram,
                              PicBits::FormF0 | Pic14::ReadData, PicBits::FormF0 | Pic14::Increment};
// Begin and end programming both carry the 0xF0 form bits. In ProgramWord they bracket the 2 ms
// pulse.
constexpr int kBeginProgramming = PicBits::FormF0 | 0x08;
constexpr int kEndProgramming = PicBits::FormF0 | 0x0E;
// EraseClick sends the bulk erase bare, without the form bits.
constexpr int kBulkErase = 0x09;

namespace p16f5x {
const std::vector<PicPackageRow> kPackages = {
    {29, nullptr, nullptr, "pic16dip29.bit", 34, 8, 10, 0x00600280, 0x2},
    {18, nullptr, nullptr, "pic16dip18.bit", 15, 25, 16, 0x1FFFF800, 0},
};
const std::array<PicDeviceRow, 1> kRows = {{{"Exit"}}};
}  // namespace p16f5x
}  // namespace

TP16f5x::TP16f5x(QWidget* parent) : TPic12Layer<TPicCatalogueFrame>(parent) {
  setWindowTitle("P16f5x");
  Form = kForm;
  Texts.notConnected = QString::fromUtf8("连接出错!");
  NotConnectedText = Texts.notConnected;
  Texts.configNotBlank = "Config not blank!";
  Texts.codeNotBlank = "Not a blank chip!";
  Texts.blankDone = "OK!";
  Texts.programStart = "Programming...";
  Texts.verifyError = "Verify error!";
  Texts.readStart = "Reading code...";
  Texts.idQuestion = QString::fromUtf8("型号不对，继续吗?");
  EntrySelectsGnd = false;
  WaitBeforeStart = true;
  PowerUpSelectsVpp = false;
  // Blank checks only the low four configuration bits. For example, a read of 0xFF7 fails because
  // 0x7 is not 0xF.
  BlankConfigMask = 0x00F;
  BlankSkipsWords = 0;
  VerifySkipsWords = 0;
  VerifyMasksImage = false;
  // Blank and Verify check each 16-word block as it arrives and stop at the first block with a bad
  // word.
  CheckEachBlock = true;
  WordsPerRead = 16;
  // Since the address steps by 2, progress and a flush come every 16 bytes, which is every 8
  // words.
  ProgramFlushMask = 0x0F;
  // After a read, only the low nibble of each high byte is kept in the buffer.
  ReadMask = 0x0F;
  AutoRunLoop = true;
  EraseStepStops = false;
  ReadToFile->setText("Read code");
  Write->setText("Programe");
  Verify->setText("Verif");
  RdConfig->setText("Read config");
  AddEraseButton();
  Edit1->setText("1234");
  Edit1->hide();
  Label1->hide();
  CancelBtn->hide();
  GroupBox2->setTitle("Run item");
  CheckBox1 = AddConfigBox("Enable Security", false);
  CheckBox2 = AddConfigBox("Enable WTD", true);
  AddOscGroup("Osc", {"LP", "XT", "HS", "RC"});
  AddRunBoxes("Erase", "Blank", "Program", "Verify", nullptr, "Config");
  InitDeviceTable();
  // The file's word is kept; the controls stay as the form has them.
  LoadOptionFile();
}

void TP16f5x::InitDeviceTable() { Devices.Fill(p16f5x::kRows); }

void TP16f5x::StartSession() {
  Ep3->ResetPinSetup();
  OpenBuffer();
  show();
  if (!TakeCatalogueRow(false, true)) return;
  TakePackage(p16f5x::kPackages);
  // A package the table does not know leaves the row without supply pins: an
  // unpowered socket reads all ones, and Blank would pass any chip.
  if (Row().VccPin == 0) {
    RefuseStart("No package for this device: no supply pins!");
    return;
  }
  Ep3->SelectVppPin(0);
  SetMessage("");
  if (FileWin) FileWin->ShowBuffer();
  show();
  ShowDeviceName();
  // GND is selected only here, because EntrySelectsGnd is false.
  Ep3->SelectGndPin(Row().GndPin);
  if (!TakeVcc(2500, VccLevel)) return;
  Ep3->SetVcc(VccLevel);
  Ep3->SetVpp(VppLevel);
}

void TP16f5x::AfterEntry(PicOp op) {
  Ep3->SelectVppPin(Row().VppPin);
  // Erase and configuration write get VPP routed but no EnablePicIcsp call. Every other operation
  // gets both, in that order.
  if (op != PicOp::Erase && op != PicOp::Config) EnablePicIcsp();
}

// This uses its own begin and end commands, then a 100 us settle before the Increment moves to the
// next word.
void TP16f5x::ProgramWord(int word) {
  IcspLoadWord(Form.LoadProgram, word);
  IcspCommand(kBeginProgramming);
  Ep3->Pause1ms();
  Ep3->Pause1ms();
  IcspCommand(kEndProgramming);
  Ep3->Pause100us();
  IcspCommand(Form.Increment);
}

void TP16f5x::EraseClick() {
  Operation op(*this);
  if (!op || !Guard(PicOp::Erase)) return;
  SetMessage(Texts.eraseStart);
  if (!PowerUp12(PicOp::Erase, true)) return;
  // The counter moves one step, then one per image byte, before the second erase. For example,
  // CodeLast 1023 gives 1 + 1024 = 1025 steps.
  IcspCommand(kBulkErase);
  Ep3->Pause10ms();
  Ep3->Pause10ms();
  IcspCommand(Form.Increment);
  // One step per byte of the image: the second erase comes past the IDs.
  for (int a = 0; a <= CodeLast(); ++a) {
    IcspCommand(Form.Increment);
    Ep3->Pause30us();
  }
  IcspCommand(kBulkErase);
  Ep3->Pause10ms();
  Ep3->Pause10ms();
  PowerDown();
  SetMessage(Texts.eraseDone);
}

void TP16f5x::RdConfigClick() {
  Operation op(*this);
  if (!op || !Guard(PicOp::ReadCfg)) return;
  if (!PowerUp12(PicOp::ReadCfg, true)) return;
  unsigned char w[2];
  if (!ReadWords12(1, w)) return;
  PowerDown();
  // The word is the one at the address reached just after entry, and only its low four bits are
  // shown. For example, bytes 0xF3 and 0x0F show Config=0003.
  SetMessage(QString::asprintf("Config=%04x", (w[1] * 256 + w[0]) & 0x0F));
}

// There is no Guard and no current check here. The order is entry, AfterEntry for Config, and one
// ProgramWord at the address the entry leaves the counter on.
void TP16f5x::WtConfigClick() {
  Operation op(*this);
  if (!op) return;
  EnterProgramMode();
  AfterEntry(PicOp::Config);
  ConfigWord = BuildConfigWord();
  ProgramWord(ConfigWord);
  SetMessage(QString::asprintf("%04x OK", ConfigWord & 0x0F));
  PowerDown();
}

int TP16f5x::BuildConfigWord() const {
  // Bits 2 and up start set, and choosing a protection clears them. For example, HS (2) with
  // security ticked and WTD ticked gives 0xFFFE & ~0x08 = 0xFFF6.
  int w = 0xFFFC | (RadioGroup1->ItemIndex() & 3);
  if (CheckBox1->isChecked()) w &= ~0x08;
  if (!CheckBox2->isChecked()) w &= ~0x04;
  return w;
}

void TP16f5x::ShowConfigWord(int word) {
  RadioGroup1->SetItemIndex(word & 3);
  CheckBox1->setChecked(!(word & 0x08));
  CheckBox2->setChecked(word & 0x04);
}
