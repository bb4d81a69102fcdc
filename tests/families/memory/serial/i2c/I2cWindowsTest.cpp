// The I2C EEPROM windows on the virtual programmer: the engine window's
// addressing, page writes and reads as golden streams, the 617 window's
// bit-banged bus, round trips of 24Cxx chips and the X24C01 on both, and the
// faults the windows mend (the 24C1024's upper half, "pag=", a write that
// reports success with no chip, VCC left on after the 617's Read).
#include <QCheckBox>
#include <QProgressBar>
#include <QRadioButton>
#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "app/MainForm.h"
#include "buffer/DataBuffer.h"
#include "buffer/FileWin.h"
#include "devicelist/RadioGroup.h"
#include "families/memory/serial/i2c/I2c24c.h"
#include "families/memory/serial/i2c/P24c617.h"
#include "families/memory/serial/SerialWindowSupport.h"
#include "link/Ep3.h"
#include "link/LinkGlobals.h"
#include "link/UsbCmd.h"
#include "link/UsbTransport.h"
#include "platform/Clock.h"
#include "platform/VirtualUsbDriver.h"
#include "sim/memory/I2cEeprom.h"
#include "sim/SocketChips.h"

namespace {

// The pin commands of one byte on SDA (21) and SCL (22), most significant bit first.
std::vector<std::string> BitsOf(int b) {
  std::vector<std::string> out;
  for (int bit = 7; bit >= 0; --bit) out.insert(out.end(), {(b >> bit) & 1 ? "08 15" : "09 15", "08 16", "09 16"});
  return out;
}

class I2cWindowsTest : public test::SerialWindowTestOf<TI2cMemoryFrame> {
 protected:
  TP24c0x& Engine(const std::string& params) {
    if (vp->model != 3900) Reconnect(3900);
    return StartOn<TP24c0x>(params);
  }
  TP24c0x617& On617(const std::string& params) {
    if (vp->model != 617) Reconnect(617);
    return StartOn<TP24c0x617>(params);
  }
  // Another box: its FPGA holds nothing yet.
  void Reconnect(int model) {
    ConnectProgrammer(model);
    LastBitstreamPath.clear();
    LoadedBitstream.clear();
  }
  std::shared_ptr<sim::I2cEeprom> Insert(const char* name) {
    chip = sim::MakeI2cEeprom(name);
    sim::Place(*vp, chip);
    return chip;
  }
  sim::I2cBus& Bus() { return sim::I2cBusOf(*vp); }
  // The commands of the bulk writes that carry a byte out (0x38), one string per write.
  std::vector<std::string> WritesWithBytes() {
    UsbFlush();
    std::vector<std::string> out;
    for (const std::string& w : vp->WriteTexts())
      if (w.find("38 ") != std::string::npos) out.push_back(w);
    return out;
  }
  static std::string Join(const std::vector<std::string>& parts) {
    std::string s;
    for (const std::string& p : parts) s += (s.empty() ? "" : " | ") + p;
    return s;
  }
  static void Click(TRadioGroup* group, int item) {
    group->findChildren<QRadioButton*>().at(item)->click();
  }

  std::shared_ptr<sim::I2cEeprom> chip;
};

// --- the engine window: addressing --------------------------------------------------------------

TEST_F(I2cWindowsTest, DeviceAndAddressBytesByTheChipsSize) {
  struct Case {
    int row;
    long long address;
    bool read;  // the dummy write before a read
    std::vector<std::string> bytes;
  };
  const Case cases[] = {
      {2, 0x5A, false, {"1e", "38 a0", "1f", "38 5a", "1f"}},                 // 24C02
      {5, 0x7F0, false, {"1e", "38 ae", "1f", "38 f0", "1f"}},                // 24C16: A8-A10 in the device byte
      {5, 0x6A3, false, {"1e", "38 ac", "1f", "38 a3", "1f"}},
      {6, 0xAA3, false, {"1e", "38 a0", "1f", "38 0a", "1f", "38 a3", "1f"}},  // 24C32: two address bytes
      {9, 0x7ABC, false, {"1e", "38 a0", "1f", "38 7a", "1f", "38 bc", "1f"}},  // 24C256
      {11, 0x1ABCD, false, {"1e", "38 a2", "1f", "38 ab", "1f", "38 cd", "1f"}},  // 24C1024: A16 in bit 1
      // 24C01A: the X24C01 transfer (2a), then the standard one.
      {1, 0x25, false, {"1e", "38 4a", "1f", "1e", "38 a0", "1f", "38 25", "1f"}},
      {1, 0x25, true, {"1e", "38 4b", "1f", "1e", "38 a0", "1f", "38 25", "1f"}},
      // X24C01: its own transfer alone.
      {12, 0x25, false, {"1e", "38 4a", "1f"}},
      {12, 0x25, true, {"1e", "38 4b", "1f"}},
  };
  for (const Case& c : cases) {
    auto& p24 = Engine(std::to_string(c.row));
    if (c.read)
      p24.SetReadAddress(c.address);
    else
      p24.SetWriteAddress(c.address);
    EXPECT_EQ(Trace(), c.bytes) << "row " << c.row << " at " << std::hex << c.address;
  }
}

TEST_F(I2cWindowsTest, StartLoadsTheEngineSetsWpAndTheVoltage) {
  struct Case {
    const char* params;
    int voltageItem;
    std::vector<std::string> tail;  // what follows the bitstream
  };
  const Case cases[] = {
      {"2", 0, {"4a 08", "4b 08", "0a 12 03", "0e 13 32 00", "1b"}},
      {"2 p07=1", 0, {"4a 08", "4b 08", "0a 12 83", "0e 13 32 00", "1b"}},
      {"2", 2, {"4a 08", "4b 08", "0a 12 03", "0e 13 19 00", "1b"}},  // the chosen 2.5 V again
  };
  for (const Case& c : cases) {
    auto* p24 = new TP24c0x;
    w.reset(p24);
    p24->RadioGroup3->SetItemIndex(c.voltageItem);
    SetDeviceParams(std::string("KEY ") + c.params);
    SelectedDeviceIndex = 2;
    vp->ClearTrace();
    p24->StartSession();
    const auto t = Trace();
    ASSERT_GE(t.size(), c.tail.size());
    EXPECT_EQ(std::vector<std::string>(t.end() - static_cast<long>(c.tail.size()), t.end()), c.tail) << c.params;
    EXPECT_EQ(vp->Design(), "i2c24c");
    EXPECT_EQ(FileWin->LastAddress, 0xFF);
  }
}

TEST_F(I2cWindowsTest, VoltageChangesTheLevelAtOnce) {
  auto& p24 = Engine("2");
  Click(p24.RadioGroup3, 1);
  EXPECT_EQ(Trace(), (std::vector<std::string>{"0e 13 21 00", "1b"}));
  Click(p24.RadioGroup3, 2);
  EXPECT_EQ(Trace(), (std::vector<std::string>{"0e 13 21 00", "1b", "0e 13 19 00", "1b"}));
  // The next operation powers the chip at that level.
  Insert("24c02");
  p24.ReadRom();
  EXPECT_EQ(vp->VccMv(), 2500);
}

TEST_F(I2cWindowsTest, OperationsCheckTheContactsOfGroundSdaSclAndVcc) {
  settings.detectPins = true;
  auto& p24 = Engine("2");
  Insert("24c02");
  std::fill(chip->cells.begin(), chip->cells.end(), 0x5A);
  p24.ReadRom();
  auto t = Trace();
  EXPECT_NE(std::find(t.begin(), t.end(), "0b 16"), t.end()) << "the pins were measured";
  EXPECT_EQ(Msg(), "OK");
  EXPECT_EQ(DataBuffer[100], 0x5A);
  vp->ClearSocket();
  vp->ClearTrace();
  p24.WriteClick();
  t = Trace();
  EXPECT_EQ(Count(t, "1e"), 0) << "nothing goes to an empty socket";
}

// --- the engine window: page writes ---------------------------------------------------------------

TEST_F(I2cWindowsTest, FirstPageOfAWriteAsTheBoxGetsIt) {
  auto& p24 = Engine("2");
  for (int i = 0; i < 256; ++i) DataBuffer[i] = static_cast<unsigned char>(0xC0 + i);
  p24.WriteClick();
  const auto pages = WritesWithBytes();
  ASSERT_EQ(pages.size(), 64u);  // 256 bytes, 4 per STOP in "Normal"
  std::vector<std::string> first = {"1e", "38 a0", "1f", "38 00", "1f", "38 c0", "1f", "38 c1", "1f",
                                    "38 c2", "1f", "38 c3", "1f", "0a 12 01", "0a 12 82", "0a 12 81"};
  first.insert(first.end(), 20, "1a");
  EXPECT_EQ(pages[0], Join(first));
  EXPECT_EQ(pages[1].substr(0, 30), "1e | 38 a0 | 1f | 38 04 | 1f |");
}

TEST_F(I2cWindowsTest, WriteModeAndDelayGiveBytesAndPausesPerStop) {
  struct Case {
    int row;
    const char* params;
    int writeMode;  // Quick, Normal, Slow
    int delay;      // "10 ms", "20 ms"
    int bytesPerStop;
    int pauses;
  };
  const Case cases[] = {
      {4, "", 1, 0, 8, 20},        // page 16 halved; (1 + 1) x 10
      {4, "", 0, 0, 16, 20},
      {4, "", 2, 1, 4, 30},        // quartered; (2 + 1) x 10
      {4, "dly=5", 1, 1, 8, 15},   // (2 + 1) x 5
      {12, "", 0, 0, 2, 20},       // the X24C01 row writes two bytes in every mode
      {12, "", 2, 0, 2, 20},
      {2, "pag=32", 1, 0, 16, 20},  // the entry's page
      {10, "", 0, 0, 128, 20},
  };
  for (const Case& c : cases) {
    auto& p24 = Engine(std::to_string(c.row) + " " + c.params);
    p24.RadioGroup1->SetItemIndex(c.writeMode);
    p24.Speed->SetItemIndex(c.delay);
    p24.WriteClick();
    const auto pages = WritesWithBytes();
    const long long size = p24.Row().LastAddress + 1;
    ASSERT_EQ(static_cast<long long>(pages.size()), size / c.bytesPerStop) << "row " << c.row << " " << c.params;
    const std::string& page = pages[1];
    const auto count = [&](const std::string& what) {
      long long n = 0;
      for (auto at = page.find(what); at != std::string::npos; at = page.find(what, at + 1)) ++n;
      return n;
    };
    const int addressBytes = c.row == 12 ? 1 : c.row >= 6 ? 3 : 2;
    EXPECT_EQ(count("38 "), addressBytes + c.bytesPerStop) << "row " << c.row << " " << c.params;
    EXPECT_EQ(count("1a"), c.pauses) << "row " << c.row << " " << c.params;
  }
}

TEST_F(I2cWindowsTest, PageParameterMustBeAPowerOfTwoThatFitsTheChip) {
  struct Case {
    int row;
    const char* pag;
    bool accepted;
  };
  const Case cases[] = {
      {2, "pag=16", true},   {2, "pag=256", true}, {1, "pag=128", true},
      {2, "pag=12", false},  // not a power of two: pages would straddle the chip's
      {2, "pag=512", false}, {1, "pag=256", false},  // beyond the chip
      {10, "pag=512", false},  // beyond 256
  };
  for (const Case& c : cases) {
    auto& p24 = Engine(std::to_string(c.row) + " " + c.pag);
    EXPECT_EQ(p24.CurrentRow() >= 0, c.accepted) << c.row << " " << c.pag << ": " << Msg();
    if (!c.accepted) {
      EXPECT_NE(Msg().find("pag="), std::string::npos) << Msg();
      continue;
    }
    // Every byte of the chip goes out once, none past its end. The chip
    // has the page the entry gives.
    Insert(c.row == 1 ? "24c01a" : "24c02");
    chip->pageBytes = std::atoi(c.pag + 4);
    FillRandom(512, 3);
    p24.RadioGroup1->SetItemIndex(0);
    Bus().keepLog = true;
    p24.WriteClick();
    const long long size = p24.Row().LastAddress + 1;
    EXPECT_TRUE(std::equal(chip->cells.begin(), chip->cells.end(), DataBuffer)) << c.pag;
    EXPECT_EQ(chip->droppedWrites + chip->protectedWrites, 0) << c.pag;
    long long dataBytes = 0;
    for (const auto& [b, ack] : Bus().log) dataBytes += ack ? 1 : 0;
    const long long pages = size / std::min<long long>(size, std::atoi(c.pag + 4));
    EXPECT_EQ(dataBytes, size + pages * 2) << c.pag;  // with the device and address byte of each page
    vp->ClearSocket();
    Bus().ClearRecord();
  }
}

// --- the engine window: reads ---------------------------------------------------------------------

TEST_F(I2cWindowsTest, QuickReadSetsTheAddressOnceSlowReadPerByte) {
  auto& p24 = Engine("2");
  p24.RadioGroup2->SetItemIndex(1);  // Quick
  p24.ReadRom();
  auto t = Trace();
  auto first = std::find(t.begin(), t.end(), "1e");
  ASSERT_NE(first, t.end());
  EXPECT_EQ(std::vector<std::string>(first, first + 12),
            (std::vector<std::string>{"1e", "38 a0", "1f", "38 00", "1f", "1e", "38 a1", "1f", "39", "1f", "1e", "38 a1"}));
  EXPECT_EQ(Count(t, "39"), 256);
  EXPECT_EQ(Count(t, "38 00"), 1);

  p24.RadioGroup2->SetItemIndex(0);  // Slow
  vp->ClearTrace();
  p24.ReadRom();
  t = Trace();
  first = std::find(t.begin(), t.end(), "1e");
  ASSERT_NE(first, t.end());
  EXPECT_EQ(std::vector<std::string>(first, first + 18),
            (std::vector<std::string>{"1e", "38 a0", "1f", "38 00", "1f", "1e", "38 a1", "1f", "39", "1e", "38 a0",
                                      "1f", "38 01", "1f", "1e", "38 a1", "1f", "39"}));
  EXPECT_EQ(Count(t, "39"), 256);
  // The read ends with a STOP, then VCC off.
  const auto stop = std::find(t.begin(), t.end(), "0a 12 81");
  ASSERT_NE(stop, t.end());
  EXPECT_EQ(*(stop + 1), "0e 15 00 00");
}

TEST_F(I2cWindowsTest, ReadOfA128ByteChipMovesTwoBlocks) {
  auto& p24 = Engine("1");
  Insert("24c01a");
  for (int i = 0; i < 128; ++i) chip->cells[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i * 7);
  std::fill(DataBuffer, DataBuffer + 256, 0xEE);
  p24.ReadRom();
  const auto t = Trace();
  EXPECT_EQ(Count(t, "39"), 128);
  EXPECT_TRUE(std::equal(chip->cells.begin(), chip->cells.end(), DataBuffer));
  EXPECT_EQ(DataBuffer[128], 0xEE) << "nothing stored past the chip";
  EXPECT_EQ(Msg(), "OK");
}

// --- round trips ------------------------------------------------------------------------------------

struct Trip {
  const char* window;
  int row;
  const char* chipName;
  bool quick;
};
void PrintTo(const Trip& t, std::ostream* os) { *os << t.window << " row " << t.row << " " << t.chipName; }

class I2cRoundTrip : public I2cWindowsTest, public ::testing::WithParamInterface<Trip> {};

TEST_P(I2cRoundTrip, RunWritesAndVerifiesThenReadBringsTheChipBack) {
  const Trip& t = GetParam();
  new TMainForm;
  const bool is617 = std::string(t.window) == "TP24c0x617";
  TI2cMemoryFrame& win = is617 ? static_cast<TI2cMemoryFrame&>(On617(std::to_string(t.row)))
                               : static_cast<TI2cMemoryFrame&>(Engine(std::to_string(t.row)));
  if (!is617) static_cast<TP24c0x&>(win).RadioGroup2->SetItemIndex(t.quick ? 1 : 0);
  Insert(t.chipName);
  std::fill(chip->cells.begin(), chip->cells.end(), 0x00);
  const long long size = static_cast<long long>(chip->cells.size());
  ASSERT_EQ(FileWin->LastAddress, size - 1);
  FillRandom(size, 11);
  const std::vector<unsigned char> image(DataBuffer, DataBuffer + size);

  win.Button1Click();
  EXPECT_EQ(std::vector<unsigned char>(chip->cells.begin(), chip->cells.end()), image);
  EXPECT_EQ(OpAbort, 0);
  EXPECT_EQ(Msg(), "OK!");
  EXPECT_EQ(MainForm->Edit1->text(), "1");
  // Every byte reached the chip; on the 24C01A row the X24C01 transfer
  // before each standard one goes unanswered, as it should.
  if (t.row != 1) {
    EXPECT_EQ(Bus().nacks, 0);
  }

  std::fill(DataBuffer, DataBuffer + size + 64, 0x00);
  win.ReadRom();
  EXPECT_EQ(std::vector<unsigned char>(DataBuffer, DataBuffer + size), image);
  EXPECT_EQ(DataBuffer[size], 0x00) << "read past the chip";
  EXPECT_EQ(vp->VccPin(), 0) << "the chip is left unpowered";
  EXPECT_EQ(vp->unknownCount, 0);
  EXPECT_EQ(Bus().ackClocksMissing, 0);
  EXPECT_EQ(chip->droppedWrites, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Chips, I2cRoundTrip,
    ::testing::Values(Trip{"TP24c0x", 2, "24c02", true}, Trip{"TP24c0x", 5, "24c16", false},
                      Trip{"TP24c0x", 9, "24c256", true}, Trip{"TP24c0x", 1, "24c01a", false},
                      Trip{"TP24c0x", 12, "x24c01", true}, Trip{"TP24c0x", 12, "x24c01", false},
                      Trip{"TP24c0x", 11, "24c1024", true}, Trip{"TP24c0x617", 2, "24c02", false},
                      Trip{"TP24c0x617", 6, "24c32", false}, Trip{"TP24c0x617", 12, "x24c01", false}),
    [](const auto& info) {
      return std::string(info.param.window) + "_row" + std::to_string(info.param.row) + "_" + info.param.chipName +
             (info.param.quick ? "_quick" : "");
    });

// --- mends -------------------------------------------------------------------------------------------

TEST_F(I2cWindowsTest, The24c1024RowReachesItsUpperHalf) {
  for (const char* window : {"engine", "617"}) {
    TI2cMemoryFrame& win = std::string(window) == "617" ? static_cast<TI2cMemoryFrame&>(On617("11"))
                                                          : static_cast<TI2cMemoryFrame&>(Engine("11"));
    EXPECT_EQ(win.Row().LastAddress, 0x1FFFF) << window;
    EXPECT_EQ(FileWin->LastAddress, 0x1FFFF) << window;
    // The 17th address bit goes in bit 1 of the device byte.
    win.SendStandardAddress(0x12345);
    const auto t = Trace();
    if (std::string(window) == "engine") {
      EXPECT_EQ(t[1], "38 a2");
    } else {
      ASSERT_GE(t.size(), 29u);
      EXPECT_EQ(std::vector<std::string>(t.begin() + 5, t.begin() + 29), BitsOf(0xA2));
    }
  }
  // A byte written in the upper half lands there, not over the lower half.
  auto& p24 = Engine("11");
  Insert("24c1024");
  std::fill(DataBuffer, DataBuffer + 0x20000, 0x11);
  DataBuffer[0x10005] = 0x5A;
  p24.RadioGroup1->SetItemIndex(0);
  p24.WriteClick();
  EXPECT_EQ(chip->cells[0x10005], 0x5A);
  EXPECT_EQ(chip->cells[0x00005], 0x11);
  p24.VerifyClick();
  EXPECT_EQ(OpAbort, 0) << Msg();
}

TEST_F(I2cWindowsTest, AWriteToAnEmptySocketIsNotReportedAsSuccess) {
  new TMainForm;
  auto& p24 = Engine("2");
  EXPECT_TRUE(p24.CheckBox3->isChecked());
  EXPECT_TRUE(p24.CheckBox4->isChecked()) << "Run verifies by default";
  FillRandom(256, 5);
  // Program alone: the bytes went out, nobody acknowledged them.
  p24.WriteClick();
  EXPECT_EQ(Bus().acks, 0);
  EXPECT_GT(Bus().nacks, 0);
  EXPECT_EQ(Msg(), "Written, not verified");
  EXPECT_NE(Msg(), "OK");

  // Run with Verify unticked writes but neither says OK nor counts a chip.
  p24.CheckBox4->setChecked(false);
  p24.Button1Click();
  EXPECT_EQ(Msg(), "Written, not verified");
  EXPECT_EQ(MainForm->Edit1->text(), "0");

  // With Verify: the empty socket reads back 0xFF and fails.
  p24.CheckBox4->setChecked(true);
  p24.Button1Click();
  EXPECT_EQ(Msg(), "Verify error!");
  EXPECT_EQ(OpAbort, 1);
  EXPECT_EQ(MainForm->Edit1->text(), "0");

  // With the chip in the socket, the same Run counts it.
  Insert("24c02");
  p24.Button1Click();
  EXPECT_EQ(Msg(), "OK!");
  EXPECT_EQ(MainForm->Edit1->text(), "1");
}

// Unplugged at half of a 24C256 write: that write fails, and the next Program
// refuses as not connected, sending nothing, instead of meeting the gone box.
TEST_F(I2cWindowsTest, AfterAnUnplugHalfWayTheNextProgramRefusesAsNotConnected) {
  auto& p24 = Engine("9");
  Insert("24c256");
  FillRandom(0x8000, 3);
  auto driver = std::dynamic_pointer_cast<platform::VirtualUsbDriver>(platform::CurrentUsbDriver());
  ASSERT_TRUE(driver);
  bool unplugged = false;
  QObject::connect(p24.RdBar, &QProgressBar::valueChanged, [&](int value) {
    if (unplugged || value < 0x4000) return;
    unplugged = true;
    driver->Unplug();
    // The event thread takes the detach at once; the clock moves only while it waits.
    for (int i = 0; i < 3000 && UsbAttachContext.UsbDeviceHandle.load() != nullptr; ++i) platform::Sleep(1);
  });
  p24.WriteClick();
  ASSERT_TRUE(unplugged);
  EXPECT_EQ(OpAbort, 1);
  EXPECT_NE(Msg(), "OK");
  EXPECT_NE(Msg(), "Written, not verified");

  vp->ClearTrace();
  dialogs.Clear();
  p24.WriteClick();
  EXPECT_EQ(Msg(), "连接出错!");
  EXPECT_TRUE(vp->transfers.empty());
  EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{});
}

TEST_F(I2cWindowsTest, AVerifiedWriteIsConfirmedAnUnverifiedOneIsNot) {
  auto& p24 = Engine("2");
  Insert("24c02");
  FillRandom(256, 9);
  p24.WriteClick();
  EXPECT_TRUE(p24.WriteUnconfirmed());
  p24.VerifyClick();
  EXPECT_EQ(Msg(), "OK!");
  EXPECT_FALSE(p24.WriteUnconfirmed());
  // A verify that fails confirms nothing.
  p24.WriteClick();
  DataBuffer[7] ^= 0xFF;
  p24.VerifyClick();
  EXPECT_EQ(Msg(), "Verify error!");
  EXPECT_EQ(w->Edit6->text().toStdString(), "0007");
  EXPECT_TRUE(p24.WriteUnconfirmed());
}

// --- the chip as the engine meets it ------------------------------------------------------------------

TEST_F(I2cWindowsTest, TooShortAPauseLosesTheNextPage) {
  // dly=1 with "10 ms": 2 ms after each page, the chip needs 5.
  auto& p24 = Engine("2 dly=1");
  Insert("24c02");
  FillRandom(256, 4);
  p24.WriteClick();
  EXPECT_GT(Bus().nacks, 0) << "the busy chip acknowledges nothing";
  EXPECT_LT(chip->pagesWritten, 64);
  p24.VerifyClick();
  EXPECT_EQ(Msg(), "Verify error!");
}

TEST_F(I2cWindowsTest, WpFromP07ProtectsTheChip) {
  auto& p24 = Engine("2 p07=1");
  Insert("24c02");
  FillRandom(256, 4);
  p24.WriteClick();
  EXPECT_EQ(chip->pagesWritten, 0);
  EXPECT_EQ(chip->protectedWrites, 64);
  EXPECT_TRUE(std::all_of(chip->cells.begin(), chip->cells.end(), [](auto c) { return c == 0xFF; }));
}

// --- the 617 window -----------------------------------------------------------------------------------

const std::vector<std::string> kStart617 = {"09 15", "08 15", "08 16", "09 15", "09 16"};
const std::vector<std::string> kStop617 = {"09 15", "08 16", "08 15"};
const std::vector<std::string> kAck617 = {"08 15", "08 16", "09 16"};

TEST_F(I2cWindowsTest, X24c01ByteWriteOnThe617) {
  auto& p617 = On617("12");
  p617.WriteByteAt(0x25, 0x5A);
  std::vector<std::string> expected = kStart617;
  for (const auto& part : {BitsOf(0x4A), kAck617, BitsOf(0x5A), kAck617, kStop617})
    expected.insert(expected.end(), part.begin(), part.end());
  expected.insert(expected.end(), 10, "1a");  // "10 ms/byte"
  EXPECT_EQ(Trace(), expected);
}

TEST_F(I2cWindowsTest, RandomReadOnThe617) {
  auto& p617 = On617("9");
  p617.ReadByteAt(0x1234);
  std::vector<std::string> expected = kStart617;
  for (int b : {0xA0, 0x12, 0x34}) {
    const auto bits = BitsOf(b);
    expected.insert(expected.end(), bits.begin(), bits.end());
    expected.insert(expected.end(), kAck617.begin(), kAck617.end());
  }
  expected.insert(expected.end(), kStart617.begin(), kStart617.end());
  const auto bits = BitsOf(0xA1);
  expected.insert(expected.end(), bits.begin(), bits.end());
  expected.insert(expected.end(), kAck617.begin(), kAck617.end());
  expected.push_back("0e 1a 15 00");  // SDA an input
  for (int i = 0; i < 8; ++i) expected.insert(expected.end(), {"08 16", "03", "09 16"});
  expected.insert(expected.end(), kStop617.begin(), kStop617.end());
  expected.push_back("0e 1b 15 00");
  EXPECT_EQ(Trace(), expected);
}

TEST_F(I2cWindowsTest, The617WritesEachByteInAFlushOfItsOwnWithThePauseChosen) {
  for (auto [item, pauses] : {std::pair{0, 1}, {3, 10}, {5, 50}}) {
    auto& p617 = On617("1");
    p617.Speed->SetItemIndex(item);
    Insert("24c01a");
    FillRandom(128, 2);
    p617.WriteClick();
    // The writes that clock the bus and end with pauses: one per byte.
    long long byteWrites = 0, byteWritePauses = 0;
    for (const std::string& t : vp->WriteTexts()) {
      if (t.find("08 16") == std::string::npos || t.size() < 2 || t.compare(t.size() - 2, 2, "1a") != 0) continue;
      ++byteWrites;
      for (auto at = t.find("1a"); at != std::string::npos; at = t.find("1a", at + 1)) ++byteWritePauses;
    }
    EXPECT_EQ(byteWrites, 128) << "item " << item;
    EXPECT_EQ(byteWritePauses, 128 * pauses) << "item " << item;
    // 1 ms is too short for the chip's 5 ms write cycle: bytes are lost.
    if (pauses < 5)
      EXPECT_FALSE(std::equal(chip->cells.begin(), chip->cells.end(), DataBuffer)) << "item " << item;
    else
      EXPECT_TRUE(std::equal(chip->cells.begin(), chip->cells.end(), DataBuffer)) << "item " << item;
    vp->ClearSocket();
  }
}

TEST_F(I2cWindowsTest, The617ReadThrowsTheFirstReplyAwayAndEndsWithVccOff) {
  auto& p617 = On617("2");
  Insert("24c02");
  for (int i = 0; i < 256; ++i) chip->cells[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(255 - i);
  p617.ReadRom();
  EXPECT_TRUE(std::equal(chip->cells.begin(), chip->cells.end(), DataBuffer));
  EXPECT_EQ(Msg(), "OK!");
  EXPECT_EQ(vp->VccPin(), 0);
  const auto t = Trace();
  // The current check's reply, then at once a reply that nothing asked for.
  const auto checkReply = std::find(t.begin(), t.end(), "07");
  ASSERT_LT(checkReply + 1, t.end());
  EXPECT_EQ(*(checkReply + 1), "07");
  EXPECT_EQ(Count(t, "07"), 1 + 256 / 8 + 1);  // the current check's, the stale one, one per 8 bytes
}

TEST_F(I2cWindowsTest, The617VerifyFailsAtTheStartOfTheGroupOfEight) {
  auto& p617 = On617("2");
  Insert("24c02");
  FillRandom(256, 6);
  std::copy(DataBuffer, DataBuffer + 256, chip->cells.begin());
  chip->cells[0x2D] ^= 0x01;
  p617.VerifyClick();
  EXPECT_EQ(Msg(), "Error!");
  EXPECT_EQ(OpAbort, 1);
  EXPECT_EQ(w->Edit6->text().toStdString(), "0028");
  EXPECT_EQ(vp->VccPin(), 0);
}

TEST_F(I2cWindowsTest, A617WriteToAnEmptySocketIsNotReportedAsSuccess) {
  auto& p617 = On617("2");
  FillRandom(256, 8);
  p617.WriteClick();
  EXPECT_EQ(Bus().acks, 0);
  EXPECT_EQ(Bus().nacks, 256 * 3) << "device, address and data byte of each write";
  EXPECT_EQ(Msg(), "Written, not verified");
}

}  // namespace
