/*
 * Implements the 12-bit PIC operations as a layer over either base frame, the fixed table or the
 * catalogue. Each click handler opens an Operation and, all but Erase, asks the derived Guard. It
 * powers the chip up through the derived EnterProgramMode and AfterEntry, sends words through the
 * derived ProgramWord, and powers down. Switches set by the derived constructors choose the
 * variants: supply checks, masks, skip counts, CheckEachBlock and KeepsOtpCalibration. Code is
 * read in blocks of WordsPerRead words through ReadCode. The configuration word is read at the
 * entry address, and the calibration and user ID are reached by walking (CodeLast+1)/2 words.
 */
#include "families/pic/pic12/Pic12Frame.h"

#include <QLineEdit>
#include <QPushButton>
#include <algorithm>
#include <cstring>
#include <vector>

#include "buffer/DataBuffer.h"
#include "buffer/FileWin.h"
#include "families/kit/StoredInBuffer.h"
#include "link/Ep3.h"
#include "link/LinkGlobals.h"
#include "link/UsbCmd.h"
#include "protocol/CommandBytes.h"

namespace {
// WriteClick compares the low twelve bits of the calibration word with this value. Only an
// all-ones word counts as unprogrammed.
constexpr int kBlankWord = 0xFFF;

namespace pic12frame {
constexpr int kBulkErase = 0x09;
}  // namespace pic12frame

// A word is blank when its low byte is 0xFF and its high byte's low nibble is 0xF. The high byte's
// upper nibble is ignored.
bool BlankAt(const unsigned char* w) { return w[0] == 0xFF && (w[1] & 0x0F) == 0x0F; }
}  // namespace

// When supplyCheck is false, this returns true without the current check.
template <class B>
bool TPic12Layer<B>::PowerUp12(PicOp op, bool supplyCheck) {
  this->EnterProgramMode();
  AfterEntry(op);
  return !supplyCheck || Ep3->CheckCurrent() != 0;
}

// Queued bytes are flushed before the start byte. Then GND is selected only if EntrySelectsGnd is
// set, followed by VCC before VPP, all sent by the final flush.
template <class B>
void TPic12Layer<B>::StartThenSupplies() {
  OpAbort = 0;
  UsbFlush();
  UsbPut1(PicBits::Start);
  if (this->EntrySelectsGnd) Ep3->SelectGndPin(this->Row().GndPin);
  Ep3->SelectVccPin(this->Row().VccPin);
  Ep3->SelectVppPin(this->Row().VppPin);
  UsbFlush();
}

// The pulse callback sets the programming time between begin and end. The trailing Increment means
// consecutive calls program consecutive words.
template <class B>
void TPic12Layer<B>::ProgramWordWith(int word, const std::function<void()>& pulse) {
  IcspLoadWord(Pic14::LoadProgram, word);
  IcspCommand(Pic14::BeginEraseProgram);
  pulse();
  IcspCommand(Pic14::EndProgramming);
  IcspCommand(Pic14::Increment);
}

// The title and the name field come from the selected row. AfterBitstreamReload then reapplies the
// supply levels.
template <class B>
void TPic12Layer<B>::ShowTableStart() {
  this->OpenBuffer();
  this->show();
  this->ShowBufferExtent(this->CodeLast());
  this->show();
  this->setWindowTitle(this->Row().Name);
  this->Edit7->setText(this->Row().Name);
  this->AfterBitstreamReload();
  this->ShowDefaultUserId();
}

// Supply checks are off for Blank, Program and Verify. KeepsOtpCalibration makes WriteClick read
// the calibration word before programming.
template <class B>
void TPic12Layer<B>::UseOtpSwitches() {
  this->ConfigWord = 0xFFF;
  this->VppLevel = 12000;
  this->BlankConfigMask = 0xFFF;
  this->BlankSupplyCheck = false;
  this->ProgramSupplyCheck = false;
  this->VerifySupplyCheck = false;
  this->ProgramChecksBufferWindow = true;
  this->ProgramFlushMask = 0xFF;
  KeepsOtpCalibration = true;
}

// Flush mask 0 makes (a & 0) == 0 true for every word, so each word is flushed. BlankSkipsWords 2
// means that with CodeLast 1023, end is 1019 and the words at 1020 and 1022 are not checked.
template <class B>
void TPic12Layer<B>::UseFlashSwitches() {
  this->BlankConfigMask = 0xFFF;
  this->ProgramSkipsLastWord = true;
  this->ProgramFlushMask = 0;
  BlankSkipsWords = 2;
  ReadMask = 0x0F;
  this->AutoRunLoop = true;
  this->EraseStepStops = false;
}

template <class B>
bool TPic12Layer<B>::ReadWords12(int n, unsigned char* dest) {
  return this->ReadWords(n, this->Form.ReadProgram, dest);
}

template <class B>
void TPic12Layer<B>::Walk(int words) {
  for (int k = 0; k < words; ++k) IcspCommand(this->Form.Increment);
}

// Only the high byte of each word (the odd indices up to CodeLast) is masked, and never at or past
// DataBufferSize.
template <class B>
void TPic12Layer<B>::MaskImage12(int mask) {
  for (int i = 1; i <= this->CodeLast() && i < DataBufferSize; i += 2) DataBuffer[i] &= static_cast<unsigned char>(mask);
}

// The read goes in steps of 2*WordsPerRead bytes. For example, CodeLast 1023 with 16 words reads
// at 0, 32, ..., 992, and the last copy is min(32, 1024-992) = 32 bytes. afterBlock gets each
// block's start and ends the read early by returning false.
template <class B>
bool TPic12Layer<B>::ReadCode(unsigned char* dest, const std::function<bool(int)>& afterBlock) {
  const int step = 2 * this->WordsPerRead;
  std::vector<unsigned char> words(static_cast<std::size_t>(step));
  for (int a = 0; a < this->CodeLast(); a += step) {
    this->ShowProgress(a);
    if (!ReadWords12(this->WordsPerRead, words.data())) return false;
    // A block that runs past the image's end brings nothing the image holds.
    std::memcpy(dest + a, words.data(), static_cast<std::size_t>(std::min(step, this->CodeLast() + 1 - a)));
    if (afterBlock && !afterBlock(a)) return false;
  }
  return true;
}

// This walks (CodeLast+1)/2 words, which is 512 for CodeLast 1023, and reads the word found there.
// It returns -1 if power-up or the read fails, otherwise the two bytes combined low first.
template <class B>
int TPic12Layer<B>::ReadCalibration(PicOp op, bool supplyCheck) {
  if (!PowerUp12(op, supplyCheck)) return -1;
  Walk((this->CodeLast() + 1) / 2);
  unsigned char w[2];
  if (!ReadWords12(1, w)) return -1;
  this->PowerDown();
  return w[1] * 256 + w[0];
}

template <class B>
void TPic12Layer<B>::BlankClick() {
  typename B::Operation op(*this);
  if (!op || !this->Guard(PicOp::Blank)) return;
  this->SetMessage(this->Texts.blankStart);
  if (!PowerUp12(PicOp::Blank, this->BlankSupplyCheck)) return;
  OpAbort = 0;
  if (CheckEachBlock) UsbFlush();
  unsigned char config[2];
  if (!ReadWords12(1, config)) return;
  const int mask = this->BlankConfigMask;
  // The high nibble and low byte make a 12-bit value, and every bit in BlankConfigMask must read
  // 1.
  if ((((config[1] & 0x0F) << 8 | config[0]) & mask) != mask) {
    this->SetMessage(this->Texts.configNotBlank);
    OpAbort = 1;
    this->PowerDown();
    return;
  }
  UsbFlush();
  const int end = this->CodeLast() - 2 * BlankSkipsWords;
  std::vector<unsigned char> image(static_cast<std::size_t>(this->CodeLast() + 1));
  const int step = 2 * this->WordsPerRead;
  int bad = -1, badBlock = -1;
  const auto scan = [&](int from, int to) {
    for (int a = from; a < to && a < end; a += 2)
      if (!BlankAt(&image[static_cast<std::size_t>(a)])) return a;
    return -1;
  };
  const bool read = ReadCode(image.data(), [&](int a) {
    if (!CheckEachBlock) return true;
    bad = scan(a, a + step);
    badBlock = a;
    return bad < 0;
  });
  // A failed ReadCode with no bad word ends silently. A bad block also makes ReadCode return
  // false, but then bad is set and the report below runs.
  if (!read && bad < 0) return;
  if (!CheckEachBlock) {
    bad = scan(0, end);
    // In the one-pass case, progress points at the bad word itself. Per block, it points at the
    // start of the bad block.
    badBlock = bad;
  }
  if (bad >= 0) {
    this->SetMessage(this->Texts.codeNotBlank);
    this->ShowProgress(badBlock);
    OpAbort = 1;
    this->PowerDown();
    return;
  }
  this->ShowProgress(this->CodeLast());
  this->PowerDown();
  this->SetMessage(this->Texts.blankDone);
}

template <class B>
void TPic12Layer<B>::WriteClick() {
  typename B::Operation op(*this);
  if (!op || !this->Guard(PicOp::Program)) return;
  if (this->ProgramChecksBufferWindow && this->NeedsBufferWindow(this->Texts.noBufferProgram)) return;
  if (!this->CheckBufferRange(0, this->CodeLast() + 1)) return;
  this->SetMessage(this->Texts.programStart);
  MaskImage12(0x0F);
  if (FileWin) FileWin->ShowBuffer();
  // last is the final byte address programmed. For example, CodeLast 1023 with the last word
  // skipped gives 1021, so the loop ends at a = 1020.
  int last = this->ProgramSkipsLastWord ? this->CodeLast() - 2 : this->CodeLast();
  if (KeepsOtpCalibration) {
    // The calibration word is read in a power cycle of its own, before the programming power-up.
    const int calibration = ReadCalibration(PicOp::Program, false);
    if (calibration < 0) return;
    // A calibration word that is not all ones is kept by stopping before it. A blank one is
    // programmed from the buffer.
    if ((calibration & kBlankWord) != kBlankWord) last = this->CodeLast() - 2;
  }
  if (this->ProgramVppOffFirst) Ep3->SelectVppPin(0);
  if (!PowerUp12(PicOp::Program, this->ProgramSupplyCheck)) return;
  // The counter steps once before the first word. Verify and Read step the same way, so all three
  // work on the same addresses.
  IcspCommand(this->Form.Increment);
  for (int a = 0; a <= last; a += 2) {
    // Only the high byte's low nibble is sent. MaskImage12 has already cleared the rest of it in
    // the buffer.
    this->ProgramWord((DataBuffer[a + 1] & 0x0F) * 256 + DataBuffer[a]);
    if ((a & this->ProgramFlushMask) == 0) {
      this->ShowProgress(a);
      UsbFlush();
    }
  }
  this->ShowProgress(this->CodeLast());
  this->PowerDown();
  this->SetMessage(this->Texts.programDone);
}

template <class B>
void TPic12Layer<B>::VerifyClick() {
  typename B::Operation op(*this);
  if (!op || !this->Guard(PicOp::Verify)) return;
  if (!this->CheckBufferRange(0, this->CodeLast() + 1)) return;
  this->SetMessage(this->Texts.verifyStart);
  if (VerifyMasksImage) MaskImage12(0x0F);
  if (!PowerUp12(PicOp::Verify, this->VerifySupplyCheck)) return;
  OpAbort = 0;
  IcspCommand(this->Form.Increment);
  UsbFlush();
  const int end = this->CodeLast() - 2 * VerifySkipsWords;
  std::vector<unsigned char> image(static_cast<std::size_t>(this->CodeLast() + 1));
  const int step = 2 * this->WordsPerRead;
  int bad = -1;
  const auto scan = [&](int from, int to) {
    for (int a = from; a < to && a < end; a += 2) {
      const auto i = static_cast<std::size_t>(a);
      // The low byte is compared in full, and of the high byte only the low nibble on both sides.
      if (image[i] != DataBuffer[a] || (image[i + 1] & 0x0F) != (DataBuffer[a + 1] & 0x0F)) return a;
    }
    return -1;
  };
  const bool read = ReadCode(image.data(), [&](int a) {
    if (!CheckEachBlock) return true;
    bad = scan(a, a + step);
    return bad < 0;
  });
  if (!read && bad < 0) return;
  if (!CheckEachBlock) bad = scan(0, end);
  if (bad >= 0) {
    this->SetMessage(this->Texts.verifyError);
    this->ShowProgress(bad);
    OpAbort = 1;
    this->PowerDown();
    return;
  }
  this->ShowProgress(this->CodeLast());
  this->PowerDown();
  this->SetMessage(this->Texts.verifyDone);
}

template <class B>
void TPic12Layer<B>::ReadToFileClick() {
  typename B::Operation op(*this);
  if (!op || !this->Guard(PicOp::Read)) return;
  if (!this->CheckBufferRange(0, this->CodeLast() + 1)) return;
  this->SetMessage(this->Texts.readStart);
  if (!PowerUp12(PicOp::Read, this->ReadSupplyCheck)) return;
  IcspCommand(this->Form.Increment);
  UsbFlush();
  // The read goes straight into DataBuffer, and the high bytes are then trimmed with ReadMask.
  if (!ReadCode(DataBuffer, nullptr)) return;
  MaskImage12(ReadMask);
  this->ShowProgress(this->CodeLast());
  this->PowerDown();
  this->SetMessage(this->Texts.readDone);
  ShowStoredInBuffer(this->CodeLast());
  this->show();
  this->raise();
}

template <class B>
bool TPic12Layer<B>::ReadConfigAndId() {
  if (!PowerUp12(PicOp::ReadCfg, false)) return false;
  unsigned char b[8];
  if (!ReadWords12(1, b)) return false;
  // The controls show the low byte only.
  this->ConfigWord = b[0];
  Walk((this->CodeLast() + 1) / 2);
  if (!ReadWords12(4, b)) return false;
  // Each of the four words gives the low nibble of its low byte. For example, low bytes 1, 2, 3
  // and 4 give 0x1234.
  this->UserId = (b[0] & 0xF) << 12 | (b[2] & 0xF) << 8 | (b[4] & 0xF) << 4 | (b[6] & 0xF);
  this->PowerDown();
  this->ConfigWordToBoxes();
  return true;
}

template <class B>
bool TPic12Layer<B>::WriteConfigAndId() {
  if (!this->BoxesToConfigWord()) return false;
  if (!PowerUp12(PicOp::Config, false)) return false;
  this->ProgramWord(this->ConfigWord);
  Walk((this->CodeLast() + 1) / 2);
  const int id = this->UserId;
  // Each ProgramWord advances the counter, so the four values land in consecutive words. For
  // example, UserId 0x1234 writes 0x01, 0x12, 0x23 and 0x34, whose low nibbles ReadConfigAndId
  // reads back as 0x1234.
  for (int shift : {12, 8, 4, 0}) this->ProgramWord((id >> shift) & 0xFF);
  this->PowerDown();
  return true;
}

template <class B>
void TPic12Layer<B>::RdConfigClick() {
  typename B::Operation op(*this);
  if (!op || !this->Guard(PicOp::ReadCfg)) return;
  this->RdConfig->setEnabled(false);
  if (!this->Texts.configReadStart.isEmpty()) this->SetMessage(this->Texts.configReadStart);
  if (ReadConfigAndId()) {
    // The user ID is always shown as four hex digits, whatever ConfigReadShowsWord is set to.
    this->Edit1->setText(QString::asprintf("%04x", this->UserId & 0xFFFF));
    if (ConfigReadShowsWord) this->SetMessage(QString::asprintf("Config = %04x", this->ConfigWord));
  }
  this->RdConfig->setEnabled(true);
}

template <class B>
void TPic12Layer<B>::WtConfigClick() {
  typename B::Operation op(*this);
  if (!op || !this->Guard(PicOp::Config)) return;
  if (!this->Texts.configStart.isEmpty()) this->SetMessage(this->Texts.configStart);
  if (!WriteConfigAndId()) return;
  // A non-empty ConfigDoneFormat wins over Texts.configDone and gets ConfigWord as its single
  // argument.
  if (!ConfigDoneFormat.isEmpty())
    this->SetMessage(QString::asprintf(ConfigDoneFormat.toLatin1().constData(), this->ConfigWord));
  else if (!this->Texts.configDone.isEmpty())
    this->SetMessage(this->Texts.configDone);
}

template <class B>
void TPic12Layer<B>::EraseClick() {
  typename B::Operation op(*this);
  if (!op) return;
  // The contact check runs only when EraseChecksChip is set. The same switch decides the current
  // check during the calibration read.
  if (EraseChecksChip && !this->ContactCheck()) return;
  if (!this->Texts.eraseStart.isEmpty()) this->SetMessage(this->Texts.eraseStart);
  // The calibration word is read first in its own power cycle. Then comes a bulk erase and
  // power-down, and a second entry writes the word back at the same walked address.
  const int calibration = ReadCalibration(PicOp::Erase, EraseChecksChip);
  if (calibration < 0) return;
  this->EnterProgramMode();
  AfterEntry(PicOp::Erase);
  IcspCommand(pic12frame::kBulkErase);
  Ep3->Pause10ms();
  Ep3->Pause10ms();
  this->PowerDown();
  this->EnterProgramMode();
  AfterEntry(PicOp::Erase);
  Walk((this->CodeLast() + 1) / 2);
  // Written back as read: the chip keeps the low twelve bits.
  this->ProgramWord(calibration);
  this->PowerDown();
  this->SetMessage(this->Texts.eraseDone);
}

// Only these two bases are instantiated, so a new base frame needs its own line here.
template class TPic12Layer<TPicTableFrame<4>>;
template class TPic12Layer<TPicCatalogueFrame>;

// This runs after each bitstream load and sets VPP to VppLevel and VCC to 5000.
void TPic12TableFrame::AfterBitstreamReload() {
  Ep3->SetVpp(VppLevel);
  Ep3->SetVcc(5000);
}
