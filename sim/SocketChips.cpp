#include "sim/SocketChips.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <tuple>

#include "sim/core/ContactSocket.h"
#include "sim/logic/LogicIc.h"
#include "sim/memory/Parallel28.h"
#include "sim/memory/ParallelMemory.h"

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

void PlaceJedecFlash(VirtualProgrammer& vp, int size, std::uint8_t deviceCode) {
  auto chip = std::make_shared<JedecFlash>(Jedec32PinMap(), size);
  chip->deviceCode = deviceCode;
  Place(vp, chip);
}

// Device codes of the AMD data sheets (manufacturer 0x01): Am29F010 0x20,
// Am29F040 0xA4; the boot-block Am29F001B, Am29F002B and Am29F004B: top 0xED,
// 0xB0, 0x77, bottom 0x6E, 0x34, 0x7B. The 32 KB, 64 KB and 256 KB uniform
// parts have no AMD data sheet here: their codes are invented, kept apart
// from the others so that no size passes for another.
constexpr std::uint8_t kCode29F256 = 0x2C;  // invented
constexpr std::uint8_t kCode29F512 = 0x2D;  // invented
constexpr std::uint8_t kCode29F020 = 0x2E;  // invented

// 5 V JEDEC flash, 32-pin DIP, erased.
[[maybe_unused]] const bool flashes =
    RegisterSocketChip("29f256", [](VirtualProgrammer& vp) { PlaceJedecFlash(vp, 0x8000, kCode29F256); }) &&
    RegisterSocketChip("29f512", [](VirtualProgrammer& vp) { PlaceJedecFlash(vp, 0x10000, kCode29F512); }) &&
    RegisterSocketChip("29f010", [](VirtualProgrammer& vp) { PlaceJedecFlash(vp, 0x20000, 0x20); }) &&
    RegisterSocketChip("29f020", [](VirtualProgrammer& vp) { PlaceJedecFlash(vp, 0x40000, kCode29F020); }) &&
    RegisterSocketChip("29f040", [](VirtualProgrammer& vp) { PlaceJedecFlash(vp, 0x80000, 0xA4); });

// Boot-block parts: the 16 KB boot sector protected (12 V on device pin 1 lifts it).
[[maybe_unused]] const bool bootBlocks = [] {
  struct Part {
    const char* name;
    int size;
    std::uint8_t top, bottom;  // device codes
  };
  for (const Part& p : {Part{"29f001", 0x20000, 0xED, 0x6E}, Part{"29f002", 0x40000, 0xB0, 0x34},
                        Part{"29f004", 0x80000, 0x77, 0x7B}}) {
    RegisterSocketChip(std::string(p.name) + "t", [p](VirtualProgrammer& vp) {
      auto chip = MakeBootBlockFlash(Jedec32PinMap(), p.size, true);
      chip->deviceCode = p.top;
      Place(vp, chip);
    });
    RegisterSocketChip(std::string(p.name) + "b", [p](VirtualProgrammer& vp) {
      auto chip = MakeBootBlockFlash(Jedec32PinMap(), p.size, false);
      chip->deviceCode = p.bottom;
      Place(vp, chip);
    });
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

std::string InsertSocketChipFromEnvironment(VirtualProgrammer& vp) {
  const char* name = std::getenv("BURNIX_SOCKET");
  if (!name || !*name) return {};
  if (InsertSocketChip(vp, name)) return name;
  std::string known;
  for (const auto& n : SocketChipNames()) known += (known.empty() ? "" : ", ") + n;
  std::fprintf(stderr, "BURNIX_SOCKET=%s is not known (%s); the socket stays empty\n", name, known.c_str());
  return {};
}

}  // namespace sim
