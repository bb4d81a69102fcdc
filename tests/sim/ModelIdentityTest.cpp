/*
 * Checks the identity texts of simulated models and how the virtual box answers FPGA load start
 * and end commands.
 */
#include "sim/VirtualProgrammer.h"

#include <gtest/gtest.h>

namespace {

TEST(ModelIdentityTest, TextsPerModel) {
  EXPECT_EQ(sim::ModelIdText(617), "vela617");
  EXPECT_EQ(sim::ModelIdText(3400), "vela3400");
  EXPECT_EQ(sim::ModelIdText(5400), "vela5400");
  EXPECT_EQ(sim::VirtualProgrammer(3800).idText, "vela3800");
  EXPECT_EQ(sim::VirtualProgrammer(3800).info[0], 'i');
}

// A control command followed by Reply64 queues one 64-byte reply whose byte 0 is 1 for accepted
// and 0 for refused; each load start also increments loads.
TEST(ModelIdentityTest, FpgaAnswersLoadStartAndEnd) {
  sim::VirtualProgrammer box(3200);
  const std::uint8_t start[] = {Cmd::WriteControl, Ctl::FpgaLoadStart, 0x00, 0x00, Cmd::Reply64};
  std::uint8_t reply[64] = {};
  box.BulkWrite(start, 5);
  ASSERT_EQ(box.BulkRead(reply, 64), 64);
  EXPECT_EQ(reply[0], 1);
  EXPECT_EQ(box.loads, 1);

  // A configuration that does not open with 0xFF is refused at the end.
  std::uint8_t packet[64] = {Cmd::WriteControl, Ctl::FpgaData, 0x00, 0x00, 0x12};
  box.BulkWrite(packet, 64);
  const std::uint8_t end[] = {Cmd::WriteControl, Ctl::FpgaLoadEnd, 0x00, 0x00, Cmd::Reply64};
  box.BulkWrite(end, 5);
  ASSERT_EQ(box.BulkRead(reply, 64), 64);
  EXPECT_EQ(reply[0], 0);

  // Only the 4-byte start is sent, without Reply64, so no reply is queued for it and the next read
  // returns the end's reply.
  box.BulkWrite(start, 4);
  packet[4] = 0xFF;
  box.BulkWrite(packet, 64);
  box.BulkWrite(end, 5);
  ASSERT_EQ(box.BulkRead(reply, 64), 64);
  EXPECT_EQ(reply[0], 1);
  // Only the second packet's 60 bytes (64 minus the 4-byte header) remain, so the refused load's
  // data is not kept.
  EXPECT_EQ(box.bitstream.size(), 60u);

  // With the noFpga fault set, even a start is refused.
  box.faults.noFpga = true;
  box.BulkWrite(start, 5);
  ASSERT_EQ(box.BulkRead(reply, 64), 64);
  EXPECT_EQ(reply[0], 0);
}

}  // namespace
