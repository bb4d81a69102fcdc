#pragma once
// What the Sonix window tests share: a connected virtual 3900 with the shipped
// data, the production settings answered by the test, a Sonix part in the
// socket wired as the window's row places it, images and command texts.
#include <QLineEdit>
#include <memory>
#include <string>
#include <vector>

#include "buffer/DataBuffer.h"
#include "families/memory/parallel/ParallelWindowSupport.h"
#include "families/othermcu/em78/Em78WindowSupport.h"
#include "families/othermcu/sonix/SonixFrame.h"
#include "sim/SocketChips.h"
#include "sim/othermcu/SonixChips.h"

namespace test {

// The engine's 0x38 command for a byte, as the trace prints it.
inline std::string Engine(int b) { return "38 " + Byte(b); }
inline Texts EngineWord(int w) {
  Texts t;
  for (int shift = 12; shift >= 0; shift -= 4) {
    int doubled = 0;
    for (int bit = 3; bit >= 0; --bit)
      if ((w >> (shift + bit)) & 1) doubled |= 3 << (2 * bit);
    t.push_back(Engine(doubled));
  }
  return t;
}

class SonixWindowTest : public Em78WindowTest {
 protected:
  // Starts the window on an entry ("SN8P1602 1 len=1024 hls=1") and clears the trace.
  void StartEntry(TSonixFrame& w, const std::string& params) {
    SetDeviceParams(params);
    const auto blank = params.find(' ');
    SelectedDeviceIndex = std::atoi(params.c_str() + blank + 1);
    SelectedDeviceName = w.DeviceRowName(SelectedDeviceIndex);
    w.StartSession();
    UsbFlush();
    vp->ClearTrace();
  }
  template <class Chip = sim::SonixChip>
  std::shared_ptr<Chip> InsertSonix(const std::string& name) {
    sim::SonixPart part;
    EXPECT_TRUE(sim::FindSonixPart(name, part)) << name;
    std::shared_ptr<sim::SonixChip> chip;
    if (part.engine)
      chip = std::make_shared<sim::SonixEngineChip>(part);
    else
      chip = std::make_shared<sim::SonixPortChip>(part);
    sim::Place(*vp, chip);
    return std::dynamic_pointer_cast<Chip>(chip);
  }
  // An image of `bytes` bytes in which every byte differs from its
  // neighbours, with the buffer beyond left at 0xFF.
  static void SonixImage(int bytes, int seed) {
    std::fill(DataBuffer, DataBuffer + 0x4000, 0xFF);
    for (int i = 0; i < bytes; ++i) DataBuffer[i] = static_cast<unsigned char>(i * 11 + (i >> 8) * 5 + seed);
  }
  static int ChipDiffers(const sim::SonixChip& chip, int bytes) {
    for (int i = 0; i < bytes; ++i)
      if (chip.Byte(i) != DataBuffer[i]) return i;
    return -1;
  }
  static std::string Text(const QLineEdit* e) { return e->text().toStdString(); }
};

}  // namespace test
