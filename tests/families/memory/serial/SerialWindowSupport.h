#pragma once
// The fixture of the serial engine windows' tests: a virtual 3900, "Auto run"
// and "Detect pin status" as a test sets them, a window started on an entry.
#include <QLineEdit>
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "buffer/DataBuffer.h"
#include "devicelist/Selection.h"
#include "families/memory/parallel/ParallelWindowSupport.h"
#include "families/memory/serial/SerialMemoryFrame.h"
#include "link/AutoRunLink.h"
#include "link/UsbCmd.h"
#include "support/Fixture.h"

namespace test {

template <typename Base>
class SerialWindowTestOf : public BurnixTest {
 protected:
  void SetUp() override {
    BurnixTest::SetUp();
    UseShippedData();
    ConnectProgrammer(3900);
    SetAutoRunPanel(&settings);
  }
  void TearDown() override {
    w.reset();
    SetAutoRunPanel(nullptr);
    BurnixTest::TearDown();
  }
  // Builds the window and starts it on "ROW params...", as the dispatcher
  // leaves an entry; the trace starts after the start.
  template <typename W>
  W& StartOn(const std::string& params) {
    auto* window = new W;
    w.reset(window);
    SetDeviceParams("KEY " + params);
    SelectedDeviceIndex = std::atoi(params.c_str());
    SelectedDeviceName = "chip";
    window->StartSession();
    UsbFlush();
    vp->ClearTrace();
    return *window;
  }
  std::vector<std::string> Trace() {
    UsbFlush();
    return vp->CommandTexts();
  }
  static long long Count(const std::vector<std::string>& t, const std::string& c) {
    return std::count(t.begin(), t.end(), c);
  }
  static void FillRandom(long long bytes, unsigned seed) {
    std::mt19937 rng(seed);
    for (long long i = 0; i < bytes; ++i) DataBuffer[i] = static_cast<unsigned char>(rng());
  }
  std::string Msg() const { return w->Msg->text().toStdString(); }

  ScriptedAutoRun settings;
  std::unique_ptr<Base> w;
};

}  // namespace test
