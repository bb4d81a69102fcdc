/*
 * Runs battery-backed NVRAM modules and static RAMs on the parallel frame with its own Read,
 * Program and Verify, walking fixed blocks instead of the frame's block walk. Program sets the
 * address once per block. For each byte it then puts the data on port 2, strobes WE# by the row's
 * WE pin, and steps the address. The random test fills the whole device range of the buffer with
 * rand() bytes and runs Program and then Verify. It then puts back the user's buffer bytes and the
 * three fields. StartSession here keeps the VccLevel it has instead of reading a level from the
 * entry, and DsRAM points at the live window.
 */
#include "families/memory/parallel/DsRamx.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "buffer/DataBuffer.h"
#include "buffer/FileWin.h"
#include "devicelist/Selection.h"
#include "families/kit/StoredInBuffer.h"
#include "link/Ep3.h"
#include "link/LinkGlobals.h"
#include "link/UsbCmd.h"
#include "protocol/CommandBytes.h"

TDsRAM* DsRAM = nullptr;

// "TESTRAM" names the same class: the dispatcher shares this one window.
BURNIX_FAMILY_WINDOW("DSRAM", TDsRAM)

namespace {

using Row = TDsRAM::RamRecord;

// The base part (name, last address, VCC pin, contact masks) comes from SizedRow; WE# pin and
// volatility are added on top.
Row Ram(const char* name, int last, int vcc, int we, std::uint32_t lo, std::uint32_t hi, bool isVolatile = false) {
  Row r;
  static_cast<TParallelMemoryFrame::DeviceRecord&>(r) = TParallelMemoryFrame::SizedRow(name, last, vcc, lo, hi);
  r.WePin = we;
  r.Volatile = isVolatile;
  return r;
}

namespace dsramx {
// The 24-pin DS1220 has VCC on 32 and WE# on 29; every other row has WE# on 33. W24129 and 62512
// are the volatile rows, so VCC is kept between their operations.
const std::array<Row, 9> kRows = {{
    Ram("???", 0, 0, 0, 0, 0),
    Ram("DS1220AB (2Kx8)", 0x7FF, 32, 29, 0xFFFFFF00, 0),
    Ram("DS1225AB/AD (8Kx8)", 0x1FFF, 34, 33, 0x7FFFFF80, 3),
    Ram("W24129 (16Kx8)", 0x3FFF, 34, 33, 0x7FFFFF80, 3, true),
    Ram("DS1230Y/AB (32Kx8)", 0x7FFF, 34, 33, 0xFFFFFFC0, 3),
    Ram("62512 (64Kx8)", 0xFFFF, 36, 33, 0xFFFFFFC0, 0x0D, true),
    Ram("DS1245Y (128Kx8)", 0x1FFFF, 36, 33, 0xFFFFFFE0, 0x0D),
    Ram("DS1249 (256Kx8)", 0x3FFFF, 36, 33, 0xFFFFFFE0, 0x0F),
    Ram("DS1250Y (512Kx8)", 0x7FFFF, 36, 33, 0xFFFFFFF0, 0x0F),
}};
}  // namespace dsramx

// WE# on socket pin 29 (the 24-pin DS1220) has no strobe command: it is
// pulsed with the pin itself.
constexpr int kPinStrobedWe = 29;

// WE# pins 35, 33, 5 and 7 map to their strobe commands. Any other pin, including 29, gets 0;
// WriteClick pulses pin 29 by hand instead.
std::uint8_t StrobeFor(int wePin) {
  switch (wePin) {
    case 35: return BaseBits::WriteStrobe;
    case 33: return BaseBits::WriteStrobe33;
    case 5: return BaseBits::WriteStrobe5;
    case 7: return BaseBits::WriteStrobe7;
    default: return 0;
  }
}

}  // namespace

TDsRAM::TDsRAM(QWidget* parent) : TMemoryTableWindow(parent, dsramx::kRows) {
  DsRAM = this;
  setWindowTitle("Dallas RAM");
  NotConnectedText = QString::fromUtf8("没有连接!");
  AddressPins.assign(RamAddressPins.begin(), RamAddressPins.end());
  // Pin 33 is WE# on every row but the DS1220, so it is driven high after each address.
  HighAfterAddress = 33;
  UsesVppPin = false;
  VppLevel = 0;
  Texts.readStart = "Read!";
  Texts.readDone = "OK!";
  Texts.programStart = "Programing...";
  Texts.programDone = "OK!";
  Texts.verifyStart = "Verify...";
  Texts.verifyError = "Error!!!";
  Texts.verifyDone = "OK";
  Texts.runDone = "Achieved!";
  for (QWidget* hidden : {static_cast<QWidget*>(Blank), static_cast<QWidget*>(Erase), static_cast<QWidget*>(MFG),
                          static_cast<QWidget*>(CancelBtn), static_cast<QWidget*>(Edit4), static_cast<QWidget*>(Label4),
                          static_cast<QWidget*>(CheckBox1), static_cast<QWidget*>(CheckBox2)})
    hidden->hide();
  // Erase and Blank stay unchecked as well as hidden, so a Run carries out only Program and
  // Verify.
  CheckBox1->setChecked(false);
  CheckBox2->setChecked(false);
  CheckBox3->setChecked(true);
  CheckBox4->setChecked(true);
  GroupBox1->setTitle("Run Item");
  Label1->setText("File Start Addr");
  Label2->setText("Start addr");
  Label3->setText("Data Length");
  Button3 = new QPushButton("Rondom Test", ExtraRow);
  ExtraRow->layout()->addWidget(Button3);
  connect(Button3, &QPushButton::clicked, this, &TDsRAM::Button3Click);
}

TDsRAM::~TDsRAM() {
  if (DsRAM == this) DsRAM = nullptr;
}

// Unlike the frame's start, the buffer and bitstream are set up before the row is accepted. No
// RowRefusal or VCC level check is made, and the VccLevel already held is applied.
void TDsRAM::StartSession() {
  if (!ProgrammerConnected()) return;
  Ep3->ResetPinSetup();
  OpenStartBuffer();
  LoadBitstream(OwnBitstream);
  InitDeviceTable();
  if (!AcceptSelectedRow()) return;
  WriteBusMode = 15;
  ReadBusMode = 12;
  setWindowTitle(SessionCaption());
  SizeBufferToRow();
  show();
  Ep3->SetVpp(0);
  Ep3->InitSocket();
  // The session starts covering the whole device, from 0 to LastAddress.
  DataLength = Row().LastAddress;
  ShowHexValue(Edit1, BufferStart);
  ShowHexValue(Edit2, DeviceStart);
  Ep3->SelectGndPin(GndPin);
  Ep3->SetVcc(VccLevel);
  ShowHexValue(Edit3, DataLength);
  Edit7->setText(QString::fromStdString(SelectedDeviceName));
}

// Example with 1 KB blocks: DeviceStart 0x100 and DataLength 0x800 give end 0x900. The block at
// 0x100 counts, and 0x500 < 0x900 lets the walk go on. The block at 0x500 counts, and 0x900 >=
// 0x900 stops it, giving 2 blocks. DataLength 0 gives 0 blocks.
long long TDsRAM::BlockCount() const {
  const long long end = static_cast<long long>(DeviceStart) + DataLength;
  long long blocks = 0;
  for (long long a = DeviceStart, n = 0; n < DataLength && a <= Row().LastAddress; a += BlockSize, n += BlockSize) {
    ++blocks;
    if (a + BlockSize >= end) break;
  }
  return blocks;
}

void TDsRAM::ReadClick() {
  Operation op(*this);
  if (!op) return;
  SetMessage(Texts.readStart);
  Ep3->PinLow(CePin);
  Ep3->PinLow(OePin);
  // The read checks the supply current too: a RAM in backwards draws too much.
  if (!op.PowerUp()) return;
  Ep3->SelectGndPin(GndPin);
  Ep3->SetBusMode(ReadBusMode);
  SetAddress(0);
  Ep3->PinHigh(35);
  Ep3->PinLow(OePin);
  Ep3->PinLow(CePin);
  UsbFlush();
  long long i = 0;
  // Reads from chip address 0 whatever DeviceStart is. It stops after the block that starts at or
  // beyond DataLength, or once past the device. For example, a DS1220 (last 0x7FF) reads blocks 0
  // and 0x400 and ends with i = 0x800, so 0x7FF is shown as stored.
  while (i <= Row().LastAddress) {
    if (!ReadBlockIntoBuffer(i)) return;
    if (i >= DataLength) break;
    i += BlockSize;
  }
  Ep3->PinHigh(CePin);
  Ep3->PinLow(OePin);
  UsbFlush();
  ShowProgress(i - 1);
  ShowStoredInBuffer(i - 1);
  op.Done(Texts.readDone);
}

void TDsRAM::WriteClick() {
  Operation op(*this);
  if (!op) return;
  const long long blocks = BlockCount();
  // The buffer must hold whole blocks from BufferStart, even when DataLength ends inside a block.
  if (!CheckBufferRange(BufferStart, blocks * BlockSize)) return;
  // Setting OpAbort lets the random test skip Verify after a failed contact check.
  if (!ContactCheck()) {
    OpAbort = 1;
    return;
  }
  SetMessage(Texts.programStart);
  const RamRecord& row = Row();
  // The power-up hook waits 100 ms before selecting the row's VCC pin.
  const bool powered = op.PowerUp([&] {
    Ep3->Pause100ms();
    Ep3->SelectVccPin(row.VccPin);
  });
  if (!powered) return;
  Ep3->Pause100ms();
  Ep3->SelectGndPin(GndPin);
  const std::uint8_t strobe = StrobeFor(row.WePin);
  // Cleared so that a completed write lets the random test go on to Verify.
  OpAbort = 0;
  // From DeviceStart and BufferStart, in whole blocks.
  long long a = DeviceStart;
  long long o = BufferStart;
  // Chip address and buffer offset advance together by whole blocks. Within a block, the address
  // advances only through the AddressStep after each byte.
  for (long long block = 0; block < blocks; ++block, a += BlockSize, o += BlockSize) {
    Ep3->SetBusMode(WriteBusMode);
    SetAddress(static_cast<int>(a));
    ShowProgress(o);
    Ep3->PinLow(CePin);
    Ep3->PinHigh(OePin);
    for (int k = 0; k < BlockSize; ++k) {
      Ep3->WritePort(2, DataBuffer[o + k]);
      // WE# on pin 29 has no strobe command, so the pin itself is pulsed low and high for each
      // byte.
      if (row.WePin == kPinStrobedWe) {
        Ep3->PinLow(kPinStrobedWe);
        Ep3->PinHigh(kPinStrobedWe);
      } else {
        UsbPut1(strobe);
      }
      UsbPut1(BaseBits::AddressStep);
    }
    UsbFlush();
  }
  Ep3->PinHigh(CePin);
  Ep3->PinLow(OePin);
  UsbFlush();
  // o now stands one past the last buffer byte written.
  ShowProgress(o - 1);
  op.Done(Texts.programDone);
}

void TDsRAM::VerifyClick() {
  Operation op(*this);
  if (!op) return;
  const long long blocks = BlockCount();
  if (!CheckBufferRange(BufferStart, blocks * BlockSize)) return;
  SetMessage(Texts.verifyStart);
  // The hook selects VCC and GND for the read.
  const bool powered = op.PowerUp([this] {
    Ep3->SelectVccPin(Row().VccPin);
    Ep3->SelectGndPin(GndPin);
  });
  if (!powered) return;
  Ep3->SetBusMode(ReadBusMode);
  Ep3->PinLow(CePin);
  Ep3->PinLow(OePin);
  SetAddress(DeviceStart);
  OpAbort = 0;
  long long a = DeviceStart;
  long long o = BufferStart;
  for (long long block = 0; block < blocks; ++block, a += BlockSize, o += BlockSize) {
    SetAddress(static_cast<int>(a));
    // Progress counts bytes from the first verified block.
    ShowProgress(block * BlockSize);
    QueueBlockRead();
    UsbFlush();
    if (!ReadChipBlock(UsbReply)) return;
    // A whole block is compared at once. A mismatch reports no offset, drops VCC and sets OpAbort,
    // which makes the random test end with "bad!".
    if (std::memcmp(DataBuffer + o, UsbReply, BlockSize) != 0) {
      SetMessage(Texts.verifyError);
      Ep3->SelectVccPin(0);
      OpAbort = 1;
      return;
    }
  }
  Ep3->PinHigh(CePin);
  Ep3->PinLow(OePin);
  UsbFlush();
  op.Done(Texts.verifyDone);
  ShowProgress(o - 1);
}

void TDsRAM::Button3Click() {
  Operation op(*this);
  if (!op) return;
  SetMessage(QString::fromUtf8("测试..."));
  // The pattern goes through the buffer; what the user had loaded there comes
  // back afterwards, and the test covers the whole device.
  const int last = Row().LastAddress;
  // Buffer bytes 0 to last are copied out, with the three fields, so both can be put back after
  // the test.
  std::vector<unsigned char> saved(DataBuffer, DataBuffer + last + 1);
  const int fields[3] = {BufferStart, DeviceStart, DataLength};
  BufferStart = 0;
  DeviceStart = 0;
  // DataLength = last makes BlockCount cover the device from address 0; for a DS1220 (0x7FF) that
  // is 2 blocks.
  DataLength = last;
  for (int i = 0; i <= last; ++i) DataBuffer[i] = static_cast<unsigned char>(std::rand() & 0xFF);
  if (FileWin) FileWin->ShowBuffer();
  WriteClick();
  // Verify runs only when Program left OpAbort at 0.
  if (OpAbort == 0) VerifyClick();
  std::copy(saved.begin(), saved.end(), DataBuffer);
  BufferStart = fields[0];
  DeviceStart = fields[1];
  DataLength = fields[2];
  if (FileWin) FileWin->ShowBuffer();
  // Either an abort or a failed write in the operation reports "bad!" without counting a success.
  if (OpAbort != 0 || op.WriteFailed()) {
    SetMessage("bad!");
    return;
  }
  op.Done("OK");
  CountSuccess();
}

// Write and Verify are its only items (Erase and Blank are hidden).
RunTable TDsRAM::RunItems() { return SinglePassRunItems(); }

void TDsRAM::OnClose() {
  // The socket is powered off only while the programmer is connected; the option file is saved
  // either way.
  if (Ep3 && Ep3->Connected) {
    Ep3->PowerOff();
    UsbFlush();
  }
  SaveOptionFile();
}
