/*
 * Gives the PIC18 windows their shared frame. A command layer puts a command and a 16-bit operand
 * on ports around a clock pulse; core instructions built on it load the table pointer, and the
 * reads and writes use both. Read, Blank, Verify and the configuration and data operations pass
 * Guard, a contact check followed by a device ID compare, before working on the chip in 64-byte
 * reply blocks or byte by byte. The configuration grid and ConfigBytes mirror each other through
 * ConfigToGrid and GridToConfig, and a configuration write takes the grid after writing the user
 * ID from Edit1. StartPic18 must run first: it fills the row from fla=, ee=, dly= and pkg= and
 * places the EEPROM image in the buffer.
 */
#include "families/pic/catalogue/pic18/Pic18Frame.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cstring>

#include "buffer/DataBuffer.h"
#include "buffer/FileWin.h"
#include "devicelist/RadioGroup.h"
#include "devicelist/Selection.h"
#include "families/kit/OptionFile.h"
#include "families/kit/StoredInBuffer.h"
#include "link/Ep3.h"
#include "link/LinkGlobals.h"
#include "link/Place.h"
#include "link/UsbCmd.h"
#include "platform/Dialogs.h"
#include "protocol/CommandBytes.h"

using namespace Pic18Bits;

// There is one row per pkg= code; the table is built on the first call and shared by every caller.
const std::vector<Pic18Package>& Pic18FlashPackages() {
  static const std::vector<Pic18Package> rows = {
      {44, "p44b.bmp", "pic18plcc44.bit", 22, 11, 10, 0x00248600, 0},
      {45, "qfp44.bmp", "pic18qfp44.bit", 22, 11, 10, 0x00290600, 0},
      {40, nullptr, "pic18dip40.bit", 1, 32, 31, 0xFFFFFFFF, 0x7F},
      {28, nullptr, "pic18dip28.bit", 7, 26, 25, 0xFFFFFFC0, 0x1},
      {29, nullptr, "pic18f2331dip28.bit", 7, 26, 25, 0, 0},
      {18, nullptr, "pic18dip18.bit", 15, 25, 16, 0, 0},
  };
  return rows;
}

// FormName names both the window and the option-file record.
TPic18Frame::TPic18Frame(const char* formName, QWidget* parent) : TPicCatalogueFrame(parent), FormName(formName) {
  setWindowTitle(formName);
  AddressFormat = "%04x";
  NotConnectedText = QString::fromUtf8("连接出错!");
  EntrySelectsGnd = false;
  AutoRunLoop = true;
  VppLevel = 12000;
  Texts.runDone = "Achieved";
  CancelBtn->hide();
  Write->setText("Programe");
  RdConfig->setText("Rad CFG");
  Edit1->setText("12345678");
  GroupBox1->setTitle("Config");
  Label2 = new QLabel("Config", GroupBox1);
  ConfigColumn->addWidget(Label2);
  // Row 0 and column 0 are headers. Rows 1-16 hold the configuration bytes at 0x300000-0x30000F,
  // and columns 1-8 hold their bits 7 down to 0.
  StringGrid1 = new QTableWidget(17, 9, GroupBox1);
  StringGrid1->horizontalHeader()->hide();
  StringGrid1->verticalHeader()->hide();
  StringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  for (int r = 0; r < 17; ++r)
    for (int c = 0; c < 9; ++c) StringGrid1->setItem(r, c, new QTableWidgetItem());
  StringGrid1->item(0, 0)->setText("Config");
  for (int c = 1; c <= 8; ++c) StringGrid1->item(0, c)->setText(QString::number(8 - c));
  for (int r = 1; r <= 16; ++r) StringGrid1->item(r, 0)->setText(QString::asprintf("%06x", 0x300000 + r - 1));
  ConfigColumn->addWidget(StringGrid1);
  connect(StringGrid1, &QTableWidget::cellClicked, this, &TPic18Frame::StringGrid1Click);
  // The configuration bytes start unprogrammed at 0xFF until they are read or loaded.
  ConfigBytes.fill(0xFF);
}

void TPic18Frame::InitDeviceTable() {
  PicDeviceRow all;
  all.Name = "all";
  Devices.Fill(std::array<PicDeviceRow, 1>{all});
}

// --- the command layer -------------------------------------------------------------------

void TPic18Frame::SetLine(int line) { SetReg12Flag(line); }

void TPic18Frame::ClearLine(int line) { SetReg12(line); }

// The command and both operand bytes are on the ports before the clock rises; CommandWaits filler
// bytes hold the clock high before it falls again.
void TPic18Frame::Pic18Command(int command, int operand) {
  ClearLine(ClockLine);
  Ep3->WritePort(CommandPort, command);
  Ep3->WritePort(OperandLowPort, operand & 0xFF);
  Ep3->WritePort(OperandHighPort, (operand >> 8) & 0xFF);
  SetLine(ClockLine);
  for (int i = 0; i < CommandWaits; ++i) UsbPut1(Cmd::Filler);
  ClearLine(ClockLine);
}

// Each call gives one reply byte: ReadSample is queued while the clock is high, after ReadWaits
// fillers, so 64 calls fill one 64-byte reply.
void TPic18Frame::Pic18ReadByte(int command) {
  ClearLine(ClockLine);
  Ep3->WritePort(CommandPort, command);
  SetLine(ClockLine);
  for (int i = 0; i < ReadWaits; ++i) UsbPut1(Cmd::Filler);
  UsbPut1(ReadSample);
  ClearLine(ClockLine);
}

// The upper, high and low address bytes go into TBLPTRU, TBLPTRH and TBLPTRL in turn, each through
// a Movlw and a Movwf core instruction.
void TPic18Frame::LoadTablePointer(int address) {
  Core(Pic18::Movlw(address >> 16));
  Core(Pic18::MovwfTblptrU);
  Core(Pic18::Movlw(address >> 8));
  Core(Pic18::MovwfTblptrH);
  Core(Pic18::Movlw(address));
  Core(Pic18::MovwfTblptrL);
}

// SendLine stays set for the core instructions; callers clear it before the table reads that
// follow.
void TPic18Frame::SetTablePointer(int address) {
  SetLine(SendLine);
  LoadTablePointer(address);
}

void TPic18Frame::Pic18ProgramHold() {
  // The hold line frames a zero command with the clock high for WriteWaits milliseconds, taken
  // from dly=, so dly=0 does not wait at all. PulseForm drops the clock right after the hold;
  // otherwise it drops 50 us later.
  SetLine(HoldLine);
  ClearLine(ClockLine);
  Ep3->WritePort(CommandPort, 0);
  Ep3->WritePort(OperandLowPort, 0);
  Ep3->WritePort(OperandHighPort, 0);
  SetLine(ClockLine);
  for (int i = 0; i < Row().WriteWaits; ++i) UsbPut1(Cmd::Pause1ms);
  ClearLine(HoldLine);
  if (PulseForm) {
    ClearLine(ClockLine);
    UsbPut1(Cmd::Filler);
  } else {
    UsbPut1(Cmd::Pause50us);
    ClearLine(ClockLine);
  }
}

void TPic18Frame::ReleaseChip() {
  // VPP goes off before VCC, the reverse of entry.
  Ep3->SelectVppPin(0);
  Ep3->SelectVccPin(0);
}

void TPic18Frame::EnterProgramMode() {
  OpAbort = 0;
  // VCC stays off for 10 ms. SendLine pulses around one Nop, and all three lines are cleared
  // before power returns.
  Ep3->SelectVccPin(0);
  UsbPut1(Cmd::Pause10ms);
  ClearLine(SendLine);
  SetLine(SendLine);
  Core(Pic18::Nop);
  ClearLine(SendLine);
  ClearLine(ClockLine);
  ClearLine(HoldLine);
  // VDD before VPP: the chip enters programming as MCLR rises.
  Ep3->SelectVccPin(Row().VccPin);
  Ep3->SelectVppPin(Row().VppPin);
  // PowerUpSettles adds 100 ms after VPP.
  if (PowerUpSettles) UsbPut1(Cmd::Pause100ms);
}

// --- guards ----------------------------------------------------------------------------------

bool TPic18Frame::ReadDeviceId() {
  EnterProgramMode();
  if (!Ep3->CheckCurrent()) return false;
  // Two table reads from the ID address fill reply bytes 0 and 1, which become ReadIdBytes.
  SetTablePointer(Pic18::DeviceIdAddress);
  ClearLine(SendLine);
  Pic18ReadByte(Pic18::TableRead);
  Pic18ReadByte(Pic18::TableRead);
  if (!UsbTryRead64(UsbReply)) return FailShortRead();
  ReleaseChip();
  ReadIdBytes[0] = UsbReply[0];
  ReadIdBytes[1] = UsbReply[1];
  SetMessage(QString::asprintf("Device ID: %02x,%02x", ReadIdBytes[0], ReadIdBytes[1]));
  return true;
}

void TPic18Frame::IDClick() {
  Operation op(*this);
  if (!op) return;
  // IdReadChecksContact decides whether the ID button checks contact first.
  if (IdReadChecksContact && !ContactCheck()) return;
  ReadDeviceId();
}

int TPic18Frame::CheckSignature() {
  if (IdReadChecksContact && !ContactCheck()) return 0;
  if (!ReadDeviceId()) return 0;
  // An expected first byte of 0 or 1 accepts any ID.
  if (ExpectedIdBytes[0] <= 1) return 1;
  // Accepts060C also admits the ID bytes 0x06, 0x0C.
  if (Accepts060C && ReadIdBytes[0] == 0x06 && ReadIdBytes[1] == 0x0C) return 1;
  // The low five bits of DEVID1 are the silicon revision.
  if ((ReadIdBytes[0] & 0xE0) == ExpectedIdBytes[0] && ReadIdBytes[1] == ExpectedIdBytes[1]) return 1;
  // A read of 0x47,0x12 against 0x40,0x12 has already passed the check above. Any other mismatch
  // asks whether to go on; No sets OpAbort and refuses.
  const int answer = platform::Dialogs().MessageDlg(T.idQuestion.toStdString(), platform::DlgType::Confirmation,
                                                    platform::mbYes | platform::mbNo);
  if (answer == platform::mrYes) return 1;
  OpAbort = 1;
  Refuse();
  return 0;
}

// The ID is read only after the contact check passes; the PicOp is not looked at.
bool TPic18Frame::Guard(PicOp) { return ContactCheck() && CheckSignature() != 0; }

// --- program memory ------------------------------------------------------------------------

bool TPic18Frame::ReadCodeBlock(unsigned char* dest) {
  for (int i = 0; i < 64; ++i) Pic18ReadByte(Pic18::TableRead);
  if (!UsbTryRead64(dest)) return FailShortRead();
  return true;
}

// The word is little-endian: bytes 0x34 and 0x12 give 0x1234.
int TPic18Frame::BufferWord(int x) { return DataBuffer[x] | DataBuffer[x + 1] << 8; }

void TPic18Frame::CheckCode(const unsigned char* expected) {
  SetTablePointer(0);
  ClearLine(SendLine);
  // The compare runs while a < CodeLast: for CodeLast 0x7FFF, blocks 0 to 0x7FC0 are checked, and
  // the last one ends at 0x7FFF.
  for (int a = 0; a < CodeLast(); a += 64) {
    ShowProgress(a);
    if (!ReadCodeBlock(UsbReply)) return;
    for (int i = 0; i < 64; ++i) {
      if (UsbReply[i] == (expected ? expected[a + i] : 0xFF)) continue;
      // Verify and Blank differ only in the message and in the reference: the buffer or 0xFF.
      SetMessage(expected ? T.verifyError : T.notBlank);
      ShowProgress(a + i);
      OpAbort = 1;
      ReleaseChip();
      return;
    }
  }
  SetMessage(T.done);
  if (expected) ShowProgress(CodeLast());
  ReleaseChip();
}

void TPic18Frame::BlankClick() {
  Operation op(*this);
  if (!op || !Guard(PicOp::Blank)) return;
  SetMessage(T.blankStart);
  EnterProgramMode();
  CheckCode(nullptr);
}

void TPic18Frame::VerifyClick() {
  Operation op(*this);
  if (!op || !Guard(PicOp::Verify)) return;
  if (!CheckBufferRange(0, (CodeLast() | 63) + 1)) return;
  SetMessage(T.verifyStart);
  EnterProgramMode();
  CheckCode(DataBuffer);
}

void TPic18Frame::ReadToFileClick() {
  Operation op(*this);
  if (!op || !Guard(PicOp::Read)) return;
  if (!CheckBufferRange(0, (CodeLast() | 63) + 1)) return;
  SetMessage(T.readStart);
  EnterProgramMode();
  SetTablePointer(0);
  ClearLine(SendLine);
  // Read runs while a <= CodeLast, which matches the (CodeLast | 63) + 1 range checked above.
  for (int a = 0; a <= CodeLast(); a += 64) {
    ShowProgress(a);
    if (!ReadCodeBlock(DataBuffer + a)) return;
  }
  ShowProgress(CodeLast());
  ReleaseChip();
  SetMessage(T.done);
  // A view past 0x3FFF is moved back to the start so the program image shows.
  if (FileWin && FileWin->ViewStart > 0x3FFF) FileWin->SetViewStart(0);
  ShowStoredInBuffer(CodeLast() | 63);
  show();
  raise();
}

// --- configuration and ID ------------------------------------------------------------------

void TPic18Frame::ConfigToGrid() {
  // Column j shows bit 8 - j, so a byte of 0x85 reads 1 0 0 0 0 1 0 1 from column 1 to column 8.
  for (int r = 1; r <= 16; ++r)
    for (int j = 1; j <= 8; ++j)
      StringGrid1->item(r, j)->setText(ConfigBytes[static_cast<std::size_t>(r - 1)] >> (8 - j) & 1 ? "1" : "0");
}

void TPic18Frame::GridToConfig() {
  for (int r = 1; r <= 16; ++r) {
    int b = 0;
    // Only a cell that says "0" is a 0: an empty cell leaves the bit unprogrammed.
    for (int j = 1; j <= 8; ++j)
      if (StringGrid1->item(r, j)->text() != "0") b |= 1 << (8 - j);
    // A row reading 0 followed by seven cells that are 1 or empty gives 0x7F.
    ConfigBytes[static_cast<std::size_t>(r - 1)] = static_cast<unsigned char>(b);
  }
}

void TPic18Frame::StringGrid1Click(int row, int column) {
  // Header cells are ignored. A click turns "0" into "1", and anything else, including an empty
  // cell, into "0".
  if (row < 1 || row > 16 || column < 1 || column > 8) return;
  QTableWidgetItem* cell = StringGrid1->item(row, column);
  cell->setText(cell->text() == "0" ? "1" : "0");
}

void TPic18Frame::Radio2Click() {
  // The grid's bits are taken into ConfigBytes only while RdConfig is enabled.
  if (RdConfig->isEnabled()) GridToConfig();
}

void TPic18Frame::RdConfigClick() {
  Operation op(*this);
  if (!op || !Guard(PicOp::ReadCfg)) return;
  EnterProgramMode();
  SetTablePointer(Pic18::ConfigBase);
  ClearLine(SendLine);
  // Sixteen configuration bytes fill reply bytes 0-15; with ReadsIdText, eight ID bytes follow as
  // bytes 16-23 of the same reply.
  for (int i = 0; i < 16; ++i) Pic18ReadByte(Pic18::TableRead);
  if (ReadsIdText) {
    SetTablePointer(Pic18::IdBase);
    ClearLine(SendLine);
    for (int i = 0; i < 8; ++i) Pic18ReadByte(Pic18::TableRead);
  }
  if (!UsbTryRead64(ConfigBytes.data())) {
    FailShortRead();
    return;
  }
  ReleaseChip();
  ConfigToGrid();
  QString text;
  for (int i = 0; i < 16; ++i) text += QString::asprintf("%02x,", ConfigBytes[static_cast<std::size_t>(i)]);
  SetMessage(text);
  if (!ReadsIdText) return;
  QString id;
  for (int i = 16; i < 24; ++i) {
    const unsigned char c = ConfigBytes[static_cast<std::size_t>(i)];
    // Bytes up to 0x20 and from 0x80 show as '.', so an unprogrammed 0xFF and a space both read as
    // '.'.
    id += c <= 0x20 || c >= 0x80 ? QChar('.') : QChar(c);
  }
  Edit1->setText(id);
}

bool TPic18Frame::Pic18WriteUserId() {
  EnterProgramMode();
  if (!Ep3->CheckCurrent()) return false;
  SetLine(SendLine);
  // With EEPGD and CFGS set, a table write of 0x0000 goes to PanelControl; the ID writes follow
  // with CFGS cleared.
  Core(Pic18::BsfEepgd);
  Core(Pic18::BsfCfgs);
  LoadTablePointer(Pic18::PanelControl);
  Pic18Command(Pic18::TableWrite, 0x0000);
  Core(Pic18::BsfEepgd);
  Core(Pic18::BcfCfgs);
  SetTablePointer(Pic18::IdBase);
  // A short text leaves its missing ID bytes unprogrammed; past eight nothing counts.
  const QByteArray text = Edit1->text().toLatin1();
  // t(i) pads past the end of the text with 0xFF: "AB" writes 0x4241 and then three words of
  // 0xFFFF.
  const auto t = [&text](int i) { return i < text.size() ? static_cast<unsigned char>(text[i]) : 0xFF; };
  // Three post-increment writes load six bytes; the fourth command starts programming, which
  // Pic18ProgramHold then holds.
  Pic18Command(Pic18::TableWriteInc2, t(0) | t(1) << 8);
  Pic18Command(Pic18::TableWriteInc2, t(2) | t(3) << 8);
  Pic18Command(Pic18::TableWriteInc2, t(4) | t(5) << 8);
  Pic18Command(Pic18::TableWriteProgram, t(6) | t(7) << 8);
  Pic18ProgramHold();
  ReleaseChip();
  SetMessage(T.done);
  return true;
}

void TPic18Frame::WriteConfigBytes() {
  EnterProgramMode();
  if (!Ep3->CheckCurrent()) return;
  SetLine(SendLine);
  Core(Pic18::BsfEepgd);
  Core(Pic18::BsfCfgs);
  // ConfigGoto adds a two-word goto and a table pointer at the configuration base before the byte
  // loop.
  if (ConfigGoto) {
    Core(Pic18::Goto100000First);
    Core(Pic18::Goto100000Second);
    SetTablePointer(Pic18::ConfigBase);
  }
  // The grid decides what is written, not the last read: ConfigBytes is rebuilt from it first.
  GridToConfig();
  // i takes 0, 2, ... 12, which is seven pairs covering bytes 0 to 13; bytes 14 and 15 are not
  // written here.
  for (int i = 0; i <= 12; i += 2) {
    SetTablePointer(Pic18::ConfigBase + i);
    // Each byte is programmed on its own: the even byte in the low half with 0xFF above it, then,
    // after IncfTblptrL, the odd byte in the high half with 0xFF below. For i = 2 this covers
    // ConfigBase + 2 and ConfigBase + 3.
    Pic18Command(Pic18::TableWriteProgram, 0xFF00 | ConfigBytes[static_cast<std::size_t>(i)]);
    Pic18ProgramHold();
    // ConfigWaits adds 10 ms after each byte and a flush after each pair.
    if (ConfigWaits) UsbPut1(Cmd::Pause10ms);
    Core(Pic18::IncfTblptrL);
    Pic18Command(Pic18::TableWriteProgram, ConfigBytes[static_cast<std::size_t>(i + 1)] << 8 | 0xFF);
    Pic18ProgramHold();
    if (ConfigWaits) {
      UsbPut1(Cmd::Pause10ms);
      UsbFlush();
    }
  }
  ReleaseChip();
  SetMessage(T.done);
}

void TPic18Frame::WtConfigClick() {
  Operation op(*this);
  if (!op || !Guard(PicOp::Config)) return;
  SetMessage(T.configStart);
  // The user ID is written first; if its current check fails, the configuration is not written.
  if (!Pic18WriteUserId()) return;
  WriteConfigBytes();
}

// --- data EEPROM -----------------------------------------------------------------------------

QString TPic18Frame::EeReadDoneText() const {
  // EeTextNamesBase chooses the wording; both wordings show EeImageBase in hex.
  if (EeTextNamesBase) return QString::asprintf("OK,EE Data saved to %06x", EeImageBase);
  return QString::asprintf("OK,Data buffer at %xh", EeImageBase);
}

void TPic18Frame::RdDataClick() {
  Operation op(*this);
  if (!op || !Guard(PicOp::ReadData)) return;
  // Reads go in whole 64-byte blocks, so the range rounds EeLast up: EeLast 255 checks 256 bytes
  // from EeImageBase.
  if (!CheckBufferRange(EeImageBase, (Row().EeLast | 63) + 1)) return;
  SetMessage(T.eeReadStart);
  EnterProgramMode();
  SetLine(SendLine);
  Core(Pic18::BcfEepgd);
  Core(Pic18::BcfCfgs);
  // With ee=256, EeLast is 255 and the blocks start at 0, 64, 128 and 192. With no EEPROM, EeLast
  // is -1 and nothing is read.
  for (int a = 0; a < Row().EeLast; a += 64) {
    for (int i = 0; i < 64; ++i) {
      const int e = a + i;
      SetLine(SendLine);
      // Each byte sets EEADR and EEADRH, starts the read, and moves EEDATA through W to TABLAT,
      // which is then shifted out as one reply byte.
      Core(Pic18::Movlw(e));
      Core(Pic18::MovwfEeadr);
      Core(Pic18::Movlw(e >> 8));
      Core(Pic18::MovwfEeadrh);
      Core(Pic18::BsfRd);
      Core(Pic18::MovfEedataW);
      Core(Pic18::MovwfTablat);
      // EeReadExtraNop inserts a Nop before the shift.
      if (EeReadExtraNop) Core(Pic18::Nop);
      ClearLine(SendLine);
      Pic18ReadByte(Pic18::ShiftOutTablat);
    }
    if (!UsbTryRead64(DataBuffer + EeImageBase + a)) {
      FailShortRead();
      return;
    }
  }
  UsbFlush();
  ReleaseChip();
  SetMessage(EeReadDoneText());
  if (FileWin) FileWin->SetViewStart(EeImageBase);
  ShowStoredInBuffer(static_cast<long long>(EeImageBase) + (Row().EeLast | 63));
  show();
  raise();
}

void TPic18Frame::WrDataClick() {
  Operation op(*this);
  if (!op || !Guard(PicOp::WriteData)) return;
  // The write goes one byte at a time over EeLast + 1 bytes, so no rounding to 64 is needed here.
  if (!CheckBufferRange(EeImageBase, Row().EeLast + 1)) return;
  SetMessage(T.eeWriteStart);
  EnterProgramMode();
  if (!Ep3->CheckCurrent()) return;
  // std::max keeps the bar's maximum at 0 when EeLast is -1.
  RdBar->setMaximum(std::max(Row().EeLast, 0));
  SetLine(SendLine);
  Core(Pic18::BcfEepgd);
  Core(Pic18::BcfCfgs);
  for (int k = 0; k <= Row().EeLast; ++k) {
    const int d = DataBuffer[EeImageBase + k];
    SetLine(SendLine);
    Core(Pic18::Movlw(k));
    Core(Pic18::MovwfEeadr);
    Core(Pic18::Movlw(k >> 8));
    Core(Pic18::MovwfEeadrh);
    Core(Pic18::Movlw(d));
    Core(Pic18::MovwfEedata);
    Core(Pic18::BsfWren);
    // EeWriteUnlock puts the 0x55, 0xAA sequence into EECON2 between WREN and WR.
    if (EeWriteUnlock) {
      Core(Pic18::Movlw(0x55));
      Core(Pic18::MovwfEecon2);
      Core(Pic18::Movlw(0xAA));
      Core(Pic18::MovwfEecon2);
    }
    Core(Pic18::BsfWr);
    Core(Pic18::MovfEecon1W);
    Core(Pic18::MovwfTablat);
    if (EeWriteUnlock) {
      ClearLine(SendLine);
      for (int i = 0; i < 5; ++i) UsbPut1(Cmd::Pause1ms);
      Pic18ReadByte(Pic18::ShiftOutTablat);
      // The reply is not looked at: waiting for it paces the writes.
      if (!UsbTryRead64(UsbReply)) {
        FailShortRead();
        return;
      }
    } else {
      // Without the unlock, TABLAT is shifted out as a command with operand 0xFFFF, the write is
      // held by Pic18ProgramHold, and then 5 ms follow.
      Core(Pic18::Nop);
      ClearLine(SendLine);
      Pic18Command(Pic18::ShiftOutTablat, 0xFFFF);
      SetLine(SendLine);
      Pic18ProgramHold();
      for (int i = 0; i < 5; ++i) UsbPut1(Cmd::Pause1ms);
    }
    UsbFlush();
    RdBar->setValue(k);
    if (!EeWriteUnlock) ShowAddress(Edit6, k);
  }
  // WREN is cleared at the end only where the unlock sequence was used.
  if (EeWriteUnlock) Core(Pic18::BcfWren);
  ClearLine(SendLine);
  UsbFlush();
  ReleaseChip();
  SetMessage(T.done);
}

// --- start -----------------------------------------------------------------------------------

bool TPic18Frame::TakePic18Package(const std::vector<Pic18Package>& packages) {
  PicPackage = DevParam("pkg=");
  // A zero package code only warns; the supply-pin check below still refuses the start.
  if (PicPackage == 0) platform::ShowBox("Bad Package! ");
  PicDeviceRow& row = Devices.At(CurrentRow());
  for (const Pic18Package& p : packages) {
    if (p.Code != PicPackage) continue;
    if (p.Picture) ShowPlacePicture(p.Picture);
    if (p.Box) platform::ShowBox(p.Box);
    if (p.Bitstream) LoadOwnBitstream(p.Bitstream);
    // SetsPins decides whether the package overrides the row's pins and contact masks; without it,
    // the row keeps its own.
    if (p.SetsPins) {
      row.VppPin = p.VppPin;
      row.VccPin = p.VccPin;
      row.GndPin = p.GndPin;
      row.MaskLo = p.MaskLo;
      row.MaskHi = p.MaskHi;
    }
    break;
  }
  // Without supply pins every operation would work an empty socket that
  // reads as all ones, and Blank would pass.
  if (row.VccPin == 0 || row.VppPin == 0) {
    RefuseStart(QString("pkg=%1: no socket pins for this package!").arg(PicPackage));
    return false;
  }
  return true;
}

void TPic18Frame::PlaceEepromImage(int fla, int ee) {
  // Without EeImageAboveCode, a program image below 0x4200 keeps the EEPROM image at 0x4200, and
  // the buffer's last address and Label3 are left as they are.
  if (!EeImageAboveCode && Row().CodeLast < 0x4200) {
    EeImageBase = 0x4200;
    return;
  }
  // A 32 KB part's program image covers 0x4200: the EEPROM image moves above it.
  EeImageBase = Row().CodeLast > 0xFFFF ? fla : 0x10000;
  // Parts above 64 KB put the image right after the program image, at fla; the others put it at
  // 0x10000. So fla 0x20000 gives 0x20000 and fla 0x8000 gives 0x10000, and with ee=256 at 0x10000
  // the label reads "10000h to 100ffh".
  if (FileWin) FileWin->SetLastAddress(static_cast<long long>(EeImageBase) + ee + 1);
  if (Label3)
    Label3->setText(ee ? QString::asprintf("EE buffer space:%05xh to %05xh", EeImageBase, EeImageBase + ee - 1)
                       : QString());
}

bool TPic18Frame::StartPic18(bool readsEeprom, const std::vector<Pic18Package>& packages, int defaultVcc) {
  Ep3->ResetPinSetup();
  OpenBuffer();
  show();
  InitDeviceTable();
  if (!ProgrammerConnected()) return false;
  const int index = SelectedDeviceIndex;
  if (!DeviceRowFilled(index)) {
    RefuseStart(BadRowText(index));
    return false;
  }
  const int fla = DevParam("fla=");
  const int ee = readsEeprom ? DevParam("ee=") : 0;
  // fla must be positive and fit the buffer. ee may run from 0 to 0x10000, and it is 0 for windows
  // that do not read EEPROM.
  if (fla <= 0 || !InDataBuffer(0, fla)) {
    RefuseStart(QString("fla=%1 does not fit the data buffer!").arg(fla));
    return false;
  }
  if (ee < 0 || ee > 0x10000) {
    RefuseStart(QString("ee=%1 does not fit the data buffer!").arg(ee));
    return false;
  }
  PicDeviceRow& row = Devices.At(index);
  // The row keeps last byte addresses: fla 0x8000 gives CodeLast 0x7FFF, and ee 0 gives EeLast -1.
  row.CodeLast = fla - 1;
  row.EeLast = ee - 1;
  row.WriteWaits = DevParam("dly=");
  if (!AcceptSelectedRow()) return false;
  if (readsEeprom) {
    const bool hasEe = ee != 0;
    // The data buttons and the write-data box are enabled, and the box is ticked, only when the
    // part has EEPROM.
    for (QWidget* w : {static_cast<QWidget*>(WrData), static_cast<QWidget*>(RdData)}) w->setEnabled(hasEe);
    CheckBoxrWrData->setEnabled(hasEe);
    CheckBoxrWrData->setChecked(hasEe);
  }
  // A failed package or level check stops the start before any pin or supply level is set.
  if (!TakePic18Package(packages)) return false;
  if (!DeviceLevel("vcc=", defaultVcc, 2000, 6500, VccLevel)) return false;
  if (readsEeprom) PlaceEepromImage(fla, ee);
  // Edit1, the user ID text, starts as the buffer's sum in eight hex digits, so 0x1A2B3C4D shows
  // as "1a2b3c4d" and fills all eight ID bytes.
  if (FileWin) Edit1->setText(QString::asprintf("%08x", FileWin->Sum));
  Ep3->SelectVppPin(0);
  SetMessage("");
  if (FileWin) FileWin->ShowBuffer();
  show();
  ShowDeviceName();
  // The ground pin and the supply levels are set last, after every check has passed.
  Ep3->SelectGndPin(Row().GndPin);
  Ep3->SetVcc(VccLevel);
  Ep3->SetVpp(VppLevel);
  return true;
}

// --- option file -----------------------------------------------------------------------------

void TPic18Frame::OptionsFromFile(const std::string& bytes) {
  const auto values = optfile::DecodeNamed(bytes, FormName, 16);
  if (!values) return;
  // A byte the file does not hold reads as end of file: 0xFF, the value of an
  // unprogrammed configuration byte.
  for (std::size_t i = 0; i < 16; ++i) ConfigBytes[i] = i < values->size() ? (*values)[i] : 0xFF;
}

std::string TPic18Frame::OptionsToFile() const {
  // Sixteen bytes are written under FormName, the same count OptionsFromFile reads back.
  return optfile::EncodeNamed(FormName, std::vector<unsigned char>(ConfigBytes.begin(), ConfigBytes.begin() + 16));
}
