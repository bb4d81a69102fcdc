/*
 * Builds the AVR window and carries out its chip operations on the chip image in DataBuffer, with
 * flash from 0 and the EEPROM data from EepromOffset. StartSession must accept a device row first,
 * because Row(), EepromOffset and every loop read that row. Each handler takes an Operation, then
 * Guard (EnterProgramMode, then the current check) and the window's primitives, which queue reads
 * that FetchReply collects 64 bytes at a time. The handler then switches VPP and VCC off and shows
 * its text. OpAbort is shared with Run, and RunItems lists the handlers in Run's order.
 */
#include "families/avr/AvrFrame.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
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
#include "devicelist/Selection.h"
#include "families/kit/StoredInBuffer.h"
#include "link/Ep3.h"
#include "link/LinkGlobals.h"
#include "link/Place.h"
#include "link/UsbCmd.h"
#include "platform/Dialogs.h"
#include "protocol/CommandBytes.h"

namespace {

const char* const NoBufferWindowText = "必须打开文件才能执行写操作！";
// Every reply request returns this many bytes, so the read and blank loops queue 32 flash words or
// 64 EEPROM bytes per reply.
constexpr int ReplyBytes = 64;
// Verify queues 16 words per reply and compares only the first 32 bytes of the 64 returned.
constexpr int VerifyChunk = 32;

}  // namespace

// The message edit, address edit, title edit, progress bar and Exit come from TFamilyWindow; this
// constructor only places them in its grid.
TAvrFrame::TAvrFrame(QWidget* parent) : TFamilyWindow(parent) {
  AddressFormat = "%04x";
  Note = new QLabel("File Buffer nnnnh=Data(EEPROM)0000h", this);
  Read1 = new QPushButton("Read", this);
  Blank = new QPushButton("Blank", this);
  Erase = new QPushButton("Erase", this);
  Verify = new QPushButton("Verify", this);
  Write = new QPushButton("Program", this);
  Secrity = new QPushButton("Security", this);
  RadioGroup1 = new TRadioGroup("Security Mode", 2, this);
  GroupBox1 = new QGroupBox("Fuse(Cheohed=0)", this);
  // SetFuseBoxes adds its boxes through GroupBox1->layout(), which Qt returns as null without this
  // layout.
  new QVBoxLayout(GroupBox1);
  ReadFuse = new QPushButton("Read Fuse", this);
  WtFuse = new QPushButton("Write Fuse", this);
  RdData = new QPushButton("Read Data", this);
  WrData = new QPushButton("Write Data", this);
  Speed = new QComboBox(this);
  Speed->setEditable(true);
  Button2 = new QPushButton("ID", this);
  GroupBox2 = new QGroupBox("Run Item", this);
  CheckBoxErase = new QCheckBox("Erase", GroupBox2);
  CheckBoxBlank = new QCheckBox("Blank", GroupBox2);
  CheckBoxWrite = new QCheckBox("Program", GroupBox2);
  CheckBoxVer = new QCheckBox("Verify", GroupBox2);
  CheckBoxrWrData = new QCheckBox("Write Data", GroupBox2);
  CheckBoxFuse = new QCheckBox("Write Fuse", GroupBox2);
  CheckBoxConfig = new QCheckBox("Security", GroupBox2);
  Button1 = new QPushButton("run", GroupBox2);
  auto* runLayout = new QVBoxLayout(GroupBox2);
  // All seven Run steps start ticked.
  for (QCheckBox* box :
       {CheckBoxErase, CheckBoxBlank, CheckBoxWrite, CheckBoxVer, CheckBoxrWrData, CheckBoxFuse, CheckBoxConfig}) {
    box->setChecked(true);
    runLayout->addWidget(box);
  }
  runLayout->addWidget(Button1);
  // RadioGroup1 was built with two items, so this two-item call keeps the group, which matters
  // because optionColumn_ is still null here and could not take a replacement.
  SetLockChoices("Security Mode", {"Security ", "No Write"});
  SetSpeedItems("Quick", {"Quit", "Slow", " "});

  auto* grid = new QGridLayout(this);
  int row = 0;
  for (QPushButton* b : {Read1, Blank, Erase, Verify, Write, Secrity, Button2}) grid->addWidget(b, row++, 0);
  for (QPushButton* b : {ReadFuse, WtFuse, RdData, WrData}) grid->addWidget(b, row++, 0);
  grid->addWidget(Speed, row++, 0);
  grid->addWidget(CancelBtn, row++, 0);
  // With 7 + 4 buttons, Speed and Exit, row is 13 here: the run group spans rows 0 to 12, Edit7
  // and Note go on row 13, Edit6 and Msg on 14, and RdBar on 15.
  grid->addWidget(GroupBox2, 0, 1, row, 1);
  auto* options = new QWidget(this);
  optionColumn_ = new QVBoxLayout(options);
  optionColumn_->setContentsMargins(0, 0, 0, 0);
  optionColumn_->addWidget(RadioGroup1);
  optionColumn_->addWidget(GroupBox1);
  // The stretch stays last, and AddOption inserts above it.
  optionColumn_->addStretch();
  grid->addWidget(options, 0, 2, row, 1);
  grid->addWidget(Edit7, row, 0, 1, 2);
  grid->addWidget(Note, row, 2);
  grid->addWidget(Edit6, row + 1, 0);
  grid->addWidget(Msg, row + 1, 1, 1, 2);
  grid->addWidget(RdBar, row + 2, 0, 1, 3);
  // The window's size follows its contents and the user cannot resize it.
  grid->setSizeConstraint(QLayout::SetFixedSize);

  connect(Read1, &QPushButton::clicked, this, [this] { ReadRom(); });
  connect(Blank, &QPushButton::clicked, this, [this] { BlankClick(); });
  connect(Erase, &QPushButton::clicked, this, [this] { EraseClick(); });
  connect(Verify, &QPushButton::clicked, this, [this] { VerifyClick(); });
  connect(Write, &QPushButton::clicked, this, [this] { WriteClick(); });
  connect(Secrity, &QPushButton::clicked, this, [this] { SecrityClick(); });
  connect(ReadFuse, &QPushButton::clicked, this, [this] { ReadFuseClick(); });
  connect(WtFuse, &QPushButton::clicked, this, [this] { WtFuseClick(); });
  connect(RdData, &QPushButton::clicked, this, [this] { RdDataClick(); });
  connect(WrData, &QPushButton::clicked, this, [this] { WrDataClick(); });
  connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
  connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
}

// --- the window's controls ------------------------------------------------------------

void TAvrFrame::SetFuseBoxes(const char* title, std::initializer_list<FuseBox> boxes) {
  // Boxes fill CheckBox1 to CheckBox6 in order, and each is bound to mask 1 << bit with a tick
  // meaning 0; for example, bit 3 gives mask 0x08.
  GroupBox1->setTitle(QString::fromUtf8(title));
  QCheckBox** boxSlots[] = {&CheckBox1, &CheckBox2, &CheckBox3, &CheckBox4, &CheckBox5, &CheckBox6};
  std::size_t i = 0;
  for (const FuseBox& f : boxes) {
    // Any box after the sixth is dropped.
    if (i >= std::size(boxSlots)) break;
    auto* box = new QCheckBox(QString::fromUtf8(f.caption), GroupBox1);
    GroupBox1->layout()->addWidget(box);
    *boxSlots[i++] = box;
    Fuses.AddBox(box, 1u << f.bit, ConfigBinding::TickedIsZero);
  }
}

void TAvrFrame::SetLockChoices(const char* title, std::initializer_list<const char*> items) {
  // A group with a different item count is built anew and put in the old one's place in the option
  // column.
  if (RadioGroup1->ItemCount() != static_cast<int>(items.size())) {
    auto* group = new TRadioGroup(QString::fromUtf8(title), static_cast<int>(items.size()), this);
    // The layout hands back the item that held the old group: ours to delete.
    if (optionColumn_) delete optionColumn_->replaceWidget(RadioGroup1, group);
    delete RadioGroup1;
    RadioGroup1 = group;
  }
  RadioGroup1->setTitle(QString::fromUtf8(title));
  int i = 0;
  for (const char* item : items) RadioGroup1->SetItem(i++, QString::fromUtf8(item));
  // The first lock item is chosen after every call.
  RadioGroup1->SetItemIndex(0);
}

void TAvrFrame::SetSpeedItems(const char* text, std::initializer_list<const char*> items) {
  Speed->clear();
  for (const char* item : items) Speed->addItem(QString::fromUtf8(item));
  // The edit text need not be one of the items; the default "Quick" is not among them.
  Speed->setEditText(QString::fromUtf8(text));
}

void TAvrFrame::AddCalibration(const char* label, const char* button) {
  Label1 = new QLabel(QString::fromUtf8(label), this);
  // The placeholder text "Edit1" is replaced at start, when StartSession shows FlashLast in this
  // edit.
  Edit1 = new QLineEdit("Edit1", this);
  RdCalibrate = new QPushButton(QString::fromUtf8(button), this);
  for (QWidget* w : std::initializer_list<QWidget*>{Label1, Edit1, RdCalibrate}) AddOption(w);
  connect(RdCalibrate, &QPushButton::clicked, this, [this] { RdCalibrateClick(); });
}

void TAvrFrame::WithoutEepromData() {
  // The Write Data step is also unticked and disabled, so Run never runs it for such a window.
  for (QWidget* w : std::initializer_list<QWidget*>{Note, RdData, WrData, CheckBoxrWrData}) w->hide();
  CheckBoxrWrData->setChecked(false);
  CheckBoxrWrData->setEnabled(false);
}

void TAvrFrame::AddOption(QWidget* w) { optionColumn_->insertWidget(optionColumn_->count() - 1, w); }

std::string TAvrFrame::DeviceRowName(int row) const {
  // A row outside the written rows gives an empty name.
  if (row < 0 || row >= Devices.Written()) return {};
  return std::string(family::RowName(Devices[row]));
}

bool TAvrFrame::Has44PinMarker(const std::string& title) {
  return title.find("*P44") != std::string::npos || title.find("*Q44") != std::string::npos;
}

// This changes the accepted row itself, so it needs a row that a start has accepted and must run
// before anything reads the pins or the mask.
void TAvrFrame::UseAt90s8515Place() {
  // Both pictures when the title carries both markers.
  if (DeviceTitle.find("*P44") != std::string::npos) ShowPlacePicture("p44.bmp");
  if (DeviceTitle.find("*Q44") != std::string::npos) ShowPlacePicture("qfp44.bmp");
  // Either marker selects the 44-pin bitstream and pins.
  const bool plcc = Has44PinMarker(DeviceTitle);
  OwnBitstream = plcc ? "at90s8515plcc44.bit" : "at90s8515dip40.bit";
  LoadBitstream(OwnBitstream);
  DeviceRow& row = Devices.At(CurrentRow());
  row.ResetPin = plcc ? 8 : 9;
  row.VccPin = plcc ? 42 : 40;
  row.GndPin = 20;
  row.PinMaskLo = plcc ? 0x7feffdff : 0xffffffff;
  row.PinMaskHi = plcc ? 0x83ff : 0xff;
}

// The row's two 32-bit halves make up the contact mask that Run's chip-swap wait checks.
std::uint64_t TAvrFrame::ContactMask() const { return PinMask(Row().PinMaskLo, Row().PinMaskHi); }

// --- start -------------------------------------------------------------------------------

void TAvrFrame::StartSession() {
  // The window's own text has to be in place before ProgrammerConnected can refuse with it, and
  // the table must be filled before AcceptSelectedRow checks the row against it.
  NotConnectedText = QString::fromUtf8(Texts.notConnected);
  if (!ProgrammerConnected()) return;
  Ep3->ResetPinSetup();
  InitDeviceTable();
  if (!AcceptSelectedRow()) return;
  StartPackage();
  // A start the package refused keeps its reason in the message edit.
  if (Texts.connected && CurrentRow() >= 0) SetMessage(QString::fromUtf8(Texts.connected));
  // With a main form, the buffer comes from its File New; without one, the window opens its own
  // buffer window.
  if (MainForm)
    MainForm->FileNew();
  else
    OpenBufferWindow(false);
  // The EEPROM image follows the flash directly in the buffer.
  EepromOffset = Row().FlashLast + 1;
  // For example, FlashLast 0x1FFF and EepromLast 0x1FF give EepromOffset 0x2000 and a buffer last
  // address of 0x21FF; with no EEPROM the last address is 0x1FFF.
  if (FileWin) FileWin->SetLastAddress(Row().FlashLast + (Row().EepromLast > 0 ? 1 + Row().EepromLast : 0));
  ShowNote();
  Edit7->setText(QString::fromStdString(SelectedDeviceName));
  if (Edit1) ShowAddress(Edit1, Row().FlashLast);
  if (FileWin) FileWin->ShowBuffer();
  show();
  raise();
  AfterShow();
  // The levels come last, once the package hook has set the row's ground pin.
  StartLevels();
}

void TAvrFrame::ShowNote() {
  char text[64];
  // The EEPROM offset is formatted with %x, so 0x2000 gives "File buffer2000h=EEPROM 0000h";
  // snprintf cuts anything longer than 63 bytes.
  std::snprintf(text, sizeof text, Texts.note, static_cast<unsigned>(EepromOffset));
  Note->setText(QString::fromUtf8(text));
}

// AfterBitstreamReload also calls this, so a reloaded bitstream gets the same ground pin and
// levels.
void TAvrFrame::StartLevels() {
  Ep3->SelectGndPin(Row().GndPin);
  Ep3->SetVcc(5000);
  Ep3->SetVpp(12000);
}

// --- the guard -------------------------------------------------------------------------------

bool TAvrFrame::Guard() { return EnterProgramMode() != 0 && Ep3->CheckCurrent() != 0; }

// Selecting pin 0 for VPP and VCC takes both off the chip while the ground selection stays.
void TAvrFrame::SuppliesOff() {
  Ep3->SelectVppPin(0);
  Ep3->SelectVccPin(0);
}

// Returns true when a buffer window exists; otherwise it shows the box, sets OpAbort to 1 and
// returns false.
bool TAvrFrame::NeedBufferWindow() {
  if (FileWin) return true;
  platform::ShowBox(NoBufferWindowText);
  OpAbort = 1;
  return false;
}

// The reply request follows the queued samples, and the flush sends them all; a short reply fails
// through ReadBlock, which turns VCC off and sets OpAbort.
bool TAvrFrame::FetchReply(unsigned char* dest) {
  UsbPut1(Cmd::Reply64);
  UsbFlush();
  return ReadBlock(dest, ReplyBytes);
}

// --- loops -------------------------------------------------------------------------------------

bool TAvrFrame::ReadFlash() {
  const int last = Row().FlashLast;
  if (!CheckBufferRange(0, last + 1)) return false;
  // For example, FlashLast 0x1FFF gives 128 replies, a = 0 to 0x1FC0, filling buffer bytes 0 to
  // 0x1FFF.
  for (int a = 0; a < last; a += ReplyBytes) {
    ShowProgress(a);
    for (int i = 0; i < ReplyBytes; i += 2) ReadFlashWord(a + i);
    if (!FetchReply(DataBuffer + a)) return false;
  }
  ShowProgress(last);
  return true;
}

// On the first mismatch (against 0xFF for blank, against the buffer for verify) it reports, sets
// OpAbort, leaves the bar at the chunk's start and turns the supplies off; on success the caller
// turns them off.
bool TAvrFrame::CompareFlash(bool blank) {
  const int last = Row().FlashLast;
  const int chunk = blank ? ReplyBytes : VerifyChunk;
  if (!CheckBufferRange(0, last + 1)) return false;
  for (int a = 0; a < last; a += chunk) {
    ShowProgress(a);
    for (int i = 0; i < chunk; i += 2) ReadFlashWord(a + i);
    if (!FetchReply(UsbReply)) return false;
    for (int i = 0; i < chunk; ++i) {
      if (UsbReply[i] == (blank ? 0xFF : DataBuffer[a + i])) continue;
      SetMessage(QString::fromUtf8(blank ? Texts.blankError : Texts.verifyError));
      OpAbort = 1;
      ShowProgress(a);
      SuppliesOff();
      return false;
    }
  }
  return true;
}

void TAvrFrame::ProgramFlash() {
  const int last = Row().FlashLast;
  if (!CheckBufferRange(0, last + 1)) return;
  for (int a = 0; a <= last; a += 2) {
    // Buffer bytes are taken low byte first, so 0x0C at a and 0x94 at a + 1 give word 0x940C.
    WriteFlashWord(a, DataBuffer[a] + 256u * DataBuffer[a + 1]);
    // With the default 256, a flush goes out at a = 0, 256, 512 and so on, and once more after the
    // loop for the remainder.
    if (a % FlashFlushEvery == 0) {
      ShowProgress(a);
      UsbFlush();
    }
  }
  UsbFlush();
  ShowProgress(last);
}

bool TAvrFrame::ReadEeprom() {
  const int last = Row().EepromLast;
  if (!CheckBufferRange(EepromOffset, last + 1)) return false;
  // Each reply holds 64 EEPROM bytes; for example, EepromLast 0x1FF gives 8 replies, and each
  // copies min(64, 512 - a) bytes.
  for (int a = 0; a < last; a += ReplyBytes) {
    ShowProgress(a);
    for (int i = 0; i < ReplyBytes; ++i) ReadEepromByte(a + i);
    // The reply is whole; only the bytes of the EEPROM go into the buffer.
    if (!FetchReply(UsbReply)) return false;
    std::copy_n(UsbReply, std::min(ReplyBytes, last + 1 - a), DataBuffer + EepromOffset + a);
  }
  ShowProgress(last);
  // The bar's maximum is the flash end, so it is set to full here, since the EEPROM's last address
  // would leave it short.
  RdBar->setValue(static_cast<int>(RdBar->maximum()));
  return true;
}

void TAvrFrame::WriteEeprom() {
  const int last = Row().EepromLast;
  if (!CheckBufferRange(EepromOffset, last + 1)) return;
  // Each byte is written on its own, with a flush every EepromFlushEvery addresses and one after
  // the loop.
  for (int a = 0; a <= last; ++a) {
    WriteEepromByte(a, DataBuffer[EepromOffset + a]);
    if (a % EepromFlushEvery == 0) {
      ShowProgress(a);
      UsbFlush();
    }
  }
  UsbFlush();
  ShowProgress(last);
  RdBar->setValue(static_cast<int>(RdBar->maximum()));
}

// --- handlers ----------------------------------------------------------------------------------

void TAvrFrame::ReadRom() {
  Operation op(*this);
  if (!op) return;
  SetMessage(Texts.readStart);
  // The message is shown before the guard, so an entry that fails still leaves "Read..." unless
  // the entry replaced it.
  if (!Guard()) return;
  PrepareRead();
  UsbFlush();
  if (!ReadFlash() || !AfterReadFlash()) return;
  SuppliesOff();
  op.Done(Texts.readDone);
  ShowStoredInBuffer(Row().FlashLast);
  show();
}

void TAvrFrame::BlankClick() {
  Operation op(*this);
  // Blank guards before showing its message, unlike Read.
  if (!op || !Guard()) return;
  SetMessage(Texts.blankStart);
  PrepareRead();
  UsbFlush();
  if (!CompareFlash(true)) return;
  // A blank pass clears OpAbort, so a Run pass continues.
  OpAbort = 0;
  op.Done(Texts.blankDone);
  SuppliesOff();
  ShowProgress(Row().FlashLast);
}

void TAvrFrame::VerifyClick() {
  Operation op(*this);
  // The buffer window is checked before the chip is powered.
  if (!op || !NeedBufferWindow()) return;
  SetMessage(Texts.verifyStart);
  if (!Guard()) return;
  // The verify level replaces the guard's VCC before the reads are queued.
  if (VerifyLevel() > 0) Ep3->SetVcc(VerifyLevel());
  PrepareRead();
  UsbFlush();
  if (!CompareFlash(false)) return;
  OpAbort = 0;
  op.Done(Texts.verifyDone);
  ShowProgress(Row().FlashLast);
  SuppliesOff();
}

void TAvrFrame::WriteClick() {
  Operation op(*this);
  if (!op || !NeedBufferWindow()) return;
  SetMessage(Texts.programStart);
  if (!Guard()) return;
  ProgramFlash();
  op.Done(Texts.programDone);
  SuppliesOff();
}

void TAvrFrame::RdDataClick() {
  Operation op(*this);
  if (!op) return;
  SetMessage(Texts.readDataStart);
  if (!Guard()) return;
  PrepareRead();
  UsbFlush();
  if (!ReadEeprom()) return;
  SuppliesOff();
  op.Done(Texts.readDataDone);
  // The buffer view scrolls to the EEPROM image it just read.
  if (FileWin) FileWin->SetViewStart(EepromOffset);
  ShowStoredInBuffer(static_cast<long long>(EepromOffset) + Row().EepromLast);
  show();
}

void TAvrFrame::WrDataClick() {
  Operation op(*this);
  if (!op || !NeedBufferWindow()) return;
  SetMessage(Texts.writeDataStart);
  if (!Guard()) return;
  WriteEeprom();
  op.Done(Texts.writeDataDone);
  SuppliesOff();
}

std::uint8_t TAvrFrame::FuseByteFromBoxes() const { return static_cast<std::uint8_t>(Fuses.Word(FuseBase)); }

void TAvrFrame::ShowFuseLock(std::uint8_t value) {
  Fuses.Show(value);
  // Bits 7 and 6 pick the lock item, limited to the last item; for example, 0xC0 gives 3, which
  // becomes item 1 with two items.
  RadioGroup1->SetItemIndex(std::min(value >> 6, RadioGroup1->ItemCount() - 1));
}

void TAvrFrame::EraseClick() {
  Operation op(*this);
  if (!op) return;
  // Depending on EraseMessageFirst, the text shows before the entry or after the current check.
  if (EraseMessageFirst) SetMessage(Texts.eraseStart);
  if (!EnterProgramMode()) return;
  if (!EraseWithoutCurrentCheck) {
    // VPP goes onto the row's RESET pin before the current is checked.
    Ep3->SelectVppPin(Row().ResetPin);
    if (!Ep3->CheckCurrent()) return;
  }
  if (!EraseMessageFirst) SetMessage(Texts.eraseStart);
  EraseChip();
  SuppliesOff();
  op.Done(Texts.eraseDone);
}

void TAvrFrame::WtFuseClick() {
  // The boxes as the user left them, before anything runs.
  const std::uint8_t fuse = FuseByteFromBoxes();
  Operation op(*this);
  if (!op || !Guard()) return;
  SetMessage(Texts.fuseStart);
  WriteFuseByte(fuse);
  UsbFlush();
  // Without a done text the step leaves fuseStart in the message edit.
  if (Texts.fuseDone) op.Done(Texts.fuseDone);
  SuppliesOff();
}

void TAvrFrame::SecrityClick() {
  // The lock item is read before the Operation takes hold of the window.
  const int item = RadioGroup1->ItemIndex();
  Operation op(*this);
  if (!op) return;
  // No item chosen is no lock mode the user asked for.
  if (item < 0 || item >= static_cast<int>(LockBytes.size())) {
    OpAbort = 1;
    return;
  }
  // LockBytes is indexed by the chosen item, so it needs as many entries as RadioGroup1 has items.
  if (!Guard() || !WriteLockBits(LockBytes[static_cast<std::size_t>(item)])) return;
  UsbFlush();
  op.Done(Texts.securityDone);
  SuppliesOff();
}

void TAvrFrame::ReadFuseClick() {
  Operation op(*this);
  // A chip that could not be entered has told nothing: the boxes stay.
  std::uint8_t value = 0;
  if (!op || !Guard() || !ReadFuseLock(value)) return;
  SuppliesOff();
  ShowFuseLock(value);
  char text[32];
  // For example, 0xE4 shows as "Fuse=e4".
  std::snprintf(text, sizeof text, Texts.fuseRead, value);
  op.Done(QString::fromLatin1(text));
}

void TAvrFrame::Button2Click() {
  Operation op(*this);
  // With IdWithoutCurrentCheck the ID only enters programming mode, with no current check.
  if (!op || !(IdWithoutCurrentCheck ? EnterProgramMode() != 0 : Guard())) return;
  for (int i = 0; i < 3; ++i) ReadSignatureByte(i);
  // The supplies go off before the reply is fetched, since the three signature reads are already
  // queued.
  SuppliesOff();
  if (!FetchReply(UsbReply)) return;
  for (int i = 0; i < 3; ++i) ReadIdBytes[i] = UsbReply[i];
  char text[64];
  std::snprintf(text, sizeof text, Texts.id, ReadIdBytes[0], ReadIdBytes[1], ReadIdBytes[2]);
  op.Done(QString::fromLatin1(text));
}

void TAvrFrame::RdCalibrateClick() {
  // A window without the calibration controls does nothing here.
  if (!Edit1) return;
  Operation op(*this);
  if (!op) return;
  // The address first: a text that is no address stores nothing and powers nothing.
  int address = 0;
  if (!TakeHexEdit(Edit1, address) || address > 0xFFFF) {
    // Only an address above 0xFFFF gets a message here.
    if (address > 0xFFFF) SetMessage(BadHexText);
    OpAbort = 1;
    return;
  }
  if (!Guard()) return;
  LetRepaint();
  // Four calibration reads are queued, and only the first reply byte is stored.
  for (int i = 0; i < 4; ++i) ReadCalibrationByte(i);
  SuppliesOff();
  if (!FetchReply(UsbReply)) return;
  const std::uint8_t value = UsbReply[0];
  ShowAddress(Edit1, address);
  // Address 0 is refused only after the chip has been read.
  if (address == 0) {
    SetMessage(Texts.calibrationError);
    OpAbort = 1;
    return;
  }
  // The calibration byte goes into the buffer at the address from the edit, checked against
  // DataBuffer first.
  if (!CheckBufferRange(address, 1)) return;
  DataBuffer[address] = value;
  OpAbort = 0;
  char text[32];
  std::snprintf(text, sizeof text, Texts.calibration, value);
  op.Done(QString::fromLatin1(text));
}

// --- Run -------------------------------------------------------------------------------------------

RunTable TAvrFrame::RunItems() {
  RunTable table;
  // The third field, with StopAfterSecurity, makes Run test OpAbort after Security; for Erase it
  // is false.
  table.steps = {{CheckBoxErase, [this] { EraseClick(); }, false},
                 {CheckBoxBlank, [this] { BlankClick(); }},
                 {CheckBoxWrite, [this] { WriteClick(); }},
                 {CheckBoxVer, [this] { VerifyClick(); }},
                 {CheckBoxrWrData, [this] { WrDataClick(); }},
                 {CheckBoxFuse, [this] { WtFuseClick(); }},
                 {CheckBoxConfig, [this] { SecrityClick(); }, StopAfterSecurity}};
  // With RunRepeats, Run repeats under Auto run with the chip-swap wait before each pass; without
  // it, Run makes one pass.
  table.opener = RunRepeats ? PassOpener::WaitBeforeEachPass : PassOpener::None;
  table.repeat = RunRepeats;
  table.successText = QString::fromUtf8(Texts.runDone);
  return table;
}

// The table is built on each click, so it carries the window's current knobs and texts.
void TAvrFrame::Button1Click() { Run(RunItems()); }
