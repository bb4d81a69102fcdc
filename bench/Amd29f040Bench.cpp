// CPU cost of the 29F040 window working a 512 KB chip on the virtual
// programmer as the running program has it (no history kept): Program, then
// Verify, then Read, through the window's own handlers.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLineEdit>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "buffer/DataBuffer.h"
#include "devicelist/Selection.h"
#include "families/memory/parallel/Amd29f040.h"
#include "link/Ep3.h"
#include "link/UsbCmd.h"
#include "link/UsbTransport.h"
#include "platform/Dialogs.h"
#include "platform/Paths.h"
#include "platform/VirtualUsbDriver.h"
#include "sim/SocketChips.h"
#include "sim/VirtualProgrammer.h"
#include "QuietDialogs.h"

namespace {

void BM_Amd29f040ProgramVerifyRead(benchmark::State& state) {
  bench::QuietDialogs dialogs;
  // Every box the window raises is answered by the quiet service, so no round waits on a user; it
  // is cleared again as the last step of teardown.
  platform::SetDialogs(&dialogs);
  // The run directory beside the benchmark holds the bitstreams.
  AppDir = (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "run").string() + "/";
  sim::VirtualProgrammer vp(3900);
  // The programmer lives in this frame and is made the active one, then unregistered at the end
  // before it goes out of scope.
  sim::SetActive(&vp);
  platform::SetUsbDriver(std::make_shared<platform::VirtualUsbDriver>(platform::VirtualUsbDriver::Options{}));
  if (!OpenProgrammerUsb()) {
    state.SkipWithError("the virtual programmer did not attach");
    return;
  }
  // Built without connecting and marked connected by hand, with the virtual programmer's model.
  Ep3 = new TEp3(nullptr, TEp3::NoConnect);
  Ep3->ProgrammerModel = 3900;
  Ep3->Connected = 1;
  SetDeviceParams("AMD29f040 5");
  SelectedDeviceIndex = 5;
  DeviceTitle = "AMD: AM29F040";
  auto w = std::make_unique<TAMD29f040x>();
  // The session is started and flushed before the chip model goes into the socket.
  w->StartSession();
  UsbFlush();
  if (!sim::InsertSocketChip(vp, "29f040")) {
    state.SkipWithError("no 29f040 model");
    return;
  }
  // The pattern fills the chip's 512 KB; the i >> 9 term shifts it every 512 bytes, so at i =
  // 0x200 the byte is (0xE00 + 1) & 0xFF = 0x01, not 0x00.
  for (int i = 0; i < 0x80000; ++i) DataBuffer[i] = static_cast<unsigned char>(i * 7 + (i >> 9));
  for (auto _ : state) {
    w->WriteClick();
    w->VerifyClick();
    // Verify's result is taken from the message field before ReadClick can overwrite it.
    const bool verified = w->Message->text() == "OK";
    w->ReadClick();
    if (!verified) state.SkipWithError("Verify failed");
  }
  state.counters["commands kept"] = static_cast<double>(vp.commands.size());
  w.reset();
  delete Ep3;
  Ep3 = nullptr;
  ResetUsbTransport();
  platform::SetUsbDriver(nullptr);
  sim::SetActive(nullptr);
  platform::SetDialogs(nullptr);
}
BENCHMARK(BM_Amd29f040ProgramVerifyRead)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
