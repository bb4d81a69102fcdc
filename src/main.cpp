// Burnix: the control program of the universal device programmer.
#include <cstdlib>
#include <memory>
#include <string>

#include "app/Application.h"
#include "app/Startup.h"
#include "sim/VirtualProgrammer.h"

namespace {

// Picks what the program talks to, from BURNIX_PROGRAMMER ("usb", "auto" or
// "virtual:MODEL"). Stand-in until platform::SelectProgrammerBackend() is in: "auto" and
// "virtual:MODEL" attach the virtual programmer, "usb" attaches nothing.
std::unique_ptr<sim::VirtualProgrammer> ChooseProgrammer() {
  const char* env = std::getenv("BURNIX_PROGRAMMER");
  const std::string choice = env ? env : "usb";
  int model = 0;
  if (choice == "auto") model = 3900;
  else if (choice.rfind("virtual:", 0) == 0) model = std::atoi(choice.c_str() + 8);
  if (model <= 0) return nullptr;
  auto vp = std::make_unique<sim::VirtualProgrammer>(model);
  sim::SetActive(vp.get());
  return vp;
}

}  // namespace

int main(int argc, char** argv) {
  TApplication app(argc, argv);
  auto programmer = ChooseProgrammer();
  const int status = WinMain();
  sim::SetActive(nullptr);
  return status;
}
