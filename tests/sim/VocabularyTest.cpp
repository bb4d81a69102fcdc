// What a byte means depends on the design loaded; samples of every kind feed
// one read-back stream; chips take time to write; BURNIX_SOCKET holds any chip
// model; and the box of the running program keeps no history.
#include <cstdlib>

#include "link/Ep3.h"
#include "link/LinkGlobals.h"
#include "link/UsbCmd.h"
#include "link/UsbTransport.h"
#include "protocol/CommandBytes.h"
#include "sim/core/ContactSocket.h"
#include "sim/logic/LogicIc.h"
#include "sim/memory/ParallelIdChip.h"
#include "sim/memory/ParallelMemory.h"
#include "sim/SocketChips.h"
#include "sim/core/WriteCycle.h"
#include "support/Fixture.h"

namespace {

// One byte, three meanings: the base design's data sample, the IC tester's
// port 2 read, and the status read of a design of these tests.
constexpr std::uint8_t kZeroThree = BaseBits::DataSample;
static_assert(kZeroThree == IcTestBits::ReadPort2);
std::uint8_t g_status = 0;
[[maybe_unused]] const bool declared = sim::RegisterDesign("teststatus", [](sim::Vocabulary& v) {
  v.Sample(kZeroThree, 1, [](sim::VirtualProgrammer& box, const sim::Command&) { box.Sample(g_status); });
});

class VocabularyTest : public test::BurnixTest {
 protected:
  void SetUp() override {
    BurnixTest::SetUp();
    UseShippedData();
    ConnectProgrammer(3900);
  }
  // Loads a shipped or written bitstream as a window does.
  void Load(const std::string& file) {
    LastBitstreamPath.clear();
    LoadBitstream(file);
    UsbFlush();
  }
  // Sends the commands, then one 64-byte reply, and gives its first bytes.
  std::vector<int> Reply(std::initializer_list<std::vector<unsigned char>> commands, int bytes) {
    for (const auto& c : commands) {
      if (c.size() == 1) UsbPut1(c[0]);
      if (c.size() == 2) UsbPut2(c[0], c[1]);
      if (c.size() == 3) UsbPut3(c[0], c[1], c[2]);
    }
    UsbRead64(UsbReply);
    return std::vector<int>(UsbReply, UsbReply + bytes);
  }
};

TEST_F(VocabularyTest, ZeroThreeMeansWhatTheLoadedDesignSays) {
  // Port 2 of the IC tester drives 0x5A; an ID chip answers the data sample.
  vp->Insert(sim::LogicIc::Empty());
  auto chip = std::make_shared<sim::ParallelIdChip>(0xBF, 0xB7);
  vp->Insert(chip);
  Ep3->WritePort(2, 0x5A);
  SetRegister(Reg::IcTesterPorts, 0);
  UsbFlush();
  auto detection = [this] {
    // The code detection's set-up: supplies on the chip, 12 V on A9, A0 high.
    Ep3->SelectGndPin(20);
    Ep3->SetVpp(12500);
    Ep3->SelectVccPin(36);
    Ep3->SelectVppPin(30);
    Ep3->PinHigh(16);
    Ep3->PinLow(15);
    return Reply({{kZeroThree}}, 1)[0];
  };

  EXPECT_EQ(vp->Design(), "vela3100") << "a box starts on the base design";
  Load("ictest.bit");
  EXPECT_EQ(vp->Design(), "ictest");
  EXPECT_EQ(Reply({{kZeroThree}}, 1)[0], 0x5A) << "the IC tester's port 2";

  Load("vela3100.bit");
  EXPECT_EQ(vp->Design(), "vela3100");
  EXPECT_EQ(detection(), 0xB7) << "the base design's data sample: the device code";

  WriteFile("BLib2/status.bit", std::string("status design\n\xff", 15) + "..teststatus.." + std::string(80, 'x'));
  Load("status.bit");
  EXPECT_EQ(vp->Design(), "teststatus");
  g_status = 0x81;
  EXPECT_EQ(Reply({{kZeroThree}}, 1)[0], 0x81) << "a status read";

  WriteFile("BLib2/plain.bit", std::string("\xff", 1) + std::string(100, 'q'));
  Load("plain.bit");
  EXPECT_EQ(vp->Design(), "vela3100") << "a design nobody declared speaks the base vocabulary";
  EXPECT_EQ(detection(), 0xB7);
}

TEST_F(VocabularyTest, ABytesLengthAndItsUnknownnessFollowTheDesign) {
  failOnUnknownCommands = false;
  Load("ictest.bit");
  vp->ClearTrace();
  UsbPut2(BaseBits::Cycle5555, 0xAA);  // not a command of the IC tester
  UsbFlush();
  EXPECT_EQ(vp->CommandTexts(), (std::vector<std::string>{"?? 29", "?? aa"}));
  EXPECT_EQ(vp->unknownCount, 2);
  Load("vela3100.bit");
  vp->ClearTrace();
  UsbPut2(BaseBits::Cycle5555, 0xAA);
  UsbFlush();
  EXPECT_EQ(vp->CommandTexts(), (std::vector<std::string>{"29 aa"}));
  EXPECT_EQ(vp->unknownCount, 0);
}

TEST_F(VocabularyTest, AFirstGenerationLoadSwitchesAtItsEndCommand) {
  auto& box = ConnectProgrammer(3200);
  Load("ictest.bit");
  EXPECT_EQ(box.Design(), "ictest");
  Load("vela3100.bit");
  EXPECT_EQ(box.Design(), "vela3100");
}

TEST_F(VocabularyTest, AByteTheBoxDefinesHoldsInEveryDesign) {
  int seen = 0;
  vp->DefineCommand(0x5F, 2, [&seen](sim::VirtualProgrammer&, const sim::Command& c) { seen += c.arg(0); });
  for (const char* file : {"ictest.bit", "vela3100.bit"}) {
    Load(file);
    UsbPut2(0x5F, 3);
    UsbFlush();
  }
  EXPECT_EQ(seen, 6);
}

// Samples of every kind, mixed, fill each reply from its byte 0 in the order
// they were sent; the next reply starts afresh.
TEST_F(VocabularyTest, ReadBackStreamKeepsTheOrderOfEverySample) {
  WriteFile("BLib2/at25spi.bit", std::string("\xff", 1) + "at25spi" + std::string(60, 'z'));
  Load("at25spi.bit");
  ASSERT_EQ(vp->Design(), "at25spi");
  // A chip that shifts out 0x40, 0x41, ... and drives its data line from pin 7.
  struct Shifter : sim::SocketModel {
    int next = 0x40;
    void OnCommand(sim::VirtualProgrammer& box, const sim::Command& c) override {
      if (c.op() == SerialBits::ShiftInByte) box.Sample(static_cast<std::uint8_t>(next++));
    }
    int PinLevel(const sim::VirtualProgrammer&, int pin) const override { return pin == 7 ? 1 : -1; }
  };
  vp->Insert(std::make_shared<Shifter>());
  const auto first = Reply({{SerialBits::ShiftInByte},
                            {Cmd::PinLevel, 7},
                            {SerialBits::PinSample},  // nobody answers: the idle bus
                            {SerialBits::ShiftInByte},
                            {Cmd::PinLevel, 8},
                            {SerialBits::ShiftInByte}},
                           7);
  EXPECT_EQ(first, (std::vector<int>{0x40, 1, 0xFF, 0x41, 0, 0x42, 0}));
  const auto second = Reply({{SerialBits::ShiftInByte}, {SerialBits::ShiftInByte}}, 3);
  EXPECT_EQ(second, (std::vector<int>{0x43, 0x44, 0}));
  EXPECT_EQ(vp->ReadBackBytes(), 0u);
}

TEST_F(VocabularyTest, TheReadBackStreamHoldsNoMoreThanTheLargestReply) {
  Load("vela3100.bit");
  for (int i = 0; i < 2000; ++i) UsbPut1(BaseBits::ReadStep);
  UsbFlush();
  EXPECT_EQ(vp->ReadBackBytes(), sim::VirtualProgrammer::kReadBackLimit);
  UsbRead64(UsbReply);
  EXPECT_EQ(vp->ReadBackBytes(), 0u);
  EXPECT_EQ(UsbReply[63], 0xFF);
}

// --- time --------------------------------------------------------------------

class WriteCycleTest : public VocabularyTest {
 protected:
  void SetUp() override {
    VocabularyTest::SetUp();
    Load("vela3100.bit");
    chip = std::make_shared<sim::JedecFlash>(sim::Jedec32PinMap(), 0x80000);
    chip->programUs = 80;
    vp->Insert(chip);
    Ep3->InitSocket();
    Ep3->SelectGndPin(20);
    Ep3->SetVcc(5000);
    Ep3->SelectVccPin(36);
    Ep3->PinLow(26);  // CE#
  }
  void SetAddress(int a) {
    Ep3->WritePort(1, BitReverseTable[a & 0xFF]);
    const int pins[] = {31, 30, 27, 29, 8, 32, 33, 7, 6, 34, 5};
    for (int bit = 0; bit < 11; ++bit) SetPin((a >> (8 + bit)) & 1, pins[bit]);
  }
  // The 29F byte program, then `pauses` 100 us waits.
  void Program(int a, unsigned char d, int pauses) {
    Ep3->PinHigh(28);  // OE#
    UsbPut2(BaseBits::Cycle5555, 0xAA);
    UsbPut2(BaseBits::Cycle2AAA, 0x55);
    UsbPut2(BaseBits::Cycle5555, 0xA0);
    SetAddress(a);
    Ep3->WritePort(2, d);
    UsbPut1(BaseBits::WriteStrobe);
    for (int i = 0; i < pauses; ++i) UsbPut1(Cmd::Pause100us);
  }
  unsigned char ReadBack(int a) {
    Ep3->PinLow(28);
    SetAddress(a);
    UsbPut1(BaseBits::ReadBlock1K);
    UsbFlush();
    std::vector<unsigned char> block(1024);
    EXPECT_EQ(UsbBulkRead(block.data(), 1024), 1024);
    return block[0];  // the block starts at the address driven
  }
  std::shared_ptr<sim::JedecFlash> chip;
};

TEST_F(WriteCycleTest, AWaitLongerThanTheBudgetProgramsEveryByte) {
  Program(0x100, 0x12, 1);
  Program(0x101, 0x34, 1);
  EXPECT_EQ(ReadBack(0x100), 0x12);
  EXPECT_EQ(ReadBack(0x101), 0x34);
  EXPECT_EQ(chip->cycle.ignoredWrites, 0);
  EXPECT_EQ(chip->cycle.started, 2);
}

TEST_F(WriteCycleTest, ATooShortWaitLosesTheNextByteAndReadsThePollingPattern) {
  Program(0x100, 0x12, 0);
  Program(0x101, 0x34, 0);  // its command cycles come while the chip is busy
  EXPECT_EQ(ReadBack(0x100) & 0x80, 0x80) << "data polling: DQ7 is the complement of 0x12's";
  UsbPut1(Cmd::Pause100us);
  EXPECT_EQ(ReadBack(0x100), 0x12);
  EXPECT_EQ(ReadBack(0x101), 0xFF) << "the second byte never reached the cells";
  EXPECT_GT(chip->cycle.ignoredWrites, 0);
  EXPECT_EQ(chip->cycle.busyReads, 1024);
}

// A chip whose ready pin reports its write cycle: a hold on it (control 0x1D
// with a limit) lasts exactly as long as the cycle.
TEST_F(WriteCycleTest, AHoldOnTheReadyPinEndsWithTheCycle) {
  struct ReadyChip : sim::SocketModel {
    sim::WriteCycle cycle;
    void OnCommand(sim::VirtualProgrammer& box, const sim::Command& c) override {
      if (c.op() == 0x5E) cycle.Start(box, 4500);
    }
    int PinLevel(const sim::VirtualProgrammer& box, int pin) const override {
      return pin == 11 ? (cycle.Busy(box) ? 0 : 1) : -1;
    }
  };
  auto ready = std::make_shared<ReadyChip>();
  vp->Insert(ready);
  vp->DefineCommand(0x5E, 1);
  UsbFlush();
  const long long start = vp->NowUs();
  UsbPut1(0x5E);
  UsbPut4(Cmd::WriteControl, Ctl::HoldUntilReady, 11, 0x14);
  UsbFlush();
  EXPECT_EQ(vp->NowUs() - start, 4500);
  EXPECT_EQ(vp->holdTimeouts, 0);
  // Nobody drives pin 12: the hold runs out after its 20 ms.
  UsbPut4(Cmd::WriteControl, Ctl::HoldUntilReady, 12, 0x14);
  UsbFlush();
  EXPECT_EQ(vp->NowUs() - start, 4500 + 20000);
  EXPECT_EQ(vp->holdTimeouts, 1);
  EXPECT_EQ(vp->holds, 2);
}

// --- the socket of the running program ---------------------------------------

class SocketChipTest : public VocabularyTest {
 protected:
  void TearDown() override {
    unsetenv("BURNIX_SOCKET");
    VocabularyTest::TearDown();
  }
};

TEST_F(SocketChipTest, NamesAMemoryChip) {
  setenv("BURNIX_SOCKET", "29F010", 1);
  sim::InsertSocketChipFromEnvironment(*vp);
  ASSERT_EQ(vp->socket.size(), 2u);
  auto* flash = dynamic_cast<sim::JedecFlash*>(vp->socket[0].get());
  ASSERT_NE(flash, nullptr);
  EXPECT_EQ(flash->cells.size(), 0x20000u);
  EXPECT_TRUE(vp->socket[1]->Contacts(5));
  EXPECT_TRUE(vp->socket[1]->Contacts(36));
  EXPECT_FALSE(vp->socket[1]->Contacts(37));
}

TEST_F(SocketChipTest, NamesALogicIcThatTheTesterReads) {
  setenv("BURNIX_SOCKET", "7400", 1);
  sim::InsertSocketChipFromEnvironment(*vp);
  ASSERT_EQ(vp->socket.size(), 2u);
  EXPECT_TRUE(vp->socket[1]->Contacts(14));
  EXPECT_TRUE(vp->socket[1]->Contacts(27));
  EXPECT_FALSE(vp->socket[1]->Contacts(13));
  Load("ictest.bit");
  Ep3->SetVcc(5000);
  Ep3->SelectGndPin(20);
  Ep3->SelectVccPin(27);
  // Chip pins 1 and 2 (socket 14 and 15: port 1 bits 5 and 6) high: the NAND
  // output on chip pin 3 (socket 16, bit 7) goes low; with pin 2 low it is high.
  Ep3->WritePort(1, 0x60);
  SetRegister(Reg::IcTesterPorts, 0);
  EXPECT_EQ(Reply({{IcTestBits::ReadPort1}}, 1)[0] & 0x80, 0);
  Ep3->WritePort(1, 0x20);
  SetRegister(Reg::IcTesterPorts, 0);
  EXPECT_EQ(Reply({{IcTestBits::ReadPort1}}, 1)[0] & 0x80, 0x80);
}

TEST_F(SocketChipTest, EveryLogicIcModelHasAName) {
  const auto names = sim::SocketChipNames();
  for (const auto& part : sim::LogicIc::Parts())
    EXPECT_NE(std::find(names.begin(), names.end(), part), names.end()) << part;
  EXPECT_FALSE(sim::InsertSocketChip(*vp, "no such chip"));
  EXPECT_TRUE(vp->socket.empty());
  EXPECT_FALSE(sim::RegisterSocketChip("29F040", [](sim::VirtualProgrammer&) {})) << "a name keeps its first chip";
}

// --- history -----------------------------------------------------------------

// The running program's box: a long stream leaves nothing behind.
TEST(VirtualProgrammerHistoryTest, ABoxWithoutHistoryStaysSmallOverALongStream) {
  sim::VirtualProgrammer box(3900);
  EXPECT_FALSE(box.keepCommands);
  EXPECT_FALSE(box.keepTransfers);
  std::vector<std::uint8_t> packet(4096);
  for (std::size_t i = 0; i + 1 < packet.size(); i += 2) {
    packet[i] = Cmd::PinLow;
    packet[i + 1] = static_cast<std::uint8_t>(1 + (i / 2) % 40);
  }
  packet[packet.size() - 2] = Cmd::Reply64;
  packet[packet.size() - 1] = Cmd::Filler;
  for (int i = 0; i < 2000; ++i) {
    ASSERT_EQ(box.BulkWrite(packet.data(), static_cast<int>(packet.size())), 4096);
    std::uint8_t reply[64];
    ASSERT_EQ(box.BulkRead(reply, 64), 64);
  }
  EXPECT_EQ(box.writes, 2000);
  EXPECT_EQ(box.commands.capacity(), 0u);
  EXPECT_EQ(box.transfers.capacity(), 0u);
  EXPECT_EQ(box.PendingReadBytes(), 0u);
  EXPECT_EQ(box.driven[40], 0);
}

}  // namespace
