#include "sim/memory/I2cEeprom.h"

#include <vector>

#include "link/Ep3.h"
#include "link/UsbCmd.h"
#include "protocol/CommandBytes.h"
#include "sim/SocketChips.h"
#include "support/Fixture.h"

namespace {

// Drives an I2C EEPROM through the engine's commands, independently of the
// windows: what the chip does with transfers the windows never make.
class I2cEepromTest : public test::BurnixTest {
 protected:
  void Use(const char* name) {
    ConnectProgrammer(3900);
    vp->UseDesign("i2c24c");
    chip = sim::MakeI2cEeprom(name);
    sim::Place(*vp, chip);
    SetReg12(I2cBits::LineWp);
    Ep3->SetVcc(5000);
    Ep3->SelectGndPin(20);
    Ep3->SelectVccPin(24);
  }
  void Start() { UsbPut1(I2cBits::Start); }
  void Byte(std::uint8_t b) {
    UsbPut2(SerialBits::ShiftOutByte, b);
    UsbPut1(I2cBits::AckClock);
  }
  void Stop() {
    SetReg12(I2cBits::LineSda);
    SetReg12Flag(I2cBits::LineScl);
    SetReg12Flag(I2cBits::LineSda);
  }
  // n bytes from the address counter on, acknowledged but for the last.
  std::vector<std::uint8_t> ReadOn(std::uint8_t deviceByte, int n) {
    Start();
    Byte(deviceByte);
    for (int i = 0; i < n; ++i) {
      UsbPut1(SerialBits::ShiftInByte);
      if (i + 1 < n) UsbPut1(I2cBits::AckClock);
    }
    UsbRead64(UsbReply);
    return std::vector<std::uint8_t>(UsbReply, UsbReply + n);
  }
  std::shared_ptr<sim::I2cEeprom> chip;
};

TEST_F(I2cEepromTest, APageWriteWrapsInsideItsPage) {
  Use("24c02");  // 8-byte pages
  Start();
  Byte(0xA0);
  Byte(0x0E);
  for (std::uint8_t d : {0x11, 0x22, 0x33, 0x44}) Byte(d);
  Stop();
  UsbFlush();
  EXPECT_EQ(chip->cells[0x0E], 0x11);
  EXPECT_EQ(chip->cells[0x0F], 0x22);
  EXPECT_EQ(chip->cells[0x08], 0x33) << "past the page's end the address wraps to its start";
  EXPECT_EQ(chip->cells[0x09], 0x44);
  EXPECT_EQ(chip->cells[0x10], 0xFF) << "the next page is untouched";
  EXPECT_EQ(chip->pagesWritten, 1);
}

TEST_F(I2cEepromTest, RandomThenSequentialReadRollsOverAtTheChipsEnd) {
  Use("24c32");
  for (int i = 0; i < 4096; ++i) chip->cells[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
  Start();
  Byte(0xA0);
  Byte(0x0F);
  Byte(0xFE);  // the dummy write: no data, no STOP
  EXPECT_EQ(ReadOn(0xA1, 4), (std::vector<std::uint8_t>{0xFE, 0xFF, 0x00, 0x01}));
  EXPECT_EQ(chip->pagesWritten, 0) << "a dummy write writes nothing";
  // A current-address read goes on from there.
  EXPECT_EQ(ReadOn(0xA1, 1), (std::vector<std::uint8_t>{0x02}));
}

TEST_F(I2cEepromTest, AStartBeforeTheStopDropsThePage) {
  Use("24c02");
  Start();
  Byte(0xA0);
  Byte(0x10);
  Byte(0x55);
  Start();
  Stop();
  UsbFlush();
  EXPECT_EQ(chip->cells[0x10], 0xFF);
  EXPECT_EQ(chip->droppedWrites, 1);
}

TEST_F(I2cEepromTest, OnlyTheChipsOwnDeviceBytesAreAcknowledged) {
  Use("24c04");  // A0 is an address bit; A1 and A2 (open) read low
  sim::I2cBus& bus = sim::I2cBusOf(*vp);
  bus.keepLog = true;
  for (std::uint8_t b : {0xA0, 0xA2, 0xA4, 0xB0, 0x50}) {
    Start();
    Byte(b);
    Stop();
  }
  UsbFlush();
  const std::vector<std::pair<std::uint8_t, bool>> expected = {
      {0xA0, true}, {0xA2, true}, {0xA4, false}, {0xB0, false}, {0x50, false}};
  EXPECT_EQ(bus.log, expected);
  // During the write cycle the chip acknowledges nothing, so a window can poll it.
  bus.log.clear();
  Start();
  Byte(0xA0);
  Byte(0x00);
  Byte(0x12);
  Stop();
  Start();
  Byte(0xA0);
  for (int i = 0; i < 5; ++i) Ep3->Pause1ms();
  Start();
  Byte(0xA0);
  Stop();
  UsbFlush();
  ASSERT_EQ(bus.log.size(), 5u);
  EXPECT_FALSE(bus.log[3].second) << "busy";
  EXPECT_TRUE(bus.log[4].second) << "after 5 ms";
}

}  // namespace
