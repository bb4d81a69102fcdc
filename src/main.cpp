// Burnix: the control program of the universal device programmer.
#include "app/Application.h"
#include "app/Startup.h"
#include "platform/ProgrammerBackend.h"

int main(int argc, char** argv) {
  TApplication app(argc, argv);
  // What the program talks to, from BURNIX_PROGRAMMER ("usb", "auto" or
  // "virtual:MODEL"); the connection made at start-up goes through it.
  platform::SelectProgrammerBackend();
  return WinMain();
}
