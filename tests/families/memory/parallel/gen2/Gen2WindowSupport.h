#pragma once
// What the gen-2 window tests share: the window under test, a start on a
// device-list entry with its ID bytes, the chip's pins from the chosen row,
// the trace, and the start on every shipped entry of the window's key.
#include <QLineEdit>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "devicelist/DeviceList.h"
#include "devicelist/Selection.h"
#include "devicelist/TypeDlg.h"
#include "families/memory/parallel/gen2/Gen2MemoryFrame.h"
#include "families/memory/parallel/ParallelWindowSupport.h"
#include "sim/memory/Gen2Bus.h"

namespace test {

template <typename Window>
class Gen2WindowTest : public ParallelWindowTest {
 protected:
  void SetUp() override {
    ParallelWindowTest::SetUp();
    w = std::make_unique<Window>();
  }
  void TearDown() override {
    w.reset();
    ParallelWindowTest::TearDown();
  }
  // Starts on the entry with its ID bytes, as the dispatcher leaves them.
  void StartOn(const std::string& params) {
    const ParsedParams p = ParseDeviceParams(params.c_str());
    std::memcpy(ExpectedIdBytes, p.id, sizeof ExpectedIdBytes);
    Start(*w, params);
  }
  // The chip's pins from the chosen row, its legs in the row's contact mask.
  sim::Gen2Pins RowPins() const {
    const auto& row = w->Chip;
    return {row.VccPin, row.GndPin, row.VppPin, row.ProtectPinA, row.ProtectPinB,
            row.PinMaskByDensity[static_cast<std::size_t>(w->DensityIndex)]};
  }
  std::vector<std::string> Trace() const {
    UsbFlush();
    return vp->CommandTexts();
  }
  // The commands from the first `from` on.
  std::vector<std::string> From(const std::string& from) const {
    const auto all = Trace();
    return std::vector<std::string>(std::find(all.begin(), all.end(), from), all.end());
  }
  static bool Contains(const std::vector<std::string>& all, const std::vector<std::string>& part) {
    return std::search(all.begin(), all.end(), part.begin(), part.end()) != all.end();
  }
  static long Count(const std::vector<std::string>& all, const std::string& s) {
    return std::count(all.begin(), all.end(), s);
  }
  std::string Msg() const { return w->Message->text().toStdString(); }

  // Starts the window on every entry of its key in the models' lists; each
  // must be accepted on its row. Returns the number of entries.
  int StartEveryShippedEntry(const std::string& key, const char* cls) {
    int entries = 0;
    for (const char* list : {"device3300.lst", "device3500.lst", "device3800.lst", "device3900.lst"}) {
      std::FILE* f = std::fopen((std::string(BURNIX_LISTS_DIR) + "/" + list).c_str(), "r");
      EXPECT_NE(f, nullptr) << list;
      if (!f) continue;
      std::string line;
      while (ReadDeviceListLine(f, line)) {
        const auto entry = ParseDeviceLine(line, cls);
        if (!entry) continue;
        const ParsedParams p = ParseDeviceParams(entry->params.c_str());
        if (p.key != key) continue;
        ++entries;
        StartOn(entry->params);
        EXPECT_EQ(w->CurrentRow(), p.row) << list << ": " << line << ": " << Msg();
        EXPECT_GT(w->Chip.LastAddress, 0) << line;
      }
      std::fclose(f);
    }
    return entries;
  }

  std::unique_ptr<Window> w;
};

}  // namespace test
