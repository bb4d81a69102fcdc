#pragma once
// What the parallel-memory window tests share: production settings answered
// by the test, a chip model wired by the window's own pin constants, and a
// small second family window built on the frame with the frame's own texts.
#include <QCheckBox>
#include <QLineEdit>
#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "devicelist/Dispatcher.h"
#include "devicelist/FamilyForm.h"
#include "devicelist/Selection.h"
#include "families/kit/DeviceTable.h"
#include "families/memory/parallel/JedecCommands.h"
#include "families/memory/parallel/eprom/EpromFrame.h"
#include "families/memory/parallel/ParallelMemoryFrame.h"
#include "link/AutoRunLink.h"
#include "link/Ep3.h"
#include "link/UsbCmd.h"
#include "sim/core/ContactSocket.h"
#include "sim/memory/ParallelMemory.h"
#include "sim/SocketChips.h"
#include "support/Fixture.h"

namespace test {

// Command texts of the trace, and looking for a run of them.
using Texts = std::vector<std::string>;
inline std::string Byte(int b) {
  const auto v = static_cast<std::uint8_t>(b);
  return sim::Hex(&v, 1);
}
// Index of the first place at or after `from` where `part` stands in `all`, -1 for none.
inline long Find(const Texts& all, const Texts& part, long from = 0) {
  auto it = std::search(all.begin() + from, all.end(), part.begin(), part.end());
  return it == all.end() ? -1 : static_cast<long>(it - all.begin());
}
inline long Count(const Texts& all, const std::string& t) { return std::count(all.begin(), all.end(), t); }

// "Auto run" and "Detect pin status" as the test sets them; the chip-swap
// wait answers from a script (0 once it runs out).
class ScriptedAutoRun : public AutoRunPanel {
 public:
  bool autoRun = false;
  bool detectPins = false;
  std::vector<int> answers;
  int waits = 0;
  int waitGndPin = 0;
  std::uint64_t waitMask = 0;
  std::function<void()> onWait;
  bool AutoRunTicked() const override { return autoRun; }
  bool DetectPinStatusTicked() const override { return detectPins; }
  int WaitForNextChip(int gndPin, int, int, std::uint64_t mask) override {
    waitGndPin = gndPin;
    waitMask = mask;
    const int answer = waits < static_cast<int>(answers.size()) ? answers[static_cast<std::size_t>(waits)] : 0;
    ++waits;
    if (onWait) onWait();
    return answer;
  }
};

// A second JEDEC window on the frame: only its table, its byte step and its
// erase; every text is the frame's.
class TTestJedecWindow : public TParallelMemoryFrame {
 public:
  TTestJedecWindow() {
    AddressPins.assign(jedec::AddressPins32.begin(), jedec::AddressPins32.end());
    UsesVppPin = false;
    for (QCheckBox* box : {CheckBox1, CheckBox2, CheckBox3, CheckBox4}) box->setChecked(true);
  }
  DeviceTable<DeviceRecord, 4> Devices;
  const DeviceRecord& Record() const override { return Devices[CurrentRow()]; }
  void InitDeviceTable() override {
    Devices.Fill(std::array<DeviceRecord, 3>{{{"---", 0, 0, 0, 0, 0},
                                              {"T32K", 0x7FFF, 0xFFFF8000, 36, 0, 0},
                                              {"T512K", 0x7FFFF, 0xFFF80000, 36, 0xFFFFFFF0, 0x0F}}});
  }
  int DeviceRowCount() const override { return 3; }
  bool DeviceRowFilled(int index) const override { return Devices.IsDevice(index); }
  // A test's changes to the frame's Run table.
  std::function<void(RunTable&)> adjustRun;
  RunTable RunItems() override {
    RunTable run = TParallelMemoryFrame::RunItems();
    if (adjustRun) adjustRun(run);
    return run;
  }
  // The erase step of a test: what it does is up to the test.
  std::function<void(TTestJedecWindow&)> erase;
  void EraseClick() override {
    Operation op(*this);
    if (op && erase) erase(*this);
  }
  using TFamilyWindow::Refuse;

 protected:
  void ProgramByte(int address, unsigned char data) override {
    jedec::ProgramByte(*this, address, data, jedec::AfterStrobe::Nothing);
  }
};

// The chip's map from the window's constants and the chosen row.
// An EPROM wired from the window's chosen row: its legs (from its VCC pin),
// the window's address pins, its VPP pin and level, its program pin (active
// high on the 2716 rows); erasable at eraseMv when that is not 0.
inline std::shared_ptr<sim::UvEprom> InsertEprom(sim::VirtualProgrammer& vp, const TEpromFrame& w, int vppMv,
                                                 int eraseMv = 0) {
  const auto& row = w.Row();
  sim::ParallelPinMap map = sim::Eprom27PinMap((row.VccPin - 20) * 2);
  map.highAddressPins = w.AddressPins;
  map.ce = w.CePin;
  map.oe = w.OePin;
  std::shared_ptr<sim::UvEprom> chip;
  if (eraseMv)
    chip = std::make_shared<sim::ElectricEprom>(map, row.LastAddress + 1, row.VppPin, vppMv, row.PgmPin, eraseMv);
  else
    chip = std::make_shared<sim::UvEprom>(map, row.LastAddress + 1, row.VppPin, vppMv, row.PgmPin,
                                          row.LastAddress == 0x7FF);
  sim::Place(vp, chip);
  return chip;
}

// Sets the three edit fields as a user would: typed, then left.
inline void TypeFields(TParallelMemoryFrame& w, int bufferStart, int deviceStart, int length) {
  w.Edit1->setText(QString::number(bufferStart, 16));
  w.OnExit1();
  w.Edit2->setText(QString::number(deviceStart, 16));
  w.OnExit2();
  w.Edit3->setText(QString::number(length, 16));
  w.OnExit3();
}

inline sim::ParallelPinMap PinMapOf(const TParallelMemoryFrame& w, int a9) {
  sim::ParallelPinMap map;
  map.highAddressPins = w.AddressPins;
  map.ce = w.CePin;
  map.oe = w.OePin;
  map.we = w.WePin;
  map.vcc = w.Record().VccPin;
  map.gnd = w.GndPin;
  map.a9 = a9;
  map.pins = 32;
  return map;
}

class ParallelWindowTest : public BurnixTest {
 protected:
  void SetUp() override {
    BurnixTest::SetUp();
    UseShippedData();
    ConnectProgrammer(3900);
    SetAutoRunPanel(&settings);
  }
  void TearDown() override {
    SetAutoRunPanel(nullptr);
    BurnixTest::TearDown();
  }

  // Chooses a device-list entry the way the dispatcher leaves it.
  void Choose(const std::string& params, const std::string& title = "AMD: AM29F040") {
    SetDeviceParams(params);
    const auto blank = params.find(' ');
    SelectedDeviceIndex = blank == std::string::npos ? 0 : std::atoi(params.c_str() + blank + 1);
    DeviceTitle = title;
  }

  // Starts the window on the entry, sends what the start left queued, and
  // clears the trace.
  void Start(TParallelMemoryFrame& w, const std::string& params) {
    Choose(params);
    w.StartSession();
    UsbFlush();
    vp->ClearTrace();
  }

  // The window of the entry's family key (the dispatcher's instance), started on it.
  template <class Window = TParallelMemoryFrame>
  Window& OpenByKey(const std::string& params) {
    const std::string key = params.substr(0, params.find(' '));
    auto* w = dynamic_cast<Window*>(FamilyWindowFor(key));
    EXPECT_NE(w, nullptr) << key;
    Start(*w, params);
    return *w;
  }

  // Everything sent, after sending what is still queued.
  std::vector<std::string> Trace() const {
    UsbFlush();
    return vp->CommandTexts();
  }

  // A JEDEC flash of the chosen row's size, wired as the window drives it,
  // with all its legs touching their contacts.
  std::shared_ptr<sim::JedecFlash> InsertFlash(const TParallelMemoryFrame& w, int a9 = 30) {
    auto chip = std::make_shared<sim::JedecFlash>(PinMapOf(w, a9), w.Record().LastAddress + 1);
    vp->Insert(chip);
    PlaceLegs(32);
    return chip;
  }

  // A DIP of `pins` legs bottom-aligned in the socket, every leg touching its contact.
  void PlaceLegs(int pins) {
    auto socket = std::make_shared<sim::ContactSocket>();
    std::uint64_t legs = 0;
    for (int pin = 21 - pins / 2; pin <= 20 + pins / 2; ++pin) legs |= sim::ContactSocket::Pin(pin);
    socket->Place(legs);
    vp->Insert(socket);
  }

  // Types into an edit and leaves it.
  static void Type(QLineEdit* edit, const char* text, std::function<void()> exit) {
    edit->setText(text);
    exit();
  }

  ScriptedAutoRun settings;
};

// The tests on the small window.
class TestWindowTest : public ParallelWindowTest {
 protected:
  void SetUp() override {
    ParallelWindowTest::SetUp();
    w = std::make_unique<TTestJedecWindow>();
  }
  void TearDown() override {
    w.reset();
    ParallelWindowTest::TearDown();
  }
  std::unique_ptr<TTestJedecWindow> w;
};

}  // namespace test
