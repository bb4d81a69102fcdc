#pragma once
// What the MDT window tests share: a connected virtual 3900 with the shipped
// data and the converters, production settings answered by the test, MDT
// parts in the socket as their data sheets place them, the runs of the
// converters recorded (and still made), and command texts to compare.
#include <QCheckBox>
#include <QLineEdit>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/MainForm.h"
#include "buffer/DataBuffer.h"
#include "families/othermcu/em78/Em78WindowSupport.h"
#include "families/othermcu/mdt/MdtFrame.h"
#include "link/Place.h"
#include "platform/Modal.h"
#include "platform/RunProgram.h"
#include "sim/othermcu/MdtChip.h"

namespace test {

class MdtWindowTest : public Em78WindowTest {
 protected:
  void SetUp() override {
    Em78WindowTest::SetUp();
    // Every converter run is recorded, then made by the real runner.
    platform::SetProgramRunner([this](const std::string& path, const std::vector<std::string>& args) {
      runs.push_back({path, args});
      return platform::RunProgramNow(path, args);
    });
  }
  void TearDown() override {
    platform::SetProgramRunner(nullptr);
    Em78WindowTest::TearDown();
  }
  struct Run {
    std::string path;
    std::vector<std::string> args;
  };
  std::vector<Run> runs;

  // Starts the window on row `row` of its key, the entry's parameters
  // `params` after the row, and clears the trace.
  void StartRow(TFamilyWindow& w, int row, const std::string& params = "") {
    SetDeviceParams("MDT " + std::to_string(row) + (params.empty() ? "" : " " + params));
    SelectedDeviceIndex = row;
    SelectedDeviceName = w.DeviceRowName(row);
    w.StartSession();
    UsbFlush();
    vp->ClearTrace();
  }
  std::shared_ptr<sim::MdtParallelChip> InsertParallel(const std::string& name) {
    sim::MdtParallelPart part;
    EXPECT_TRUE(sim::FindMdtParallelPart(name, part)) << name;
    auto chip = std::make_shared<sim::MdtParallelChip>(part);
    sim::Place(*vp, chip);
    return chip;
  }
  std::shared_ptr<sim::MdtIspChip> InsertIsp(const std::string& name) {
    sim::MdtIspPart part;
    EXPECT_TRUE(sim::FindMdtIspPart(name, part)) << name;
    auto chip = std::make_shared<sim::MdtIspChip>(part);
    sim::Place(*vp, chip);
    return chip;
  }
  // An image of `words` 14-bit words, the buffer beyond left at 0xFF.
  static void Image14(int words, int seed) {
    std::fill(DataBuffer, DataBuffer + 0x10000, 0xFF);
    for (int w = 0; w < words; ++w) {
      DataBuffer[2 * w] = static_cast<unsigned char>(w * 5 + seed);
      DataBuffer[2 * w + 1] = static_cast<unsigned char>((w * 3 + seed) & 0x3F);
    }
  }
  static int Word14(int w) { return (DataBuffer[2 * w + 1] << 8 | DataBuffer[2 * w]) & 0x3FFF; }
  template <class Chip>
  static bool ChipHolds(const Chip& chip, int words) {
    for (int w = 0; w < words; ++w)
      if (chip.program[static_cast<std::size_t>(w)] != Word14(w)) {
        ADD_FAILURE() << "word " << w << ": chip " << std::hex << chip.program[static_cast<std::size_t>(w)]
                      << ", buffer " << Word14(w);
        return false;
      }
    return true;
  }
  std::string Msg(const TFamilyWindow& w) const { return w.Msg->text().toStdString(); }
};

}  // namespace test
