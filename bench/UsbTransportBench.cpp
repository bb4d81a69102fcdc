// Cost of one bulk transfer through the USB library and the virtual driver
// (device-list lock, fresh driver handle, record, virtual programmer).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

#include "link/UsbTransport.h"
#include "platform/VirtualUsbDriver.h"
#include "sim/VirtualProgrammer.h"

static void BM_UsbBulkWrite64(benchmark::State& state) {
  sim::VirtualProgrammer vp(3900);
  sim::SetActive(&vp);
  platform::SetUsbDriver(std::make_shared<platform::VirtualUsbDriver>(platform::VirtualUsbDriver::Options{}));
  if (!OpenProgrammerUsb()) {
    state.SkipWithError("the virtual programmer did not attach");
    return;
  }
  unsigned char packet[64];
  for (unsigned char& b : packet) b = 0x1d;
  for (auto _ : state) {
    benchmark::DoNotOptimize(UsbBulkWrite(packet, sizeof packet));
    if (vp.commands.size() > 100000) vp.ClearTrace();
  }
  ResetUsbTransport();
  platform::SetUsbDriver(nullptr);
  sim::SetActive(nullptr);
}
BENCHMARK(BM_UsbBulkWrite64);

BENCHMARK_MAIN();
