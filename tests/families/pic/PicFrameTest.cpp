// The serial PIC packets, the ".CON" codec and the serial PIC14 chip model.
#include <gtest/gtest.h>

#include "families/pic/PicFrame.h"
#include "families/pic/PicWindowSupport.h"
#include "link/Ep3.h"
#include "link/UsbCmd.h"
#include "protocol/CommandBytes.h"

namespace {

class PicPacketTest : public test::PicWindowTest {};

TEST_F(PicPacketTest, PacketsCarryCommandAndFrameBytes) {
  vp->UseDesign("pic16dip18");
  IcspLoadWord(2, 0x3FFF);     // the frame is the word shifted past the start bit
  IcspLoadWord(0, 0x00FF);
  IcspLoadWord(0xF3, 0xFFFF);  // only the low 16 bits of the frame go
  // The frame goes low byte first: 0x1234 shifted left is 0x2468, which is sent as "68 24". The
  // trace shows three packet forms: a load is 33 with the command and two frame bytes, a read is
  // 32 with the command, and a bare command is 31 with it.
  IcspLoadWord(2, 0x1234);
  IcspReadWord(0xF4);
  IcspCommand(6);
  EnablePicIcsp();
  UsbPut1(PicBits::Start);
  EXPECT_EQ(Trace(), (std::vector<std::string>{"33 02 fe 7f", "33 00 fe 01", "33 f3 fe ff", "33 02 68 24", "32 f4",
                                               "31 06", "0a 14 84", "34"}));
  EXPECT_EQ(vp->unknownCount, 0);
}

// The chip model on its own: program mode, load, begin, wait, read back.
class Pic14ChipTest : public test::PicWindowTest {
 protected:
  std::shared_ptr<sim::Pic14Serial> Chip(const std::string& part) {
    sim::Pic14Part p;
    EXPECT_TRUE(sim::FindPic14Part(part, p));
    // The chip is wired with Vpp on pin 15, Vcc on 25 and Gnd on 16, the same pins the programmer
    // selects below.
    auto chip = std::make_shared<sim::Pic14Serial>(p, 15, 25, 16);
    vp->Insert(chip);
    vp->UseDesign("pic16dip18");
    Ep3->SetVpp(13000);
    Ep3->SetVcc(5000);
    Ep3->SelectGndPin(16);
    Ep3->SelectVccPin(25);
    UsbPut1(PicBits::Start);
    Ep3->SelectVppPin(15);
    return chip;
  }
};

TEST_F(Pic14ChipTest, AWaitShorterThanTheCycleLeavesTheCellAlone) {
  auto chip = Chip("16f84a");
  IcspLoadWord(2, 0x1234);
  IcspCommand(8);
  IcspCommand(6);  // no wait: the cycle is cut short
  IcspLoadWord(2, 0x0ABC);
  IcspCommand(8);
  // With the 10 ms pause the cycle runs to its end, so word 1 takes 0x0ABC and only this cycle
  // counts as programmed.
  Ep3->Pause10ms();
  IcspCommand(6);
  UsbFlush();
  EXPECT_EQ(chip->program[0], 0x3FFF);
  EXPECT_EQ(chip->program[1], 0x0ABC);
  EXPECT_EQ(chip->failedCycles, 1);
  EXPECT_EQ(chip->programCycles, 1);
}

TEST_F(Pic14ChipTest, ConfigurationAreaAndDeviceId) {
  auto chip = Chip("16f877");
  IcspLoadWord(0, 0x3FFF);
  // Each read returns two bytes, low byte first, and is followed by an increment. Word 0x2000+k
  // therefore lands at reply bytes 2k and 2k+1: bytes 12-13 hold 0x2006, bytes 14-15 hold 0x2007,
  // and the address ends at 0x2008.
  for (int k = 0; k < 8; ++k) {
    IcspReadWord(4);
    IcspCommand(6);
  }
  UsbRead64(UsbReply);
  EXPECT_EQ(UsbReply[12], 0xA0);  // 0x09A0 at 0x2006
  EXPECT_EQ(UsbReply[13] & 0x3F, 0x09);
  EXPECT_EQ(UsbReply[14], 0xFF);  // blank configuration word
  EXPECT_EQ(UsbReply[15] & 0x3F, 0x3F);
  EXPECT_EQ(chip->address, 0x2008);
}

TEST_F(Pic14ChipTest, OtpProgrammingOnlyClearsBits) {
  auto chip = Chip("16c62");
  // No increment comes between the loads, so all three words go to word 0. An OTP cell only loses
  // bits, leaving 0x1F0F & 0x3FFF & 0x00FF = 0x000F.
  for (int w : {0x1F0F, 0x3FFF, 0x00FF}) {
    IcspLoadWord(2, w);
    IcspCommand(8);
    Ep3->Pause100us();
    IcspCommand(14);
  }
  UsbFlush();
  EXPECT_EQ(chip->program[0], 0x000F);
}

TEST_F(Pic14ChipTest, SetupPairErasesWhatTheLoadNamedAndAllFrom0x2007) {
  auto chip = Chip("16f84");
  chip->program[3] = 0x0123;
  chip->eeprom[5] = 0x42;
  chip->ConfigWord() = 0x000F;
  const auto pair = [] {
    IcspCommand(1);
    IcspCommand(7);
    IcspCommand(8);
    Ep3->Pause10ms();
    IcspCommand(1);
    IcspCommand(7);
  };
  // A data load points the pair at the data EEPROM, so eeprom[5] is erased and program memory
  // keeps its word.
  IcspLoadWord(3, 0xFFFF);
  pair();
  UsbFlush();
  EXPECT_EQ(chip->eeprom[5], 0xFF);
  EXPECT_EQ(chip->program[3], 0x0123);
  IcspLoadWord(0, 0xFFFF);
  // A configuration load starts at 0x2000, and seven increments reach 0x2007. From there the pair
  // erases both program memory and the configuration word.
  for (int k = 0; k < 7; ++k) IcspCommand(6);
  pair();
  UsbFlush();
  EXPECT_EQ(chip->program[3], 0x3FFF);
  EXPECT_EQ(chip->ConfigWord(), 0x3FFF);
}

TEST_F(Pic14ChipTest, NothingHappensWithoutVppOnMclr) {
  auto chip = Chip("16f84a");
  // Pin 0 takes Vpp off the chip, so the load and the program cycle change nothing, and the read
  // sees only the data line's pull-up.
  Ep3->SelectVppPin(0);
  IcspLoadWord(2, 0x0000);
  IcspCommand(8);
  Ep3->Pause10ms();
  IcspReadWord(4);
  UsbRead64(UsbReply);
  EXPECT_EQ(chip->program[0], 0x3FFF);
  EXPECT_EQ(UsbReply[0], 0xFF);  // the data line's pull-up
  EXPECT_EQ(UsbReply[1], 0xFF);
}

}  // namespace

#include "sim/SocketChips.h"

namespace {

TEST(PicSocketChips, NamesPlaceAPartAsItsPackageSits) {
  sim::VirtualProgrammer box(3900);
  const auto names = sim::SocketChipNames();
  EXPECT_NE(std::find(names.begin(), names.end(), "16f84a"), names.end());
  // The list is searched with a lower-case name, while the insert is given an upper-case one. Each
  // part sits with its own Vpp, Vcc and Gnd pins.
  ASSERT_TRUE(sim::InsertSocketChip(box, "16F877"));
  const auto* chip = dynamic_cast<const sim::Pic14Serial*>(box.socket.front().get());
  ASSERT_NE(chip, nullptr);
  EXPECT_EQ(chip->vppPin, 1);
  EXPECT_EQ(chip->vccPin, 32);
  EXPECT_EQ(chip->gndPin, 31);
  EXPECT_EQ(chip->program.size(), 8192u);
  sim::VirtualProgrammer other(3900);
  ASSERT_TRUE(sim::InsertSocketChip(other, "16c62"));
  const auto* otp = dynamic_cast<const sim::Pic14Serial*>(other.socket.front().get());
  EXPECT_EQ(otp->vccPin, 26);
  EXPECT_TRUE(otp->part.otp);
  // A name the table lacks makes InsertSocketChip return false.
  EXPECT_FALSE(sim::InsertSocketChip(other, "16f999"));
}

}  // namespace
