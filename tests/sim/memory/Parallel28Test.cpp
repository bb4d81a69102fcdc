// The 28-series chip models: the EEPROM's write cycle (data polling while it
// runs, writes lost), software data protection and the chip clear; the 28F
// flash's need for VPP and the SST part's read-sequence protection.
#include <vector>

#include "link/Ep3.h"
#include "link/UsbCmd.h"
#include "link/UsbTransport.h"
#include "protocol/CommandBytes.h"
#include "sim/memory/Parallel28.h"
#include "support/Fixture.h"

namespace {

class Parallel28Test : public test::BurnixTest {
 protected:
  void SetUp() override {
    BurnixTest::SetUp();
    ConnectProgrammer(3900);
    sim::InstallBaseBitstream(*vp);
  }
  template <class Chip>
  std::shared_ptr<Chip> Put(const char* part) {
    auto chip = std::dynamic_pointer_cast<Chip>(sim::MakePart28(part));
    vp->Insert(chip);
    Ep3->SelectGndPin(20);
    Ep3->SetVcc(5000);
    Ep3->SelectVccPin(chip->map.vcc);
    return chip;
  }
  // The address on port 1 and the chip's own address pins.
  void Address(const sim::ParallelMemory& chip, int a) {
    int reversed = 0;
    for (int k = 0; k < 8; ++k)
      if (a & (1 << k)) reversed |= 1 << (7 - k);
    Ep3->WritePort(1, reversed);
    for (std::size_t bit = 0; bit < chip.map.highAddressPins.size(); ++bit)
      SetPin((a >> (8 + bit)) & 1, chip.map.highAddressPins[bit]);
  }
  void Strobe(const sim::ParallelMemory& chip, int a, int d) {
    Address(chip, a);
    Ep3->PinHigh(chip.map.oe);
    Ep3->PinLow(chip.map.ce);
    Ep3->WritePort(2, d);
    UsbPut1(BaseBits::StrobeFor(chip.map.we));
  }
  std::vector<unsigned char> ReadBlock(const sim::ParallelMemory& chip, int a) {
    Address(chip, a);
    Ep3->PinLow(chip.map.ce);
    Ep3->PinLow(chip.map.oe);
    UsbPut1(BaseBits::ReadBlock1K);
    UsbFlush();
    std::vector<unsigned char> block(1024);
    EXPECT_EQ(UsbBulkRead(block.data(), 1024), 1024);
    return block;
  }
};

TEST_F(Parallel28Test, EepromPollsDuringItsWriteCycleAndLosesWritesThen) {
  auto chip = Put<sim::ParallelEeprom>("28c256");
  Strobe(*chip, 0x10, 0x5A);
  Strobe(*chip, 0x11, 0x66);  // the same page
  auto block = ReadBlock(*chip, 0);
  // DQ7 the complement of the last byte written, DQ6 toggling.
  EXPECT_EQ(block[0x10] & 0x80, 0x80);
  EXPECT_NE(block[0x10] & 0x40, block[0x11] & 0x40);
  Strobe(*chip, 0x20, 0x01);  // during the cycle: lost
  UsbFlush();
  EXPECT_EQ(chip->lostWrites, 1);
  Ep3->Pause10ms();
  block = ReadBlock(*chip, 0);
  EXPECT_EQ(block[0x10], 0x5A);
  EXPECT_EQ(block[0x11], 0x66);
  EXPECT_EQ(block[0x20], 0xFF);
  EXPECT_EQ(chip->pagesWritten, 1);
}

TEST_F(Parallel28Test, EepromSdpOnTakesOnlyBytesAfterTheCommand) {
  auto chip = Put<sim::ParallelEeprom>("28c256");
  for (auto [a, d] : {std::pair{0x5555, 0xAA}, {0x2AAA, 0x55}, {0x5555, 0xA0}}) Strobe(*chip, a, d);
  Strobe(*chip, 0x100, 0x42);
  Ep3->Pause10ms();
  ReadBlock(*chip, 0);
  EXPECT_TRUE(chip->sdp);
  EXPECT_EQ(chip->cells[0x100], 0x42);
  EXPECT_EQ(chip->cells[0x5555], 0xFF);  // the command bytes are not data
  Strobe(*chip, 0x200, 0x43);
  Ep3->Pause10ms();
  ReadBlock(*chip, 0);
  EXPECT_EQ(chip->cells[0x200], 0xFF);
  EXPECT_EQ(chip->refusedPages, 1);
  for (auto [a, d] : {std::pair{0x5555, 0xAA}, {0x2AAA, 0x55}, {0x5555, 0x80}, {0x5555, 0xAA}, {0x2AAA, 0x55},
                      {0x5555, 0x20}})
    Strobe(*chip, a, d);
  Ep3->Pause10ms();
  Strobe(*chip, 0x200, 0x43);
  Ep3->Pause10ms();
  ReadBlock(*chip, 0);
  EXPECT_FALSE(chip->sdp);
  EXPECT_EQ(chip->cells[0x200], 0x43);
}

// A strobe on another pin than the chip's WE# writes nothing.
TEST_F(Parallel28Test, EepromListensOnlyToItsOwnStrobe) {
  auto chip = Put<sim::ParallelEeprom>("28c256");
  Address(*chip, 0);
  Ep3->PinHigh(28);
  Ep3->PinLow(26);
  Ep3->WritePort(2, 0x00);
  UsbPut1(BaseBits::WriteStrobe);  // pin 35: not a pin of this chip
  Ep3->Pause10ms();
  UsbFlush();
  EXPECT_EQ(chip->pagesWritten, 0);
}

TEST_F(Parallel28Test, FlashNeedsVppAndSstNeedsTheUnprotectReads) {
  auto flash = Put<sim::Flash28F>("28f010");
  Strobe(*flash, 0, 0x40);
  Strobe(*flash, 0, 0x00);
  UsbFlush();
  EXPECT_EQ(flash->programmed, 0);
  EXPECT_EQ(flash->refused, 2);
  Ep3->SetVpp(12000);
  Ep3->SelectVppPin(5);
  Strobe(*flash, 0, 0x40);
  Strobe(*flash, 0, 0x0F);
  UsbFlush();
  EXPECT_EQ(flash->cells[0], 0x0F);
  vp->ClearSocket();

  Ep3->SelectVppPin(0);
  auto sst = Put<sim::Flash28F>("28sf040");
  Strobe(*sst, 0, 0x40);
  Strobe(*sst, 0, 0x0F);
  UsbFlush();
  EXPECT_EQ(sst->refused, 1);
  Ep3->PinLow(28);
  Ep3->PinHigh(35);
  Ep3->PinHigh(26);
  for (int a : {0x1823, 0x1820, 0x1822, 0x0418, 0x041B, 0x0419, 0x041A}) {
    Address(*sst, a);
    Ep3->PinLow(26);
    Ep3->PinHigh(26);
  }
  UsbFlush();
  EXPECT_FALSE(sst->sdp);
  Strobe(*sst, 0, 0x40);
  Strobe(*sst, 0, 0x0F);
  UsbFlush();
  EXPECT_EQ(sst->cells[0], 0x0F);
}

}  // namespace
