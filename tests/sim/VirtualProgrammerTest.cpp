#include <cstdlib>
#include <fstream>

#include "link/UsbCmd.h"
#include "link/UsbTransport.h"
#include "protocol/CommandBytes.h"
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

}  // namespace
