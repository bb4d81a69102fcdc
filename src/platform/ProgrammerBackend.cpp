#include "platform/ProgrammerBackend.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "platform/LibusbDriver.h"
#include "platform/UsbIds.h"
#include "platform/VirtualUsbDriver.h"
#include "sim/SocketChips.h"
#include "sim/VirtualProgrammer.h"

namespace platform {

namespace {

constexpr int kVirtualAttachDelayMs = 300;
constexpr int kDefaultVirtualModel = 3900;

std::string UseVirtual(int model) {
  auto vp = std::make_shared<sim::VirtualProgrammer>(model);
  sim::InsertSocketChipFromEnvironment(*vp);
  sim::SetActive(vp.get());
  VirtualUsbDriver::Options options;
  options.attachDelayMs = kVirtualAttachDelayMs;
  SetUsbDriver(std::make_shared<VirtualUsbDriver>(options, vp));
  return "virtual:" + std::to_string(model);
}

std::string UseUsb() {
  SetUsbDriver(MakeLibusbDriver());
  return "usb";
}

}  // namespace

std::string SelectProgrammerBackend(const std::string& choice) {
  if (choice.empty() || choice == "usb") return UseUsb();
  if (choice == "auto") {
    const auto pids = ProgrammerProductIds();
    if (LibusbDevicePresent(ProgrammerVendorId(), pids.data(), static_cast<int>(pids.size()))) return UseUsb();
    return UseVirtual(kDefaultVirtualModel);
  }
  if (choice.rfind("virtual", 0) == 0) {
    int model = kDefaultVirtualModel;
    if (choice.size() > 8 && choice[7] == ':') model = std::atoi(choice.c_str() + 8);
    if (model <= 0) model = kDefaultVirtualModel;
    return UseVirtual(model);
  }
  std::fprintf(stderr, "BURNIX_PROGRAMMER=%s is not known (usb, virtual:MODEL, auto); using usb\n", choice.c_str());
  return UseUsb();
}

std::string SelectProgrammerBackend() {
  const char* env = std::getenv("BURNIX_PROGRAMMER");
  return SelectProgrammerBackend(env ? env : "");
}

}  // namespace platform
