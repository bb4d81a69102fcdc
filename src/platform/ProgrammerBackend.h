#pragma once
// Which USB driver the program talks to, from BURNIX_PROGRAMMER:
//   usb (or unset)   the real programmer through libusb
//   virtual:MODEL    the virtual programmer of that model (617 ... 5400),
//                    plugged in shortly after start
//   auto             the real programmer when one with our ids is on the bus,
//                    otherwise virtual:3900
// Start-up calls it once, before the connection is made.
#include <optional>
#include <string>

namespace platform {

// Installs the chosen driver and returns what was chosen ("usb" or
// "virtual:MODEL"). The virtual programmer says so on standard error, in one
// line that names its model, its socket chip and how to insist on a real box.
std::string SelectProgrammerBackend();
// The same from a given text (what BURNIX_PROGRAMMER would hold).
std::string SelectProgrammerBackend(const std::string& choice);

// The virtual programmer the program runs on; nothing on a real box. Every
// place that shows what the program talks to marks it with this, so that a
// user whose box is unplugged never takes the virtual programmer's "OK" for a
// programmed chip.
struct VirtualBox {
  int model = 0;
  std::string socket;  // the chip BURNIX_SOCKET placed; empty: an empty socket
};
std::optional<VirtualBox> VirtualProgrammerInUse();
// The short mark shown beside the programmer's own texts; empty on a real box.
std::string VirtualProgrammerMark();

// Back to no choice made (a real box), for tests.
void ResetProgrammerBackend();

}  // namespace platform
