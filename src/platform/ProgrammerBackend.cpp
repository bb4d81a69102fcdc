/*
 * Installs either the libusb driver or a VirtualUsbDriver around a sim::VirtualProgrammer. A
 * function-local VirtualBox records which virtual model and socket chip are in use, and choosing
 * usb clears it. The environment variable is read by the no-argument form and parsed by the other.
 */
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

std::optional<VirtualBox>& InUse() {
  static std::optional<VirtualBox> box;
  return box;
}

// `why`: how the virtual programmer came to be chosen, for the user who did
// not choose it.
std::string UseVirtual(int model, const std::string& why) {
  // The socket chip is inserted and the programmer made active before the driver that attaches it
  // is installed.
  auto vp = std::make_shared<sim::VirtualProgrammer>(model);
  VirtualBox box;
  box.model = model;
  box.socket = sim::InsertSocketChipFromEnvironment(*vp);
  sim::SetActive(vp.get());
  VirtualUsbDriver::Options options;
  options.attachDelayMs = kVirtualAttachDelayMs;
  SetUsbDriver(std::make_shared<VirtualUsbDriver>(options, vp));
  InUse() = box;
  const std::string socket = box.socket.empty() ? "an empty socket" : box.socket + " in its socket";
  std::fprintf(stderr,
               "Burnix runs on the virtual programmer %d with %s (%s): no real chip is touched. "
               "BURNIX_PROGRAMMER=usb insists on a real box.\n",
               model, socket.c_str(), why.c_str());
  return "virtual:" + std::to_string(model);
}

std::string UseUsb() {
  SetUsbDriver(MakeLibusbDriver());
  InUse().reset();
  return "usb";
}

}  // namespace

std::string SelectProgrammerBackend(const std::string& choice) {
  if (choice.empty() || choice == "usb") return UseUsb();
  if (choice == "auto") {
    // auto asks the bus once, through its own libusb context, before any driver is installed.
    const auto pids = ProgrammerProductIds();
    if (LibusbDevicePresent(ProgrammerVendorId(), pids.data(), static_cast<int>(pids.size()))) return UseUsb();
    return UseVirtual(kDefaultVirtualModel, "no programmer on USB");
  }
  if (choice.rfind("virtual", 0) == 0) {
    int model = kDefaultVirtualModel;
    // "virtual:617" gives model 617; "virtual", "virtual:" and a non-number such as "virtual:x",
    // which atoi reads as 0, fall back to the default model.
    if (choice.size() > 8 && choice[7] == ':') model = std::atoi(choice.c_str() + 8);
    if (model <= 0) model = kDefaultVirtualModel;
    return UseVirtual(model, "BURNIX_PROGRAMMER=" + choice);
  }
  // An unknown choice is reported on stderr and treated as usb.
  std::fprintf(stderr, "BURNIX_PROGRAMMER=%s is not known (usb, virtual:MODEL, auto); using usb\n", choice.c_str());
  return UseUsb();
}

std::string SelectProgrammerBackend() {
  const char* env = std::getenv("BURNIX_PROGRAMMER");
  return SelectProgrammerBackend(env ? env : "");
}

// Returns a copy of the remembered box.
std::optional<VirtualBox> VirtualProgrammerInUse() { return InUse(); }

std::string VirtualProgrammerMark() {
  if (!InUse()) return {};
  return "Virtual programmer " + std::to_string(InUse()->model) + ", not a real box";
}

void ResetProgrammerBackend() { InUse().reset(); }

}  // namespace platform
