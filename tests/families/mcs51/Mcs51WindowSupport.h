#pragma once
// What the 8051 window tests share: the production settings answered by the
// test, a data-sheet 8051 in the socket with its legs on their contacts, the
// command streams the windows send for their common steps.
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "buffer/DataBuffer.h"
#include "buffer/FileWin.h"
#include "buffer/IntelHex.h"
#include "devicelist/Selection.h"
#include "families/mcs51/Mcs51Frame.h"
#include "families/memory/parallel/ParallelWindowSupport.h"
#include "link/AutoRunLink.h"
#include "link/Ep3.h"
#include "link/LinkGlobals.h"
#include "link/UsbCmd.h"
#include "sim/core/ContactSocket.h"
#include "sim/mcs51/Mcs51Chip.h"
#include "support/Fixture.h"

namespace test {

// The parallel windows' fixture (shipped data, a connected 3900, the
// production settings answered by the test) with the 8051 helpers.
class Mcs51WindowTest : public ParallelWindowTest {
 protected:
  // Chooses a device-list entry the way the dispatcher leaves it, its ID bytes included.
  void Choose(const std::string& params, const std::string& title) {
    SetDeviceParams(params);
    const auto blank = params.find(' ');
    SelectedDeviceIndex = blank == std::string::npos ? 0 : std::atoi(params.c_str() + blank + 1);
    for (auto& b : ExpectedIdBytes) b = 0;
    if (const auto hash = params.find('#'); hash != std::string::npos)
      for (int i = 0; i < 4; ++i)
        ExpectedIdBytes[i] = static_cast<std::uint8_t>(std::stoi(params.substr(hash + 1 + 3 * i, 2), nullptr, 16));
    DeviceTitle = title;
  }

  // Starts the window on the entry, sends what the start left queued, clears the trace.
  void Start(TMcs51Frame& w, const std::string& params, const std::string& title = "ATMEL: AT89C51") {
    Choose(params, title);
    w.StartSession();
    UsbFlush();
    vp->ClearTrace();
  }

  // An erased chip of the description with every leg on its contact.
  std::shared_ptr<sim::Mcs51Chip> Insert(const sim::Mcs51Spec& spec, std::uint64_t legs = 0xFFFFFFFFFFull) {
    auto chip = std::make_shared<sim::Mcs51Chip>(spec);
    vp->Insert(chip);
    socket = std::make_shared<sim::ContactSocket>();
    socket->Place(legs);
    vp->Insert(socket);
    return chip;
  }

  std::vector<std::string> Trace() const {
    UsbFlush();
    return vp->CommandTexts();
  }
  // What `queue` sends, on its own (what was queued before goes out first).
  std::vector<std::string> Queued(const std::function<void()>& queue) const {
    UsbFlush();
    vp->ClearTrace();
    queue();
    UsbFlush();
    return vp->CommandTexts();
  }

  // A HEX file of tests/fixtures/ into the buffer, as the tool chain wrote it.
  static void LoadFixture(const char* name) {
    std::ifstream in(std::string(BURNIX_SOURCE_DIR) + "/tests/fixtures/" + name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    ASSERT_FALSE(text.str().empty()) << name;
    ASSERT_EQ(ParseIntelHex(text.str().data(), text.str().size(), 0).status, HexReadStatus::Ok) << name;
  }

  // Fills the buffer's first bytes with a pattern that differs from byte to byte.
  static void Pattern(int length, int seed = 7) {
    for (int i = 0; i < length; ++i) DataBuffer[i] = static_cast<unsigned char>((i * 37 + seed) ^ (i >> 8));
  }
  static bool CellsMatchBuffer(const sim::Mcs51Chip& chip, int length) {
    for (int i = 0; i < length; ++i)
      if (chip.cells[static_cast<std::size_t>(i)] != DataBuffer[i]) return false;
    return true;
  }

  // Streams of the common steps.
  static std::vector<std::string> SupplyPinsOff() { return {"0e 14 00 00", "0e 15 00 00", "1b"}; }
  static std::vector<std::string> CurrentCheck() { return {"1a", "0e 1f 00 00", "07"}; }
  static std::vector<std::string> IdlePins() { return {"08 09", "09 1d", "08 1e", "08 1f"}; }
  static std::vector<std::string> Join(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
  }

  std::shared_ptr<sim::ContactSocket> socket;
};

}  // namespace test
