#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "link/UsbCmd.h"
#include "link/UsbTransport.h"
#include "protocol/CommandBytes.h"
#include "sim/VirtualProgrammer.h"
#include "support/Fixture.h"

namespace {

class VirtualProgrammerTest : public test::BurnixTest {};

TEST_F(VirtualProgrammerTest, UnknownByteIsRecorded) {
  auto& box = Attach();
  failOnUnknownCommands = false;
  unsigned char data[] = {0x5F, 0x08, 0x01};
  UsbBulkWrite(data, sizeof data);
  EXPECT_EQ(box.unknownCount, 1);
  EXPECT_EQ(box.CommandTexts(), (std::vector<std::string>{"?? 5f", "08 01"}));
}

TEST_F(VirtualProgrammerTest, StraddlingCommandIsAFaultAndIsNotApplied) {
  auto& box = Attach();
  failOnUnknownCommands = false;
  unsigned char data[66] = {};
  data[63] = Cmd::PinHigh;  // a 2-byte command in the last byte of a packet
  data[64] = Cmd::PinLow;   // the next packet is decoded from its own start
  data[65] = 5;
  UsbBulkWrite(data, sizeof data);
  EXPECT_EQ(box.unknownCount, 1);
  EXPECT_EQ(box.CommandTexts(), (std::vector<std::string>{"straddle 08", "09 05"}));
  EXPECT_EQ(box.driven[9], -1) << "the straddling command drove nothing";
  EXPECT_EQ(box.driven[5], 0);
}

TEST_F(VirtualProgrammerTest, TheRunningProgramsBoxKeepsNoHistoryButStillCountsUnknownBytes) {
  auto& box = Attach();
  failOnUnknownCommands = false;
  box.KeepHistory(false);
  unsigned char data[] = {0x5F, Cmd::PinHigh, 0x01, Cmd::Reply64};
  UsbBulkWrite(data, sizeof data);
  EXPECT_EQ(box.unknownCount, 1);
  EXPECT_TRUE(box.commands.empty());
  EXPECT_TRUE(box.transfers.empty());
  EXPECT_EQ(box.driven[1], 1);
  EXPECT_EQ(box.PendingReadBytes(), 64u);
}

// The socket pins are the FPGA's outputs: a new configuration lets go of
// every pin the old design drove (the start-up self-test leaves pins high that
// are an I2C chip's address inputs).
TEST_F(VirtualProgrammerTest, ALoadReleasesEveryDrivenPin) {
  auto& box = Attach();
  unsigned char drive[] = {Cmd::PinHigh, 17, Cmd::PinLow, 5, Cmd::PinHigh, 48};
  UsbBulkWrite(drive, sizeof drive);
  ASSERT_EQ(box.driven[17], 1);
  unsigned char load[] = {Cmd::WriteControl, Ctl::FpgaLoadStart, 0, 0};
  UsbBulkWrite(load, sizeof load);
  for (int pin : {5, 17, 48}) EXPECT_EQ(box.driven[pin], -1) << pin;
}

// The engine windows send the engine set-up before they load their own
// bitstream: a box running another design takes its two bytes and does not
// read the value as the next command.
TEST_F(VirtualProgrammerTest, EngineSetUpIsTwoBytesInEveryDesign) {
  auto& box = Attach();
  unsigned char data[] = {SerialBits::EngineSetup1, 8, SerialBits::EngineSetup2, 8, Cmd::PinLow, 3};
  UsbBulkWrite(data, sizeof data);
  EXPECT_EQ(box.unknownCount, 0);
  EXPECT_EQ(box.driven[8], -1);
  EXPECT_EQ(box.driven[3], 0);
}

TEST_F(VirtualProgrammerTest, BitstreamPacketCarriesDataNotCommands) {
  auto& box = Attach();
  unsigned char data[128] = {};
  data[0] = Cmd::WriteControl;
  data[1] = Ctl::FpgaData;
  for (int i = 4; i < 64; ++i) data[i] = 0x5F;  // would be unknown as commands
  data[64] = 0x08;
  data[65] = 0x07;
  UsbBulkWrite(data, sizeof data);
  EXPECT_EQ(box.unknownCount, 0);
  EXPECT_EQ(box.bitstream.size(), 60u);
  EXPECT_EQ(box.bitstream[0], 0x5F);
  EXPECT_EQ(box.CommandTexts(), (std::vector<std::string>{"0e 22 00 00", "bits[60]", "08 07"}));
}

TEST_F(VirtualProgrammerTest, StateFollowsTheCommands) {
  auto& box = Attach();
  UsbPut4(Cmd::WriteControl, Ctl::VppLevel, 125, 0);
  UsbPut4(Cmd::WriteControl, Ctl::VccPin, 40, 0);
  UsbPut4(Cmd::WriteControl, Ctl::GndPin, 20, 0);
  UsbPut3(Cmd::WriteRegister, Reg::Reg1B, 0xFF);
  UsbPut2(Cmd::WritePort(1), 0x5A);
  UsbPut2(Cmd::PinHigh, 7);
  UsbPut2(Cmd::PinLow, 8);
  UsbPut1(Cmd::Pause10ms);
  UsbFlush();
  EXPECT_EQ(box.VppMv(), 12500);
  EXPECT_EQ(box.VccPin(), 40);
  EXPECT_EQ(box.GndPin(), 20);
  EXPECT_EQ(box.registers[0x1B], 0xFF);
  EXPECT_EQ(box.ports[1], 0x5A);
  EXPECT_EQ(box.driven[7], 1);
  EXPECT_EQ(box.driven[8], 0);
  EXPECT_EQ(box.elapsedUs, 10000);
}

TEST_F(VirtualProgrammerTest, PinLevelsFillReplyBytesInOrder) {
  Attach();
  UsbPut2(Cmd::PinHigh, 3);
  UsbPut2(Cmd::PinLow, 4);
  UsbPut4(Cmd::WriteControl, Ctl::GndPin, 5, 0);
  UsbPut4(Cmd::WriteControl, Ctl::VccPin, 6, 0);
  for (int p = 3; p <= 6; ++p) UsbPut2(Cmd::PinLevel, static_cast<unsigned char>(p));
  UsbRead64(UsbReply);
  EXPECT_EQ(UsbReply[0], 1);
  EXPECT_EQ(UsbReply[1], 0);
  EXPECT_EQ(UsbReply[2], 0);
  EXPECT_EQ(UsbReply[3], 1);
}

TEST_F(VirtualProgrammerTest, StatusReplyShowsOverCurrent) {
  auto& box = Attach();
  UsbPut4(Cmd::WriteControl, Ctl::Status, 0, 0);
  UsbRead64(UsbReply);
  EXPECT_EQ(UsbReply[0] & 1, 1);
  box.faults.overCurrent = true;
  UsbPut4(Cmd::WriteControl, Ctl::Status, 0, 0);
  UsbRead64(UsbReply);
  EXPECT_EQ(UsbReply[0] & 1, 0);
}

TEST_F(VirtualProgrammerTest, TraceFileHasOneLinePerTransfer) {
  const std::string path = appDir + "trace.txt";
  setenv("BURNIX_TRACE", path.c_str(), 1);
  {
    auto& box = Attach();
    UsbPut2(Cmd::PinHigh, 0x0A);
    UsbRead64(UsbReply);
    box.faults.noReply = true;
    unsigned char buf[64];
    UsbBulkRead(buf, 64);
    vp.reset();
  }
  unsetenv("BURNIX_TRACE");
  std::ifstream in(path);
  std::string l1, l2, l3;
  std::getline(in, l1);
  std::getline(in, l2);
  std::getline(in, l3);
  EXPECT_EQ(l1, "W 080a07");
  EXPECT_EQ(l2, "R 64 " + std::string(128, '0'));
  EXPECT_EQ(l3, "R 64");
}

// A model that writes what it hears into a shared log, under its name.
class Listener : public sim::SocketModel {
 public:
  Listener(std::string name, std::vector<std::string>& log, std::optional<sim::CommandSet> takes = std::nullopt)
      : name_(std::move(name)), log_(log), takes_(takes) {}
  sim::CommandSet Takes() const override { return takes_ ? *takes_ : SocketModel::Takes(); }
  void OnCommand(sim::VirtualProgrammer&, const sim::Command& c) override { log_.push_back(name_ + " " + c.Text()); }

 private:
  std::string name_;
  std::vector<std::string>& log_;
  std::optional<sim::CommandSet> takes_;
};

// A model hears the commands it takes and no other, in the order of the
// socket and then the box's own parts; one that says nothing hears them all.
TEST_F(VirtualProgrammerTest, EachModelHearsTheCommandsItTakesInSocketOrder) {
  auto& box = Attach();
  std::vector<std::string> log;
  box.Insert(std::make_shared<Listener>("pins", log, sim::CommandSet().set(Cmd::PinHigh).set(Cmd::PinLow)));
  box.Insert(std::make_shared<Listener>("all", log));
  box.Equip(std::make_shared<Listener>("part", log, sim::CommandSet().set(Cmd::PinLow).set(Cmd::WriteControl)));
  unsigned char data[] = {Cmd::PinHigh, 3, Cmd::WriteControl, Ctl::VccLevel, 50, 0, Cmd::PinLow, 4};
  UsbBulkWrite(data, sizeof data);
  EXPECT_EQ(log, (std::vector<std::string>{"pins 08 03", "all 08 03", "all 0e 13 32 00", "part 0e 13 32 00",
                                           "pins 09 04", "all 09 04", "part 09 04"}));
}

// Models come and go between commands, through the socket's calls or straight
// in its list: each hears from then on what it takes itself, and a model that
// left hears nothing more.
TEST_F(VirtualProgrammerTest, ModelsPutInLaterHearWhatTheyTake) {
  auto& box = Attach();
  std::vector<std::string> log;
  const auto send = [](std::uint8_t op, std::uint8_t pin) {
    unsigned char data[] = {op, pin};
    UsbBulkWrite(data, sizeof data);
  };
  box.Insert(std::make_shared<Listener>("first", log, sim::CommandSet().set(Cmd::PinHigh)));
  send(Cmd::PinHigh, 1);
  box.ClearSocket();
  box.Insert(std::make_shared<Listener>("second", log, sim::CommandSet().set(Cmd::PinLow)));
  send(Cmd::PinHigh, 2);
  send(Cmd::PinLow, 3);
  box.socket.push_back(std::make_shared<Listener>("third", log));
  send(Cmd::PinHigh, 4);
  box.socket.erase(box.socket.begin());
  send(Cmd::PinLow, 5);
  EXPECT_EQ(log, (std::vector<std::string>{"first 08 01", "second 09 03", "third 08 04", "third 09 05"}));
}

}  // namespace
