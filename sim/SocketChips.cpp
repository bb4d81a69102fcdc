#include "sim/SocketChips.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "sim/ContactSocket.h"
#include "sim/Mcs51Chip.h"
#include "sim/ParallelMemory.h"

namespace sim {

namespace {

// The 8051 parts, erased, every leg touching; "p44" at the end: on the 44-pin adapter.
bool InsertMcs51Chip(VirtualProgrammer& vp, std::string key) {
  const bool plcc = key.size() > 3 && key.compare(key.size() - 3, 3, "p44") == 0;
  if (plcc) key.resize(key.size() - 3);
  Mcs51Spec spec;
  if (key == "at89c51") spec = At89c5xSpec(0x1000);
  else if (key == "at89c52") spec = At89c5xSpec(0x2000);
  else if (key == "at89c55wd") spec = At89c55wdSpec();
  else if (key == "at89ls8252") spec = At89ls8252Spec();
  else if (key == "at89s52") spec = At89s5xSpec(0x2000);
  else return false;
  if (plcc) MoveToPlcc44(spec);
  vp.Insert(std::make_shared<Mcs51Chip>(spec));
  auto legs = std::make_shared<ContactSocket>();
  legs->Place(plcc ? 0xFF7FEFFDFFull : 0xFFFFFFFFFFull);
  vp.Insert(legs);
  return true;
}

}  // namespace

bool InsertSocketChip(VirtualProgrammer& vp, const std::string& name) {
  std::string key;
  for (char c : name) key += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (InsertMcs51Chip(vp, key)) return true;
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
    std::fprintf(stderr, "BURNIX_SOCKET=%s is not known (29f256, 29f512, 29f010, 29f020, 29f040, at89c51, at89c52, at89c52p44, at89c55wd, at89ls8252, at89s52, at89s52p44); the socket stays empty\n",
                 name);
}

}  // namespace sim
