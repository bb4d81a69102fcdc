/*
 * Provides the shared 8051 programming window: it lays out the operation buttons, the Run group
 * and an option column, and connects the seven operation buttons and Run to virtual handlers that
 * a device window overrides. StartSession picks the package from the device title, loads its
 * design, copies its pins into the socket globals, opens the buffer window and sets the start
 * levels. The hardware helpers queue address, mode and control-pin changes through Ep3. The walks
 * read, blank-check or verify the chip in 256-byte replies against DataBuffer, while the program
 * loops step the address around the window's ProgramByte. The signature check and Run call the
 * window's IDClick and click handlers, and OpAbort is the shared flag these steps set when they
 * fail or refuse.
 */
#include "families/mcs51/Mcs51Frame.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>

#include "app/MainForm.h"
#include "buffer/DataBuffer.h"
#include "buffer/FileWin.h"
#include "devicelist/RadioGroup.h"
#include "families/kit/BlockWalker.h"
#include "devicelist/Selection.h"
#include "families/kit/StoredInBuffer.h"
#include "link/Ep3.h"
#include "link/LinkGlobals.h"
#include "link/UsbCmd.h"
#include "link/UsbTransport.h"
#include "platform/Dialogs.h"
#include "protocol/CommandBytes.h"

namespace {

const char* const OtpEraseText = "OTP device: no erase!";

}  // namespace

TMcs51Frame::TMcs51Frame(QWidget* parent) : TFamilyWindow(parent) {
  AddressFormat = "%04x";
  CancelBtn->hide();
  Msg->clear();
  // Erase starts disabled; StartControls enables it only for a row whose Otp is 0.
  Edit6->clear();
  Edit7->clear();
  Read1 = new QPushButton("Read", this);
  Blank = new QPushButton("Blank", this);
  Erase = new QPushButton("Erase", this);
  Erase->setEnabled(false);
  Verify = new QPushButton("Verify", this);
  Write = new QPushButton("Programe", this);
  Secrity = new QPushButton("Security", this);
  ID = new QPushButton("MFG", this);
  GroupBox1 = new QGroupBox("Run item", this);
  CheckBox1 = new QCheckBox("Erase", GroupBox1);
  CheckBox2 = new QCheckBox("Blank", GroupBox1);
  CheckBox3 = new QCheckBox("Programe", GroupBox1);
  CheckBox4 = new QCheckBox("Verify", GroupBox1);
  CheckBox5 = new QCheckBox("Security", GroupBox1);
  Button1 = new QPushButton("Run", GroupBox1);
  for (QCheckBox* box : {CheckBox1, CheckBox2, CheckBox3, CheckBox4, CheckBox5}) box->setChecked(true);
  RadioGroup1 = new TRadioGroup("Security mode", 3, this);

  auto* runLayout = new QVBoxLayout(GroupBox1);
  for (QWidget* w : std::initializer_list<QWidget*>{CheckBox1, CheckBox2, CheckBox3, CheckBox4, CheckBox5, Button1})
    runLayout->addWidget(w);
  auto* grid = new QGridLayout(this);
  int row = 0;
  for (QPushButton* b : {Read1, Blank, Erase, Verify, Write, Secrity, ID}) grid->addWidget(b, row++, 0);
  grid->addWidget(CancelBtn, row++, 0);
  // CancelBtn stays in the grid although it is hidden, so row ends at 8, past the seven buttons.
  // The Run group spans rows 0 to 7, and the text fields and bar go below it.
  grid->addWidget(GroupBox1, 0, 1, row, 1);
  auto* options = new QWidget(this);
  optionColumn_ = new QVBoxLayout(options);
  optionColumn_->setContentsMargins(0, 0, 0, 0);
  optionColumn_->addWidget(RadioGroup1);
  // The stretch is the column's last item; AddOptionGroup inserts at count() - 1 so that added
  // groups stay above it.
  optionColumn_->addStretch();
  grid->addWidget(options, 0, 2, row, 1);
  grid->addWidget(Edit7, row, 0, 1, 3);
  grid->addWidget(Edit6, row + 1, 0);
  grid->addWidget(Msg, row + 1, 1, 1, 2);
  grid->addWidget(RdBar, row + 2, 0, 1, 3);
  grid->setSizeConstraint(QLayout::SetFixedSize);

  connect(Read1, &QPushButton::clicked, this, [this] { ReadRom(); });
  connect(Blank, &QPushButton::clicked, this, [this] { BlankClick(); });
  connect(Erase, &QPushButton::clicked, this, [this] { EraseClick(); });
  connect(Verify, &QPushButton::clicked, this, [this] { VerifyClick(); });
  connect(Write, &QPushButton::clicked, this, [this] { WriteClick(); });
  connect(Secrity, &QPushButton::clicked, this, [this] { SecrityClick(); });
  connect(ID, &QPushButton::clicked, this, [this] { IDClick(); });
  connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
}

void TMcs51Frame::AddOptionGroup(QWidget* group) { optionColumn_->insertWidget(optionColumn_->count() - 1, group); }

void TMcs51Frame::ReplaceRadioGroup1(const char* title, std::initializer_list<const char*> items, int chosen) {
  // Deleting the old group takes it out of the layout, so its index is read first. If the old
  // group is not in the column (-1), the new one goes to the top.
  const int at = optionColumn_->indexOf(RadioGroup1);
  delete RadioGroup1;
  RadioGroup1 = new TRadioGroup(QString::fromUtf8(title), static_cast<int>(items.size()), this);
  SetChoices(RadioGroup1, title, items, chosen);
  optionColumn_->insertWidget(at < 0 ? 0 : at, RadioGroup1);
}

// --- start ----------------------------------------------------------------------------

bool TMcs51Frame::IsPlcc44(const std::string& title) {
  return title.find("*P44") != std::string::npos || title.find("*Q44") != std::string::npos;
}

const Mcs51Package& TMcs51Frame::ChosenPackage() const {
  // With TestsPackage false, a "*P44" title still gets the DIP40 design and pins.
  return TestsPackage && IsPlcc44(DeviceTitle) ? Plcc44 : Dip40;
}

void TMcs51Frame::StartSession() {
  if (!ProgrammerConnected()) return;
  Ep3->ResetPinSetup();
  // The table is filled before AdaptRow and AcceptSelectedRow, which work on its rows; either one
  // returning false ends the start with nothing loaded.
  InitDeviceTable();
  if (!AdaptRow() || !AcceptSelectedRow()) return;
  const Mcs51Package& package = ChosenPackage();
  // The design goes in before the socket globals name its pins.
  OwnBitstream = package.bitstream;
  LoadBitstream(OwnBitstream);
  TakeSocketSetUp(package);
  Edit7->setText(DeviceLabel());
  // A window without a connection text leaves the form's.
  if (*ConnectedText) SetMessage(QString::fromUtf8(ConnectedText));
  if (MainForm)
    MainForm->FileNew();
  else
    OpenBufferWindow(false);
  show();
  raise();
  if (FileWin) {
    // The buffer window exists only after FileNew or OpenBufferWindow, so its last address is set
    // here from the chosen row.
    FileWin->SetLastAddress(RowLastAddress());
    FileWin->ShowBuffer();
  }
  // StartControls runs before StartLevels, so a window that only sets levels can leave
  // StartControls empty.
  StartControls();
  StartLevels();
}

void TMcs51Frame::TakeSocketSetUp(const Mcs51Package& package) {
  SocketGndPin = package.gndPin;
  SocketVccPin = package.vccPin;
  SocketVppPin = package.vppPin;
  ContactMaskLo = package.maskLo;
  ContactMaskHi = package.maskHi;
}

QString TMcs51Frame::DeviceLabel() const { return QString::fromStdString(DeviceTitle); }

void TMcs51Frame::StartControls() {
  Erase->setEnabled(Row().Otp == 0);
  CheckBox1->setEnabled(Row().Otp == 0);
}

void TMcs51Frame::StartLevels() {
  // Only the levels are programmed here (VCC 5000 mV, VPP 12000 mV); the VCC and VPP pins are
  // chosen later by each operation.
  Ep3->SelectGndPin(SocketGndPin);
  Ep3->SetVcc(5000);
  Ep3->SetVpp(12000);
}

// --- hardware helpers ------------------------------------------------------------------

void TMcs51Frame::SetAddress(int address) {
  LowAddress = static_cast<std::uint8_t>(address & 0xFF);
  Ep3->WritePort(Mcs51Bits::AddressPort, LowAddress);
  // Bit b of AddressPins carries address bit 8 + b. For example, 0x1234 puts 0x34 on the port, and
  // with five pins only A9 and A12 take a set bit (0x12 = 10010b).
  for (std::size_t bit = 0; bit < AddressPins.size(); ++bit) SetPin(address & (0x100 << bit), AddressPins[bit]);
}

void TMcs51Frame::NextAddress() {
  // LowAddress wraps from 0xFF to 0x00 without touching the high pins, so callers must call
  // SetAddress again at each 256-byte boundary, as the program loops do.
  ++LowAddress;
  Ep3->WritePort(Mcs51Bits::AddressPort, LowAddress);
}

void TMcs51Frame::SetMode(const Mcs51Mode& mode) {
  for (std::size_t i = 0; i < ModePins.size(); ++i) {
    // A level of -1 leaves the pin as it was. A ModePins entry of 0 marks no pin, which is why the
    // unused trailing entries are skipped.
    if (mode.levels[i] < 0 || ModePins[i] <= 0) continue;
    SetPin(mode.levels[i], ModePins[i]);
  }
}

void TMcs51Frame::IdleControlPins() {
  Ep3->PinHigh(RstPin);
  Ep3->PinLow(PsenPin);
  Ep3->PinHigh(ProgPin);
  Ep3->PinHigh(EaVppPin);
}

void TMcs51Frame::SuppliesOff() {
  Ep3->SelectVppPin(0);
  Ep3->SelectVccPin(0);
}

void TMcs51Frame::ResetPulse() {
  Ep3->SelectGndPin(SocketGndPin);
  Ep3->SelectVccPin(SocketVccPin);
  Ep3->PinHigh(RstPin);
  // RST is left low after the pulse.
  Ep3->PinLow(RstPin);
}

void TMcs51Frame::SetBusWithXtal(int mode) {
  Ep3->SetBusMode(mode);
  Ep3->SetPinControl(18, 1);
  Ep3->SetPinControl(XtalPin, 1);
}

void TMcs51Frame::EnterReadMode(const Mcs51Mode& mode) {
  Ep3->SetBusMode(7);
  IdleControlPins();
  SetMode(mode);
  SetAddress(0);
  UsbFlush();
}

void TMcs51Frame::ClockChip() {
  SetBusWithXtal(7);
  Ep3->SelectClockPin(XtalPin);
  Ep3->SelectVppPin(0);
  IdleControlPins();
  UsbFlush();
}

void TMcs51Frame::StrobeFlashByte(std::uint8_t data, int waits, void (*pause)()) {
  UsbPut2(Mcs51Bits::DataOut, data);
  // Pin 28 is P2.7 in ModePins; the data byte is queued before it, so it is on the port before the
  // PROG pulse.
  Ep3->PinHigh(28);
  Ep3->PinLow(ProgPin);
  Ep3->Pause100us();
  Ep3->PinHigh(ProgPin);
  for (int i = 0; i < waits; ++i) pause();
  Ep3->PinLow(28);
}

void TMcs51Frame::SetLockBitPins(int lockBit) {
  // lockBit indexes LockBitLevels and must be 0 to 2. For example, 1 gives P2.7 high, P3.6 low and
  // P3.7 low.
  SetPin(LockBitLevels[lockBit][0], 28);
  SetPin(LockBitLevels[lockBit][1], 16);
  SetPin(LockBitLevels[lockBit][2], 17);
}

void TMcs51Frame::SetChoices(TRadioGroup* group, const char* title, std::initializer_list<const char*> items,
                             int chosen) {
  group->setTitle(QString::fromUtf8(title));
  int i = 0;
  // Items are set from index 0, so the group must have at least as many items as the list.
  for (const char* item : items) group->SetItem(i++, QString::fromUtf8(item));
  group->SetItemIndex(chosen);
}

int TMcs51Frame::ContactGndPin() const { return SocketGndPin; }

std::uint64_t TMcs51Frame::ContactMask() const { return PinMask(ContactMaskLo, ContactMaskHi); }

std::uint64_t TMcs51Frame::Dip40Mask() const { return PinMask(Dip40.maskLo, Dip40.maskHi); }

bool TMcs51Frame::Confirmed(const char* text) {
  return platform::Dialogs().MessageDlg(text, platform::DlgType::Confirmation, platform::mbYes | platform::mbNo) ==
         platform::mrYes;
}

bool TMcs51Frame::NeedBufferWindow(const char* text) {
  // The box and OpAbort happen only when there is no buffer window.
  if (FileWin) return true;
  platform::ShowBox(text);
  OpAbort = 1;
  return false;
}

bool TMcs51Frame::ErasableRow() {
  if (Row().Otp == 0) return true;
  SetMessage(OtpEraseText);
  OpAbort = 1;
  return false;
}

// --- walks -------------------------------------------------------------------------------

int TMcs51Frame::WalkLimit() const {
  const int last = RowLastAddress();
  // For example, a row ending at 0x1FFF with a buffer window ending at 0x0FFF gives 0x0FFF.
  return FileWin ? std::min(last, FileWin->LastAddress) : last;
}

bool TMcs51Frame::ReadChip256(unsigned char* dest) {
  UsbPut1(Cmd::Reply256);
  UsbFlush();
  return ReadBlock(dest, BlockSize);
}

BlockWalk TMcs51Frame::ChipWalk() { return ChipWalkOf(BlockSize, BulkBlockRead(*this, [] { UsbPut1(Cmd::Reply256); })); }

BlockWalk TMcs51Frame::ChipWalkOf(int blockSize, std::function<bool(unsigned char*, int)> fetch) {
  return AreaWalkOf(0, RowLastAddress(), WalkLimit(), blockSize, std::move(fetch));
}

BlockWalk TMcs51Frame::AreaWalk(int first, int last, long long limit) {
  return AreaWalkOf(first, last, limit, BlockSize, BulkBlockRead(*this, [] { UsbPut1(Cmd::Reply256); }));
}

BlockWalk TMcs51Frame::AreaWalkOf(int first, int last, long long limit, int blockSize,
                                  std::function<bool(unsigned char*, int)> fetch) {
  BlockWalk walk;
  walk.region.start = first;
  walk.region.size = last - first + 1;
  walk.region.bufferOffset = first;
  walk.first = first;
  // Only the start of a block is bounded by limit, and the block is then read whole. With first 0,
  // last 0x1FFF, limit 0x0F10 and 256-byte blocks, 15 whole blocks plus the one at 0xF00 give last
  // 0xFFF. A limit below first gives an empty walk (last = first - 1). The long long arithmetic
  // avoids int overflow.
  walk.last = limit < first ? first - 1LL
                            : std::min<long long>(last, first + (limit - first) / blockSize * blockSize + blockSize - 1);
  walk.blockWords = blockSize;
  // Before each block's fetch, the progress bar moves, the full address is driven and a window may
  // switch a bank pin.
  walk.before = [this](long long a) {
    ShowProgress(a);
    SetAddress(static_cast<int>(a));
    AfterBlockAddress(static_cast<int>(a));
  };
  walk.fetch = std::move(fetch);
  return walk;
}

std::vector<BlockWalk> TMcs51Frame::ChipWalks() { return {ChipWalk()}; }

bool TMcs51Frame::ReadIntoBuffer() {
  StoredLast = -1;
  for (BlockWalk& walk : ChipWalks()) {
    walk.visit = StoreToBuffer(walk);
    if (!WalkBlocks(walk)) return false;
    // An empty walk leaves StoredLast unchanged, so it stays -1 when no walk read anything.
    if (walk.last >= walk.first)
      StoredLast = std::max(StoredLast, walk.region.BufferOffsetOf(walk.last) + walk.region.wordBytes - 1);
  }
  return true;
}

bool TMcs51Frame::ReadBlocks(bool vppOff) {
  if (!ReadIntoBuffer()) return false;
  ShowProgress(RowLastAddress());
  // VCC is switched off only after the whole read has passed; a failed read returns with the
  // supplies as they were.
  if (vppOff) Ep3->SelectVppPin(0);
  Ep3->SelectVccPin(0);
  SetMessage(Texts.readDone);
  ShowStoredInBuffer(StoredLast);
  show();
  return true;
}

bool TMcs51Frame::CompareBlocks(bool blank) {
  for (BlockWalk& walk : ChipWalks()) {
    // Rounds the check bound up to a whole block, which needs blockWords to be a power of two. A
    // bound of 0x2000 gives 0x1FFF, and a bound of 0x1000 gives 0xFFF, so the block starting at
    // the bound is left out.
    walk.last = std::min<long long>(walk.last, (CheckBound() - 1LL) | (walk.blockWords - 1));
    if (!CompareWalk(std::move(walk), blank, blank ? Texts.blankError : Texts.verifyError)) return false;
  }
  return true;
}

bool TMcs51Frame::CompareWalk(BlockWalk walk, bool blank, const char* text) {
  walk.visit = [this, blank, text](long long a, const unsigned char* data, int words) {
    for (int i = 0; i < words; ++i) {
      const std::uint8_t want = blank ? 0xFF : DataBuffer[a + i];
      // Blank compares every byte with 0xFF; Verify skips the addresses Verified rejects.
      if (data[i] == want || (!blank && !Verified(a + i))) continue;
      char shown[128];
      // The text receives the address, the expected byte and the chip byte; anything longer than
      // 127 characters is cut off.
      std::snprintf(shown, sizeof shown, text, static_cast<int>(a + i), want, data[i]);
      SetMessage(QString::fromUtf8(shown));
      OpAbort = 1;
      // The bar and the address stay at the failing byte.
      ShowProgress(a + i);
      CompareFailedSupplies(blank);
      return false;
    }
    return true;
  };
  return WalkBlocks(walk);
}

bool TMcs51Frame::BlankBlocks() { return CompareBlocks(true); }

bool TMcs51Frame::VerifyBlocks() { return CompareBlocks(false); }

void TMcs51Frame::VerifyFlash(const std::function<bool()>& enterProgramMode) {
  Operation op(*this);
  if (!op || !NeedBufferWindow()) return;
  SetMessage("Verify...");
  // A program-mode failure returns before VCC is set back to 5 V.
  if (!enterProgramMode()) return;
  EnterReadMode(at89flash::ReadCode);
  if (VerifyBlocks()) WalkPassed(Texts.verifyDone);
  Ep3->SetVcc(5000);
}

void TMcs51Frame::WalkPassed(const char* text) {
  SuppliesOff();
  SetMessage(QString::fromUtf8(text));
  OpAbort = 0;
  ShowProgress(RowLastAddress());
}

void TMcs51Frame::ProgramBlocks() {
  const int last = RowLastAddress();
  const int limit = WalkLimit();
  for (int a = 0; a <= last; ++a) {
    a = NextAreaStart(a);
    // The address pins and the progress bar are refreshed only where the low byte is 0. Between
    // those points NextAddress advances the port alone.
    if ((a & 0xFF) == 0) {
      UsbFlush();
      ShowProgress(a);
      SetAddress(a);
    }
    // The limit is tested after the boundary's address is driven, so a loop that stops at a block
    // start has already sent that address.
    if (a > limit) break;
    if ((a & 0xFF) == 0) AfterBlockAddress(a);
    ProgramByte(DataBuffer[a]);
    NextAddress();
  }
  UsbFlush();
  ShowProgress(last);
}

void TMcs51Frame::ProgramWholeBlocks() {
  const int last = RowLastAddress();
  // Blocks that start below the row's last address.
  ProgramPages(0, last - 1, BlockSize, nullptr);
  ShowProgress(last);
}

bool TMcs51Frame::ProgramPages(int first, int last, int pageSize, const std::function<void()>& afterPage) {
  const int limit = WalkLimit();
  // The failure count is compared with its value at the start, so failures left from earlier
  // operations do not stop this loop.
  const unsigned failuresAtStart = UsbWriteFailures;
  for (int p = first; p <= last && p <= limit; p += pageSize) {
    ShowProgress(p);
    SetAddress(p);
    // Pages are written whole even when the buffer window's end falls inside one.
    for (int i = 0; i < pageSize; ++i) {
      ProgramByte(DataBuffer[p + i]);
      NextAddress();
    }
    if (afterPage) afterPage();
    UsbFlush();
    if (UsbWriteFailures != failuresAtStart) return false;
  }
  return true;
}

// --- signature -----------------------------------------------------------------------------

bool TMcs51Frame::ReadSignatureAt30h() {
  SetAddress(0);
  if (!ReadChip256(UsbReply)) return false;
  // One reply from address 0 holds the signature at offsets 30h to 32h.
  for (int i = 0; i < 3; ++i) ReadIdBytes[i] = UsbReply[0x30 + i];
  return true;
}

bool TMcs51Frame::ReadSignaturePages() {
  if (!ReadChip256(UsbReply)) return false;
  UsbFlush();
  for (int i = 0; i < 3; ++i) {
    SetAddress(i * 256);
    // Reply i is written from UsbReply + i, so it overwrites every earlier byte except those below
    // i. UsbReply[i] ends up as the byte at i * 256, and UsbReply needs room for 258 bytes.
    if (!ReadChip256(UsbReply + i)) return false;
  }
  for (int i = 0; i < 3; ++i) ReadIdBytes[i] = UsbReply[i];
  return true;
}

bool TMcs51Frame::SignatureCame() {
  IDClick();
  if (!RepliesLost()) return true;
  OpAbort = 1;
  return false;
}

int TMcs51Frame::CheckSignature() {
  if (!SignatureCame()) return 0;
  OpAbort = 0;
  SetMessage(QString::asprintf("R=(%02x,%02x)  S=(%02x,%02x)", ReadIdBytes[0], ReadIdBytes[1], ExpectedIdBytes[0],
                               ExpectedIdBytes[1]));
  // An expected first byte of 0 means the row has no signature to check, so any chip is accepted.
  if (ExpectedIdBytes[0] == 0) return 1;
  // Both bytes 0xFF get a separate confirmation; a No is a refusal rather than a failure.
  if (ReadIdBytes[0] == 0xFF && ReadIdBytes[1] == 0xFF) {
    if (Confirmed("可能已经加了密，\n继续吗?")) return 1;
    // A refusal, not a failure: Run goes on to its next step but counts no chip.
    Refuse();
    return 0;
  }
  // Only the first two signature bytes are compared.
  if (ReadIdBytes[0] == ExpectedIdBytes[0] && ReadIdBytes[1] == ExpectedIdBytes[1]) return 1;
  if (Confirmed("Typr Error!\nContinue?")) return 1;
  OpAbort = 1;
  return 0;
}

// --- Run -------------------------------------------------------------------------------------

RunTable TMcs51Frame::RunItems() {
  RunTable table;
  // The steps run in this order, each only when its check box is ticked.
  table.steps = {{CheckBox1, [this] { EraseClick(); }},
                 {CheckBox2, [this] { BlankClick(); }},
                 {CheckBox3, [this] { WriteClick(); }},
                 {CheckBox4, [this] { VerifyClick(); }},
                 {CheckBox5, [this] { SecrityClick(); }}};
  table.opener = PassOpener::WaitBeforeEachPass;
  table.successText = QString::fromUtf8(Texts.runDone);
  return table;
}

void TMcs51Frame::Button1Click() { Run(RunItems()); }
