// Filling the selection dialog's lists from a large device list: the reader
// goes over the whole file for every filling, so this is what a class change
// or a search keystroke costs.
#include <benchmark/benchmark.h>

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "devicelist/DeviceList.h"
#include "devicelist/TypeDlg.h"
#include "platform/Paths.h"

namespace {

// Writes a list of the given number of lines into a fresh temporary directory and returns that
// directory with a trailing slash, ready to be AppDir.
std::string MakeList(int lines) {
  char tmpl[] = "/tmp/burnix-bench-XXXXXX";
  const std::string dir = std::string(mkdtemp(tmpl)) + "/";
  std::FILE* f = std::fopen((dir + "device3900.lst").c_str(), "w");
  // Classes cycle over seven codes, so one line in seven is MPU: of 2000 lines, the 286 with i % 7
  // == 2.
  const char* classes[] = {"EPR", "EEP", "MPU", "SER", "PLD", "RAM", "TES"};
  for (int i = 0; i < lines; ++i)
    std::fprintf(f, "%s MFR%d DEVICE%d,P89C51 %d #1e,51,ff,ff vcc=5000 len=16\n", classes[i % 7], i % 40, i, i % 50 + 1);
  std::fclose(f);
  return dir;
}

void BM_ParseLines(benchmark::State& state) {
  const std::string dir = MakeList(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    std::FILE* f = std::fopen((dir + "device3900.lst").c_str(), "r");
    std::string line;
    int listed = 0;
    // Every line is read and parsed; only lines accepted for the MPU class are counted.
    while (ReadDeviceListLine(f, line))
      if (ParseDeviceLine(line, "MPU")) ++listed;
    std::fclose(f);
    benchmark::DoNotOptimize(listed);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ParseLines)->Arg(2000)->Arg(20000);

void BM_FillManufacturers(benchmark::State& state) {
  int argc = 1;
  char name[] = "bench";
  char* argv[] = {name, nullptr};
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  // Created on first call and kept for the process, since Qt allows one application object and the
  // dialog needs it.
  static QApplication* app = new QApplication(argc, argv);
  (void)app;
  AppDir = MakeList(static_cast<int>(state.range(0)));
  TTypeDlg dlg;
  // Each filling reads the whole list file again.
  for (auto _ : state) dlg.FillManufacturers();
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FillManufacturers)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
