/*
 * Tests the simulated Microwire EEPROM by toggling its CS, SK and DI pins one edge at a time with
 * Ep3 commands, and by sampling DO with the chip's own sample command. Use must run first: it
 * connects the programmer, creates and inserts the chip, and copies its pin map into p, which
 * every later helper reads. PowerUp then sets the pin directions, the supply and the ORG level.
 * Frame, Ewen, Write and Read build each frame MSB first from a start bit, a code, address bits
 * and data bits.
 */
#include "sim/memory/MicrowireEeprom.h"

#include "link/Ep3.h"
#include "link/UsbCmd.h"
#include "link/UsbTransport.h"
#include "protocol/CommandBytes.h"
#include "sim/SocketChips.h"
#include "support/Fixture.h"

namespace {

// Drives a Microwire chip edge by edge, independently of the windows.
class MicrowireEepromTest : public test::BurnixTest {
 protected:
  void Use(int model, const char* name) {
    ConnectProgrammer(model);
    if (model != 617) vp->UseDesign("p93cxxx");
    chip = sim::MakeMicrowireEeprom(name, model);
    vp->Insert(chip);
    // p is a copy of chip->pins, so the helpers use whatever pin numbers the model gives; model
    // 617 gets pins of its own, as its test checks.
    p = chip->pins;
  }
  void PowerUp(bool wide, bool doInput = true) {
    Ep3->SetAllPins(1);
    Ep3->SetPinControl(p.di, 0);
    if (doInput) Ep3->SetPinControl(p.dout, 1);
    Ep3->PinLow(p.sk);
    Ep3->PinLow(p.cs);
    Ep3->SelectGndPin(p.gnd);
    Ep3->SetVcc(5000);
    Ep3->SelectVccPin(p.vcc);
    // ORG high selects 16-bit words: the wide test uses 6 address bits and 16 data bits, against 7
    // and 8 with ORG low.
    if (wide) Ep3->PinHigh(p.org);
    else Ep3->PinLow(p.org);
  }
  void Bits(unsigned value, int n) {
    for (int i = n - 1; i >= 0; --i) {
      // DI is set before SK rises, so each bit is stable on the rising edge.
      SetPin((value >> i) & 1, p.di);
      Ep3->PinHigh(p.sk);
      Ep3->PinLow(p.sk);
    }
  }
  void Frame(unsigned head, int headBits, unsigned tail = 0, int tailBits = 0) {
    Ep3->PinHigh(p.cs);
    Bits(head, headBits);
    Bits(tail, tailBits);
    Ep3->PinLow(p.cs);
  }
  // 0x13 in 5 bits is 1,0,0,1,1: the start bit, code 00 and the two top address bits set. The zero
  // bits that follow fill out the address, so Ewen(7) clocks 10 bits in all.
  void Ewen(int addressBits) { Frame(0x13, 5, 0, addressBits - 2); }
  void Write(int address, int addressBits, unsigned data, int dataBits, int pauses1ms) {
    // After 1,0,1 come the address and the data as one word: Write(0x45, 7, 0xA5, 8, ...) sends
    // 0x45A5 as 15 bits.
    Frame(5, 3, (static_cast<unsigned>(address) << dataBits) | data, addressBits + dataBits);
    for (int i = 0; i < pauses1ms; ++i) Ep3->Pause1ms();
    UsbFlush();
  }
  unsigned Read(int address, int addressBits, int dataBits) {
    Ep3->PinHigh(p.cs);
    Bits(6, 3);
    Bits(static_cast<unsigned>(address), addressBits);
    for (int i = 0; i < dataBits; ++i) {
      Ep3->PinHigh(p.sk);
      Ep3->PinLow(p.sk);
      // One sample is taken per data bit, after SK falls, and each sample adds one reply byte. The
      // value is rebuilt below from bit sampleBit of each byte, first byte highest.
      UsbPut1(chip->sampleOp);
    }
    Ep3->PinLow(p.cs);
    UsbRead64(UsbReply);
    unsigned v = 0;
    for (int i = 0; i < dataBits; ++i) v = v * 2 + ((UsbReply[i] >> chip->sampleBit) & 1);
    return v;
  }
  std::shared_ptr<sim::MicrowireEeprom> chip;
  sim::MicrowirePins p;
};

TEST_F(MicrowireEepromTest, WritesAndReadsBothOrganisations) {
  Use(3900, "93c46");
  PowerUp(false);
  Ewen(7);
  Write(0x45, 7, 0xA5, 8, 5);
  EXPECT_EQ(Read(0x45, 7, 8), 0xA5u);
  EXPECT_EQ(chip->cells[0x45], 0xA5);
  PowerUp(true);
  Ewen(6);
  Write(3, 6, 0x1234, 16, 5);
  EXPECT_EQ(Read(3, 6, 16), 0x1234u);
  // In 16-bit mode word 3 lives at cells 6 and 7, low byte first.
  EXPECT_EQ(chip->cells[6], 0x34);
  EXPECT_EQ(chip->cells[7], 0x12);
  EXPECT_EQ(vp->unknownCount, 0);
}

TEST_F(MicrowireEepromTest, WritesOnlyAfterEwenAndOnlyWhenTheCycleIsOver) {
  Use(3900, "93c86");
  PowerUp(false);
  Write(1, 11, 0x11, 8, 5);  // no EWEN since power-up
  EXPECT_EQ(chip->cells[1], 0xFF);
  Ewen(11);
  Write(1, 11, 0x11, 8, 1);  // 1 ms: the chip is still busy with it...
  Write(2, 11, 0x22, 8, 5);  // ...so this frame is lost
  Write(3, 11, 0x33, 8, 5);
  EXPECT_EQ(chip->cells[1], 0x11);
  EXPECT_EQ(chip->cells[2], 0xFF);
  EXPECT_EQ(chip->cells[3], 0x33);
  // The two ignored frames are the write before EWEN and the one sent while the 1 ms write was
  // still running.
  EXPECT_EQ(chip->ignoredFrames, 2);
  // ERAL (10 in the code bits) clears everything.
  Frame(0x12, 5, 0, 9);
  UsbFlush();
  for (int i = 0; i < 3; ++i) Ep3->Pause100ms();
  UsbFlush();
  EXPECT_EQ(chip->cells[1], 0xFF);
  EXPECT_EQ(chip->cells[3], 0xFF);
}

TEST_F(MicrowireEepromTest, DataOutputNeedsTheInputSetting) {
  Use(3900, "93c46");
  chip->cells[0] = 0x00;
  PowerUp(false, /*doInput=*/false);
  EXPECT_EQ(Read(0, 7, 8), 0xFFu);  // the programmer's own driver on the pin
  Ep3->SetPinControl(p.dout, 1);
  EXPECT_EQ(Read(0, 7, 8), 0x00u);
}

TEST_F(MicrowireEepromTest, Model617SamplesWith03InBit1OnItsOwnPins) {
  Use(617, "93c46");
  EXPECT_EQ(p.cs, 15);
  EXPECT_EQ(p.vcc, 26);
  chip->cells[9] = 0x5A;
  PowerUp(false);
  EXPECT_EQ(Read(9, 7, 8), 0x5Au);
  EXPECT_EQ(UsbReply[1], 0x02);  // bit 6 of 0x5A, in bit 1
  EXPECT_EQ(vp->unknownCount, 0);
}

TEST_F(MicrowireEepromTest, St93sProtectRegisterAndProgramEnable) {
  Use(3900, "93s66");
  chip->protectRegister = 0xA57E;
  PowerUp(false);  // PE (pin 6) low
  Ep3->PinLow(p.aux);
  Ewen(8);
  Write(4, 8, 0xBEEF, 16, 5);
  EXPECT_EQ(chip->Word(4, true), 0xFFFF) << "PE low: no write";
  // On this model the same write goes through only with ORG high.
  Ep3->PinHigh(p.org);
  Write(4, 8, 0xBEEF, 16, 5);
  Ep3->PinLow(p.org);
  EXPECT_EQ(Read(4, 8, 16), 0xBEEFu);
  // With aux high, a read of address 0xFF returns the protect register set at the start instead of
  // a cell.
  Ep3->PinHigh(p.aux);
  EXPECT_EQ(Read(0xFF, 8, 16), 0xA57Eu);
}

TEST_F(MicrowireEepromTest, SocketNamesPlaceTheChipForTheModel) {
  ConnectProgrammer(617);
  ASSERT_TRUE(sim::InsertSocketChip(*vp, "93C86"));
  auto* chip617 = dynamic_cast<sim::MicrowireEeprom*>(vp->socket.front().get());
  ASSERT_NE(chip617, nullptr);
  // For model 617 the name gives 2048 cells, ground on pin 23 and the base DataSample command.
  EXPECT_EQ(chip617->cells.size(), 2048u);
  EXPECT_EQ(chip617->pins.gnd, 23);
  EXPECT_EQ(chip617->sampleOp, BaseBits::DataSample);
}

}  // namespace
