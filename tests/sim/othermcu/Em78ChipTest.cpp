// The EM78 serial chip model: what a programming pulse needs to program.
#include <gtest/gtest.h>

#include <memory>

#include "link/Ep3.h"
#include "link/UsbCmd.h"
#include "sim/othermcu/Em78Chip.h"
#include "sim/SocketChips.h"
#include "support/Fixture.h"

namespace {

class Em78ChipTest : public test::BurnixTest {
 protected:
  void SetUp() override {
    BurnixTest::SetUp();
    ConnectProgrammer(3900);
    vp->UseDesign("em78p156");
    sim::Em78Part part;
    ASSERT_TRUE(sim::FindEm78Part("em78p156", part));
    chip = std::make_shared<sim::Em78Chip>(part);
    sim::Place(*vp, chip);
  }
  // Powers the 18-pin part, opens program memory at `vppMv` and steps to word 0.
  void Enter(int vppMv) {
    Ep3->SetVcc(5000);
    Ep3->SetVpp(vppMv);
    Ep3->SelectGndPin(16);
    Ep3->SelectVccPin(25);
    for (int n : {3, 5}) SetReg1DFlag(n);
    SetReg1D(6);
    Ep3->SelectVppPin(15);
    for (int k = 0; k < 2; ++k) {
      SetReg1DFlag(6);
      SetReg1D(6);
    }
    UsbFlush();
  }
  // Shifts 0x0123 in and pulses line 3, with or without the 100 us wait.
  void Pulse(bool wait) {
    Ep3->ShiftOutBits(0x0123 >> 5, 5);
    Ep3->ShiftOutBits(0x0123, 8);
    SetReg1D(3);
    if (wait) Ep3->Pause100us();
    SetReg1DFlag(3);
    UsbFlush();
  }
  std::shared_ptr<sim::Em78Chip> chip;
};

TEST_F(Em78ChipTest, PulseOfAtLeast100UsProgramsTheShiftedWord) {
  Enter(12000);
  ASSERT_TRUE(chip->inMode);
  EXPECT_EQ(chip->address, 0);
  Pulse(false);
  EXPECT_EQ(chip->program[0], 0x1FFF);
  EXPECT_EQ(chip->shortPulses, 1);
  Pulse(true);
  EXPECT_EQ(chip->program[0], 0x0123);
  EXPECT_EQ(chip->pulses, 1);
}

TEST_F(Em78ChipTest, TooLowVppOrAReadModePulseProgramsNothing) {
  Enter(9000);
  EXPECT_FALSE(chip->inMode);
  Pulse(true);
  EXPECT_EQ(chip->program[0], 0x1FFF);
  Ep3->SelectVppPin(0);
  Enter(12000);
  SetReg1D(5);  // read mode: the shifter gives bits out instead
  UsbFlush();
  Pulse(true);
  EXPECT_EQ(chip->program[0], 0x1FFF);
  EXPECT_EQ(chip->pulses, 0);
}

}  // namespace
