/*
 * Drives a PIC16C5x in parallel mode. Each operation opens with EnterChecked (contact check, GND
 * and VCC pins, line states), then ApplyVpp, and moves through the chip with pulses on the step
 * line. The counter starts on the configuration word: one read or write steps it to word 0, and
 * the ID locations lie CodeLast()/2 + 1 steps further. Reads queue one ReadWordPulse per word and
 * collect up to 32 words in one 64-byte reply. Writes split each 12-bit word across two data
 * registers and pulse the program line. The configuration controls and the option file convert to
 * and from ConfigWord.
 */
#include "families/pic/pic16c5x/Pic16c5x.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>
#include <cstring>

#include "buffer/DataBuffer.h"
#include "buffer/FileWin.h"
#include "devicelist/RadioGroup.h"
#include "devicelist/Selection.h"
#include "families/kit/DeviceParams.h"
#include "families/kit/OptionFile.h"
#include "families/kit/StoredInBuffer.h"
#include "link/Ep3.h"
#include "link/LinkGlobals.h"
#include "link/UsbCmd.h"
#include "protocol/CommandBytes.h"
#include "protocol/Pic16c5xBits.h"

using namespace Pic16c5xBits;

namespace {
// Words per reply: 32 words of two bytes fill the 64-byte block that ReadPulses asks for.
constexpr int kReplyWords = 32;

// "Sec", "WTD", "WTD" again, the oscillator index, four user-ID characters.
const optfile::CharacterForm kConForm({{optfile::CharacterField::Box},
                                       {optfile::CharacterField::Box},
                                       {optfile::CharacterField::Box},
                                       {optfile::CharacterField::Choice},
                                       {optfile::CharacterField::Text, 4}});

// Raise and Lower give the two register writes the names of the line levels used by the sequences
// below.
void Raise(int line) { SetReg12Flag(line); }
void Lower(int line) { SetReg12(line); }
}  // namespace

// ConfigWord starts at 0xFFF, all twelve bits unprogrammed; Sec starts unticked and WTD ticked.
TPic16c5xFrame::TPic16c5xFrame(QWidget* parent) : TPicTableFrame(parent) {
  Texts.notConnected = "No find VELA programmer!";
  NotConnectedText = Texts.notConnected;
  Texts.configNotBlank = "Config error!";
  Texts.configReadStart = "Read config...";
  Texts.configStart = "Write config...";
  ConfigWord = 0xFFF;
  ProgramChecksBufferWindow = true;
  CheckBox1 = AddConfigBox("Sec", false);
  CheckBox2 = AddConfigBox("WTD", true);
  AddOscGroup("Osc mode", {" LP", " XT", " HS", " RC"});
  AddRunBoxes(nullptr, "Blank", "Program", "Verify", nullptr, "Config");
}

void TPic16c5xFrame::StartSession() {
  if (!AcceptStart()) return;
  int vcc = 0;
  int vpp = 0;
  ParamReader levels(*this);
  // Both levels must read, else StartSession returns before the bitstream is loaded or any level
  // is set.
  if (!levels.RawLevel("vcc=", vcc) || !levels.RawLevel("vpp=", vpp)) return;
  Ep3->ResetPinSetup();
  LoadOwnBitstream(Bitstream);
  SetMessage("OK ");
  OpenBuffer();
  show();
  ShowBufferExtent(CodeLast());
  show();
  ShowDeviceName();
  // Only windows that set StartSelectsGnd route GND here; EnterChecked routes it again for every
  // operation.
  if (StartSelectsGnd) Ep3->SelectGndPin(Row().GndPin);
  // A VCC under 2500 falls back to 4400: vcc=2000 gives 4400, while vcc=5000 stays 5000.
  VccLevel = vcc >= 2500 ? vcc : 4400;
  // Likewise, a VPP under 10000 becomes 12500.
  VppLevel = vpp >= 10000 ? vpp : 12500;
  Ep3->SetVcc(VccLevel);
  Ep3->SetVpp(VppLevel);
  ShowDefaultUserId();
  RdConfig->setEnabled(true);
}

// Sets the pins and levels again from the values StartSession stored, so a reload after
// StartSession keeps the same supplies.
void TPic16c5xFrame::AfterBitstreamReload() {
  if (StartSelectsGnd) Ep3->SelectGndPin(Row().GndPin);
  Ep3->SetVcc(VccLevel);
  Ep3->SetVpp(VppLevel);
}

// Leaves read high, step low and program high, and applies no VPP yet, so each caller can set the
// read line before ApplyVpp.
bool TPic16c5xFrame::EnterChecked() {
  OpAbort = 0;
  if (!ContactCheck()) return false;
  Ep3->SelectGndPin(Row().GndPin);
  Ep3->SelectVccPin(Row().VccPin);
  Raise(ReadLine);
  Lower(StepLine);
  Raise(ProgramLine);
  return true;
}

void TPic16c5xFrame::ApplyVpp() {
  Lower(VppFrameLine);
  Ep3->SelectVppPin(Row().VppPin);
  Raise(VppFrameLine);
}

// Queues one word: WordLow and WordHigh each add a byte to the reply, and the step line's high-low
// pulse moves the counter to the next word.
void TPic16c5xFrame::ReadWordPulse() {
  Raise(StepLine);
  UsbPut1(WordLow);
  UsbPut1(WordHigh);
  Lower(StepLine);
}

// The low nibble goes to DataLow and bits 11-4 to DataHigh; for example, 0xABC gives 0xC and 0xAB.
// The program line stays low for the pulse, then a read-line cycle and a step pulse end the word
// and move to the next.
void TPic16c5xFrame::ProgramWithWait(int word, bool longWait) {
  SetRegister(DataLow, word & 0x0F);
  SetRegister(DataHigh, (word >> 4) & 0xFF);
  Lower(ProgramLine);
  // The 10 ms pulse serves the configuration word and the ID locations; program words take
  // ProgramPulseWaits times 100 us.
  if (longWait)
    Ep3->Pause10ms();
  else
    for (int k = 0; k < ProgramPulseWaits; ++k) Ep3->Pause100us();
  Raise(ProgramLine);
  Raise(ReadLine);
  Lower(ProgramLine);
  Raise(ProgramLine);
  Lower(ReadLine);
  Raise(StepLine);
  Lower(StepLine);
}

void TPic16c5xFrame::ProgramWordPulse(int word) { ProgramWithWait(word, false); }
void TPic16c5xFrame::ProgramWordLong(int word) { ProgramWithWait(word, true); }

void TPic16c5xFrame::Advance(int words) {
  for (int k = 0; k < words; ++k) {
    Raise(StepLine);
    Lower(StepLine);
  }
}

// The reply always arrives as 64 bytes, and its first 2n bytes go to dest with the low byte of
// each word first, so n must stay at or below 32; a failed read leaves dest unchanged.
bool TPic16c5xFrame::ReadPulses(int n, unsigned char* dest) {
  for (int k = 0; k < n; ++k) ReadWordPulse();
  UsbPut1(Cmd::Reply64);
  UsbFlush();
  unsigned char reply[64];
  if (!ReadBlock(reply, 64)) return false;
  std::memcpy(dest, reply, static_cast<std::size_t>(2 * n));
  return true;
}

void TPic16c5xFrame::BlankClick() {
  Operation op(*this);
  if (!op) return;
  SetMessage(Texts.blankStart);
  if (!EnterChecked()) return;
  Raise(ReadLine);
  ApplyVpp();
  if (!Ep3->CheckCurrent()) return;
  OpAbort = 0;
  unsigned char w[2 * kReplyWords];
  // The first word read is the configuration word; it counts as blank only as exactly 0xFF low and
  // 0x0F high.
  if (!ReadPulses(1, w)) return;
  if (w[0] != 0xFF || w[1] != 0x0F) {
    SetMessage(Texts.configNotBlank);
    ShowProgress(0);
    OpAbort = 1;
    PowerDown();
    return;
  }
  // Here a counts buffer bytes, 64 per pass: with CodeLast() 1023 the passes start at 0, 64, and
  // so on up to 960.
  for (int a = 0; a < CodeLast(); a += 2 * kReplyWords) {
    ShowProgress(a);
    if (!ReadPulses(kReplyWords, w)) return;
    for (int j = 0; j < kReplyWords; ++j) {
      // An erased word reads 0xFF low with all ones in the low nibble of its high byte; the upper
      // nibble is not tested.
      if (w[2 * j] == 0xFF && (w[2 * j + 1] & 0x0F) == 0x0F) continue;
      SetMessage(Texts.codeNotBlank);
      ShowProgress(a);
      OpAbort = 1;
      PowerDown();
      return;
    }
  }
  SetMessage(Texts.blankDone);
  ShowProgress(CodeLast());
  PowerDown();
}

void TPic16c5xFrame::WriteClick() {
  Operation op(*this);
  if (!op) return;
  if (NeedsBufferWindow(Texts.noBufferProgram)) return;
  if (!CheckBufferRange(0, CodeLast() + 1)) return;
  SetMessage(Texts.programStart);
  // Odd bytes are the high bytes. Clearing their upper nibble keeps every buffer word within 12
  // bits, so the buffer shown matches what is written.
  for (int i = 1; i <= CodeLast(); i += 2) DataBuffer[i] &= 0x0F;
  if (FileWin) FileWin->ShowBuffer();
  if (!EnterChecked()) return;
  Ep3->Pause10ms();
  Lower(ReadLine);
  ApplyVpp();
  if (WaitAfterProgramVpp) Ep3->Pause10ms();
  // The configuration word's place gets all ones (stays unprogrammed).
  ProgramWordLong(0xFFFF);
  // Every 256 bytes (128 words), the progress is shown and the queued commands are flushed.
  for (int a = 0; a <= CodeLast(); a += 2) {
    if ((a & 0xFF) == 0) {
      ShowProgress(a);
      UsbFlush();
    }
    // Buffer words are little-endian: DataBuffer[a] is the low byte.
    ProgramWordPulse((DataBuffer[a + 1] * 256 + DataBuffer[a]) & 0xFFF);
  }
  ShowProgress(CodeLast());
  SetMessage(Texts.programDone);
  PowerDown();
}

// Both sides are compared & 0x0F: an unwritten 0xFFFF in the buffer is what
// Program writes as 0xFFF.
void TPic16c5xFrame::VerifyClick() {
  Operation op(*this);
  if (!op) return;
  if (!CheckBufferRange(0, CodeLast() + 1)) return;
  SetMessage(Texts.verifyStart);
  if (!EnterChecked()) return;
  Raise(ReadLine);
  ApplyVpp();
  if (!Ep3->CheckCurrent()) return;
  OpAbort = 0;
  unsigned char w[2 * kReplyWords];
  // Reads the configuration word and discards it, which puts the walk on word 0.
  if (!ReadPulses(1, w)) return;
  for (int a = 0; a < CodeLast(); a += 2 * kReplyWords) {
    ShowProgress(a);
    if (!ReadPulses(kReplyWords, w)) return;
    for (int j = 0; j < kReplyWords && a + 2 * j < CodeLast(); ++j) {
      const int i = a + 2 * j;
      // Low bytes must match whole; high bytes are compared in their low nibble only.
      if (w[2 * j] == DataBuffer[i] && (w[2 * j + 1] & 0x0F) == (DataBuffer[i + 1] & 0x0F)) continue;
      SetMessage(Texts.verifyError);
      ShowProgress(a);
      OpAbort = 1;
      PowerDown();
      return;
    }
  }
  ShowProgress(CodeLast());
  SetMessage(Texts.verifyDone);
  OpAbort = 0;
  PowerDown();
}

void TPic16c5xFrame::ReadToFileClick() {
  Operation op(*this);
  if (!op) return;
  if (!CheckBufferRange(0, CodeLast() + 1)) return;
  SetMessage(Texts.readStart);
  if (!EnterChecked()) return;
  Raise(ReadLine);
  ApplyVpp();
  if (WaitBeforeReadCheck) Ep3->Pause10ms();
  if (!Ep3->CheckCurrent()) return;
  unsigned char w[2 * kReplyWords];
  if (!ReadPulses(1, w)) return;
  for (int a = 0; a < CodeLast(); a += 2 * kReplyWords) {
    ShowProgress(a);
    if (!ReadPulses(kReplyWords, w)) return;
    // The last pass copies no more than CodeLast() + 1 - a bytes, so the copy ends at CodeLast().
    std::memcpy(DataBuffer + a, w, static_cast<std::size_t>(std::min(2 * kReplyWords, CodeLast() + 1 - a)));
  }
  ShowProgress(CodeLast());
  PowerDown();
  SetMessage(Texts.readDone);
  ShowStoredInBuffer(CodeLast());
  show();
  raise();
}

void TPic16c5xFrame::RdConfigClick() {
  Operation op(*this);
  if (!op) return;
  RdConfig->setEnabled(false);
  ShowProgress(0);
  SetMessage(Texts.configReadStart);
  // Every exit goes through done, so the button is enabled again after a failure too.
  const auto done = [this] { RdConfig->setEnabled(true); };
  if (!EnterChecked()) return done();
  ApplyVpp();
  if (!Ep3->CheckCurrent()) return done();
  unsigned char w[8];
  if (!ReadPulses(1, w)) return done();
  ConfigWord = w[1] * 256 + w[0];
  // With CodeLast() 1023 this is 512 steps, over the whole program memory and onto the first ID
  // location.
  Advance(CodeLast() / 2 + 1);
  if (!ReadPulses(4, w)) return done();
  // Each ID location gives one nibble, the first location as the top nibble: locations holding 1,
  // 2, 3, 4 give 0x1234.
  UserId = (w[0] & 0xF) << 12 | (w[2] & 0xF) << 8 | (w[4] & 0xF) << 4 | (w[6] & 0xF);
  ConfigWordToBoxes();
  PowerDown();
  Edit1->setText(QString::asprintf("%04x", UserId & 0xFFFF));
  SetMessage(QString::asprintf("Config=%04x,ID=%04x", ConfigWord, UserId & 0xFFFF));
  done();
}

void TPic16c5xFrame::WtConfigClick() {
  Operation op(*this);
  if (!op) return;
  if (!BoxesToConfigWord()) return;
  ShowProgress(0);
  SetMessage(Texts.configStart);
  if (!EnterChecked()) return;
  Lower(ReadLine);
  ApplyVpp();
  // The counter stands on the configuration word, so this write lands there and its step moves the
  // counter to word 0.
  ProgramWordLong(ConfigWord);
  Advance(CodeLast() / 2 + 1);
  // One nibble per ID location.
  for (int shift : {12, 8, 4, 0}) ProgramWordLong((UserId >> shift) & 0x0F);
  PowerDown();
  SetMessage("OK");
}

// The oscillator index goes in bits 1-0 and WTD in bit 2; an unticked Sec sets bits 11-3. For
// example, XT (index 1) with WTD ticked and Sec unticked gives 0xFFD.
int TPic16c5xFrame::BuildConfigWord() const {
  int w = RadioGroup1->ItemIndex() & 3;
  if (!CheckBox1->isChecked()) w |= 0xFF8;
  if (CheckBox2->isChecked()) w |= 0x04;
  return w;
}

void TPic16c5xFrame::ShowConfigWord(int word) {
  RadioGroup1->SetItemIndex(word & 3);
  // Sec shows ticked when bits 4-3 are not both set; 0xFFD shows it unticked, as BuildConfigWord
  // built it.
  CheckBox1->setChecked((word & 0x18) != 0x18);
  CheckBox2->setChecked(word & 0x04);
}

void TPic16c5xFrame::OptionsFromFile(const std::string& bytes) {
  const auto values = kConForm.Decode(bytes);
  // A field that is absent or not decoded leaves its control as it was. The second WTD field and
  // the ID text are not read back, and an oscillator index outside the group is ignored.
  if (values.size() > 0 && values[0]) CheckBox1->setChecked(*values[0] != 0);
  if (values.size() > 1 && values[1]) CheckBox2->setChecked(*values[1] != 0);
  if (values.size() > 3 && values[3] && *values[3] >= 0 && *values[3] < RadioGroup1->ItemCount())
    RadioGroup1->SetItemIndex(*values[3]);
}

std::string TPic16c5xFrame::OptionsToFile() const {
  // When nothing is selected (-1), index 0 is stored; WTD fills both of its fields, and the ID
  // text is cut to four characters.
  const int osc = RadioGroup1->ItemIndex() < 0 ? 0 : RadioGroup1->ItemIndex();
  const bool wtd = CheckBox2->isChecked();
  return kConForm.Encode({CheckBox1->isChecked(), wtd, wtd, osc, 0}, {Edit1->text().left(4).toStdString()});
}
