/*
 * Base of the Gen2 parallel memory windows. StartSession resolves the selected row, the "mem="
 * density, "vcc=" and the subclass parameters into Chip, then loads the row bitstream and powers
 * the socket. Read, Blank and Verify take their span from Gen2Span and walk it in blocks fetched
 * over USB. WriteClick drives the subclass hooks: ProgramOpening, ProgramStep every two bytes,
 * ProgramClosing and ProgramEnd. Bus state lives in the Lines register, driven by SetControlBit
 * and ClearControlBit. Every operation enters program mode before its first bus cycle.
 */
#include "families/memory/parallel/gen2/Gen2MemoryFrame.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>

#include "app/MainForm.h"
#include "buffer/DataBuffer.h"
#include "buffer/FileWin.h"
#include "devicelist/Selection.h"
#include "families/kit/DeviceParams.h"
#include "families/kit/StoredInBuffer.h"
#include "link/Ep3.h"
#include "link/LinkGlobals.h"
#include "link/UsbCmd.h"
#include "platform/Dialogs.h"
#include "platform/Scan.h"
#include "protocol/CommandBytes.h"

namespace {

// The address is printed as unsigned 32-bit, and text longer than 159 bytes is cut off.
QString Format(const char* format, long long a, int b = 0, int c = 0) {
  char text[160];
  std::snprintf(text, sizeof text, format, static_cast<unsigned>(a), b, c);
  return QString::fromUtf8(text);
}

// These three programmer models check contacts with a separate bitstream, and the row's bitstream
// is loaded again afterwards.
bool UsesChkpin(int model) { return model == 3200 || model == 3300 || model == 3800; }

const char* const RegisterLockQuestion = "Lock the protection register?\nIts words can never be written again.";

}  // namespace

TGen2MemoryFrame::TGen2MemoryFrame(QWidget* parent) : TParallelMemoryFrame(parent) {
  OwnBitstream.clear();  // the row's, from the start on
  Label3->setText("Device end");
  Edit4->hide();
  Label4->hide();
  CancelBtn->hide();
}

std::string TGen2MemoryFrame::DeviceRowName(int row) const {
  // A row outside the written table gives an empty name.
  return row >= 0 && row < Devices.Written() ? std::string(family::RowName(Devices[row])) : std::string();
}

std::uint64_t TGen2MemoryFrame::ContactMask() const {
  // Clamps DensityIndex into the array, so -1 reads entry 0 and a value past the end reads the
  // last entry.
  return Chip.PinMaskByDensity[static_cast<std::size_t>(std::clamp(DensityIndex, 0, DensityCount - 1))];
}

// Once the bitstream is reloaded, the supplies, VCC level and GND pin are set again.
void TGen2MemoryFrame::AfterBitstreamReload() {
  StartSupplies();
  Ep3->SetVcc(VccSetting);
  Ep3->SelectGndPin(Chip.GndPin);
}

// --- start ---------------------------------------------------------------------------

void TGen2MemoryFrame::StartSession() {
  if (!ProgrammerConnected()) return;
  Ep3->ResetPinSetup();
  InitDeviceTable();
  if (!AcceptSelectedRow()) return;
  // Chip is a copy of the row; the density and LastAddress below change only this copy.
  Chip = Devices[CurrentRow()];
  // A density the row lacks would work a chip of 0 bytes and report OK.
  std::vector<long long> sizes(Chip.LastAddressByDensity.begin(), Chip.LastAddressByDensity.end());
  ParamReader params(*this);
  int density = 0;
  if (!params.TableIndex("mem=", sizes, density)) return;
  DensityIndex = density;
  // The chosen density fixes the chip's last address, which Gen2Span and Program use as the hard
  // limit.
  Chip.LastAddress = Chip.LastAddressByDensity[static_cast<std::size_t>(DensityIndex)];
  int vcc = 0;
  if (!ReadVccLevel(vcc)) return;
  VccSetting = vcc;
  if (!ReadWindowParams()) return;
  // The 64-bit contact mask is split into its low and high 32-bit halves.
  view_ = DeviceRecord{.Name = Chip.Name, .LastAddress = Chip.LastAddress, .SizeMask = 0, .VccPin = Chip.VccPin,
                       .PinMaskLo = static_cast<std::uint32_t>(ContactMask()),
                       .PinMaskHi = static_cast<std::uint32_t>(ContactMask() >> 32)};
  GndPin = Chip.GndPin;
  VccLevel = vcc;
  if (StartText) SetMessage(StartText);
  if (MainForm)
    MainForm->FileNew();
  else
    OpenBufferWindow(false);
  show();
  OwnBitstream = RowBitstream();
  LoadBitstream(OwnBitstream);
  StartSupplies();
  if (FileWin) {
    FileWin->SetLastAddress(Chip.LastAddress);
    FileWin->ShowBuffer();
  }
  show();
  raise();
  // DeviceEnd and DataLength both start at LastAddress, and Edit3 shows whichever one EndIsLength
  // selects.
  DeviceEnd = Chip.LastAddress;
  DataLength = Chip.LastAddress;
  ShowHexValue(Edit1, BufferStart);
  ShowHexValue(Edit2, DeviceStart);
  ShowHexValue(Edit3, EndIsLength ? DataLength : DeviceEnd);
  Ep3->SetVcc(vcc);
  Ep3->SelectGndPin(Chip.GndPin);
}

bool TGen2MemoryFrame::LoadRowBitstream() { return LoadDesignAgain(RowBitstream()); }

// --- bus helpers ------------------------------------------------------------------------

void TGen2MemoryFrame::SetControlBit(int line) { SetRegister(Gen2Bits::Lines, line | Gen2Bits::LineOn); }

void TGen2MemoryFrame::ClearControlBit(int line) { SetRegister(Gen2Bits::Lines, line); }

void TGen2MemoryFrame::JedecCycle(int n) {
  // Cycle n is coded as n * 16 + CycleCode, so n = 5 writes 0x50 + CycleCode; then the strobe goes
  // low and high.
  SetRegister(Gen2Bits::Lines, n * 16 + Gen2Bits::CycleCode);
  ClearControlBit(Gen2Bits::StrobeLine);
  SetControlBit(Gen2Bits::StrobeLine);
}

void TGen2MemoryFrame::SetAddress(int address) {
  // Sends three bytes. For example, 0x123456 gives 0x56, 0x34, 0x12, and bits above 23 are
  // dropped.
  SetRegister(Gen2Bits::AddressLow, address & 0xFF);
  SetRegister(Gen2Bits::AddressMid, (address >> 8) & 0xFF);
  SetRegister(Gen2Bits::AddressHigh, (address >> 16) & 0xFF);
}

void TGen2MemoryFrame::WriteCommandWord(int word) {
  // The low byte goes first, then the strobe pulse latches the word.
  UsbPut3(Gen2Bits::BusWord, static_cast<unsigned char>(word & 0xFF), static_cast<unsigned char>((word >> 8) & 0xFF));
  ClearControlBit(Gen2Bits::StrobeLine);
  SetControlBit(Gen2Bits::StrobeLine);
}

void TGen2MemoryFrame::ReadState() {
  SetControlBit(1);
  ClearControlBit(3);
  ClearControlBit(2);
}

void TGen2MemoryFrame::WriteState() {
  ClearControlBit(1);
  SetControlBit(3);
  ClearControlBit(2);
}

void TGen2MemoryFrame::ReleaseBus() { SetControlBit(2); }

// --- contact and ID check ---------------------------------------------------------------

bool TGen2MemoryFrame::CheckSignature() { return (RunActive() && CheckOnceInRun()) || SignatureCheck(); }

bool TGen2MemoryFrame::ReadVccLevel(int& vcc) {
  // No level suits both the 5 V and the 3 V chips of a row: the entry names it.
  return ParamReader(*this).Level("vcc=", 0, 1800, 6500, vcc);
}

bool TGen2MemoryFrame::ProgramModeSequence(bool vccOffFirst, int line6) {
  if (vccOffFirst) {
    Ep3->SelectVccPin(0);
    UsbPut1(Cmd::Pause10ms);
  }
  Ep3->SelectVccPin(Chip.VccPin);
  UsbPut1(Cmd::Pause10ms);
  if (!Ep3->CheckCurrent()) return false;
  JedecCycle(0);
  for (int line : {2, 4, 3, 5}) SetControlBit(line);
  if (line6 == 1) SetControlBit(6);
  if (line6 == 0) ClearControlBit(6);
  SetAddress(0);
  SetControlBit(1);
  ClearControlBit(3);
  Ep3->SetBusMode(0);
  UsbFlush();
  return true;
}

// Shows whole seconds from a count in tenths: i = 0 through 9 shows "1 Sec", and i = 25 shows "3
// Sec".
void TGen2MemoryFrame::ShowEraseSeconds(int i, int delay) {
  RdBar->setRange(0, delay);
  RdBar->setValue(i);
  Edit6->setText(QString::number(i / 10 + 1) + " Sec");
  LetRepaint();
}

void TGen2MemoryFrame::ChipEraseAndWait(Operation& op, int delay, bool releaseBus) {
  // Sends the six cycles 1, 2, 4, 1, 2, 5 in this order, then waits delay times 100 ms. A failed
  // write returns early without Done and without turning the supplies off.
  for (int n : {1, 2, 4, 1, 2, 5}) JedecCycle(n);
  for (int i = 0; i < delay; ++i) {
    UsbPut1(Cmd::Pause100ms);
    UsbFlush();
    if (op.WriteFailed()) return;
    ShowEraseWait(i, delay);
  }
  if (releaseBus) ReleaseBus();
  UsbFlush();
  Ep3->SelectVppPin(0);
  Ep3->SelectVccPin(0);
  op.Done("OK");
}

void TGen2MemoryFrame::MFGClick() {
  Operation op(*this);
  if (!op) return;
  ReadChipId();
  UsbFlush();
}

bool TGen2MemoryFrame::SignatureCheck() {
  if (!SignatureCheckWanted()) return true;
  if (ContactCheckWanted()) {
    const bool chkpin = UsesChkpin(Ep3->ProgrammerModel);
    // The row's bitstream is loaded again after the check even if the contact check failed. The
    // GND pin is selected again before the result is judged.
    if (chkpin) LoadBitstream("chkpin.bit");
    const int result = Ep3->CheckPinContact(Chip.GndPin, 0, 0, ContactMask());
    if (chkpin && !LoadRowBitstream()) return false;
    Ep3->SelectGndPin(Chip.GndPin);
    if (result == 0) return false;
  }
  // A first expected byte of 0 skips the ID read.
  if (ExpectedIdBytes[0] == 0) return true;
  if (!ReadChipId()) return false;
  const int n = IdBytesCompared();
  // Only IdBytesCompared bytes are compared. On a mismatch the user is asked, and Yes continues
  // while No refuses.
  if (std::memcmp(ReadIdBytes, ExpectedIdBytes, static_cast<std::size_t>(n)) == 0) return true;
  if (platform::Dialogs().MessageDlg(TypeErrorQuestion, platform::DlgType::Confirmation,
                                     platform::mbYes | platform::mbNo) == platform::mrYes)
    return true;
  Refuse();
  return false;
}

// --- spans and reads ------------------------------------------------------------------------

int TGen2MemoryFrame::SpanEnd(bool) const {
  // With EndIsLength, the end is DeviceStart + DataLength capped at INT_MAX. For example, a start
  // of 0x1000 with a length of 0x7FFFF gives 0x80FFF.
  return EndIsLength ? static_cast<int>(std::min<long long>(static_cast<long long>(DeviceStart) + DataLength, INT_MAX))
                     : DeviceEnd;
}

bool TGen2MemoryFrame::Gen2Span(int& first, int& last, bool forProgram) {
  if (!TakeHexEdit(Edit1, BufferStart) || !TakeHexEdit(Edit2, DeviceStart) ||
      !TakeHexEdit(Edit3, EndIsLength ? DataLength : DeviceEnd)) {
    OpAbort = 1;
    return false;
  }
  // The aligned values are written back to the edits so that the user sees the span actually used.
  BufferStart = AlignEditValue(1, BufferStart);
  DeviceStart = AlignEditValue(2, DeviceStart);
  ShowHexValue(Edit1, BufferStart);
  ShowHexValue(Edit2, DeviceStart);
  const int end = SpanEnd(forProgram);
  if (DeviceStart > Chip.LastAddress || end < DeviceStart) {
    SetMessage(QString("Device start %1 to end %2 is not inside the device (0 to %3)!")
                   .arg(static_cast<unsigned>(DeviceStart), 0, 16)
                   .arg(static_cast<unsigned>(end), 0, 16)
                   .arg(Chip.LastAddress, 0, 16));
    OpAbort = 1;
    return false;
  }
  // A 16-bit chip is addressed in words, so an odd byte start could not be reached.
  if (Chip.DataWidth == 16 && (DeviceStart & 1) != 0) {
    SetMessage(QString("Device start %1 is odd: a 16-bit device starts on a word!").arg(DeviceStart, 0, 16));
    OpAbort = 1;
    return false;
  }
  first = DeviceStart;
  // An end past the chip is clamped. For example, 0x90000 on a chip ending at 0x7FFFF gives
  // 0x7FFFF.
  last = std::min(end, Chip.LastAddress);
  return true;
}

std::function<bool(unsigned char*, int)> TGen2MemoryFrame::Gen2BlockRead() {
  return [this](unsigned char* dest, int bytes) {
    // The block count is bytes / ReadUnit, sent as a single byte.
    UsbPut2(Gen2Bits::ReadBlocks, static_cast<unsigned char>(bytes / Gen2Bits::ReadUnit));
    UsbFlush();
    return ReadBlock(dest, bytes);
  };
}

bool TGen2MemoryFrame::ReadIdBlock() {
  UsbPut2(Gen2Bits::ReadBlocks, Gen2Bits::IdBlocks);
  UsbFlush();
  return ReadBlock(UsbReply, Gen2Bits::IdBlocks * Gen2Bits::ReadUnit);
}

// --- Read, Blank, Verify ----------------------------------------------------------------------

void TGen2MemoryFrame::ReadClick() {
  Operation op(*this);
  int first = 0;
  int last = 0;
  if (!op || !Gen2Span(first, last) || !OpeningCheck(Gen2Op::Read)) return;
  SetMessage(Texts.readStart);
  if (!Ep3->CheckCurrent() || !EnterProgramMode()) return;
  // UnitOf converts the byte start into chip address units before the first block is read.
  SetAddress(UnitOf(first));
  ReadState();
  MemoryRegion region = ChipRegion();
  region.bufferOffset = ChipToBuffer(0);
  BlockWalk walk{region, first, last, ReadBlockSize()};
  long long reached = first;
  walk.before = [&](long long a) {
    ShowProgress(a);
    reached = a;
  };
  walk.fetch = Gen2BlockRead();
  walk.visit = StoreToBuffer(walk);
  if (!WalkBlocks(walk)) return;
  Ep3->SelectVccPin(0);
  // Example: reached = 0x7F000 with blocks of 0x1000 gives min(0x80000, last + 1) - 1. That is
  // 0x7FFFF when last = 0x7FFFF, and 0x7F7FF when last = 0x7F7FF.
  const long long stored = std::min<long long>(reached + ReadBlockSize(), last + 1) - 1;
  ShowProgress(stored);
  ShowStoredInBuffer(ChipToBuffer(stored));
  op.Done(Texts.readDone);
}

void TGen2MemoryFrame::BlankClick() {
  Operation op(*this);
  int first = 0;
  int last = 0;
  if (!op || !Gen2Span(first, last) || !OpeningCheck(Gen2Op::Blank)) return;
  SetMessage(Texts.blankStart);
  if (!EnterProgramMode() || !Ep3->CheckCurrent() || !EnterProgramMode()) return;
  ReadState();
  SetAddress(UnitOf(first));
  OpAbort = 0;
  BlockWalk walk{ChipRegion(), first, last, Gen2BlockSize};
  walk.checkBuffer = false;
  long long reached = first;
  walk.before = [&](long long a) {
    ShowProgress(a);
    reached = a;
  };
  walk.fetch = Gen2BlockRead();
  walk.visit = CheckErased(*this, walk, [this](long long address, long long, unsigned, unsigned got) {
    // The address is reported relative to DeviceStart. For example, a dirty byte at 0x1234 with a
    // start of 0x1000 prints 000234.
    return Format(Texts.blankError, address - DeviceStart, static_cast<int>(got));
  });
  if (!WalkBlocks(walk)) return;
  OpAbort = 0;
  ShowProgress(std::min<long long>(reached + Gen2BlockSize, last + 1) - 1);
  Ep3->SetAllPins(0);
  Ep3->SelectVccPin(0);
  op.Done(Texts.blankDone);
}

void TGen2MemoryFrame::VerifyClick() {
  Operation op(*this);
  int first = 0;
  int last = 0;
  if (!op || !Gen2Span(first, last) || !OpeningCheck(Gen2Op::Verify)) return;
  SetMessage(Texts.verifyStart);
  if (!EnterProgramMode()) return;
  ReadState();
  SetAddress(UnitOf(first));
  OpAbort = 0;
  MemoryRegion region = ChipRegion();
  region.bufferOffset = ChipToBuffer(0);
  BlockWalk walk{region, first, last, Gen2BlockSize};
  walk.before = [this](long long a) { ShowProgress(a); };
  walk.fetch = Gen2BlockRead();
  walk.visit = CompareWithBuffer(*this, walk, [this](long long, long long offset, unsigned want, unsigned got) {
    return Format(Texts.verifyError, offset, static_cast<int>(want), static_cast<int>(got));
  });
  if (!WalkBlocks(walk)) return;
  ShowProgress(ChipToBuffer(last));
  Ep3->SetAllPins(0);
  Ep3->SelectVccPin(0);
  op.Done(Texts.verifyDone);
}

// --- Program --------------------------------------------------------------------------------

bool TGen2MemoryFrame::ProgramOpening(int first) {
  // The default opening applies ProgramSupplies and checks the current before it loads the start
  // address and switches to write state.
  if (!EnterProgramMode()) return false;
  ProgramSupplies();
  if (!Ep3->CheckCurrent()) return false;
  SetAddress(UnitOf(first));
  OpAbort = 0;
  WriteState();
  return true;
}

void TGen2MemoryFrame::ProgramClosing(long long address) {
  ShowProgress(address - 1);
  Ep3->SelectVppPin(0);
  Ep3->SelectVccPin(0);
}

void TGen2MemoryFrame::WriteClick() {
  Operation op(*this);
  int first = 0;
  int last = 0;
  if (!op || !Gen2Span(first, last, true)) return;
  // A 16-bit row programs whole words: the span ends on a word's high byte.
  if (Chip.DataWidth == 16) last |= 1;
  if (!CheckBufferRange(ChipToBuffer(first), static_cast<long long>(last) - first + 1)) return;
  if (!CheckSignature()) return;
  SetMessage(Texts.programStart);
  if (!ProgramOpening(first)) return;
  long long address = first;
  // i counts bytes from 0 in steps of two, and every 256 bytes the queue is flushed and checked. A
  // failed write leaves here without ProgramClosing. On an 8-bit span from 0 to 4, steps run at 0,
  // 2 and 4, and the step at 4 has no second byte.
  for (long long i = 0; address <= last; i += 2, address += 2) {
    ProgramStep(i, address, DataBuffer + ChipToBuffer(address), address + 1 <= last);
    if ((i & 0xFF) == 0) {
      UsbFlush();
      if (op.WriteFailed()) return;
    }
  }
  // address is now one past the last step, and ProgramClosing shows address - 1.
  ProgramClosing(address);
  ProgramEnd();
  op.Done(Texts.programDone);
}

void TGen2MemoryFrame::ProgramEnd() {
  Ep3->SelectVccPin(0);
  Ep3->PinLow(28);
  Ep3->PinLow(26);
}

// --- ID and protection register ----------------------------------------------------------

void TGen2MemoryFrame::ShowIdBytes() {
  // 16-bit rows show four ID bytes and 8-bit rows show two.
  if (Chip.DataWidth == 16)
    SetMessage(QString::asprintf("MFG ID=%02x,%02x,%02x,%02x", ReadIdBytes[0], ReadIdBytes[1], ReadIdBytes[2],
                                 ReadIdBytes[3]));
  else
    SetMessage(QString::asprintf("MFG ID=%02x,%02x", ReadIdBytes[0], ReadIdBytes[1]));
}

const TGen2MemoryFrame::ProtectionRegisterControls& TGen2MemoryFrame::MakeProtectionRegister(QWidget* parent) {
  // The controls are kept in RegisterControls, and TakeRegisterWords and ConfirmRegisterLock read
  // them from there.
  ProtectionRegisterControls& c = RegisterControls;
  c.group = new QGroupBox("Protection Register", parent);
  auto* grid = new QGridLayout(c.group);
  int column = 0;
  for (QLineEdit** r : {&c.R1, &c.R2, &c.R3, &c.R4}) {
    *r = new QLineEdit("ffff", c.group);
    (*r)->setMaxLength(4);
    grid->addWidget(*r, 0, column++);
  }
  c.Button4 = new QPushButton("Read", c.group);
  c.Button6 = new QPushButton("Write", c.group);
  c.LockStatus = new QCheckBox("Lock", c.group);
  grid->addWidget(c.Button4, 1, 0);
  grid->addWidget(c.Button6, 1, 1);
  grid->addWidget(c.LockStatus, 1, 2, 1, 2);
  return c;
}

bool TGen2MemoryFrame::TakeRegisterWords(int words[4]) {
  const ProtectionRegisterControls& c = RegisterControls;
  QLineEdit* edits[4] = {c.R1, c.R2, c.R3, c.R4};
  for (int k = 0; k < 4; ++k) {
    long long v = 0;
    // Rejects text that is not hex or that exceeds 0xFFFF; for example, "10000" aborts the write.
    if (!platform::ScanHex(edits[k]->text().toStdString(), v) || v < 0 || v > 0xFFFF) {
      SetMessage(QString("%1: not a hex word from 0 to ffff!").arg(edits[k]->text()));
      OpAbort = 1;
      return false;
    }
    words[k] = static_cast<int>(v);
  }
  return true;
}

bool TGen2MemoryFrame::ConfirmRegisterLock(bool& lock) {
  QCheckBox* box = RegisterControls.LockStatus;
  lock = box->isChecked() && box->isEnabled();
  // The lock cannot be undone: it is written only when the user confirms it.
  return !lock || platform::Dialogs().MessageDlg(RegisterLockQuestion, platform::DlgType::Confirmation,
                                                 platform::mbYes | platform::mbNo) == platform::mrYes;
}

void TGen2MemoryFrame::WriteProtectionRegister(const char* text, int lockWord) {
  Operation op(*this);
  int words[4] = {};
  bool lock = false;
  if (!op || !TakeRegisterWords(words) || !ConfirmRegisterLock(lock) || !CheckSignature()) return;
  SetMessage(text);
  if (!RegisterWriteOpening()) return;
  for (int k = 0; k < 4; ++k) {
    // 16-bit rows write words at 0x85 through 0x88. 8-bit rows write the low byte at 0x85 + 2k and
    // the high byte after it, so k = 3 uses 0x8B and 0x8C.
    if (Chip.DataWidth == 16) {
      ProgramProtectionWord(0x85 + k, words[k]);
    } else {
      ProgramProtectionWord(0x85 + 2 * k, words[k] & 0xFF);
      ProgramProtectionWord(0x86 + 2 * k, words[k] >> 8);
    }
  }
  // The lock last: locked first, the words would not take.
  if (lock) ProgramProtectionWord(0x80, lockWord);
  ClearControlBit(3);
  ReleaseBus();
  // The VPP pin is released only when one is in use, and VCC is turned off in every case.
  if (VppPinInUse != 0) Ep3->SelectVppPin(0);
  Ep3->SelectVccPin(0);
  op.Done("OK!");
}

// Reads the ID space after a command the caller has already queued, then turns VCC off and keeps
// the first four bytes.
bool TGen2MemoryFrame::ReadIdAfterCommand(int address) {
  UsbFlush();
  SetAddress(address);
  SetControlBit(1);
  ClearControlBit(3);
  UsbFlush();
  if (!ReadIdBlock()) return false;
  Ep3->SelectVccPin(0);
  std::copy(UsbReply, UsbReply + 4, ReadIdBytes);
  ShowIdBytes();
  return true;
}

QString TGen2MemoryFrame::RegisterBytesText(int n) {
  QString text;
  // Each byte is followed by a comma, so n = 2 gives "ff,01," for example.
  for (int i = 0; i < n; ++i) text += QString::asprintf("%02x,", UsbReply[i]);
  return text;
}

void TGen2MemoryFrame::OnClose() {
  // The supplies and pins are turned off only on a connected programmer, but the option file is
  // always saved.
  if (Ep3 && Ep3->Connected) {
    Ep3->PowerOff();
    Ep3->SetVpp(0);
    Ep3->SelectVppPin(0);
    Ep3->SetAllPins(0);
    UsbFlush();
  }
  SaveOptionFile();
}
