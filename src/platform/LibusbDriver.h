#pragma once
// The USB driver on libusb-1.0, for the real programmer. Devices arrive and
// leave through libusb hotplug (devices already present are announced first);
// the hotplug callbacks only take notes, and the driver's own thread turns
// them into device arrivals and departures outside libusb's callbacks.
// Interface selection claims the interface; transfers are synchronous bulk
// transfers with the caller's time-out. Without libusb (no USB on the
// machine) the driver still answers, with no device ever.
#include <memory>

#include "platform/UsbDriver.h"

namespace platform {

// `initialise` false: behave as on a machine where libusb cannot start.
std::shared_ptr<UsbDriverCore> MakeLibusbDriver(bool initialise = true);
struct LibusbApi;
// The same on the libusb calls given (tests: a scripted bus).
std::shared_ptr<UsbDriverCore> MakeLibusbDriver(const LibusbApi& api);

// Whether a device with these ids is on the bus now (for the automatic
// choice between the real and the virtual programmer).
bool LibusbDevicePresent(std::uint16_t vendorId, const std::uint16_t* productIds, int count);

}  // namespace platform
