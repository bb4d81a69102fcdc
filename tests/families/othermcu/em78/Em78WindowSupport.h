#pragma once
// What the EM78 window tests share: a connected virtual 3900 with the shipped
// data, the production settings answered by the test, an EM78 part in the
// socket wired as its data sheet places it, and command texts to compare.
#include <QCheckBox>
#include <QLineEdit>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "buffer/DataBuffer.h"
#include "families/memory/parallel/ParallelWindowSupport.h"
#include "families/othermcu/em78/Em78Frame.h"
#include "link/Place.h"
#include "link/UsbCmd.h"
#include "platform/Modal.h"
#include "sim/othermcu/Em78Chip.h"
#include "sim/SocketChips.h"

namespace test {

// Command texts as the trace prints them.
inline std::string Line1D(int n, bool high) { return "0a 1d " + Byte(n | (high ? 0x80 : 0)); }
inline std::string Line12(int n, bool high) { return "0a 12 " + Byte(n | (high ? 0x80 : 0)); }
inline std::string Control(int c, int v) { return "0e " + Byte(c) + " " + Byte(v) + " 00"; }
inline Texts Join(std::initializer_list<Texts> parts) {
  Texts all;
  for (const Texts& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}
inline Texts NextAddress1D() { return {Line1D(6, 1), Line1D(6, 0), Line1D(6, 1), Line1D(6, 0)}; }
inline Texts NextAddress12() { return {Line12(1, 1), Line12(1, 0), Line12(1, 1), Line12(1, 0)}; }
// The supply-pin changes as the programmer link sends them.
inline Texts VccPinTexts(int pin) {
  Texts t{Control(Ctl::VccPin, pin), "1b"};
  if (pin) t.push_back("08 " + Byte(pin));
  return t;
}
inline Texts VppPinTexts(int pin) { return {Control(Ctl::VppPin, pin)}; }
inline Texts GndPinTexts(int pin) {
  Texts t;
  if (pin == 0) t.push_back("0a 1d 86");
  t.push_back(Control(Ctl::GndPin, pin));
  if (pin) t.push_back("09 " + Byte(pin));
  return t;
}
inline Texts VccLevelTexts(int mv) { return {Control(Ctl::VccLevel, mv / 100), "1b"}; }
inline Texts VppLevelTexts(int mv) { return {Control(Ctl::VppLevel, 0), "1b", Control(Ctl::VppLevel, mv / 100), "1b"}; }

class Em78WindowTest : public ParallelWindowTest {
 protected:
  // The EM78P153's placement picture is clicked away as a user does.
  void SetUp() override {
    ParallelWindowTest::SetUp();
    platform::SetModalHandler([this](QDialog& shown) {
      auto* place = qobject_cast<TPlace1*>(&shown);
      EXPECT_NE(place, nullptr) << "an unexpected dialog: " << shown.windowTitle().toStdString();
      if (!place) return 0;
      ++placePictures;
      place->Image1Click();
      return 1;
    });
  }
  int placePictures = 0;
  // Starts the window on row `row` and clears the trace.
  void StartRow(TEm78Frame& w, int row) {
    SetDeviceParams(std::string("EMC 1"));
    SelectedDeviceIndex = row;
    SelectedDeviceName = w.DeviceRowName(row);
    w.StartSession();
    UsbFlush();
    vp->ClearTrace();
  }
  // The named part in the socket, every leg touching.
  std::shared_ptr<sim::Em78Chip> Insert(const std::string& name) {
    sim::Em78Part part;
    EXPECT_TRUE(sim::FindEm78Part(name, part)) << name;
    auto chip = std::make_shared<sim::Em78Chip>(part);
    sim::Place(*vp, chip);
    return chip;
  }
  // Word w of the buffer, 13 bits.
  static int Word(int w) { return (DataBuffer[2 * w + 1] << 8 | DataBuffer[2 * w]) & 0x1FFF; }
  // An image of `words` words as a user's file gives it: odd bytes at most
  // 0x1F, some 0xE5 (bits 15-13 that are no bits of the chip), and the
  // buffer beyond left at 0xFF.
  static void Image(int words, int seed) {
    std::fill(DataBuffer, DataBuffer + 0x4000, 0xFF);
    for (int w = 0; w < words; ++w) {
      DataBuffer[2 * w] = static_cast<unsigned char>(w * 7 + seed);
      DataBuffer[2 * w + 1] = static_cast<unsigned char>(w % 9 == 4 ? 0xE5 : (w + seed) & 0x1F);
    }
  }
  // Whether the chip holds the buffer's image, bits 15-13 ignored.
  static bool ChipHoldsImage(const sim::Em78Chip& chip, int words) {
    for (int w = 0; w < words; ++w)
      if (chip.program[static_cast<std::size_t>(w)] != Word(w)) {
        ADD_FAILURE() << "word " << w << ": chip " << chip.program[static_cast<std::size_t>(w)] << ", buffer " << Word(w);
        return false;
      }
    return true;
  }
  std::string MsgText(const TEm78Frame& w) const { return w.Msg->text().toStdString(); }
};

}  // namespace test
