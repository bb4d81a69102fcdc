#include "sim/SocketChips.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "sim/ContactSocket.h"
#include "sim/ParallelMemory.h"
#include "sim/Pic14Serial.h"

namespace sim {

bool InsertSocketChip(VirtualProgrammer& vp, const std::string& name) {
  std::string key;
  for (char c : name) key += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  int size = 0;
  if (key == "29f256") size = 0x8000;
  if (key == "29f512") size = 0x10000;
  if (key == "29f010") size = 0x20000;
  if (key == "29f020") size = 0x40000;
  if (key == "29f040") size = 0x80000;
  if (Pic14Part pic; size == 0 && FindPic14Part(key, pic)) {
    InsertPic14(vp, pic);
    return true;
  }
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
    std::fprintf(stderr, "BURNIX_SOCKET=%s is not known (29f256, 29f512, 29f010, 29f020, 29f040, or a PIC such as 16f84a, 16f877, 16c62); the socket stays empty\n",
                 name);
}

}  // namespace sim
