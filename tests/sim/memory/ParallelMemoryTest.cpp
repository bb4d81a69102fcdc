/*
 * Tests the simulated 32-pin JEDEC flash and the EPROM models by driving socket pins, ports and
 * strobe commands the way the programmer windows do. Each test then checks the model's cells and
 * counters, or what a 1 KB block read returns. SetUp inserts a 512 KB flash powered on pins 20 and
 * 36 and keeps it as chip; tests that need another part clear the socket first and insert their
 * own. Address puts the low byte, bit-reversed, on port 1 and bits 8 to 18 on socket pins, and
 * ReadBlock reads 1024 bytes from there on.
 */
#include "link/Ep3.h"
#include "link/UsbCmd.h"
#include "link/UsbTransport.h"
#include "sim/core/ContactSocket.h"
#include "sim/memory/ParallelMemory.h"
#include "sim/SocketChips.h"
#include "protocol/CommandBytes.h"
#include "support/Fixture.h"

namespace {

class ParallelMemoryTest : public test::BurnixTest {
 protected:
  void SetUp() override {
    BurnixTest::SetUp();
    ConnectProgrammer(3900);
    sim::InstallBaseBitstream(*vp);
    chip = std::make_shared<sim::JedecFlash>(sim::Jedec32PinMap(), 0x80000);
    vp->Insert(chip);
    Ep3->InitSocket();
    Ep3->SelectGndPin(20);
    Ep3->SetVcc(5000);
    Ep3->SelectVccPin(36);
  }
  // Drives an address the way the 32-pin windows do.
  void Address(int a) {
    a |= static_cast<int>(0xFFF80000u);
    Ep3->WritePort(1, BitReverseTable[a & 0xFF]);
    const int pins[] = {31, 30, 27, 29, 8, 32, 33, 7, 6, 34, 5};
    // Eleven pins carry bits 8 to 18, first pin bit 8: for 0x12345, 0x45 goes reversed to port 1
    // and 0x123 goes across these pins.
    for (int bit = 0; bit < 11; ++bit) SetPin((a >> (8 + bit)) & 1, pins[bit]);
    // Pin 35 carries the write strobe and is left high between strobes.
    Ep3->PinHigh(35);
  }
  std::vector<unsigned char> ReadBlock(int a) {
    Ep3->PinLow(26);
    // Pins 26 and 28 low enable the chip and its outputs; pin 28 is OE#, as the output-enable test
    // shows.
    Ep3->PinLow(28);
    Address(a);
    // block[i] is the byte at a + i, so a read at 0x12000 puts 0x12346 at index 0x346.
    UsbPut1(BaseBits::ReadBlock1K);
    UsbFlush();
    std::vector<unsigned char> block(1024);
    EXPECT_EQ(UsbBulkRead(block.data(), 1024), 1024);
    return block;
  }
  std::shared_ptr<sim::JedecFlash> chip;
};

TEST_F(ParallelMemoryTest, ProgramsWithTheJedecSequenceOnly) {
  Ep3->InitSocket();
  Ep3->SelectVccPin(36);
  Ep3->SelectGndPin(20);
  Ep3->PinLow(26);
  Ep3->PinHigh(28);
  // A bare strobe without the command cycles leaves the byte alone.
  Address(0x12345);
  Ep3->WritePort(2, 0x00);
  // CE# is low and OE# high, but no command cycles have been sent yet, so 0x12345 must stay 0xFF.
  UsbPut1(BaseBits::WriteStrobe);
  // With them the byte is programmed.
  UsbPut2(BaseBits::Cycle5555, 0xAA);
  UsbPut2(BaseBits::Cycle2AAA, 0x55);
  UsbPut2(BaseBits::Cycle5555, 0xA0);
  Address(0x12346);
  Ep3->WritePort(2, 0x5A);
  UsbPut1(BaseBits::WriteStrobe);
  UsbFlush();
  EXPECT_EQ(chip->cells[0x12345], 0xFF);
  EXPECT_EQ(chip->cells[0x12346], 0x5A);
  const auto block = ReadBlock(0x12000);
  EXPECT_EQ(block[0x346], 0x5A);
  EXPECT_EQ(block[0x345], 0xFF);
}

TEST_F(ParallelMemoryTest, ChipEraseAndIdMode) {
  Ep3->InitSocket();
  chip->cells[5] = 0;
  Ep3->SelectVccPin(36);
  Ep3->SelectGndPin(20);
  Ep3->PinLow(26);
  Ep3->PinHigh(28);
  // AA, 55, 80, AA, 55, 10 is the chip erase: erases counts it and cell 5 returns to 0xFF.
  for (auto [op, v] : {std::pair{BaseBits::Cycle5555, 0xAA}, {BaseBits::Cycle2AAA, 0x55}, {BaseBits::Cycle5555, 0x80},
                        {BaseBits::Cycle5555, 0xAA}, {BaseBits::Cycle2AAA, 0x55}, {BaseBits::Cycle5555, 0x10}})
    UsbPut2(static_cast<unsigned char>(op), static_cast<unsigned char>(v));
  UsbFlush();
  EXPECT_EQ(chip->erases, 1);
  EXPECT_EQ(chip->cells[5], 0xFF);
  chip->mfrCode = 0x01;
  chip->deviceCode = 0xA4;
  Ep3->SetVpp(12000);
  // With 12 V on socket pin 30, reads return the codes: offset 0 gives mfrCode, 1 gives deviceCode
  // and 2 reads 0.
  Ep3->SelectVppPin(30);
  const auto block = ReadBlock(0);
  EXPECT_EQ(block[0], 0x01);
  EXPECT_EQ(block[1], 0xA4);
  EXPECT_EQ(block[2], 0x00);
}

// A chip that drives the bus (OE# low) takes no write cycle: a window that
// forgets OE# high programs nothing.
TEST_F(ParallelMemoryTest, WritesWithOutputEnabledAreIgnored) {
  Ep3->SelectVccPin(36);
  Ep3->SelectGndPin(20);
  Ep3->PinLow(26);
  Ep3->PinLow(28);
  UsbPut2(BaseBits::Cycle5555, 0xAA);
  UsbPut2(BaseBits::Cycle2AAA, 0x55);
  UsbPut2(BaseBits::Cycle5555, 0xA0);
  Address(0x40);
  Ep3->WritePort(2, 0x00);
  UsbPut1(BaseBits::WriteStrobe);
  UsbFlush();
  EXPECT_EQ(chip->cells[0x40], 0xFF);
  // writeCycles stays 0: the chip saw no write cycle at all, not even a refused one.
  EXPECT_EQ(chip->writeCycles, 0);
}

TEST_F(ParallelMemoryTest, EmptySocketReadsAsFloatingBus) {
  vp->ClearSocket();
  const auto block = ReadBlock(0);
  EXPECT_EQ(block[0], 0xFF);
  EXPECT_EQ(block[1023], 0xFF);
}

TEST_F(ParallelMemoryTest, UvEpromProgramsOnlyByAPulseAtItsVppLevelOnItsPin) {
  vp->ClearSocket();
  // PGM# on socket pin 35, VPP on pin 5 (a 27C010).
  auto eprom = std::make_shared<sim::UvEprom>(sim::Jedec32PinMap(), 0x10000, 5, 12500, 35);
  vp->Insert(eprom);
  Ep3->SelectGndPin(20);
  Ep3->SelectVccPin(36);
  Ep3->PinLow(26);
  Ep3->PinHigh(28);
  Address(0x10);
  Ep3->WritePort(2, 0x0F);
  // Each pulse holds pin 35 low for 100 us; pulseUs records the length of every pulse the chip
  // takes.
  auto pulse = [] {
    Ep3->PinLow(35);
    Ep3->Pause100us();
    Ep3->PinHigh(35);
  };
  pulse();  // no VPP: refused
  // The strobe also pulses pin 35 and is the second refusal. So refused ends at 2, and pulseUs
  // holds only the three pulses made at VPP.
  UsbPut1(BaseBits::WriteStrobe);  // a strobe never programs an EPROM
  Ep3->SetVpp(12500);
  Ep3->SelectVppPin(5);
  Ep3->WritePort(2, 0x3C);
  pulse();
  Address(0x10);
  Ep3->WritePort(2, 0xF0);
  // 0x3C and then 0xF0 at the same cell leave 0x3C AND 0xF0 = 0x30.
  pulse();  // programming only clears bits
  // The address counter steps after a byte, with carry into the high bits.
  Address(0xFF);
  // From 0xFF one step carries to 0x100, where 0x12 is programmed.
  UsbPut1(BaseBits::AddressStep);
  Ep3->WritePort(2, 0x12);
  pulse();
  UsbFlush();
  EXPECT_EQ(eprom->refused, 2);
  EXPECT_EQ(eprom->cells[0x10], 0x30);
  EXPECT_EQ(eprom->cells[0x100], 0x12);
  EXPECT_EQ(eprom->pulseUs, (std::vector<long long>{100, 100, 100}));
}

TEST_F(ParallelMemoryTest, ElectricEpromErasesOnAPulseWithItsLevelOnVppAndA9) {
  vp->ClearSocket();
  auto eprom = std::make_shared<sim::ElectricEprom>(sim::Eprom27PinMap(28), 0x10000, 28, 12000, 26, 14000);
  vp->Insert(eprom);
  // All cells start at 0x00, so the erase shows as 0xFF.
  std::fill(eprom->cells.begin(), eprom->cells.end(), 0x00);
  Ep3->SelectGndPin(20);
  Ep3->SelectVccPin(34);
  Ep3->SetVpp(12000);
  Ep3->SelectVppPin(28);
  Ep3->SelectVppPin(0x80 | 30);
  Ep3->PinLow(26);
  Ep3->PinHigh(26);  // the programming level on A9 erases nothing
  Ep3->SetVpp(14000);
  Ep3->PinLow(26);
  // At 14000 mV, this 100 ms low pulse on pin 26 makes the single erase.
  Ep3->Pause100ms();
  Ep3->PinHigh(26);
  UsbFlush();
  EXPECT_EQ(eprom->erases, 1);
  EXPECT_EQ(eprom->cells[0x1234], 0xFF);
}

}  // namespace

namespace {

class SocketChipsTest : public test::BurnixTest {};

TEST_F(SocketChipsTest, NamedChipSitsWithAllLegsTouching) {
  // Attach alone is enough here: this test sends no Ep3 commands.
  Attach(3900);
  // The named chip is inserted together with a ContactSocket that tells which socket pins its legs
  // touch.
  ASSERT_TRUE(sim::InsertSocketChip(*vp, "29F040"));
  ASSERT_EQ(vp->socket.size(), 2u);
  auto* chip = dynamic_cast<sim::JedecFlash*>(vp->socket[0].get());
  ASSERT_NE(chip, nullptr);
  EXPECT_EQ(chip->cells.size(), 0x80000u);
  EXPECT_EQ(chip->cells[0x7FFFF], 0xFF);
  auto* legs = dynamic_cast<sim::ContactSocket*>(vp->socket[1].get());
  ASSERT_NE(legs, nullptr);
  // The 32-pin part spans socket pins 5 to 36, so 4 and 37 are free.
  EXPECT_FALSE(legs->Contacts(4));
  EXPECT_TRUE(legs->Contacts(5));
  EXPECT_TRUE(legs->Contacts(36));
  EXPECT_FALSE(legs->Contacts(37));
  // An unknown name inserts nothing and returns false, leaving two entries.
  EXPECT_FALSE(sim::InsertSocketChip(*vp, "27c999"));
  EXPECT_EQ(vp->socket.size(), 2u);
}

}  // namespace

namespace {

// The chip in the socket answers the device-selection dialog's code
// detection, which drives A0/A1 on their pins and reads the data port.
TEST_F(ParallelMemoryTest, AnswersTheCodeDetection) {
  chip->mfrCode = 0x01;
  chip->deviceCode = 0xA4;
  Ep3->SetVpp(12500);
  Ep3->SelectVppPin(30);
  // Pin 16 drives A0 and pin 15 drives A1: the three samples read offsets 0, 1 and 2, giving
  // mfrCode, deviceCode and 0.
  Ep3->PinLow(16);
  Ep3->PinLow(15);
  UsbPut1(BaseBits::DataSample);
  Ep3->PinHigh(16);
  UsbPut1(BaseBits::DataSample);
  Ep3->PinLow(16);
  Ep3->PinHigh(15);
  UsbPut1(BaseBits::DataSample);
  UsbRead64(UsbReply);
  EXPECT_EQ(UsbReply[0], 0x01);
  EXPECT_EQ(UsbReply[1], 0xA4);
  EXPECT_EQ(UsbReply[2], 0x00);
  // Without VPP the same sample reads the array at offset 2, which holds 0xFF.
  Ep3->SelectVppPin(0);
  UsbPut1(BaseBits::DataSample);
  UsbRead64(UsbReply);
  EXPECT_EQ(UsbReply[0], 0xFF);
}

}  // namespace
