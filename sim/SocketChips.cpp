#include "sim/SocketChips.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <map>

#include "sim/ContactSocket.h"
#include "sim/LogicIc.h"
#include "sim/ParallelMemory.h"

namespace sim {
namespace {

std::string Key(const std::string& name) {
  std::string key;
  for (char c : name) key += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return key;
}

std::map<std::string, std::function<void(VirtualProgrammer&)>>& Chips() {
  static std::map<std::string, std::function<void(VirtualProgrammer&)>> chips;
  return chips;
}

void PlaceJedecFlash(VirtualProgrammer& vp, int size) {
  Place(vp, std::make_shared<JedecFlash>(Jedec32PinMap(), size));
}

// 5 V JEDEC flash, 32-pin DIP, erased.
[[maybe_unused]] const bool flashes =
    RegisterSocketChip("29f256", [](VirtualProgrammer& vp) { PlaceJedecFlash(vp, 0x8000); }) &&
    RegisterSocketChip("29f512", [](VirtualProgrammer& vp) { PlaceJedecFlash(vp, 0x10000); }) &&
    RegisterSocketChip("29f010", [](VirtualProgrammer& vp) { PlaceJedecFlash(vp, 0x20000); }) &&
    RegisterSocketChip("29f020", [](VirtualProgrammer& vp) { PlaceJedecFlash(vp, 0x40000); }) &&
    RegisterSocketChip("29f040", [](VirtualProgrammer& vp) { PlaceJedecFlash(vp, 0x80000); });

// Every logic IC the tester's models know, by its part number.
[[maybe_unused]] const bool logicIcs = [] {
  for (const std::string& part : LogicIc::Parts())
    RegisterSocketChip(part, [part](VirtualProgrammer& vp) { Place(vp, LogicIc::Make(part)); });
  return true;
}();

}  // namespace

void Place(VirtualProgrammer& vp, std::shared_ptr<SocketModel> chip) {
  std::uint64_t legs = 0;
  for (int pin = 1; pin <= 48; ++pin)
    if (chip->Contacts(pin)) legs |= ContactSocket::Pin(pin);
  vp.Insert(std::move(chip));
  auto socket = std::make_shared<ContactSocket>();
  socket->Place(legs);
  vp.Insert(socket);
}

bool RegisterSocketChip(const std::string& name, std::function<void(VirtualProgrammer&)> place) {
  return Chips().emplace(Key(name), std::move(place)).second;
}

std::vector<std::string> SocketChipNames() {
  std::vector<std::string> names;
  for (const auto& [name, place] : Chips()) names.push_back(name);
  return names;
}

bool InsertSocketChip(VirtualProgrammer& vp, const std::string& name) {
  const auto it = Chips().find(Key(name));
  if (it == Chips().end()) return false;
  it->second(vp);
  return true;
}

void InsertSocketChipFromEnvironment(VirtualProgrammer& vp) {
  const char* name = std::getenv("BURNIX_SOCKET");
  if (!name || !*name) return;
  if (InsertSocketChip(vp, name)) return;
  std::string known;
  for (const auto& n : SocketChipNames()) known += (known.empty() ? "" : ", ") + n;
  std::fprintf(stderr, "BURNIX_SOCKET=%s is not known (%s); the socket stays empty\n", name, known.c_str());
}

}  // namespace sim
