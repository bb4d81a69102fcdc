/*
 * Drives Holtek OTP microcontrollers over a port protocol that strobes nibbles through register
 * 0x12's lines. StartSession reads the word count, ground pin and VCC level from the device
 * parameters, loads the row's bitstream and shows the package placement. Each chip access opens
 * with EnterProgramMode and then sends an address whose top bits choose the area. Words follow
 * through SendWord, or blocks of 16 words through ReadBlock, and Release drops VPP and VCC at the
 * end. Program and Verify first check the loaded .OTP image through TakeImage, and Read builds
 * such an image from the chip. Run chains Blank, Program, Verify and Security for each chip.
 */
#include "families/othermcu/holtek/HoltekOtp.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>

#include "app/MainForm.h"
#include "buffer/DataBuffer.h"
#include "buffer/FileWin.h"
#include "devicelist/Selection.h"
#include "families/kit/BufferExtent.h"
#include "families/kit/ControlColumns.h"
#include "families/kit/DeviceParams.h"
#include "link/Ep3.h"
#include "link/LinkGlobals.h"
#include "link/Place.h"
#include "link/UsbCmd.h"
#include "platform/Dialogs.h"
#include "protocol/HoltekBits.h"

BURNIX_FAMILY_WINDOW("HTOTP", THoltekOTP1)

namespace {
using namespace HoltekBits;

const std::array<HoltekRow, 3> kRows = {{
    {"Exit"},
    {"1: STD", "HoltekStd.bit", 31, 32, 0xC000023C, 0x39},
    {"2: HT48RA0", "Holtek2.bit", 12, 8, 0x00000E8C, 0x3E},
}};

constexpr int kVpp = 12500;
constexpr int kDefaultVcc = 5000;
// A 5-nibble address holds 18 bits of word address.
constexpr int kMaxWords = 1 << 18;
constexpr int kBlockBytes = 32;  // one block read: 16 words
constexpr int kOptionWords = 32;
static_assert(otp::kReadOptionBytes == kBlockBytes, "Read's option record is one block of words");
// WriteClick updates progress and flushes every 256 bytes: i & 0xFF is 0 at 0, 256, 512 and so on.
constexpr int kProgressFlushMask = 0xFF;
// Program and Verify leave option word 0 (the protection bit) to Security.
constexpr int kFirstOptionWord = 1, kLastOptionWord = 15;
constexpr int kProtected = 0x0001;
// An unprogrammed cell reads 0: programming sets bits.
constexpr int kErased = 0x00;
// Erased and VerifyClick compare only these 6 bits of each word's high byte.
constexpr int kWordHighMask = 0x3F;  // 14-bit program words

// The packages whose placement the window shows, as DeviceTitle names them.
struct Package {
  const char* name;
  int firstRow;
  int pins;
};
// For each name found in DeviceTitle, firstRow and pins go to ShowPlaceDiagram.
constexpr Package kPackages[] = {{"18DIP", 3, 18},   {"18SOP", 3, 18},   {"20DIP", 3, 20},   {"20SSOP", 3, 20},
                                 {"24SKDIP", 1, 24}, {"24SOP", 1, 24},   {"24SSOP", 1, 24},  {"28SKDIP", 1, 28},
                                 {"28SOP", 1, 28},   {"28SSOP", 1, 28}};

const char* const kUnsuitable = "Unsuitable file format!!!";
const char* const kNotOtp = "It is not a .OTP file!";
const char* const kLoadHint = "You had to load .OTP file,and then sellect BIN format.";
const char* const kOutsideChip = "A record's words lie outside the chip's memory or option area.";
const char* const kBlankError = "Blank error!";
const char* const kNoBuffer = "必须打开文件才能执行写操作！";

// One pulse: the strobe line goes low for 30 µs, then high again. SendNibble writes the port
// before calling it.
void Strobe() {
  THoltekOTP1::ClearLine(LineStrobe);
  Ep3->Pause30us();
  THoltekOTP1::SetLine(LineStrobe);
}

void SendNibble(int value) {
  Ep3->WritePort(DataPort, value & 0xFF);
  Strobe();
}

// Builds a little-endian word, d[i] low and d[i+1] high; for example, 0x3C, 0x01 gives 0x013C.
int Word(const unsigned char* d, int i) { return d[i] | d[i + 1] << 8; }

// The loaded image: what the last load (or Read) filled, inside DataBuffer.
long long ImageSize() {
  // Without a main form the whole buffer counts. Otherwise the size is the last loaded index + 1,
  // capped at DataBufferSize; for example, index 0x1FFF gives 0x2000 bytes.
  if (!MainForm) return DataBufferSize;
  return std::min<long long>(MainForm->LoadedLastIndex + 1, DataBufferSize);
}
}  // namespace

void THoltekOTP1::SetLine(int n) { SetReg12Flag(n); }
void THoltekOTP1::ClearLine(int n) { SetReg12(n); }

// VPP is dropped before VCC.
void THoltekOTP1::Release() {
  Ep3->SelectVppPin(0);
  Ep3->SelectVccPin(0);
}

THoltekOTP1::THoltekOTP1(QWidget* parent) : TFamilyWindow(parent) {
  setWindowTitle("HOLTEK OTP MCU");
  NotConnectedText = "Not find device!";
  AddressFormat = "%04x";
  CancelBtn->hide();

  ButtonColumn buttons(this);
  ReadToFile = buttons.Add("Read ");
  Blank = buttons.Add("Blank");
  Write = buttons.Add("Programe");
  Verify = buttons.Add("Verify");
  OptionMsg = buttons.Add("Option");
  Security = buttons.Add("Security");
  Button1 = buttons.Add("ID");
  FileInfo = buttons.Add("File");

  StaticText1 = new QLabel("Option ", this);
  StringGrid1 = new QTableWidget(16, 2, this);
  StringGrid1->horizontalHeader()->hide();
  StringGrid1->verticalHeader()->hide();
  // Cells are read-only; OptionMsgClick is the only writer.
  StringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // All 32 words at a glance, no scrolling.
  StringGrid1->verticalHeader()->setDefaultSectionSize(18);
  StringGrid1->horizontalHeader()->setDefaultSectionSize(80);
  // Two 80 px columns and sixteen 18 px rows, plus 4 px for the frame.
  StringGrid1->setFixedSize(2 * 80 + 4, 16 * 18 + 4);
  StringGrid1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  StringGrid1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  for (int r = 0; r < 16; ++r)
    for (int c = 0; c < 2; ++c) StringGrid1->setItem(r, c, new QTableWidgetItem);

  GroupBox2 = new QGroupBox("Run item", this);
  CheckColumn run(GroupBox2);
  CheckBoxBlank = run.Add("Blank", true);
  CheckBoxWrite = run.Add("Programe", true);
  CheckBoxVer = run.Add("Verify", true);
  // Protecting a one-time chip is for the user to tick.
  CheckBoxSec = run.Add("Security", false);
  Button2 = new QPushButton("Run", GroupBox2);
  run.Layout->addWidget(Button2);

  auto* grid = new QGridLayout(this);
  grid->addWidget(buttons.Widget, 0, 0, 2, 1);
  grid->addWidget(StaticText1, 0, 1);
  grid->addWidget(StringGrid1, 1, 1);
  grid->addWidget(GroupBox2, 0, 2, 2, 1);
  grid->addWidget(Edit6, 2, 0);
  grid->addWidget(Edit7, 2, 1, 1, 2);
  grid->addWidget(Msg, 3, 0, 1, 3);
  grid->addWidget(RdBar, 4, 0, 1, 3);

  connect(ReadToFile, &QPushButton::clicked, this, &THoltekOTP1::ReadToFileClick);
  connect(Blank, &QPushButton::clicked, this, &THoltekOTP1::BlankClick);
  connect(Write, &QPushButton::clicked, this, &THoltekOTP1::WriteClick);
  connect(Verify, &QPushButton::clicked, this, &THoltekOTP1::VerifyClick);
  connect(OptionMsg, &QPushButton::clicked, this, &THoltekOTP1::OptionMsgClick);
  connect(Security, &QPushButton::clicked, this, &THoltekOTP1::SecurityClick);
  connect(Button1, &QPushButton::clicked, this, &THoltekOTP1::Button1Click);
  connect(FileInfo, &QPushButton::clicked, this, &THoltekOTP1::FileInfoClick);
  connect(Button2, &QPushButton::clicked, this, &THoltekOTP1::Button2Click);
  InitDeviceTable();
}

void THoltekOTP1::InitDeviceTable() {
  Devices.Fill(kRows);
  Edit7->setText(QString::fromUtf8(Devices[SelectedDeviceIndex].Name).mid(2));
}

void THoltekOTP1::StartSession() {
  InitDeviceTable();
  if (!ProgrammerConnected()) return;
  Ep3->ResetPinSetup();
  if (!AcceptSelectedRow()) return;
  // Without a size there is nothing to program, without a ground pin the
  // chip floats; a level of 0 or below is no level and takes the default.
  ParamReader params(*this, [](const char* key) { return std::max(DevParam(key), 0); });
  int words = 0, gnd = 0, vcc = 0;
  // fla= and gnd= default to 0, below their minimum of 1, so they must be given. vcc= falls back
  // to kDefaultVcc and must lie between 2000 and 6500. Any failure ends the start before the
  // bitstream is loaded.
  if (!params.Level("fla=", 0, 1, kMaxWords, words) || !params.Level("gnd=", 0, 1, 48, gnd) ||
      !params.Level("vcc=", kDefaultVcc, 2000, 6500, vcc))
    return;
  OwnBitstream = Row().Bitstream;
  LoadBitstream(OwnBitstream);
  for (const Package& p : kPackages)
    if (DeviceTitle.find(p.name) != std::string::npos) ShowPlaceDiagram(p.firstRow, p.pins, 0, 0);
  // The extent stays as it is: an ".OTP" file's length is the file's, and
  // Read sets it to the image it builds.
  OpenBufferAtExtent(*this, FileWin ? FileWin->LastAddress : 0xFFFF);
  Edit7->setText(QString::fromStdString(SelectedDeviceName));
  // fla= counts words and CodeBytes counts bytes, so 4096 words give 8192.
  CodeBytes = words * 2;
  GndPin = gnd & 0xFF;
  VccLevel = vcc;
  AfterBitstreamReload();
}

void THoltekOTP1::AfterBitstreamReload() {
  Ep3->SelectGndPin(GndPin);
  Ep3->SetVcc(VccLevel);
  Ep3->SetVpp(kVpp);
}

// --- the chip's protocol ---------------------------------------------------------------

int THoltekOTP1::EnterProgramMode() {
  // OpAbort is cleared on every entry, so only this operation's failures are left in it.
  OpAbort = 0;
  if (!ContactCheck()) return 0;
  SetLine(LineIdle);
  ClearLine(LineOut);
  SetLine(LineStrobe);
  UsbFlush();
  Ep3->SelectVccPin(Row().VccPin);
  // Waits 11 × 10 ms = 110 ms after VCC before VPP is applied.
  for (int k = 0; k < 11; ++k) Ep3->Pause10ms();
  Ep3->SelectVppPin(Row().VppPin);
  if (!Ep3->CheckCurrent()) return 0;
  UsbPut3(0, 0, 0);
  ClearLine(LineIdle);
  ClearLine(LineOut);
  UsbFlush();
  return 1;
}

void THoltekOTP1::SendAddress(int area, int address) {
  // Up to FourNibbleLimit bytes of code, the address takes 4 nibbles with the area at bit 14;
  // above that it takes 5 nibbles with the area at bit 18. Example: area 1, address 0x10, 4
  // nibbles: v = 0x4010, sent as 0x10, 0x01, 0x40, 0x04, whose low nibbles run 0, 1, 0, 4.
  const bool four = CodeBytes <= FourNibbleLimit;
  unsigned v = static_cast<unsigned>(address) | static_cast<unsigned>(area) << (four ? 14 : 18);
  for (int n = four ? 4 : 5; n > 0; --n, v >>= 4) SendNibble(static_cast<int>(v & 0xFF));
  Ep3->Pause100us();
  UsbFlush();
}

void THoltekOTP1::SendWord(int word) {
  // Sends four nibbles, lowest first; each port write is (word >> 4n) & 0xFF.
  for (int n = 0; n < 4; ++n) {
    Ep3->WritePort(DataPort, (word >> (4 * n)) & 0xFF);
    ClearLine(LineStrobe);
    Ep3->Pause30us();
    // The last nibble's strobe is the programming time.
    if (n == 3)
      for (int k = 0; k < 5; ++k) Ep3->Pause100us();
    SetLine(LineStrobe);
  }
  // After the data nibbles, four strobes with LineOut high finish the word.
  SetLine(LineOut);
  for (int k = 0; k < 4; ++k) Strobe();
  ClearLine(LineOut);
  UsbFlush();
}

bool THoltekOTP1::ReadBlock(unsigned char* d) {
  // 64 strobed samples fill one 64-byte reply, two samples per byte: the first gives the low
  // nibble, the second the high. Shifting by 4 and casting to a byte keeps only the second
  // sample's low nibble, so samples 0x0C, 0x03 give 0x3C.
  for (int k = 0; k < 2 * kBlockBytes; ++k) {
    ClearLine(LineStrobe);
    UsbPut1(PortSample);
    SetLine(LineStrobe);
  }
  unsigned char s[64];
  if (!UsbTryRead64(s)) return FailShortRead();
  for (int i = 0; i < kBlockBytes; ++i) d[i] = static_cast<unsigned char>(s[2 * i + 1] << 4 | (s[2 * i] & 0x0F));
  return true;
}

int THoltekOTP1::ParseOtpFile() {
  // ParseFault is set on every call, success or not. The layout fields are copied only on success,
  // so a failed parse leaves the previous RomStart to OptData in place.
  const otp::Parsed p = otp::Parse(DataBuffer, ImageSize());
  ParseFault = QString::fromStdString(otp::Describe(p));
  if (p.fault != otp::Fault::None) return 0;
  layout_ = p.layout;
  RomStart = static_cast<int>(layout_.RomStart);
  RomEnd = static_cast<int>(layout_.RomEnd);
  RomData = static_cast<int>(layout_.RomData);
  OptStart = static_cast<int>(layout_.OptStart);
  OptEnd = static_cast<int>(layout_.OptEnd);
  OptData = static_cast<int>(layout_.OptData);
  return 1;
}

int THoltekOTP1::RomBytes() const {
  // The ROM record's length rounded down to whole words and capped at CodeBytes; for example, a
  // 0x1001-byte record on a 0x800-byte chip gives 0x800.
  return static_cast<int>(std::min<long long>(CodeBytes, (layout_.RomEnd - layout_.RomStart) & ~1LL));
}

int THoltekOTP1::OptionBytes() const {
  // At most 64 bytes, the 32 option words.
  return static_cast<int>(std::min<long long>(2 * kOptionWords, layout_.OptEnd - layout_.OptStart));
}

bool THoltekOTP1::TakeImage() {
  if (!FileWin) {
    OpAbort = 1;
    platform::ShowBox(kNoBuffer);
    return false;
  }
  // The records' words must land in the chip's memory and option area: an
  // address past them would spill into the area bits of the address.
  const bool fits = ParseOtpFile() == 1 && layout_.RomStart >= 0 && layout_.OptStart >= 0 &&
                    layout_.RomStart + RomBytes() / 2 <= CodeBytes / 2 &&
                    layout_.OptStart + kLastOptionWord + 1 <= kOptionWords;
  if (fits) return true;
  OpAbort = 1;
  // The dialog gives the system's words, the message line what does not fit.
  SetMessage(ParseFault.isEmpty() ? QString(kOutsideChip) : ParseFault);
  platform::Dialogs().MessageDlg(kUnsuitable, platform::DlgType::Warning, platform::mbOK);
  return false;
}

bool THoltekOTP1::OpenArea(int area, int address) {
  if (!EnterProgramMode()) return false;
  ClearLine(LineIdle);
  ClearLine(LineOut);
  SendAddress(area, address);
  return true;
}

bool THoltekOTP1::ReadOptions(unsigned char* d, int blocks, int first) {
  if (!OpenArea(AreaOption, first)) return false;
  SetLine(LineOut);
  for (int b = 0; b < blocks; ++b)
    if (!ReadBlock(d + b * kBlockBytes)) return false;
  return true;
}

bool THoltekOTP1::Erased(const unsigned char* d, int bytes, int highMask, int at) {
  // Checks each pair as a word: the low byte must be 0 and the high byte's masked bits 0. On
  // failure an at of 0 or more shows the failing byte address at + i in Edit6; -1 shows no
  // address.
  for (int i = 0; i < bytes; i += 2) {
    if (d[i] == kErased && (d[i + 1] & highMask) == kErased) continue;
    if (at >= 0) ShowAddress(Edit6, at + i);
    SetMessage(kBlankError);
    OpAbort = 1;
    return false;
  }
  return true;
}

// --- handlers ------------------------------------------------------------------------------

void THoltekOTP1::ReadToFileClick() {
  Operation op(*this);
  if (!op) return;
  // The image goes into the hex buffer window, which a JEDEC load may have
  // replaced; a new one must not blank what it is about to show.
  OpenBufferKeepingData();
  SetMessage("Reading...");
  if (!EnterProgramMode()) return;
  // romData is the buffer offset that otp::BeginReadImage returns; the chip's words are read into
  // the buffer from there on.
  const long long romData = otp::BeginReadImage(DataBuffer, CodeBytes);
  SendAddress(AreaProgram, 0);
  Ep3->Pause100us();
  SetLine(LineOut);
  Ep3->Pause100us();
  RomStart = 0;
  RomData = static_cast<int>(romData);
  int off = 0;
  // Reads whole 32-byte blocks. When CodeBytes is not a multiple of 32 the last block overruns it,
  // so 100 code bytes end with off = 128.
  for (; off < CodeBytes; off += kBlockBytes) {
    ShowProgress(off);
    if (!ReadBlock(DataBuffer + romData + off)) return;
  }
  const long long e = romData + off;
  SetLine(LineIdle);
  Release();
  OptData = static_cast<int>(otp::EndReadRomRecord(DataBuffer, e));
  if (!EnterProgramMode()) return;
  ClearLine(LineIdle);
  ClearLine(LineOut);
  OptStart = 0;
  OptEnd = otp::kReadOptionBytes;
  SendAddress(AreaOption, 0);
  SetLine(LineOut);
  // Both blocks of option words come from the chip; the record holds the
  // bytes it announces (words 0 to 15), so the saved file ends with them.
  unsigned char upperWords[kBlockBytes];
  if (!ReadBlock(DataBuffer + OptData) || !ReadBlock(upperWords)) return;
  // OptData + 31, because kReadOptionBytes is 32 by the static_assert above.
  const int last = OptData + otp::kReadOptionBytes - 1;
  if (FileWin) {
    FileWin->SetLastAddress(last);
    FileWin->HoldsLoadedFile = false;
  }
  // The buffer now holds this image as a load of its file would.
  if (MainForm) MainForm->LoadedLastIndex = last;
  ShowProgress(last + 1);
  SetLine(LineIdle);
  Release();
  op.Done("OK");
  if (FileWin) FileWin->ShowBuffer();
  show();
  // The option display runs only when OpAbort is still 0, and it opens the chip again for its own
  // read.
  if (OpAbort == 0) OptionMsgClick();
}

void THoltekOTP1::BlankClick() {
  Operation op(*this);
  if (!op) return;
  SetMessage("Blank...");
  unsigned char block[kBlockBytes];
  if (!ReadOptions(block, 1)) return;
  SetLine(LineIdle);
  Release();
  // Option words 0-15: the one block read.
  if (!Erased(block, kBlockBytes, 0xFF, -1)) return;
  if (!OpenArea(AreaProgram, 0)) return;
  SetLine(LineOut);
  for (int off = 0; off < CodeBytes; off += kBlockBytes) {
    ShowProgress(off);
    if (!ReadBlock(block)) return;
    // The last block may be partial: at off 96 with CodeBytes 100 only 4 bytes are checked.
    if (!Erased(block, std::min(kBlockBytes, CodeBytes - off), kWordHighMask, off)) {
      SetLine(LineIdle);
      Release();
      return;
    }
  }
  SetLine(LineIdle);
  Release();
  OpAbort = 0;
  ShowProgress(CodeBytes);
  op.Done("OK");
}

void THoltekOTP1::WriteClick() {
  Operation op(*this);
  if (!op || !TakeImage()) return;
  SetMessage("Programming...");
  if (!OpenArea(AreaProgram, RomStart)) return;
  const int bytes = RomBytes();
  // One address is sent for the whole run; the words then follow back to back with no address
  // between them.
  for (int i = 0; i < bytes; i += 2) {
    if ((i & kProgressFlushMask) == 0) {
      ShowProgress(i);
      UsbFlush();
    }
    SendWord(Word(DataBuffer, RomData + i));
  }
  SetLine(LineOut);
  SetLine(LineIdle);
  UsbFlush();
  ShowProgress(CodeBytes);
  Release();
  if (!OpenArea(AreaOption, OptStart + kFirstOptionWord)) return;
  // Stops after word 15, or earlier when the record lacks word j's high byte: with OptionBytes()
  // 20, j runs from 1 to 9.
  for (int j = kFirstOptionWord; j <= kLastOptionWord && 2 * j + 1 < OptionBytes(); ++j)
    SendWord(Word(DataBuffer, OptData + 2 * j));
  SetLine(LineOut);
  SetLine(LineIdle);
  UsbFlush();
  ShowProgress(CodeBytes);
  Release();
  op.Done("OK");
}

void THoltekOTP1::VerifyClick() {
  Operation op(*this);
  if (!op || !TakeImage()) return;
  SetMessage(QString::fromUtf8("校对..."));
  if (!OpenArea(AreaProgram, RomStart)) return;
  SetLine(LineOut);
  const int bytes = RomBytes();
  unsigned char block[2 * kBlockBytes];
  for (int off = 0; off < bytes; off += kBlockBytes) {
    ShowProgress(off);
    if (!ReadBlock(block)) return;
    // Only the file's high byte is masked to 6 bits; the chip's byte must match that masked value
    // exactly.
    for (int k = 0; 2 * k < kBlockBytes && off + 2 * k < bytes; ++k) {
      const unsigned char* want = DataBuffer + RomData + off + 2 * k;
      if (want[0] == block[2 * k] && (want[1] & kWordHighMask) == block[2 * k + 1]) continue;
      SetMessage(QString::fromUtf8("校对Code出错！"));
      SetLine(LineIdle);
      Release();
      OpAbort = 1;
      return;
    }
  }
  SetLine(LineIdle);
  Release();
  // block holds 64 bytes, the two option blocks read from OptStart.
  if (!ReadOptions(block, 2, OptStart)) return;
  ClearLine(LineOut);
  SetLine(LineIdle);
  Release();
  // Compares bytes 2 to 31, which are words 1 to 15, and none past the record's length; "No:"
  // shows the byte index n.
  for (int n = 2 * kFirstOptionWord; n < 2 * (kLastOptionWord + 1) && n < OptionBytes(); ++n) {
    if (DataBuffer[OptData + n] == block[n]) continue;
    SetMessage(QString::fromUtf8("校对Option出错！ No:") + QString::number(n));
    OpAbort = 1;
    return;
  }
  ShowProgress(CodeBytes);
  op.Done("OK");
  if (!op.WriteFailed()) OpAbort = 0;
}

void THoltekOTP1::OptionMsgClick() {
  Operation op(*this);
  if (!op) return;
  unsigned char words[2 * kOptionWords];
  if (!ReadOptions(words, 2)) return;
  SetLine(LineIdle);
  Release();
  char text[16];
  // The left column shows words 0 to 15 and the right column words 16 to 31, each formatted with
  // the label printed before it.
  for (int i = 0; i < 16; ++i) {
    std::snprintf(text, sizeof text, "%02x: %04x", i, Word(words, 2 * i));
    StringGrid1->item(i, 0)->setText(text);
    std::snprintf(text, sizeof text, "%02x: %04x", 0x20 + i, Word(words, 2 * (16 + i)));
    StringGrid1->item(i, 1)->setText(text);
  }
  op.Done((words[0] & kProtected) ? "This is a protected chip!" : "OK");
}

void THoltekOTP1::SecurityClick() {
  Operation op(*this);
  if (!op) return;
  if (!OpenArea(AreaOption, 0)) return;
  // Option word 0 gets only the protection bit; the area is then read back, and bit 0 of byte 0
  // decides the result.
  SendWord(kProtected);
  SetLine(LineOut);
  SetLine(LineIdle);
  Release();
  unsigned char block[kBlockBytes];
  if (!ReadOptions(block, 1)) return;
  ClearLine(LineOut);
  SetLine(LineIdle);
  Release();
  if (block[0] & kProtected) {
    op.Done("OK");
    if (!op.WriteFailed()) OpAbort = 0;
    return;
  }
  SetMessage("Unsuccessful!");
  OpAbort = 1;
}

void THoltekOTP1::Button1Click() {
  Operation op(*this);
  if (!op) return;
  // Same opening as EnterProgramMode, but without the 110 ms wait between VCC and VPP.
  OpAbort = 0;
  if (!ContactCheck()) return;
  SetLine(LineIdle);
  ClearLine(LineOut);
  SetLine(LineStrobe);
  UsbFlush();
  Ep3->SelectVccPin(Row().VccPin);
  Ep3->SelectVppPin(Row().VppPin);
  if (!Ep3->CheckCurrent()) return;
  UsbPut3(0, 0, 0);
  SetLine(LineOut);
  ClearLine(LineIdle);
  UsbPut3(0, 0, 0);
  UsbFlush();
  for (int k = 0; k < 8; ++k) {
    ClearLine(LineStrobe);
    Ep3->Pause30us();
    UsbPut1(PortSample);
    SetLine(LineStrobe);
  }
  SetLine(LineIdle);
  ClearLine(LineOut);
  UsbFlush();
  if (!UsbTryRead64(UsbReply)) {
    FailShortRead();
    return;
  }
  int id = 0;
  // Bit 0 of each of the 8 samples, least significant first: samples 1, 0, 1, 1, 0, 1, 0, 1 give
  // 0xAD, the only value reported as OK.
  for (int k = 0; k < 8; ++k) id |= (UsbReply[k] & 1) << k;
  char text[32];
  std::snprintf(text, sizeof text, id == 0xAD ? "%02x OK" : "%02x,type error", id);
  Release();
  op.Done(text);
}

void THoltekOTP1::FileInfoClick() {
  // Parses the loaded image only, without touching the chip, and shows the ROM and option bounds
  // in hex.
  if (ParseOtpFile() == 1) {
    char text[64];
    std::snprintf(text, sizeof text, "OK,ROM:%08x,%08x,OPTION:%08x,%08x", RomStart, RomEnd, OptStart, OptEnd);
    SetMessage(text);
    return;
  }
  SetMessage(kNotOtp);
  platform::Dialogs().MessageDlg(kLoadHint, platform::DlgType::Information, platform::mbOK);
}

void THoltekOTP1::Button2Click() {
  RunTable table;
  // For each chip the ticked steps run in this order: Blank, Program, Verify, Security.
  table.steps = {{CheckBoxBlank, [this] { BlankClick(); }},
                 {CheckBoxWrite, [this] { WriteClick(); }},
                 {CheckBoxVer, [this] { VerifyClick(); }},
                 {CheckBoxSec, [this] { SecurityClick(); }}};
  table.opener = PassOpener::WaitBeforeEachPass;
  table.needsBufferWindow = CheckBoxWrite;
  table.noBufferText = QString::fromUtf8(kNoBuffer);
  table.successText = "OK";
  Run(table);
}

std::vector<FormatText> THoltekOTP1::FormatTexts() const {
  // Each format text and its argument kinds match one of the snprintf texts above.
  return {{"address", "%04x", "i"},
          {"option", "%02x: %04x", "ii"},
          {"id", "%02x OK", "i"},
          {"wrong id", "%02x,type error", "i"},
          {"file", "OK,ROM:%08x,%08x,OPTION:%08x,%08x", "iiii"}};
}
