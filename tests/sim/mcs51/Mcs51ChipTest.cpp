// The parallel 8051 model: modes from its pins, 256-byte replies from the
// driven address, writes only with the programming voltage, OTP and lock bits.
#include "link/Ep3.h"
#include "link/UsbCmd.h"
#include "protocol/CommandBytes.h"
#include "sim/mcs51/Mcs51Chip.h"
#include "support/Fixture.h"

namespace {

// Each test starts with a 3900 programmer and an AT89C5x-spec chip of 0x2000 cells in the socket;
// the tests inspect the chip's cells and counters directly.
class Mcs51ChipTest : public test::BurnixTest {
 protected:
  void SetUp() override {
    BurnixTest::SetUp();
    ConnectProgrammer(3900);
    chip = std::make_shared<sim::Mcs51Chip>(sim::At89c5xSpec(0x2000));
    vp->Insert(chip);
  }
  // Pin 30 is left high because Strobe pulses it low, so any strobe needs PowerUp first.
  void PowerUp() {
    Ep3->SelectGndPin(20);
    Ep3->SetVcc(5000);
    Ep3->SelectVccPin(40);
    Ep3->PinHigh(9);
    Ep3->PinLow(29);
    Ep3->PinHigh(30);
  }
  // P2.6, P2.7, P3.3, P3.6, P3.7.
  void Mode(int p26, int p27, int p36, int p37) {
    // The four arguments go, in order, to socket pins 27, 28, 16 and 17.
    SetPin(p26, 27);
    SetPin(p27, 28);
    SetPin(p36, 16);
    SetPin(p37, 17);
  }
  void Address(int a) {
    Ep3->WritePort(0, a & 0xFF);
    // Address bits 8 to 13 go to pins 21 to 26. For 0x1380, port 0 gets 0x80 and only pins 21, 22
    // and 25 are high.
    for (int bit = 0; bit < 6; ++bit) SetPin(a & (0x100 << bit), 21 + bit);
  }
  // A strobe long enough for every write, with the byte write over after it.
  void Strobe() {
    Ep3->PinLow(30);
    Ep3->Pause10ms();
    Ep3->PinHigh(30);
    Ep3->Pause10ms();
  }
  std::shared_ptr<sim::Mcs51Chip> chip;
};

TEST_F(Mcs51ChipTest, A256ByteReplyStepsTheLowByteFromTheDrivenAddress) {
  // The fill i*7 + (i>>8) makes cells differ both by page and by offset, so a read from the wrong
  // page shows.
  for (int i = 0; i < 0x2000; ++i) chip->cells[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i * 7 + (i >> 8));
  PowerUp();
  Mode(0, 0, 1, 1);
  Address(0x1380);
  UsbRead256(UsbReply);
  // The reply wraps within the page: byte 128 is cell 0x1300, not 0x1400.
  for (int i = 0; i < 256; ++i)
    ASSERT_EQ(UsbReply[i], chip->cells[static_cast<std::size_t>(0x1300 | ((0x80 + i) & 0xFF))]) << i;
}

TEST_F(Mcs51ChipTest, ProgramAndsIntoTheCellOnlyWithTwelveVoltsOnEaVpp) {
  PowerUp();
  Mode(0, 1, 1, 1);
  Address(0x0123);
  UsbPut2(Mcs51Bits::DataOut, 0xF0);
  Strobe();
  UsbFlush();
  // Without Vpp the strobe is refused and counted, and the cell keeps its erased 0xFF.
  EXPECT_EQ(chip->cells[0x123], 0xFF);
  EXPECT_EQ(chip->refused, 1);
  Ep3->SetVpp(12000);
  Ep3->SelectVppPin(31);
  // This strobe writes the still-latched 0xF0 (0xFF to 0xF0); then 0x3C ANDs in to give 0x30, so
  // the programmed count is 2.
  Strobe();
  UsbPut2(Mcs51Bits::DataOut, 0x3C);
  Strobe();
  UsbFlush();
  EXPECT_EQ(chip->cells[0x123], 0x30);  // bits only clear
  EXPECT_EQ(chip->programmed, 2);
}

TEST_F(Mcs51ChipTest, EraseClearsFlashAndLocksButNeverAnOtpPart) {
  for (bool otp : {false, true}) {
    // Each round puts a fresh chip in an emptied socket, so the flash and OTP results don't mix.
    vp->ClearSocket();
    chip = std::make_shared<sim::Mcs51Chip>(sim::At89c5xSpec(0x1000, otp));
    vp->Insert(chip);
    chip->cells[7] = 0;
    chip->locks = 2;
    PowerUp();
    Ep3->SetVpp(12000);
    Ep3->SelectVppPin(31);
    Mode(1, 0, 0, 0);
    Strobe();
    UsbFlush();
    EXPECT_EQ(chip->cells[7], otp ? 0x00 : 0xFF) << otp;
    EXPECT_EQ(chip->locks, otp ? 2 : 0) << otp;
  }
}

// The write happens as the strobe ends: an erase strobe whose supply goes
// away before ALE/PROG comes back high erases nothing, however long it was.
TEST_F(Mcs51ChipTest, AStrobeCutShortByTheSupplyWritesNothing) {
  chip->cells[7] = 0;
  PowerUp();
  Ep3->SetVpp(12000);
  Ep3->SelectVppPin(31);
  Mode(1, 0, 0, 0);
  Ep3->PinLow(30);
  Ep3->Pause10ms();
  Ep3->Pause10ms();
  // Vcc is deselected while pin 30 is still low, so when it rises there is no supply and the erase
  // counter stays at 0.
  Ep3->SelectVccPin(0);
  Ep3->PinHigh(30);
  UsbFlush();
  EXPECT_EQ(chip->cells[7], 0x00);
  EXPECT_EQ(chip->erases, 0);
  // PowerUp also raises pin 30 again, so the following full Strobe is a complete low-high pulse.
  PowerUp();
  Strobe();
  UsbFlush();
  EXPECT_EQ(chip->cells[7], 0xFF);
  EXPECT_EQ(chip->erases, 1);
}

TEST_F(Mcs51ChipTest, LockBitTwoHidesTheCodeButNotTheSignature) {
  chip->cells[0] = 0x12;
  PowerUp();
  Ep3->SetVpp(12000);
  Ep3->SelectVppPin(31);
  Mode(1, 1, 0, 0);  // lock bit 2
  Strobe();
  // The read after locking returns LockedByte for code, while the all-low mode still reads the
  // signature bytes at 0x30 and 0x31.
  Mode(0, 0, 1, 1);
  Address(0);
  UsbRead256(UsbReply);
  EXPECT_EQ(chip->locks, 2);
  EXPECT_EQ(UsbReply[0], sim::Mcs51Chip::LockedByte);
  Mode(0, 0, 0, 0);
  UsbRead256(UsbReply);
  EXPECT_EQ(UsbReply[0x30], 0x1E);
  EXPECT_EQ(UsbReply[0x31], 0x52);
}

TEST_F(Mcs51ChipTest, WithoutVccItReadsTheNoPowerPatternAndTakesNoWrite) {
  // Vcc is never selected, so the erase strobe and the later read both see an unpowered chip.
  Ep3->SelectGndPin(20);
  Ep3->PinHigh(9);
  Ep3->PinLow(29);
  Ep3->SetVpp(12000);
  Ep3->SelectVppPin(31);
  Mode(1, 0, 0, 0);
  chip->cells[3] = 0;
  Strobe();
  Mode(0, 0, 1, 1);
  Address(0);
  UsbRead256(UsbReply);
  EXPECT_EQ(UsbReply[0], sim::Mcs51Chip::NoPowerByte);
  EXPECT_EQ(chip->cells[3], 0x00);
  EXPECT_EQ(chip->erases, 0);
}

TEST_F(Mcs51ChipTest, SamplesFeedTheNextReplyInOrder) {
  chip->cells[0x40] = 0xA1;
  chip->cells[0x41] = 0xB2;
  PowerUp();
  Mode(0, 0, 1, 1);
  Address(0x40);
  // Each sample takes the cell at the current address into the next reply, so moving port 0 to
  // 0x41 between samples yields A1 then B2.
  UsbPut1(Mcs51Bits::StrobeSample);
  Ep3->WritePort(0, 0x41);
  UsbPut1(Mcs51Bits::StrobeSample);
  UsbRead64(UsbReply);
  EXPECT_EQ(UsbReply[0], 0xA1);
  EXPECT_EQ(UsbReply[1], 0xB2);
  EXPECT_EQ(vp->unknownCount, 0);
}

TEST_F(Mcs51ChipTest, TheEightyFiftyOneDesignsSpeakTheDataBytes) {
  for (const char* design : {"p51dip40", "p51plcc44", "vela3100at51plcc44"}) {
    vp->UseDesign(design);
    ASSERT_EQ(vp->Design(), design);
    vp->ClearTrace();
    const std::uint8_t stream[] = {0x21, 0x55, 0x22};
    // Each design must split this stream into two commands, queue one read-back byte and count no
    // unknown byte; the read drains that byte before the next design.
    vp->BulkWrite(stream, sizeof stream);
    EXPECT_EQ(vp->unknownCount, 0) << design << vp->TraceText();
    EXPECT_EQ(vp->CommandTexts(), (std::vector<std::string>{"21 55", "22"})) << design;
    EXPECT_EQ(vp->ReadBackBytes(), 1u) << design;
    UsbRead64(UsbReply);
  }
}

// The EPROM parts: modes on P2.6, P2.7, P3.6, P3.7, P3.1, P3.3; P2.7 low is
// the read strobe; a byte needs its train of PROG pulses at 12.5 V.
class EpromChipTest : public Mcs51ChipTest {
 protected:
  void SetUp() override {
    Mcs51ChipTest::SetUp();
    vp->ClearSocket();
    // The EPROM part has 0x2000 cells and signature bytes {0x15, 0x97, 0xC0}, and it needs 5
    // pulses per byte; it replaces the base chip.
    eprom = std::make_shared<sim::Mcs51Chip>(sim::Eprom87c5xSpec(0x2000, {0x15, 0x97, 0xC0}, 5));
    vp->Insert(eprom);
    PowerUp();
  }
  void Pins(int p26, int p27, int p36, int p37) {
    SetPin(p26, 27);
    SetPin(p27, 28);
    SetPin(p36, 16);
    SetPin(p37, 17);
  }
  std::shared_ptr<sim::Mcs51Chip> eprom;
};

TEST_F(EpromChipTest, DrivesItsDataOnlyWhileP27IsLow) {
  eprom->cells[0x30] = 0x3C;
  Pins(0, 1, 1, 1);
  Address(0x30);
  // Three samples give 0xFF with P2.7 high, the cell 0x3C with pin 28 low, then the signature's
  // first byte after the mode change.
  UsbPut1(Mcs51Bits::StrobeSample);  // P2.7 high: outputs off
  Ep3->PinLow(28);
  UsbPut1(Mcs51Bits::StrobeSample);
  Pins(0, 0, 0, 0);
  UsbPut1(Mcs51Bits::StrobeSample);  // the signature at 30h
  UsbRead64(UsbReply);
  EXPECT_EQ(UsbReply[0], 0xFF);
  EXPECT_EQ(UsbReply[1], 0x3C);
  EXPECT_EQ(UsbReply[2], 0x15);
}

TEST_F(EpromChipTest, AByteTakesFivePulsesAtOneAddressWithOneByte) {
  Ep3->SetVpp(12500);
  Ep3->SelectVppPin(31);
  Pins(0, 1, 1, 1);
  Address(0x10);
  UsbPut2(Mcs51Bits::DataOut, 0x0F);
  // Four pulses leave the cell erased; the fifth at the same address and data takes 0x0F.
  for (int i = 0; i < 4; ++i) Strobe();
  UsbFlush();
  EXPECT_EQ(eprom->cells[0x10], 0xFF);
  Strobe();
  UsbFlush();
  EXPECT_EQ(eprom->cells[0x10], 0x0F);
  // Four pulses of other data on top: not enough to take it.
  UsbPut2(Mcs51Bits::DataOut, 0xF0);
  // The per-address pulse count keeps all nine pulses, though the four with 0xF0 change nothing.
  for (int i = 0; i < 4; ++i) Strobe();
  UsbFlush();
  EXPECT_EQ(eprom->cells[0x10], 0x0F);
  EXPECT_EQ(eprom->pulses[0x10], 9);
}

TEST_F(EpromChipTest, TheSixClockBitOnlyOnTheX2Parts) {
  for (bool x2 : {false, true}) {
    vp->ClearSocket();
    eprom = std::make_shared<sim::Mcs51Chip>(sim::Eprom87c5xSpec(0x4000, {0x15, 0xBB, 0xC1}, 5, x2));
    vp->Insert(eprom);
    Ep3->SetVpp(12500);
    Ep3->SelectVppPin(31);
    Pins(0, 0, 0, 1);
    // Pin 11 high and pin 13 low, with the mode pins above, set sixClock only on the part built
    // with x2.
    SetPin(1, 11);
    SetPin(0, 13);
    Strobe();
    UsbFlush();
    EXPECT_EQ(eprom->sixClock, x2);
  }
}

// The IS89C52A: commands latched by P2.6 going high, carried out by ALE/PROG low.
TEST_F(Mcs51ChipTest, Is89c52aCommandsLatchedAndConfirmed) {
  vp->ClearSocket();
  auto is89 = std::make_shared<sim::Is89c52Chip>(sim::Is89c5xaSpec(0x2000, true));
  vp->Insert(is89);
  PowerUp();
  // A command byte is latched by taking pin 27 low and back high with it on the data bus.
  auto latch = [](std::uint8_t command) {
    UsbPut2(Mcs51Bits::DataOut, command);
    Ep3->PinLow(27);
    Ep3->PinHigh(27);
  };
  Ep3->SetVpp(12000);
  Ep3->SelectVppPin(31);
  Address(0x1234 & 0x1FFF);
  latch(0x40);
  UsbPut2(Mcs51Bits::DataOut, 0x81);
  Strobe();
  // The first 0x70 strobed with 0x00 leaves locks at 0; the second 0x70 strobed with 0xD0 sets
  // them to 2.
  latch(0x70);  // LB2, but not confirmed
  UsbPut2(Mcs51Bits::DataOut, 0x00);
  Strobe();
  UsbFlush();
  EXPECT_EQ(is89->cells[0x1234], 0x81);
  EXPECT_EQ(is89->locks, 0);
  latch(0x70);
  UsbPut2(Mcs51Bits::DataOut, 0xD0);
  Strobe();
  latch(0x90);
  Ep3->PinLow(28);
  Address(0);
  UsbRead256(UsbReply);
  EXPECT_EQ(is89->locks, 2);
  EXPECT_EQ(UsbReply[0x30], 0xD5);
  EXPECT_EQ(UsbReply[0x31], 0x52);
  EXPECT_EQ(UsbReply[0x32], 0xAA);
  // Every latched command is recorded in order, the unconfirmed 0x70 included.
  EXPECT_EQ(is89->commands, (std::vector<std::uint8_t>{0x40, 0x70, 0x70, 0x90}));
}

}  // namespace
