#pragma once
// Which USB driver the program talks to, from BURNIX_PROGRAMMER:
//   usb (or unset)   the real programmer through libusb
//   virtual:MODEL    the virtual programmer of that model (617 ... 5400),
//                    plugged in shortly after start
//   auto             the real programmer when one with our ids is on the bus,
//                    otherwise virtual:3900
// Start-up calls it once, before the connection is made.
#include <string>

namespace platform {

// Installs the chosen driver and returns what was chosen ("usb" or
// "virtual:MODEL").
std::string SelectProgrammerBackend();
// The same from a given text (what BURNIX_PROGRAMMER would hold).
std::string SelectProgrammerBackend(const std::string& choice);

}  // namespace platform
