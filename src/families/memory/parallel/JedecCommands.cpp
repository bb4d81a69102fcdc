/*
 * Queues JEDEC command cycles as two-byte commands. It also carries out the 29F windows' byte
 * step: the program cycles, the address, the data, the write strobe and the chosen program-time
 * wait.
 */
#include "families/memory/parallel/JedecCommands.h"

#include "families/memory/parallel/ParallelMemoryFrame.h"
#include "link/Ep3.h"
#include "link/UsbCmd.h"
#include "protocol/CommandBytes.h"

namespace jedec {

void Queue(std::span<const Cycle> cycles) {
  for (const Cycle& c : cycles) UsbPut2(c.command, c.data);
}

void ProgramByte(TParallelMemoryFrame& window, int address, std::uint8_t data, AfterStrobe after) {
  // The unlock and program cycles are queued before SetAddress, so the byte's own address and data
  // follow them on the bus.
  Program();
  window.SetAddress(address);
  Ep3->WritePort(2, data);
  UsbPut1(BaseBits::WriteStrobe);
  switch (after) {
    case AfterStrobe::Nothing: break;
    case AfterStrobe::ThreeFillers:
      Ep3->Pause30us();
      Ep3->Pause30us();
      Ep3->Pause30us();
      break;
    case AfterStrobe::Pause100us: Ep3->Pause100us(); break;
  }
}

}  // namespace jedec
