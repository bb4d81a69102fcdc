#pragma once
// What the 12-bit PIC window tests share: the serial PIC fixture with 12-bit
// and PIC16C5x chips wired by the window's own row, and gpasm's HEX files.
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "buffer/IntelHex.h"
#include "families/pic/PicWindowSupport.h"
#include "sim/pic/Pic12Serial.h"
#include "sim/pic/Pic16c5xParallel.h"

namespace test {

class Pic12WindowTest : public PicWindowTest {
 protected:
  // A chip of the part on the window's row, every leg touching.
  std::shared_ptr<sim::Pic12Serial> Insert12(const TPicFrame& w, const std::string& part) {
    sim::Pic12Part p;
    EXPECT_TRUE(sim::FindPic12Part(part, p)) << part;
    auto chip = std::make_shared<sim::Pic12Serial>(p, w.Row().VppPin, w.Row().VccPin, w.Row().GndPin);
    Touch(*chip);
    vp->Insert(chip);
    return chip;
  }
  std::shared_ptr<sim::Pic16c5xParallel> Insert5x(const std::string& part) {
    sim::Pic16c5xPart p;
    EXPECT_TRUE(sim::FindPic16c5xPart(part, p)) << part;
    auto chip = std::make_shared<sim::Pic16c5xParallel>(p);
    Touch(*chip);
    vp->Insert(chip);
    return chip;
  }
  void Touch(const sim::SocketModel& chip) {
    auto legs = std::make_shared<sim::ContactSocket>();
    std::uint64_t pins = 0;
    for (int pin = 1; pin <= 40; ++pin)
      if (chip.Contacts(pin)) pins |= sim::ContactSocket::Pin(pin);
    legs->Place(pins);
    vp->Insert(legs);
  }

  static std::string Fixture(const std::string& name) {
    std::ifstream in(std::string(BURNIX_SOURCE_DIR) + "/tests/fixtures/" + name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // The buffer blank (0xFF), then the file.
  static void LoadHex(const std::string& name) {
    std::fill(DataBuffer, DataBuffer + 0x10000, 0xFF);
    const std::string text = Fixture(name);
    ASSERT_FALSE(text.empty()) << name;
    ASSERT_EQ(ParseIntelHex(text.data(), text.size(), 0).status, HexReadStatus::Ok) << name;
  }
};

}  // namespace test
