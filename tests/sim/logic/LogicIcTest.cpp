// The logic-IC model behind the tester's ports: wiring, latching, power.
#include "sim/logic/LogicIc.h"

#include "link/Ep3.h"
#include "link/UsbCmd.h"
#include "protocol/CommandBytes.h"
#include "support/Fixture.h"

namespace {

class LogicIcTest : public test::BurnixTest {
 protected:
  // Writes the three ports, latches them, reads them back (port 3, 2, 1).
  // The ports read back under the tester's own design, as after its load.
  std::array<int, 3> Cycle(int p1, int p2, int p3, bool latch = true) {
    vp->UseDesign(sim::kIcTestDesign);
    Ep3->WritePort(1, p1);
    Ep3->WritePort(2, p2);
    Ep3->WritePort(3, p3);
    if (latch) SetRegister(Reg::IcTesterPorts, 0xFF);
    UsbPut1(IcTestBits::ReadPort3);
    UsbPut1(IcTestBits::ReadPort2);
    UsbPut1(IcTestBits::ReadPort1);
    UsbRead64(UsbReply);
    return {UsbReply[0], UsbReply[1], UsbReply[2]};
  }
  void Power(int vccPin) {
    Ep3->SetVcc(5000);
    Ep3->SelectGndPin(20);
    Ep3->SelectVccPin(vccPin);
  }
};

TEST(IcTestWiring, PortBitsCoverTheSocketButGround) {
  std::vector<int> pins;
  for (int port = 1; port <= 3; ++port)
    for (int bit = 0; bit < 8; ++bit) pins.push_back(sim::IcTestPortPin(port, bit));
  const std::vector<int> expected = {9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 21,
                                     22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 0};
  EXPECT_EQ(pins, expected);
  EXPECT_EQ(sim::IcTestPortPin(0, 0), 0);
  EXPECT_EQ(sim::IcTestPortPin(4, 0), 0);
}

TEST_F(LogicIcTest, ChipSitsOnGroundPin20) {
  EXPECT_EQ(sim::LogicIc::Make("7400")->SupplySocketPin(), 27);
  EXPECT_EQ(sim::LogicIc::Make("74138")->SupplySocketPin(), 28);
  EXPECT_EQ(sim::LogicIc::Make("74245")->SupplySocketPin(), 30);
  EXPECT_EQ(sim::LogicIc::Make("4049"), nullptr);
  auto chip = sim::LogicIc::Make("7404");
  EXPECT_FALSE(chip->Contacts(13));
  EXPECT_TRUE(chip->Contacts(14));
  EXPECT_TRUE(chip->Contacts(27));
  EXPECT_FALSE(chip->Contacts(28));
}

TEST_F(LogicIcTest, EmptySocketReadsBackWhatIsLatched) {
  auto& box = ConnectProgrammer(3900);
  box.Insert(sim::LogicIc::Empty());
  EXPECT_EQ(Cycle(0xA5, 0x3C, 0xFF), (std::array<int, 3>{0x7F, 0x3C, 0xA5}));
  EXPECT_EQ(Cycle(0x11, 0x22, 0x33, false), (std::array<int, 3>{0x7F, 0x3C, 0xA5})) << "not latched yet";
}

TEST_F(LogicIcTest, InverterAnswersOnlyWithPower) {
  // 7404 chip pin 1 (1A) = socket 14 = port 1 bit 5; pin 2 (1Y) = socket 15 = port 1 bit 6.
  auto& box = ConnectProgrammer(3900);
  box.Insert(sim::LogicIc::Make("7404"));
  Power(28);  // the wrong supply pin: the chip is dead, pins read what is driven
  EXPECT_EQ(Cycle(0x00, 0, 0)[2] & 0x60, 0x00);
  Power(27);
  EXPECT_EQ(Cycle(0x00, 0, 0)[2] & 0x60, 0x40) << "1A low: 1Y high";
  EXPECT_EQ(Cycle(0x60, 0, 0)[2] & 0x60, 0x20) << "1A high overrides the port's high on 1Y";
  EXPECT_EQ(Cycle(0x00, 0, 0)[0] & 0x02, 0x02) << "VCC pin 27 reads high";
}

TEST_F(LogicIcTest, FlipFlopForgetsItsStateWhenPowerGoes) {
  // 4013 flip-flop 1: Q1 pin 1 (socket 14, port 1 bit 5), CLK1 pin 3 (socket 16, bit 7),
  // D1 pin 5 (socket 18, port 2 bit 1).
  auto& box = ConnectProgrammer(3900);
  box.Insert(sim::LogicIc::Make("4013"));
  Power(27);
  Cycle(0x00, 0x02, 0);                              // D1 high, clock low
  EXPECT_EQ(Cycle(0x80, 0x02, 0)[2] & 0x20, 0x20);  // clock rises: Q1 high
  EXPECT_EQ(Cycle(0x00, 0x00, 0)[2] & 0x20, 0x20);  // held
  Ep3->SelectVccPin(0);
  Power(27);
  EXPECT_EQ(Cycle(0x00, 0x00, 0)[2] & 0x20, 0x00) << "back from power-off cleared";
}

}  // namespace
