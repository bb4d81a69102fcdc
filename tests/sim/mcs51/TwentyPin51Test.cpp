// The 20-pin 8051 models: a write needs its programming voltage, its mode and a
// pulse as long as the part wants; anything less leaves the cells as they were.
#include "link/Ep3.h"
#include "link/UsbCmd.h"
#include "protocol/CommandBytes.h"
#include "sim/mcs51/TwentyPin51.h"
#include "support/Fixture.h"

namespace {

class TwentyPin51Test : public test::BurnixTest {
 protected:
  void SetUp() override {
    BurnixTest::SetUp();
    ConnectProgrammer(3900);
    vp->UseDesign(sim::kBaseDesign);
  }
  // Ground and VCC on the chip's pins, RST rising (the 89C2051's address 0).
  void PowerUp(int vccMv = 5000) {
    Ep3->SelectGndPin(20);
    Ep3->SetVcc(vccMv);
    Ep3->PinLow(11);
    Ep3->SelectVccPin(30);
    Ep3->PinHigh(11);
  }
  static void Pins(int level, std::initializer_list<int> pins) {
    for (int p : pins) SetPin(level, p);
  }
  static void Pulse(int pin, int pauses, void (*pause)()) {
    Ep3->PinLow(pin);
    for (int i = 0; i < pauses; ++i) pause();
    Ep3->PinHigh(pin);
  }
};

TEST_F(TwentyPin51Test, At89c2051WritesOnlyWithTwelveVoltsAndLongEnoughPulses) {
  const struct {
    const char* what;
    int vppMv;
    bool erasePulseLong, programPulse;
    bool erased, programmed;
  } cases[] = {
      {"as the data sheet says", 12000, true, true, true, true},
      {"5 V on RST", 5000, true, true, false, false},
      {"a 1 ms erase pulse", 12000, false, true, false, true},
      {"a program pulse without a wait", 12000, true, false, true, false},
  };
  for (const auto& c : cases) {
    vp->ClearSocket();
    auto chip = std::make_shared<sim::At89cx051>(0x800);
    std::fill(chip->cells.begin(), chip->cells.end(), 0x0F);
    vp->Insert(chip);
    PowerUp();
    Ep3->SetVpp(c.vppMv);
    Ep3->SelectVppPin(11);
    Ep3->PinHigh(16);
    // Chip erase: P3.3 high, P3.4, P3.5, P3.7 low.
    Pins(1, {17});
    Pins(0, {18, 19, 21});
    if (c.erasePulseLong)
      Pulse(16, 1, &TEp3::Pause10ms);
    else
      Pulse(16, 1, &TEp3::Pause1ms);
    // Write code at address 0: P3.3 low, the others high.
    Pins(0, {17});
    Pins(1, {18, 19, 21});
    UsbPut2(BaseBits::BusByte, 0x30);
    Pulse(16, c.programPulse ? 1 : 0, &TEp3::Pause100us);
    UsbFlush();
    const std::uint8_t start = c.erasePulseLong && c.vppMv == 12000 ? 0xFF : 0x0F;
    EXPECT_EQ(chip->erases, c.erased ? 1 : 0) << c.what;
    EXPECT_EQ(chip->cells[0], c.programmed ? (start & 0x30) : start) << c.what;
    EXPECT_EQ(chip->cells[1], start) << c.what;
  }
}

TEST_F(TwentyPin51Test, Otp97c2051TakesAByteAfterTwentyFivePulsesOfFiftyMicroseconds) {
  const struct {
    int pulses;
    bool wait;
    bool taken;
  } cases[] = {{25, true, true}, {24, true, false}, {25, false, false}};
  for (const auto& c : cases) {
    vp->ClearSocket();
    auto chip = std::make_shared<sim::Otp97cx051>(0x800);
    vp->Insert(chip);
    Ep3->SelectVppPin(0);
    Ep3->SelectGndPin(20);
    Ep3->SetVcc(5000);
    Ep3->SelectVccPin(30);
    Ep3->SetVpp(12500);
    // The entry: P3.0 high, a RST pulse, P3.0 low; then one step to address 1.
    Ep3->PinHigh(12);
    Ep3->PinLow(11);
    Ep3->PinHigh(11);
    Ep3->PinLow(12);
    Ep3->PinHigh(12);
    Pins(0, {17});
    Pins(1, {16, 18, 19, 21});
    Ep3->SelectVppPin(11);
    UsbPut2(BaseBits::BusByte, 0x42);
    for (int i = 0; i < c.pulses; ++i) Pulse(16, c.wait ? 1 : 0, &TEp3::Pause50us);
    UsbFlush();
    EXPECT_EQ(chip->counter, 1);
    EXPECT_EQ(chip->cells[1], c.taken ? 0x42 : 0xFF) << c.pulses << " " << c.wait;
    EXPECT_EQ(chip->cells[0], 0xFF);
  }
}

TEST_F(TwentyPin51Test, SyncMosEraseWantsFiveVoltsAndItsPulse) {
  const struct {
    int vccMv, pulses100ms;
    bool erased;
  } cases[] = {{5000, 5, true}, {4400, 5, false}, {5000, 0, false}};
  for (const auto& c : cases) {
    vp->ClearSocket();
    auto chip = std::make_shared<sim::SyncMos4051>(0x1000);
    std::fill(chip->cells.begin(), chip->cells.end(), 0x00);
    vp->Insert(chip);
    PowerUp(c.vccMv);
    Ep3->SetVpp(10500);
    Ep3->SelectVppPin(11);
    // The command register: P3.1 and P3.0 high, 0x83 clocked in by XTAL1.
    Pins(1, {17, 13, 12});
    UsbPut2(BaseBits::BusByte, 0x83);
    Ep3->PinHigh(15);
    Ep3->PinLow(15);
    Pulse(17, c.pulses100ms, &TEp3::Pause100ms);
    UsbFlush();
    EXPECT_EQ(chip->command, 0x83);
    EXPECT_EQ(chip->erases, c.erased ? 1 : 0) << c.vccMv << " " << c.pulses100ms;
    EXPECT_EQ(chip->cells[0x123], c.erased ? 0xFF : 0x00);
  }
}

}  // namespace
