#pragma once
// The USB driver served by the virtual programmer: answers the version
// request with a chosen version (or is not installed at all), plugs the
// virtual programmer in under a chosen product id after a delay, unplugs it
// on demand, selects interfaces and moves bulk data on pipes 0x02/0x82.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "platform/UsbDriver.h"

namespace sim {
class VirtualProgrammer;
}

namespace platform {

class VirtualUsbDriver : public UsbDriverCore {
 public:
  struct Options {
    bool installed = true;        // false: the driver cannot be opened
    std::uint32_t version = 603;  // answer to the version request
    std::uint16_t vendorId = 0;   // 0: the programmer's vendor id
    std::uint16_t productId = 0;  // 0: the programmer's first product id
    bool plugged = true;          // whether the programmer arrives at all
    int attachDelayMs = 0;        // after the driver is installed
    std::uint8_t interfaceNumber = 0;
    std::uint32_t setInterfaceStatus = 0;  // what interface selection answers
  };

  // `programmer` is the box behind the cable; nullptr: whichever virtual
  // programmer is active (sim::Active()) at the time of each transfer.
  explicit VirtualUsbDriver(const Options& options, std::shared_ptr<sim::VirtualProgrammer> programmer = nullptr);
  ~VirtualUsbDriver() override;

  bool Available() override { return options_.installed; }
  // Plugs a (further) programmer in now; returns its unique id.
  std::uint32_t PlugIn(std::uint16_t productId = 0);
  // Unplugs a device (0: every device) now.
  void Unplug(std::uint32_t uniqueId = 0);
  // Unique id of the first device plugged in (0 before it arrives).
  std::uint32_t FirstDevice() const { return first_; }
  std::atomic<int> transfers{0};  // transfers served

 protected:
  std::uint32_t Version() override { return options_.version; }
  std::uint32_t SelectInterface(DriverDevice& device, std::uint32_t interfaceNumber,
                                std::uint32_t alternateSetting) override;
  std::uint32_t Transfer(DriverDevice& device, std::uint32_t pipe, bool read, unsigned char* buffer,
                         std::uint32_t size, std::uint32_t timeoutMs, std::uint32_t* transferred) override;
  void Poll() override;
  int PollMs() override;

 private:
  Options options_;
  std::shared_ptr<sim::VirtualProgrammer> programmer_;
  long attachAtMs_ = 0;  // on the program's clock
  std::mutex mutex_;  // one transfer at a time reaches the programmer
  bool attachPending_ = false;
  std::uint32_t first_ = 0;
  std::vector<std::uint32_t> plugged_;
};

}  // namespace platform
