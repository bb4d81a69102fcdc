#include "sim/SocketChips.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <tuple>

#include "sim/ContactSocket.h"
#include "sim/LogicIc.h"
#include "sim/Parallel28.h"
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

// Boot-block parts: the 16 KB boot sector protected (12 V on device pin 1 lifts it).
[[maybe_unused]] const bool bootBlocks = [] {
  for (const auto& [name, size] : std::initializer_list<std::pair<const char*, int>>{
           {"29f001", 0x20000}, {"29f002", 0x40000}, {"29f004", 0x80000}}) {
    RegisterSocketChip(std::string(name) + "t",
                       [size](VirtualProgrammer& vp) { Place(vp, MakeBootBlockFlash(Jedec32PinMap(), size, true)); });
    RegisterSocketChip(std::string(name) + "b",
                       [size](VirtualProgrammer& vp) { Place(vp, MakeBootBlockFlash(Jedec32PinMap(), size, false)); });
  }
  return true;
}();

// 5 V page-write flash, erased, software data protection off: 32-pin DIP, and
// the 28-pin 29C256 that erases with 12 V on OE#.
[[maybe_unused]] const bool pageWrites = [] {
  for (const auto& [name, size, page] : std::initializer_list<std::tuple<const char*, int, int>>{
           {"29c257", 0x8000, 64}, {"29c512", 0x10000, 128}, {"29c010", 0x20000, 128}, {"29c020", 0x40000, 256},
           {"29c040", 0x80000, 256}, {"29ee010", 0x20000, 128}, {"29ee020", 0x40000, 128},
           {"w29c010", 0x20000, 128}, {"w29c020", 0x40000, 128}, {"w29c040", 0x80000, 256},
           {"em29sf002", 0x40000, 128}})
    RegisterSocketChip(name, [size, page](VirtualProgrammer& vp) {
      Place(vp, std::make_shared<PageWriteFlash>(Jedec32PinMap(), size, page));
    });
  RegisterSocketChip("29c256", [](VirtualProgrammer& vp) {
    auto chip = std::make_shared<PageWriteFlash>(PageWrite28PinMap(), 0x8000, 64);
    chip->hvErasePin = 7;
    Place(vp, chip);
  });
  return true;
}();

// The 28C EEPROMs and 28F flash, erased (the SST part protected, as delivered).
[[maybe_unused]] const bool parts28 = [] {
  for (const std::string& part : Parts28())
    RegisterSocketChip(part, [part](VirtualProgrammer& vp) { Place(vp, MakePart28(part)); });
  return true;
}();

// EPROMs as the P27, PW27 and SST27SF windows' rows wire them: legs, VPP
// pin, program pin, programming level (mV).
void PlaceUvEprom(VirtualProgrammer& vp, int size, int pins, int vpp, int pgm, int mv) {
  Place(vp, std::make_shared<UvEprom>(Eprom27PinMap(pins), size, vpp, mv, pgm, size == 0x800));
}
void PlaceElectricEprom(VirtualProgrammer& vp, int size, int pins, int vpp, int pgm, int mv, int eraseMv) {
  Place(vp, std::make_shared<ElectricEprom>(Eprom27PinMap(pins), size, vpp, mv, pgm, eraseMv));
}

// UV EPROMs, erased.
[[maybe_unused]] const bool uvEproms =
    RegisterSocketChip("2716", [](VirtualProgrammer& vp) { PlaceUvEprom(vp, 0x800, 24, 29, 26, 25000); }) &&
    RegisterSocketChip("2732", [](VirtualProgrammer& vp) { PlaceUvEprom(vp, 0x1000, 24, 28, 26, 21000); }) &&
    RegisterSocketChip("2764", [](VirtualProgrammer& vp) { PlaceUvEprom(vp, 0x2000, 28, 7, 33, 12700); }) &&
    RegisterSocketChip("27128", [](VirtualProgrammer& vp) { PlaceUvEprom(vp, 0x4000, 28, 7, 33, 12700); }) &&
    RegisterSocketChip("27c256", [](VirtualProgrammer& vp) { PlaceUvEprom(vp, 0x8000, 28, 7, 26, 12700); }) &&
    RegisterSocketChip("27c512", [](VirtualProgrammer& vp) { PlaceUvEprom(vp, 0x10000, 28, 28, 26, 12700); }) &&
    RegisterSocketChip("27c010", [](VirtualProgrammer& vp) { PlaceUvEprom(vp, 0x20000, 32, 5, 35, 12700); }) &&
    RegisterSocketChip("27c020", [](VirtualProgrammer& vp) { PlaceUvEprom(vp, 0x40000, 32, 5, 35, 12700); }) &&
    RegisterSocketChip("27c040", [](VirtualProgrammer& vp) { PlaceUvEprom(vp, 0x80000, 32, 5, 26, 12700); }) &&
    RegisterSocketChip("27c080", [](VirtualProgrammer& vp) { PlaceUvEprom(vp, 0x100000, 32, 28, 26, 12700); });

// Electrically erasable EPROMs: W27E erase at 14 V, SST27SF at 12 V.
[[maybe_unused]] const bool electricEproms =
    RegisterSocketChip("w27e256", [](VirtualProgrammer& vp) { PlaceElectricEprom(vp, 0x8000, 28, 7, 26, 12000, 14000); }) &&
    RegisterSocketChip("w27e512", [](VirtualProgrammer& vp) { PlaceElectricEprom(vp, 0x10000, 28, 28, 26, 12000, 14000); }) &&
    RegisterSocketChip("w27e010", [](VirtualProgrammer& vp) { PlaceElectricEprom(vp, 0x20000, 32, 5, 35, 12000, 14000); }) &&
    RegisterSocketChip("sst27sf256", [](VirtualProgrammer& vp) { PlaceElectricEprom(vp, 0x8000, 28, 7, 26, 12000, 12000); }) &&
    RegisterSocketChip("sst27sf512", [](VirtualProgrammer& vp) { PlaceElectricEprom(vp, 0x10000, 28, 28, 26, 12000, 12000); }) &&
    RegisterSocketChip("sst27sf010", [](VirtualProgrammer& vp) { PlaceElectricEprom(vp, 0x20000, 32, 5, 35, 12000, 12000); });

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
