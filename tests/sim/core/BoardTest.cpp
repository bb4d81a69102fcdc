/*
 * Tests the board model that every simulated programmer carries, driving it through the same USB
 * control, Ep3 and flush or read calls the host uses. The checks cover the board surviving a
 * cleared socket and the pin levels with and without the pin-test design. They also cover how that
 * design is recognised in streamed and shipped bitstreams, the current and supply-monitor bytes of
 * the status reply, the Vpp pin budget and the board id for each model. Ep3 calls only take effect
 * once the fixture flushes or reads, so each check follows a UsbFlush, UsbRead64 or control call.
 */
#include <cstring>

#include "link/Ep3.h"
#include "link/UsbCmd.h"
#include "sim/core/Board.h"
#include "protocol/CommandBytes.h"
#include "support/Fixture.h"

namespace {

class BoardTest : public test::BurnixTest {
 protected:
  // Sends a design the way the loader does: start, then 60-byte data packets.
  void Load(const std::string& data) {
    SetControl(Ctl::FpgaLoadStart, 0);
    // Every packet carries 60 design bytes, and the last one is padded with zeros. The 163-byte
    // design of the pin-test case goes out as packets at 0, 60 and 120, the last holding 43 bytes
    // and 17 zeros, with "testpin" at bytes 56 to 62, split 4 and 3 across the first two packets.
    for (std::size_t at = 0; at < data.size(); at += 60) {
      UsbPut4(Cmd::WriteControl, Ctl::FpgaData, 0x00, 0x00);
      for (std::size_t i = at; i < at + 60; ++i) UsbPut1(i < data.size() ? static_cast<unsigned char>(data[i]) : 0);
      UsbFlush();
    }
  }
  // Asks for status with a control write, then returns one byte of the 64-byte reply: per the
  // tests below, byte 0 is the current check and byte 1 the supply monitor.
  int Status(int byte) {
    SetControl(Ctl::Status, 0);
    UsbRead64(UsbReply);
    return UsbReply[byte];
  }
};

TEST_F(BoardTest, EveryProgrammerHasOneAndClearingTheSocketKeepsIt) {
  auto& box = ConnectProgrammer(3900);
  const sim::SocketModel* board = nullptr;
  int boards = 0;
  // The board is found by its dynamic type among all equipment, so a second Board anywhere would
  // fail the count.
  for (const auto& part : box.equipment)
    if (dynamic_cast<sim::Board*>(part.get())) board = part.get(), ++boards;
  ASSERT_EQ(boards, 1);
  const std::size_t parts = box.equipment.size();
  // Clearing the socket must leave the board in place: the same object and the same number of
  // parts afterwards.
  box.ClearSocket();
  EXPECT_EQ(&sim::BoardOf(box), board);
  EXPECT_EQ(box.equipment.size(), parts);
}

TEST_F(BoardTest, WithoutThePinTestDesignPinsReadAsTheCoreSaysTheyDo) {
  auto& box = ConnectProgrammer(3900);
  SetControl(Ctl::Supplies, 1);
  Ep3->PinHigh(3);
  UsbFlush();
  EXPECT_EQ(box.PinLevel(3), 1);
  // Pin 3 reads high only because it is driven; pin 4 is never driven, so it stays low.
  EXPECT_EQ(box.PinLevel(4), 0) << "no pull-up outside the pin-test design";
}

TEST_F(BoardTest, PinTestDesignIsRecognisedInALoadAndDroppedByTheNext) {
  auto& box = ConnectProgrammer(3900);
  // The name straddles two packets.
  Load(std::string(1, '\xff') + std::string(55, 'x') + "testpin" + std::string(100, 'y'));
  EXPECT_TRUE(sim::BoardOf(box).PinTestLoaded(box));
  SetControl(Ctl::Supplies, 1);
  EXPECT_EQ(box.PinLevel(4), 1) << "pulled high with the supplies on";
  Ep3->SelectGndPin(4);
  EXPECT_EQ(box.PinLevel(4), 0) << "grounded";
  Ep3->SelectGndPin(0);
  Ep3->PinLow(4);
  UsbFlush();
  EXPECT_EQ(box.PinLevel(4), 1) << "the pin drivers are off in this design";
  SetControl(Ctl::Supplies, 0);
  EXPECT_EQ(box.PinLevel(4), 0);
  Ep3->SetVcc(5000);
  Ep3->SelectVccPin(4);
  EXPECT_EQ(box.PinLevel(4), 1) << "supplied";

  // A later load without the name must clear the flag, not leave the earlier design's state
  // behind.
  Load(std::string(1, '\xff') + std::string(200, 'z'));
  EXPECT_FALSE(sim::BoardOf(box).PinTestLoaded(box));
}

TEST_F(BoardTest, ShippedPinTestBitstreamIsRecognised) {
  UseShippedData();
  // This file has an 0xFF byte but no "testpin" after it, so it is the negative case for the same
  // search.
  WriteFile("BLib2/other.bit", std::string("header") + std::string(1, '\xff') + std::string(120, 'q'));
  auto& box = ConnectProgrammer(3500);
  for (const char* model : {"BLib2/testpin.bit", "BLib3/testpin.bit"}) {
    const std::string file = ReadFile(appDir + model);
    EXPECT_NE(file.find("testpin", file.find('\xff')), std::string::npos) << model << " names its design in its data";
  }
  LoadBitstream("testpin.bit");
  EXPECT_TRUE(sim::BoardOf(box).PinTestLoaded(box));
  LoadBitstream("other.bit");
  EXPECT_FALSE(sim::BoardOf(box).PinTestLoaded(box));
}

TEST_F(BoardTest, StatusReplyCarriesCurrentAndSupplyMonitor) {
  auto& box = ConnectProgrammer(3500);
  EXPECT_EQ(Status(0), 1);
  EXPECT_EQ(Status(1), 0) << "monitor off";
  SetControl(Ctl::SupplyMonitor, 1);
  EXPECT_EQ(Status(1), 1) << "monitor on, supply holding";

  // With a 12000 mV load budget and 13000 mV on Vpp, the supply holds until the load pulse is
  // applied; then both status bytes drop to 0.
  sim::BoardOf(box).maxLoadMv = 12000;
  Ep3->SetVpp(13000);
  EXPECT_EQ(Status(1), 1) << "no load yet";
  SetControl(Ctl::LoadPulse, 1);
  EXPECT_EQ(Status(0), 0);
  EXPECT_EQ(Status(1), 0);
  SetControl(Ctl::LoadPulse, 0);
  EXPECT_EQ(Status(0), 1) << "the supply recovers when the load goes";
}

TEST_F(BoardTest, VppPinsBeyondTheBudgetTripTheCurrentCheckUntilVppIsSetAgain) {
  auto& box = ConnectProgrammer(3200);
  // A budget of two Vpp pins: pins 5 and 7 pass, the third trips the current check, and only a new
  // SetVpp clears it.
  sim::BoardOf(box).maxVppPins = 2;
  Ep3->SetVpp(16000);
  Ep3->SelectVppPin(5);
  Ep3->SelectVppPin(7);
  EXPECT_EQ(Ep3->ReadCurrentStatus(), 1);
  Ep3->SelectVppPin(9);
  EXPECT_EQ(Ep3->ReadCurrentStatus(), 0);
  Ep3->SetVpp(0);
  EXPECT_EQ(Ep3->ReadCurrentStatus(), 1);
}

TEST_F(BoardTest, BoardIdByModel) {
  for (int model : {3900, 3500}) {
    auto& box = ConnectProgrammer(model);
    SetControl(Ctl::BoardId, 0);
    UsbRead64(UsbReply);
    // The 3500 answers 'l' followed by a zero byte; the two-argument string keeps that zero, which
    // a plain literal would cut off.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(UsbReply), 2), model == 3900 ? "lh" : std::string("l\0", 2));
    (void)box;
  }
}

}  // namespace
