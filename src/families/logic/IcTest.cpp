#include "families/logic/IcTest.h"
#include "protocol/CommandBytes.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <cstdio>
#include <cstring>

#include "devicelist/Dispatcher.h"
#include "devicelist/RadioGroup.h"
#include "devicelist/Selection.h"
#include "link/Ep3.h"
#include "link/UsbCmd.h"
#include "platform/Paths.h"

TICTestx* ICTestx = nullptr;

void ResetICTestGlobals() { ICTestx = nullptr; }

namespace {

const char* const kSeriesNames[3] = {"74xxx", "40xxx", "45xxx"};
const char* const kLibraryNames[3] = {"TTL74.LIB", "CMOS40.LIB", "CMOS45.LIB"};

// The type number: a decimal number read the way atol reads it, but only from
// the five bytes of the type field (the count byte after it may be a digit).
int ParseTypeNumber(const unsigned char* field) {
  int i = 0;
  while (i < 5 && (field[i] == ' ' || field[i] == '\t' || field[i] == '\n' || field[i] == '\r' ||
                   field[i] == '\f' || field[i] == '\v'))
    ++i;
  bool negative = false;
  if (i < 5 && (field[i] == '+' || field[i] == '-')) {
    negative = field[i] == '-';
    ++i;
  }
  int value = 0;
  for (; i < 5 && field[i] >= '0' && field[i] <= '9'; ++i) value = value * 10 + (field[i] - '0');
  return negative ? -value : value;
}

// The socket pin that gets VCC, from the supply flags of the first vector
// (record bytes 8 and 9); the last flag set in this order wins, 0 when none is.
int SupplyPinFromFlags(unsigned char flags8, unsigned char flags9) {
  int pin = 0;
  if (flags9 & 0x40) pin = 27;
  if (flags9 & 0x80) pin = 28;
  if (flags8 & 0x01) pin = 29;
  if (flags8 & 0x02) pin = 30;
  if (flags8 & 0x04) pin = 32;
  if (flags8 & 0x08) pin = 34;
  return pin;
}

}  // namespace

const char* IcLibraryName(int seriesItem) {
  if (seriesItem < 0 || seriesItem > 2) return nullptr;
  return kLibraryNames[seriesItem];
}

int IcTestVoltageMv(int comboIndex) {
  // The 4.2 V entry sends 4.4 V, as the tester always has.
  static const int levels[4] = {5000, 4400, 3300, 2500};
  if (comboIndex < 0 || comboIndex > 3) return 5000;
  return levels[comboIndex];
}

void PrepareIcVector(unsigned char* v) {
  // The socket's ground pin has no port bit: bit 3 of the middle byte drops out
  // and the bits above it move down, the high byte's bit 0 taking bit 7.
  auto squeeze = [](unsigned char& high, unsigned char& middle) {
    middle = static_cast<unsigned char>((middle & 0x07) | ((middle >> 1) & 0x78) | ((high & 1) ? 0x80 : 0));
    high = static_cast<unsigned char>(high >> 1);
  };
  squeeze(v[3], v[4]);
  squeeze(v[6], v[7]);
}

TICTestx::TICTestx(QWidget* owner) : TFamilyWindow(owner) {
  OwnBitstream = "ictest.bit";
  NotConnectedText = "Error!!!";
  std::memset(LibraryBuffer, 0, sizeof LibraryBuffer);
  BuildWindow();
  RadioGroup1->SetItemIndex(0);
  Gr1OnClick();
}

TICTestx::~TICTestx() {
  if (ICTestx == this) ICTestx = nullptr;
}

void TICTestx::BuildWindow() {
  setWindowTitle("Test  IC (74,40,45)");
  auto* layout = new QGridLayout(this);

  RadioGroup1 = new TRadioGroup("Type", 3, this);
  for (int i = 0; i < 3; ++i) RadioGroup1->SetItem(i, kSeriesNames[i]);
  connect(RadioGroup1, &TRadioGroup::Click, this, &TICTestx::Gr1OnClick);

  ListBox1 = new QListWidget(this);
  connect(ListBox1, &QListWidget::itemClicked, this, [this](QListWidgetItem*) { LBox1OnClick(); });
  ListBox2 = new QListWidget(this);

  Label2 = new QLabel(QString::fromUtf8("Model："), this);
  Number = new QLineEdit("74xx00", this);
  Number->setReadOnly(true);

  ComboBox1 = new QComboBox(this);
  for (const char* item : {"测试电压=5.0V", "测试电压=4.2V", "测试电压=3.3V", "测试电压=2.5V"})
    ComboBox1->addItem(QString::fromUtf8(item));
  ComboBox1->setPlaceholderText("Voltage=5.0V");
  ComboBox1->setCurrentIndex(-1);

  Test1 = new QPushButton("Test", this);
  Button1 = new QPushButton("Search", this);
  RdBar->hide();
  Edit6->hide();
  Edit7->hide();
  connect(Test1, &QPushButton::clicked, this, &TICTestx::Test1Click);
  connect(Button1, &QPushButton::clicked, this, &TICTestx::Button1Click);

  Label1 = new QLabel("Result:", this);

  layout->addWidget(RadioGroup1, 0, 0);
  layout->addWidget(ListBox1, 0, 1, 4, 1);
  layout->addWidget(ListBox2, 0, 2, 4, 1);
  layout->addWidget(Label2, 1, 0);
  layout->addWidget(Number, 2, 0);
  layout->addWidget(ComboBox1, 3, 0);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(Test1);
  buttons->addWidget(Button1);
  buttons->addWidget(CancelBtn);
  layout->addLayout(buttons, 4, 0, 1, 3);
  layout->addWidget(Label1, 5, 0);
  layout->addWidget(Message, 5, 1, 1, 2);
}

std::string TICTestx::DeviceRowName(int row) const {
  return row >= 0 && row < 3 ? kSeriesNames[row] : std::string();
}

QString TICTestx::IcName(int index) const {
  if (index < 0 || index > MaxIcs) return QString();
  const int type = IcTable[index].TypeNumber;
  char text[32];
  switch (RadioGroup1->ItemIndex()) {
    case 1: std::snprintf(text, sizeof text, "40%02d", type); break;
    case 2: std::snprintf(text, sizeof text, "45%02d", type); break;
    default: std::snprintf(text, sizeof text, "74xx%02d", type); break;
  }
  return QString::fromLatin1(text);
}

void TICTestx::StartSession() {
  if (!ProgrammerConnected()) return;
  // A row beyond the three series names no library: refused before anything
  // is sent, and the list keeps what it showed.
  if (!AcceptSelectedRow()) {
    SetMessage("Not find .lib file");
    return;
  }
  Ep3->ResetPinSetup();
  SetMessage("OK ");
  LoadBitstream(OwnBitstream);
  AfterBitstreamReload();
  RadioGroup1->SetItemIndex(SelectedDeviceIndex);
  Gr1OnClick();
}

void TICTestx::AfterBitstreamReload() {
  Ep3->SetVpp(0);
  Ep3->SetVcc(5000);
  Ep3->InitSocket();
}

void TICTestx::Gr1OnClick() {
  const char* name = IcLibraryName(RadioGroup1->ItemIndex());
  if (name == nullptr) {
    SetMessage("Not find .lib file");
    return;
  }
  LoadVectorLibrary(name);
}

int TICTestx::LoadVectorLibrary(const std::string& fileName) {
  std::FILE* f = std::fopen(platform::AppPath(fileName).c_str(), "rb");
  if (f == nullptr) {
    SetMessage("Not find .lib file");
    return 0;
  }
  const std::size_t got = std::fread(LibraryBuffer, 1, sizeof LibraryBuffer, f);
  std::fclose(f);
  LibrarySize = static_cast<int>(got);
  ListBox1->clear();
  IcCount = 0;
  // A fresh table: nothing of an earlier library (supply pins, offsets) may
  // leak into this one through entries that borrow or keep values.
  for (IcEntry& e : IcTable) e = IcEntry{};

  int offset = 0;
  while (offset < LibrarySize && LibraryBuffer[offset] != 'E' && IcCount < MaxIcs) {
    if (offset + RecordHeaderSize > LibrarySize) break;
    const unsigned char* record = LibraryBuffer + offset;
    const int n = record[5];
    const int length = RecordHeaderSize + VectorSize * n;
    if (offset + length > LibrarySize) break;  // the record runs past the data read
    IcEntry& e = IcTable[IcCount];
    e.TypeNumber = ParseTypeNumber(record);
    if (n > 0) {
      const int pin = SupplyPinFromFlags(record[8], record[9]);
      if (pin != 0) e.VccPin = static_cast<unsigned char>(pin);
    }
    e.RecordOffset = offset;
    e.VectorCount = n;
    // A loop vector repeats the two vectors before it; at vector 0 or 1 there
    // are not two, and the record is unusable.
    const unsigned char* vectors = record + RecordHeaderSize;
    e.Bad = (n > 0 && (vectors[0] & 0x40)) || (n > 1 && (vectors[VectorSize] & 0x40));
    ++IcCount;
    ListBox1->addItem(IcName(IcCount - 1));
    offset += length;
  }

  // An IC without vectors takes the record and supply pin of the one after it
  // (the last one those of the empty slot behind the list); its count stays 0.
  for (int i = IcCount - 1; i >= 0; --i) {
    if (IcTable[i].VectorCount != 0) continue;
    IcTable[i].RecordOffset = IcTable[i + 1].RecordOffset;
    IcTable[i].VccPin = IcTable[i + 1].VccPin;
  }

  for (int i = 0; i < IcCount; ++i) {
    const IcEntry& e = IcTable[i];
    for (int k = 0; k < e.VectorCount; ++k) {
      unsigned char* v = LibraryBuffer + e.RecordOffset + RecordHeaderSize + VectorSize * k;
      if (!(v[0] & 0x40)) PrepareIcVector(v);
    }
  }
  return 1;
}

void TICTestx::LBox1OnClick() {
  const int row = ListBox1->currentRow();
  if (row < 0) return;
  SelectedIc = row;
  Number->setText(IcName(row));
}

void TICTestx::ApplyTestVoltage() { Ep3->SetVcc(IcTestVoltageMv(ComboBox1->currentIndex())); }

void TICTestx::Test1Click() {
  Operation op(*this);
  if (!op) return;
  // Nothing chosen, or a choice left over from a longer library: there is no
  // IC to power up, so none is.
  if (SelectedIc < 0 || SelectedIc >= IcCount) {
    SetMessage("Bad!!!");
    return;
  }
  ApplyTestVoltage();
  Ep3->SetAllPins(1);
  Ep3->SelectGndPin(20);
  Ep3->SelectVppPin(0);
  Ep3->SelectVccPin(0);

  const int code = IcTable[SelectedIc].VccPin;
  Ep3->SelectVccPin(code);
  Ep3->WritePort(1, 0);
  Ep3->WritePort(2, 0);
  Ep3->WritePort(3, 0);
  CurrentVccPin = code;
  Ep3->SelectVccPin(code);
  TEp3::Pause10ms();

  SetMessage(RunTest(SelectedIc) == 1 ? "OK!" : "Bad!!!");

  Ep3->SelectVccPin(0);
  Ep3->SetAllPins(1);
}

int TICTestx::RunTest(int index) {
  if (index < 0 || index >= IcCount) return 0;
  const IcEntry& e = IcTable[index];
  const int n = e.VectorCount;
  if (n == 0 || e.Bad) return 0;
  VectorCounter = 0;
  for (int i = 0; i < n; ++i) {
    const unsigned char* v = LibraryBuffer + e.RecordOffset + RecordHeaderSize + VectorSize * i;
    if (v[0] & 0x40) {
      const int repeat = v[4] * 256 + v[5];
      for (int r = 0; r < repeat; ++r) {
        RunVector(e.RecordOffset, i - 2);
        RunVector(e.RecordOffset, i - 1);
      }
      continue;
    }
    if (RunVector(e.RecordOffset, i) != 1) return 0;
  }
  SetMessage(QString::number(n));
  return 1;
}

int TICTestx::RunVector(int recordOffset, int vectorIndex) {
  const long long start =
      static_cast<long long>(recordOffset) + RecordHeaderSize + static_cast<long long>(VectorSize) * vectorIndex;
  if (recordOffset < 0 || vectorIndex < 0 || start + VectorSize > LibrarySize) return 0;
  unsigned char* v = LibraryBuffer + start;

  ++VectorCounter;
  if (VectorCounter % 16 == 0) SetMessage(QString::number(VectorCounter));

  Ep3->WritePort(2, v[4]);
  Ep3->WritePort(1, v[5]);
  Ep3->WritePort(3, v[3]);
  SetRegister(Reg::IcTesterPorts, 0xFF);
  if (UsbCmdCount > FlushThreshold) UsbFlush();

  if (v[0] & 0xC0) return 1;  // drive only, or a loop vector met as a neighbour

  v[6] |= 0xC0;  // port 3 bits 6 and 7 are not compared
  UsbPut1(Cmd::ReadPort4);
  UsbPut1(Cmd::ReadPort3);
  UsbPut1(Cmd::ReadPort2);
  UsbRead64(UsbReply);
  return ((UsbReply[0] | 0xC0) == v[6] && UsbReply[1] == v[7] && UsbReply[2] == v[8]) ? 1 : 0;
}

void TICTestx::Button1Click() {
  Operation op(*this);
  if (!op) return;
  ApplyTestVoltage();
  Ep3->SetAllPins(1);
  Ep3->SelectGndPin(20);
  Ep3->SelectVccPin(27);
  Ep3->WritePort(1, 0);
  Ep3->WritePort(2, 0);
  Ep3->WritePort(3, 0);
  ListBox2->clear();
  if (SelectedIc < 0 || SelectedIc >= IcCount) SelectedIc = 0;
  FoundCount = 0;

  // The last two ICs of a library are not tried.
  for (int i = 0; i < IcCount - 2; ++i) {
    const int code = IcTable[i].VccPin;
    // Before the first IC the supply pin counts as none selected.
    const int previous = i > 0 ? IcTable[i - 1].VccPin : 0;
    if (code != previous) {
      CurrentVccPin = code;
      Ep3->SelectVccPin(0);
      Ep3->LegacyDelay(1);
      Ep3->SelectVccPin(code);
      Ep3->LegacyDelay(1);
    }
    if (RunTest(i) == 1) {
      const QString name = IcName(i);
      ListBox2->addItem(name);
      if (FoundCount == 0) Number->setText(name);
      SelectedIc = i;
      ListBox1->setCurrentRow(i);
      ++FoundCount;
    }
  }

  if (FoundCount == 0) {
    SetMessage("Not found!");
    ListBox2->clear();
    Number->setText(" ");
  } else if (FoundCount == 1) {
    SetMessage("Found out one");
  } else {
    SetMessage(QString::asprintf("Found %d similar device", FoundCount));
  }

  Ep3->SelectVccPin(0);
  Ep3->SetAllPins(1);
}

namespace {
// "ICTEST" opens the tester; the dispatcher makes it on first use and keeps it.
[[maybe_unused]] const bool kRegistered = RegisterFamilyWindowClass("ICTEST", "TICTestx", [] {
  ICTestx = new TICTestx();
  return ICTestx;
});
}  // namespace
