// CPU cost of Program, then Verify, then Read of a whole chip on the virtual
// programmer, per family, through the window's own handlers, with the window
// shown as the user sees it (its progress painted) and no history kept, as in
// the running program. The CPU figure is the whole process's (the link's
// event thread included) per round.
//
//   build/FamilyOperationsBench --benchmark_filter=93C86
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLineEdit>
#include <QMetaObject>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "buffer/DataBuffer.h"
#include "buffer/FileWin.h"
#include "devicelist/DeviceList.h"
#include "devicelist/Dispatcher.h"
#include "devicelist/Selection.h"
#include "devicelist/TypeDlg.h"
#include "families/kit/FamilyWindow.h"
#include "link/Ep3.h"
#include "link/LinkGlobals.h"
#include "link/Place.h"
#include "link/UsbCmd.h"
#include "link/UsbTransport.h"
#include "platform/Dialogs.h"
#include "platform/Modal.h"
#include "platform/Paths.h"
#include "platform/VirtualUsbDriver.h"
#include "sim/SocketChips.h"
#include "sim/VirtualProgrammer.h"
#include "QuietDialogs.h"

namespace {

struct Chip {
  int model;           // programmer model whose shipped list carries the entry
  const char* device;  // the entry's device name in that list
  const char* key;     // its family key
  const char* socket;  // BURNIX_SOCKET name of the chip model
  long long size;      // bytes of the chip's main memory
  bool picWords;       // 14-bit program words: the high byte of a word keeps 6 bits
  const char* program;
  const char* verify;
  const char* read;
};

// The parameter text of the entry, from the shipped list in the run directory.
std::string EntryParams(const Chip& chip) {
  const std::string path = AppDir + DeviceListFileName(chip.model);
  for (int c = 0; c < DeviceClassCount; ++c) {
    std::FILE* f = std::fopen(path.c_str(), "r");
    std::string line;
    while (f && ReadDeviceListLine(f, line)) {
      const auto e = ParseDeviceLine(line, DeviceClasses[c].code);
      if (e && e->device == chip.device && ParseDeviceParams(e->params.c_str()).key == chip.key) {
        std::fclose(f);
        return e->params;
      }
    }
    if (f) std::fclose(f);
  }
  return {};
}

void ProgramVerifyRead(benchmark::State& state, const Chip& chip) {
  bench::QuietDialogs dialogs;
  platform::SetDialogs(&dialogs);
  // The adapter picture is clicked away; any other dialog is accepted as it stands.
  platform::SetModalHandler([](QDialog& shown) {
    if (auto* place = qobject_cast<TPlace1*>(&shown)) place->Image1Click();
    return 1;
  });
  // The run directory beside the benchmark holds the device lists and bitstreams.
  AppDir = (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "run").string() + "/";
  sim::VirtualProgrammer vp(chip.model);
  sim::SetActive(&vp);
  platform::SetUsbDriver(std::make_shared<platform::VirtualUsbDriver>(platform::VirtualUsbDriver::Options{}));
  const auto done = [&] {
    DestroyFamilyWindows();
    CloseBufferWindows();
    delete Ep3;
    Ep3 = nullptr;
    // The next round plugs in a new virtual programmer, whose FPGA holds no
    // bitstream yet: the link forgets what this one held (the file it loaded,
    // the supplies it switched), as when a programmer is unplugged, or the next
    // round would skip the load and drive an unwired socket. The socket pins
    // and refusals go too, so that every round starts where the first did.
    ResetEp3Globals();
    ResetLinkGlobals();
    ResetUsbTransport();
    platform::SetUsbDriver(nullptr);
    sim::SetActive(nullptr);
    platform::SetModalHandler(nullptr);
    platform::SetDialogs(nullptr);
  };
  const std::string params = EntryParams(chip);
  if (params.empty() || !OpenProgrammerUsb() || !sim::InsertSocketChip(vp, chip.socket)) {
    state.SkipWithError("no list entry, no virtual programmer or no chip model");
    done();
    return;
  }
  Ep3 = new TEp3(nullptr, TEp3::NoConnect);
  Ep3->ProgrammerModel = chip.model;
  Ep3->Connected = 1;

  // As the selection dialog opens the window for the entry.
  SetDeviceParams(params);
  const ParsedParams p = ParseDeviceParams(DeviceParams);
  SelectedDeviceIndex = p.row;
  SelectedDeviceName = chip.device;
  DeviceTitle = chip.device;
  FamilyKey = p.key;
  std::memcpy(ExpectedIdBytes, p.id, sizeof ExpectedIdBytes);
  OpenBufferWindow(true);
  auto* w = dynamic_cast<TFamilyWindow*>(FamilyWindowFor(FamilyKey));
  if (!w) {
    state.SkipWithError("the key's window is not built");
    done();
    return;
  }
  w->show();
  w->StartSession();
  UsbFlush();
  QApplication::processEvents();

  for (long long a = 0; a < chip.size; ++a) {
    auto b = static_cast<unsigned char>(a * 7 + (a >> 8) * 13 + (a >> 16) * 29 + 0x5A);
    if (chip.picWords && (a & 1)) b &= 0x3F;
    DataBuffer[a] = b;
  }
  FileWin->SetLastAddress(chip.size - 1);
  std::string failed;
  for (auto _ : state) {
    for (const char* handler : {chip.program, chip.verify, chip.read}) {
      OpAbort = 0;
      if (!QMetaObject::invokeMethod(w, handler, Qt::DirectConnection) || OpAbort != 0) {
        failed = std::string(handler) + ": " + w->Msg->text().toStdString() + " " + dialogs.last;
        break;
      }
    }
    if (!failed.empty()) break;
  }
  if (!failed.empty()) state.SkipWithError(failed.c_str());
  done();
}

const Chip kChips[] = {
    {3900, "AM29F040", "AMD29f040", "29f040", 0x80000, false, "WriteClick", "VerifyClick", "ReadClick"},
    {3900, "AM29LV160DT(TSOP48)", "P29F640", "29lv160-tsop48", 0x200000, false, "WriteClick", "VerifyClick",
     "ReadClick"},
    {3900, "AT93C86 1Kx16 (16-bit window)", "P93X16", "93c86", 0x800, false, "WriteClick", "VerifyClick",
     "ReadRom"},
    {3900, "AT25256", "AT25SPI", "at25256", 0x8000, false, "WriteClick", "VerifyClick", "ReadRom"},
    {3900, "ATMEGA128(TQFP64)", "ATMEGAX", "atmega128", 0x20000, false, "WriteClick", "VerifyClick", "ReadRom"},
    {3900, "PIC16F877A", "PIC1687XA", "16f877a", 0x4000, true, "WriteClick", "VerifyClick", "ReadToFileClick"},
};

[[maybe_unused]] const bool registered = [] {
  for (const Chip& chip : kChips)
    benchmark::RegisterBenchmark((std::string("ProgramVerifyRead/") + chip.device).c_str(),
                                 [&chip](benchmark::State& state) { ProgramVerifyRead(state, chip); })
        ->Unit(benchmark::kMillisecond)
        ->MeasureProcessCPUTime()
        ->Iterations(3);
  return true;
}();

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
