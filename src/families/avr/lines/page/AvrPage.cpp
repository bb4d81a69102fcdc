/*
 * Builds the page-mode AVR frame and drives the chip through its control lines. The constructor
 * lays out 27 fuse, lock and extended-fuse boxes plus the calibration controls. The click handlers
 * open an Operation, set lines, load commands and data, flush, queue bus samples and fetch the
 * reply. Boxes turn into bytes and back through BoxByte and ShowBoxByte (ticked = 0). Derived
 * windows set PagelLine, Bs2Line, SupplyPairs, ClockedEntry, WrHighBeforeFuses and FuseByteCount
 * to change which lines and how many bytes these sequences use.
 */
#include "families/avr/lines/page/AvrPage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QProgressBar>
#include <QVBoxLayout>
#include <cstdio>

#include "buffer/DataBuffer.h"
#include "devicelist/RadioGroup.h"
#include "link/Ep3.h"
#include "link/LinkGlobals.h"
#include "link/UsbCmd.h"
#include "platform/Scan.h"

using namespace AvrBits;

namespace {

const char* const NoSuchFrequencyText = "No calibration byte for this frequency!";
constexpr int EntryXtalPulses = 10;

}  // namespace

TAvrPageFrame::TAvrPageFrame(QWidget* parent) : TAvrLineFrame(parent) {
  BusReadStep = false;
  FlushInReadWord = true;
  WriteDoneWaits = 4;
  EraseMessageFirst = true;
  IdWithoutCurrentCheck = true;
  RadioGroup1->hide();
  Speed->hide();

  // Fuse boxes: low byte in the first column, high byte in the second.
  auto* fuseGrid = new QGridLayout;
  // The frame's GroupBox1 must already have a QVBoxLayout, because the static_cast does not check
  // it.
  static_cast<QVBoxLayout*>(GroupBox1->layout())->addLayout(fuseGrid);
  for (int n = 1; n <= 16; ++n) {
    boxes_[static_cast<std::size_t>(n)] = new QCheckBox(GroupBox1);
    // The grid has eight rows and two columns: box n sits at row (n-1)%8, column (n-1)/8, so box
    // 9, the first high-fuse bit, heads the second column.
    fuseGrid->addWidget(boxes_[static_cast<std::size_t>(n)], (n - 1) % 8, (n - 1) / 8);
  }
  GroupBox3 = new QGroupBox(this);
  auto* lockGrid = new QGridLayout(GroupBox3);
  for (int n = 17; n <= 24; ++n) {
    boxes_[static_cast<std::size_t>(n)] = new QCheckBox(GroupBox3);
    // The grid has four rows and two columns: box 21 starts the second column at row 0.
    lockGrid->addWidget(boxes_[static_cast<std::size_t>(n)], (n - 17) % 4, (n - 17) / 4);
  }
  GroupBox4 = new QGroupBox(this);
  auto* extLayout = new QVBoxLayout(GroupBox4);
  for (int n = 25; n <= 27; ++n) {
    boxes_[static_cast<std::size_t>(n)] = new QCheckBox(GroupBox4);
    extLayout->addWidget(boxes_[static_cast<std::size_t>(n)]);
  }
  // Lock and extended fuse boxes side by side: stacked, the option column of
  // the parts with an extended fuse ran off a 1366x768 screen.
  auto* lockAndExtended = new QWidget(this);
  auto* pair = new QHBoxLayout(lockAndExtended);
  pair->setContentsMargins(0, 0, 0, 0);
  pair->addWidget(GroupBox3, 0, Qt::AlignTop);
  pair->addWidget(GroupBox4, 0, Qt::AlignTop);
  AddOption(lockAndExtended);
  GroupBox4->hide();

  QCheckBox** named[] = {&CheckBox1,  &CheckBox2,  &CheckBox3,  &CheckBox4,  &CheckBox5,  &CheckBox6,  &CheckBox7,
                         &CheckBox8,  &CheckBox9,  &CheckBox10, &CheckBox11, &CheckBox12, &CheckBox13, &CheckBox14,
                         &CheckBox15, &CheckBox16, &CheckBox17, &CheckBox18, &CheckBox19, &CheckBox20, &CheckBox21,
                         &CheckBox22, &CheckBox23, &CheckBox24, &CheckBox25, &CheckBox26, &CheckBox27};
  // boxes_[0] stays empty so that box numbers index the array directly. All 27 published pointers,
  // CheckBox1..6 included, are repointed at these boxes.
  for (int n = 1; n <= 27; ++n) *named[n - 1] = boxes_[static_cast<std::size_t>(n)];

  AddCalibration("Addr of RC", "Read RC");
  Label2 = new QLabel("Freqency", this);
  ComboBox1 = new QComboBox(this);
  ComboBox1->setEditable(true);
  AddOption(Label2);
  AddOption(ComboBox1);
  CheckBoxCalibrate = new QCheckBox("ReadRC", GroupBox2);
  CheckBoxCalibrate->setChecked(true);
  // Index 0 puts ReadRC first in the run list, the same place RunItems gives its step.
  static_cast<QVBoxLayout*>(GroupBox2->layout())->insertWidget(0, CheckBoxCalibrate);
}

// --- boxes ---------------------------------------------------------------------------------------

QCheckBox* TAvrPageFrame::Box(int n) const {
  return n >= 1 && n <= 27 ? boxes_[static_cast<std::size_t>(n)] : nullptr;
}

std::uint8_t TAvrPageFrame::BoxByte(int first, int count) const {
  unsigned value = 0;
  // Example: with only boxes 1 and 3 of eight ticked, the byte is 0b11111010 = 0xFA. A count of 6
  // leaves bits 6 and 7 at 0.
  for (int i = 0; i < count; ++i)
    if (QCheckBox* box = Box(first + i); box && !box->isChecked()) value |= 1u << i;
  return static_cast<std::uint8_t>(value);
}

void TAvrPageFrame::ShowBoxByte(int first, int count, std::uint8_t value) {
  for (int i = 0; i < count; ++i)
    if (QCheckBox* box = Box(first + i)) box->setChecked((value >> i & 1) == 0);
}

void TAvrPageFrame::SetFuseCaptions(const std::array<const char*, 16>& captions) {
  // Box cannot return nullptr here since 1..16 lie inside 1..27; the same holds for the lock and
  // extended setters.
  for (int i = 0; i < 16; ++i) Box(1 + i)->setText(QString::fromUtf8(captions[static_cast<std::size_t>(i)]));
}

void TAvrPageFrame::SetLockCaptions(const std::array<const char*, 8>& captions) {
  for (int i = 0; i < 8; ++i) Box(17 + i)->setText(QString::fromUtf8(captions[static_cast<std::size_t>(i)]));
}

void TAvrPageFrame::SetExtendedCaptions(const std::array<const char*, 3>& captions) {
  for (int i = 0; i < 3; ++i) Box(25 + i)->setText(QString::fromUtf8(captions[static_cast<std::size_t>(i)]));
}

void TAvrPageFrame::OfferFrequencies(std::vector<std::pair<const char*, int>> items, const char* text) {
  // items is taken by value, so a window may pass the member Frequencies itself: the copy exists
  // before the member is replaced.
  Frequencies = std::move(items);
  ComboBox1->clear();
  for (const auto& f : Frequencies) ComboBox1->addItem(f.first);
  ComboBox1->setEditText(text);
}

void TAvrPageFrame::UseShortForm() {
  Edit6->hide();
  CancelBtn->hide();
  Label1->setText("RC Address");
  Label2->setText("Frequncy");
  Read1->setText("Read code");
  Write->setText("Programe");
  ReadFuse->setText("Read Fuse ");
  WtFuse->setText("Fuse");
  RdData->setText("Read EE");
  WrData->setText("Pro EE");
  Button1->setText("Run");
  GroupBox2->setTitle("Run item");
  CheckBoxCalibrate->setText("Read RC");
  CheckBoxWrite->setText("Programe");
  CheckBoxrWrData->setText("Pro EE");
  CheckBoxFuse->setText("Fuse");
  GroupBox1->setTitle("Fuse(Checked=0)");
  GroupBox3->setTitle("Lock");
  Texts.readStart = "Read code...";
  Texts.verifyDone = "OK!";
  Texts.writeDataStart = "Programe EEPROM...";
  Texts.runDone = "Achieved";
  // This text takes four bytes; FuseReadMessage passes four only when FuseByteCount is 3.
  PageTexts.fuseRead = "Fuse low=%02x,Fuse Hi=%02x,Fuse Ext=%02x,Lock=%02x";
}

void TAvrPageFrame::WithExtendedFuse(const char* title) {
  // Three bytes changes WriteFuses, FuseSamples, FuseReadMessage and the fuseRead argument letters
  // in FormatTexts.
  FuseByteCount = 3;
  GroupBox4->setTitle(QString::fromUtf8(title));
  GroupBox4->show();
}

// --- the page-mode level -------------------------------------------------------------------------

void TAvrPageFrame::WrPulse() {
  // WR is pulsed low and left high, while PAGEL below is pulsed high and left low.
  ClearCtlLine(LineWr);
  SetCtlLine(LineWr);
}

void TAvrPageFrame::PagelPulse() {
  SetCtlLine(PagelLine);
  ClearCtlLine(PagelLine);
}

int TAvrPageFrame::EnterProgramMode() {
  // Returns 0 before any supply is selected when the contact check fails; callers stop on 0.
  if (!ContactCheck()) return 0;
  // GND and VCC are selected SupplyPairs times: twice by default, once where a window sets 1.
  for (int i = 0; i < SupplyPairs; ++i) {
    Ep3->SelectGndPin(Row().GndPin);
    Ep3->SelectVccPin(Row().VccPin);
  }
  if (ClockedEntry) Ep3->Pause100us();
  ClearCtlLine(LineBusRead);
  UsbPut1(LineStep);
  // Bus read, OE, XTAL1, XA0, XA1, RESET and BS1 end low and WR high, all before VPP reaches the
  // reset pin.
  for (int line : {LineBusRead, LineOe}) ClearCtlLine(line);
  SetCtlLine(LineWr);
  for (int line : {LineXtal1, LineXa0, LineXa1, LineReset, LineBs1}) ClearCtlLine(line);
  if (ClockedEntry) {
    ClearCtlLine(LineBs2);
    ClearCtlLine(LinePagel);
    // Clocks for a chip whose fuses select an external clock: it sees RESET low.
    for (int i = 0; i < EntryXtalPulses; ++i) {
      SetCtlLine(LineXtal1);
      ClearCtlLine(LineXtal1);
    }
  }
  Ep3->Pause100us();
  // VPP goes onto the current row's reset pin only after the lines and the clock pulses are in
  // place. RESET is then raised, and a 100 ms wait comes before the flush.
  Ep3->SelectVppPin(Row().ResetPin);
  UsbPut1(LineStep);
  SetCtlLine(LineReset);
  Ep3->Pause100ms();
  UsbFlush();
  return 1;
}

void TAvrPageFrame::ReadSignatureByte(int index) {
  SetCtlLine(LineOe);
  // The programmer drives the bus while the command and address go in. SetBusRead(1) then hands
  // the bus over, and OE low lets the chip put out the byte.
  SetBusRead(0);
  LoadCommand(AvrBits::ReadSignature);
  // BS1 is PAGEL too on a chip with shared pins: low before the address.
  if (PagelLine == LineBs1) ClearCtlLine(LineBs1);
  LoadAddressByte(static_cast<std::uint8_t>(index));
  SetBusRead(1);
  ClearCtlLine(LineBs1);
  ClearCtlLine(LineOe);
  UsbFlush();
  // The sampled byte is only queued: a caller collects it with FetchReply, as the ATmega161's
  // EraseChip does after three reads.
  SampleBus();
}

void TAvrPageFrame::ProgramFlash() {
  const int last = Row().FlashLast;
  const int page = Row().FlashPageSize;
  // A page size of 0 would never advance the loop, so such a row writes nothing. A failed buffer
  // check for last + 1 bytes also writes nothing.
  if (page <= 0 || !CheckBufferRange(0, last + 1)) return;
  SetBusRead(0);
  SetCtlLine(LineOe);
  LoadCommand(AvrBits::WriteFlash);
  for (int a = 0; a <= last; a += page) {
    SetCtlLine(LineBs1);
    // a is a byte address but the chip counts words: a >> 9 is the high byte of word address a /
    // 2, loaded with BS1 high. Example: a = 0x1200 gives word 0x900, so the high byte is 0x09.
    LoadAddressByte(static_cast<std::uint8_t>(a >> 9));
    for (int i = 0; i < page; i += 2) {
      ClearCtlLine(LineBs1);
      // Each word loads its low address byte and low data byte with BS1 low, then its high data
      // byte with BS1 high, and PAGEL latches it. A 64-byte page takes 32 PAGEL pulses before its
      // one WR.
      LoadAddressByte(static_cast<std::uint8_t>((a + i) >> 1));
      LoadDataByte(DataBuffer[a + i]);
      SetCtlLine(LineBs1);
      LoadDataByte(DataBuffer[a + i + 1]);
      PagelPulse();
    }
    ClearCtlLine(LineBs1);
    WrPulse();
    // The page gets FlashPageWaits() 1 ms waits, which is 10 unless a window overrides it.
    for (int i = 0; i < FlashPageWaits(); ++i) Ep3->Pause1ms();
    ShowProgress(a);
    UsbFlush();
  }
  UsbFlush();
  ShowProgress(last);
  RdBar->setValue(last);
}

void TAvrPageFrame::WriteEeprom() {
  const int last = Row().EepromLast;
  const int page = Row().EepromPageSize;
  if (page <= 0 || !CheckBufferRange(EepromOffset, last + 1)) return;
  SetBusRead(0);
  SetCtlLine(LineOe);
  LoadCommand(AvrBits::WriteEeprom);
  for (int a = 0; a <= last; a += page) {
    RdBar->setValue(a);
    SetCtlLine(LineBs1);
    // EEPROM is byte-addressed: the high address byte goes in once per page, then each byte gets
    // its own low address byte. Example: with a page of 4 at a = 0x104, the high byte is 0x01 and
    // the low bytes are 0x04..0x07.
    LoadAddressByte(static_cast<std::uint8_t>(a >> 8));
    ClearCtlLine(LineBs1);
    for (int i = 0; i < page; ++i) {
      LoadAddressByte(static_cast<std::uint8_t>((a + i) & 0xFF));
      // EEPROM byte a + i is read from buffer byte EepromOffset + a + i.
      LoadDataByte(DataBuffer[EepromOffset + a + i]);
      PagelPulse();
    }
    WrPulse();
    for (int i = 0; i < 10; ++i) Ep3->Pause1ms();
    ShowProgress(a);
    UsbFlush();
  }
  UsbFlush();
  ShowProgress(last);
  RdBar->setValue(static_cast<int>(RdBar->maximum()));
}

// --- fuses and lock ------------------------------------------------------------------------------

void TAvrPageFrame::WriteFuses(std::uint8_t low, std::uint8_t high, std::uint8_t extended) {
  // Nothing is written when op tests false or Guard returns false.
  Operation op(*this);
  if (!op || !Guard()) return;
  if (WrHighBeforeFuses) {
    Ep3->Pause100ms();
    SetCtlLine(LineWr);
  }
  SetCtlLine(LineOe);
  LoadCommand(AvrBits::WriteFuse);
  LoadDataByte(low);
  // BS1 low with BS2 low writes the low fuse, BS1 high with BS2 low the high fuse, and BS2 high
  // with BS1 low the extended fuse. Bs2Line is XA1's line on a chip with shared pins.
  ClearCtlLine(Bs2Line);
  ClearCtlLine(LineBs1);
  if (WrHighBeforeFuses) SetCtlLine(LineWr);
  WrPulse();
  // Each byte waits for its write to end before the next command goes in. The extended byte
  // follows only when FuseByteCount is 3.
  WaitWriteDone();
  Ep3->Pause100ms();
  SetCtlLine(LineOe);
  LoadCommand(AvrBits::WriteFuse);
  LoadDataByte(high);
  ClearCtlLine(Bs2Line);
  SetCtlLine(LineBs1);
  WrPulse();
  if (FuseByteCount == 3) {
    WaitWriteDone();
    ClearCtlLine(LineBs1);
    Ep3->Pause100ms();
    LoadCommand(AvrBits::WriteFuse);
    LoadDataByte(extended);
    SetCtlLine(Bs2Line);
    ClearCtlLine(LineBs1);
    WrPulse();
  } else {
    ClearCtlLine(LineBs1);
  }
  WaitWriteDone();
  SuppliesOff();
  op.Done(PageTexts.fuseWritten);
}

// The extended byte has only three boxes, so bits 3..7 are always 0: three unticked boxes give
// 0x07. With two fuse bytes, WriteFuses never writes it.
void TAvrPageFrame::WtFuseClick() { WriteFuses(BoxByte(1, 8), BoxByte(9, 8), BoxByte(25, 3)); }

void TAvrPageFrame::SecrityClick() {
  // The two lock bits above BLB12 have no function: always sent as 0.
  const std::uint8_t lock = BoxByte(17, 6);
  // LockAllowed runs before the Operation opens, so a refused byte starts nothing. Example: with
  // only LB1 ticked, the lock byte is 0x3E.
  if (!LockAllowed(lock)) return;
  Operation op(*this);
  if (!op || !Guard()) return;
  SetMessage(PageTexts.lockStart);
  SetCtlLine(LineOe);
  ClearCtlLine(LineBs1);
  LoadCommand(AvrBits::WriteLock);
  LoadDataByte(lock);
  WrPulse();
  WaitWriteDone();
  SetMessage(PageTexts.lockWritten);
  SuppliesOff();
  op.Done(PageTexts.lockDone ? PageTexts.lockDone : PageTexts.lockWritten);
}

std::vector<TAvrPageFrame::FuseSample> TAvrPageFrame::FuseSamples() const {
  // The low fuse must stay first, because ReadFuseClick takes the first sample with BS1 and BS2
  // already low without setting them. Reply byte i goes to samples[i].slot.
  if (FuseByteCount == 3) return {{false, false, 0}, {true, true, 1}, {false, true, 2}, {true, false, 3}};
  return {{false, false, 0}, {true, true, 1}, {true, false, 3}};
}

QString TAvrPageFrame::FuseReadMessage() const {
  char text[96];
  // The argument count must match PageTexts.fuseRead: four values with an extended byte, three
  // without. snprintf cuts output beyond 95 characters.
  if (FuseByteCount == 3)
    std::snprintf(text, sizeof text, PageTexts.fuseRead, FuseLow, FuseHigh, FuseExt, LockBits);
  else
    std::snprintf(text, sizeof text, PageTexts.fuseRead, FuseLow, FuseHigh, LockBits);
  return QString::fromLatin1(text);
}

void TAvrPageFrame::ShowFuseRead() {
  ShowBoxByte(1, 8, FuseLow);
  ShowBoxByte(9, 8, FuseHigh);
  ShowBoxByte(17, 8, LockBits);
}

void TAvrPageFrame::ReadFuseClick() {
  Operation op(*this);
  // Stops when op tests false or the entry fails its contact check; no supply pin has been
  // selected in either case.
  if (!op || !EnterProgramMode()) return;
  SetBusRead(0);
  SetCtlLine(LineOe);
  ClearCtlLine(LineBs1);
  ClearCtlLine(Bs2Line);
  LoadCommand(AvrBits::ReadFuseLock);
  ClearCtlLine(LineBs1);
  // XA1 carries BS2 too on a chip with shared pins: the command left it high.
  if (Bs2Line == LineXa1) ClearCtlLine(Bs2Line);
  ClearCtlLine(LineOe);
  // From here on the chip drives the bus: each sample sets BS1 and BS2 for its byte, flushes and
  // queues one bus read.
  SetBusRead(1);
  const std::vector<FuseSample> samples = FuseSamples();
  for (std::size_t i = 0; i < samples.size(); ++i) {
    // The first byte is the one the lines select already (BS1 and BS2 low).
    if (i > 0) {
      samples[i].bs1 ? SetCtlLine(LineBs1) : ClearCtlLine(LineBs1);
      samples[i].bs2 ? SetCtlLine(Bs2Line) : ClearCtlLine(Bs2Line);
    }
    UsbFlush();
    SampleBus();
  }
  SetCtlLine(LineOe);
  SuppliesOff();
  // All samples come back in one reply, byte i for sample i; nothing is stored or shown if the
  // fetch fails.
  if (!FetchReply(UsbReply)) return;
  std::uint8_t* read[] = {&FuseLow, &FuseHigh, &FuseExt, &LockBits};
  // slot & 3 keeps the index inside the four pointers: 0 low, 1 high, 2 extended, 3 lock.
  for (std::size_t i = 0; i < samples.size(); ++i) *read[samples[i].slot & 3] = UsbReply[i];
  ShowFuseRead();
  op.Done(FuseReadMessage());
}

// --- signature and calibration -------------------------------------------------------------------

int TAvrPageFrame::CalibrationIndex(const QString& text) const {
  // Only the first character is compared, and the first match wins. With the default list, "8MHz"
  // matches "8MH" and gives 3, "16MH" matches "1MH" and gives 0, and an empty text gives -1.
  for (const auto& [item, index] : Frequencies)
    if (!text.isEmpty() && text.at(0) == QChar(item[0])) return index;
  return -1;
}

void TAvrPageFrame::RdCalibrateClick() {
  Operation op(*this);
  if (!op) return;
  // Frequency and address first: what names no byte or no place powers nothing.
  const QString frequency = ComboBox1->currentText();
  const int index = CalibrationIndex(frequency);
  if (index < 0) {
    SetMessage(NoSuchFrequencyText);
    OpAbort = 1;
    return;
  }
  // The whole number: "1ffff" is the last flash byte of a 128 KB chip, not 0x1fff.
  long long address = 0;
  if (!platform::ScanHex(Edit1->text().toStdString(), address) || address < 0) {
    SetMessage(BadHexText);
    OpAbort = 1;
    return;
  }
  // At address 0 the buffer check is skipped: the byte is still read and shown, then refused below
  // without being stored.
  if (address != 0 && !CheckBufferRange(address, 1)) return;
  if (!EnterProgramMode()) return;
  SetMessage(PageTexts.readRc);
  if (!EnterProgramMode()) return;
  SetCtlLine(LineOe);
  SetBusRead(0);
  LoadCommand(AvrBits::ReadSignature);
  LoadAddressByte(static_cast<std::uint8_t>(index));
  SetBusRead(1);
  // BS1 is raised before OE goes low, whereas ReadSignatureByte reads with BS1 low; the byte read
  // this way is the one stored as the calibration value.
  SetCtlLine(LineBs1);
  ClearCtlLine(LineOe);
  UsbFlush();
  SampleBus();
  ClearCtlLine(LineOe);
  SuppliesOff();
  Ep3->Pause100ms();
  if (!FetchReply(UsbReply)) return;
  const std::uint8_t value = UsbReply[0];
  char text[64];
  // The message carries the frequency text as typed and the byte read, e.g. "Calibration(1MH):
  // a5".
  std::snprintf(text, sizeof text, PageTexts.calibration, frequency.toLatin1().constData(), value);
  SetMessage(QString::fromLatin1(text));
  if (address == 0) {
    SetMessage(PageTexts.calibrationZero);
    OpAbort = 1;
    return;
  }
  // The byte lands in the file buffer at the typed address. OpAbort is cleared only here, while
  // each failing path above sets it to 1.
  DataBuffer[address] = value;
  OpAbort = 0;
  op.Done(QString::fromLatin1(text));
}

// --- Run -----------------------------------------------------------------------------------------

RunTable TAvrPageFrame::RunItems() {
  RunTable table = TAvrFrame::RunItems();
  // The step is prepended, so when ReadRC is ticked, Run reads the calibration byte before the
  // frame's own steps.
  table.steps.insert(table.steps.begin(), RunStep{CheckBoxCalibrate, [this] { RdCalibrateClick(); }});
  return table;
}

std::vector<FormatText> TAvrPageFrame::FormatTexts() const {
  // The letters give each text's printf arguments in order, i for a number and s for a string.
  // fuseRead gets "iiii" with an extended byte and "iii" without, unless a window sets
  // FuseReadArgs, as the ATmega161 does with "ii".
  return {{"fuseRead", PageTexts.fuseRead, FuseReadArgs ? FuseReadArgs : FuseByteCount == 3 ? "iiii" : "iii"},
          {"calibration", PageTexts.calibration, "si"},
          {"id", Texts.id, "iii"},
          {"note", Texts.note, "i"}};
}
