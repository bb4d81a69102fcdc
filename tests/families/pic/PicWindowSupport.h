#pragma once
// What the serial PIC window tests share: a connected virtual 3900, the
// production settings answered by the test, a chip wired by the window's own
// row, and the trace as readable commands.
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "buffer/DataBuffer.h"
#include "devicelist/Selection.h"
#include "families/memory/parallel/ParallelWindowSupport.h"
#include "families/pic/PicFrame.h"
#include "link/UsbCmd.h"
#include "sim/core/ContactSocket.h"
#include "sim/pic/Pic14Serial.h"

namespace test {

// The parallel-memory fixture's start (a connected 3900, shipped data, the
// scripted settings) with the PIC windows' own entry and chip helpers.
class PicWindowTest : public ParallelWindowTest {
 protected:
  // The entry as the dispatcher leaves it: row, expected ID bytes, parameters.
  static void Choose(const std::string& params) {
    SetDeviceParams(params);
    const auto blank = params.find(' ');
    SelectedDeviceIndex = blank == std::string::npos ? 0 : std::atoi(params.c_str() + blank + 1);
    std::fill(ExpectedIdBytes, ExpectedIdBytes + 4, 0);
    const auto hash = params.find('#');
    if (hash != std::string::npos)
      for (int i = 0; i < 4; ++i)
        ExpectedIdBytes[i] = static_cast<std::uint8_t>(std::strtol(params.substr(hash + 1 + 3 * i, 2).c_str(), nullptr, 16));
    SelectedDeviceName = params;
  }

  // Starts the window on the entry, sends what the start queued, clears the trace.
  void Start(TPicFrame& w, const std::string& params) {
    Choose(params);
    w.StartSession();
    UsbFlush();
    vp->ClearTrace();
  }

  // A chip of the part wired as the window's chosen row drives it, every leg touching.
  std::shared_ptr<sim::Pic14Serial> Insert(const TPicFrame& w, const std::string& part) {
    sim::Pic14Part p;
    EXPECT_TRUE(sim::FindPic14Part(part, p)) << part;
    auto chip = std::make_shared<sim::Pic14Serial>(p, w.Row().VppPin, w.Row().VccPin, w.Row().GndPin);
    vp->Insert(chip);
    auto legs = std::make_shared<sim::ContactSocket>();
    std::uint64_t pins = 0;
    for (int pin = 1; pin <= 40; ++pin)
      if (chip->Contacts(pin)) pins |= sim::ContactSocket::Pin(pin);
    legs->Place(pins);
    vp->Insert(legs);
    return chip;
  }

  // Everything sent so far (after sending what is queued), fillers left out.
  std::vector<std::string> Trace() const {
    UsbFlush();
    return vp->CommandTexts();
  }
  // The commands from the first `from` on, `count` of them (all when 0).
  std::vector<std::string> From(const std::string& from, std::size_t count = 0) const {
    const auto all = Trace();
    auto it = std::find(all.begin(), all.end(), from);
    auto end = count && static_cast<std::size_t>(all.end() - it) > count ? it + static_cast<long>(count) : all.end();
    return std::vector<std::string>(it, end);
  }
  static long Count(const std::vector<std::string>& trace, const std::string& command) {
    return std::count(trace.begin(), trace.end(), command);
  }

  // Program word i in the buffer's layout.
  static void PutWord(int i, int w) {
    DataBuffer[2 * i] = static_cast<unsigned char>(w & 0xFF);
    DataBuffer[2 * i + 1] = static_cast<unsigned char>(w >> 8);
  }
  static int Word(int i) { return DataBuffer[2 * i] | (DataBuffer[2 * i + 1] << 8); }
};

}  // namespace test
