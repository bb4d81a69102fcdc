#include "sim/SocketChips.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "sim/ContactSocket.h"
#include "sim/GalChip.h"
#include "sim/ParallelMemory.h"

namespace sim {

bool InsertSocketChip(VirtualProgrammer& vp, const std::string& name) {
  std::string key;
  for (char c : name) key += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (key == "gal16v8" || key == "gal20v8") {
    // Erased, in the rows of the GAL window: a 20-pin chip at socket pins
    // 11-30 (VPP 12, VCC 30), a 24-pin chip at 9-32 (VPP 10, VCC 32).
    const bool is16 = key == "gal16v8";
    auto chip = std::make_shared<GalChip>(is16 ? GalChip::Gal16V8 : GalChip::Gal20V8, is16 ? 12 : 10,
                                          is16 ? 30 : 32, 12000);
    auto legs = std::make_shared<ContactSocket>();
    std::uint64_t pins = 0;
    for (int pin = 1; pin <= 40; ++pin)
      if (chip->Contacts(pin)) pins |= ContactSocket::Pin(pin);
    legs->Place(pins);
    vp.Insert(chip);
    vp.Insert(legs);
    return true;
  }
  int size = 0;
  if (key == "29f256") size = 0x8000;
  if (key == "29f512") size = 0x10000;
  if (key == "29f010") size = 0x20000;
  if (key == "29f020") size = 0x40000;
  if (key == "29f040") size = 0x80000;
  if (size == 0) return false;
  const ParallelPinMap map = Jedec32PinMap();
  vp.Insert(std::make_shared<JedecFlash>(map, size));
  auto legs = std::make_shared<ContactSocket>();
  std::uint64_t pins = 0;
  for (int pin = 21 - map.pins / 2; pin <= 20 + map.pins / 2; ++pin) pins |= ContactSocket::Pin(pin);
  legs->Place(pins);
  vp.Insert(legs);
  return true;
}

void InsertSocketChipFromEnvironment(VirtualProgrammer& vp) {
  const char* name = std::getenv("BURNIX_SOCKET");
  if (!name || !*name) return;
  if (!InsertSocketChip(vp, name))
    std::fprintf(stderr, "BURNIX_SOCKET=%s is not known (29f256, 29f512, 29f010, 29f020, 29f040, gal16v8, gal20v8); the socket stays empty\n",
                 name);
}

}  // namespace sim
