/*
 * Resolves the family keys of the device lists to window class names through a fixed table, and
 * keeps one factory and at most one built window for each class. Every operation first maps a key
 * to its class, so keys that name the same class share a factory and an instance. A window is
 * built by the first FamilyWindowFor call after its class gets a factory. It is kept across later
 * dispatches and destroyed only by DestroyFamilyWindows, a new registration for its class, or
 * RestoreFamilyFactories. The slot map lives on the heap and is never freed, so windows still in
 * it at exit are destroyed only through DestroyFamilyWindows.
 */
#include "devicelist/Dispatcher.h"

#include <map>
#include <memory>

#include "devicelist/FamilyForm.h"

// Built once, on the first call, and read-only after that. Keys compare exactly, so case matters:
// "AMD29f040" is listed, but "AMD29F040" names no class. Several keys can name one class, such as
// DSRAM and TESTRAM for TDsRAM.
const std::vector<FamilyKeyRow>& FamilyKeyTable() {
  static const std::vector<FamilyKeyRow> table = {
      {"ICTEST", "TICTestx"},
      {"AT49F", "TAt49fx"},
      {"PW27", "TPW27x"},
      {"PI28F001", "TPi28f001x"},
      {"P27", "TP27x"},
      {"PI28F", "TPi28fxxx"},
      {"P29F", "TP29fxxx"},
      {"MX29F", "TMx29fxxx1"},
      {"P24C617", "TP24c0x617"},
      {"P24", "TP24c0x"},
      {"AT29CX", "TP29cx"},
      {"AT29C256", "TP29c256"},
      {"AT28CX", "TP28cx"},
      {"P2816", "TP2816x"},
      {"P93", "TP93cxx"},
      {"P93C617", "TP93cxx617"},
      {"P93X16", "TP93x16"},
      {"P93C617X16", "TP93x16x617x"},
      {"DSRAM", "TDsRAM"},
      {"TESTRAM", "TDsRAM"},
      {"X28C", "TX28cx1"},
      {"P29EEX", "TSst29eex"},
      {"SST29EE", "TSst29eex"},
      {"SST27SF", "TP27sfx"},
      {"SST29XF", "Tsst29xf1"},
      {"V29C51004", "Tv29c51004x"},
      {"W29C", "TW29cx"},
      {"AT28C256", "TAt28c256x"},
      {"I82802", "TI82802ax"},
      {"SST49LF008", "TSst49lf008x"},
      {"F640", "TF640x"},
      {"MX29X161X", "TMx29x161x1"},
      {"I27CX", "Ti27cx"},
      {"P29F640", "TP29f640x"},
      {"HN29AND", "THn29w25611x"},
      {"AT25SPI", "TAt25spi1"},
      {"ACTRANS25", "TActrans25x"},
      {"SST25", "TSst25xxx"},
      {"AMD29f040", "TAMD29f040x"},
      {"X5045", "TX5045x"},
      {"SST28VF040", "TSst28vf040"},
      {"EMTC29SF002", "TEmtc29sf00x"},
      {"ST93S", "TSt93sxx"},
      {"AK64SCI", "TAk6420x"},
      {"BR90", "TBr9016x"},
      {"P89C51", "TAt89c5x"},
      {"P89C5WD", "TAt89c5xwd"},
      {"P2051", "TP2051x"},
      {"W7851", "TPW785x"},
      {"P97C2051", "TP97c205x"},
      {"PHI89C51", "TPhi89c5x"},
      {"PHI87LP", "TPhi87lpx"},
      {"SST89C5X", "TSST89c5x1"},
      {"PHI8758", "TPhi875x"},
      {"MSU2958", "TMsu2958x"},
      {"PSM2952", "TSm2952"},
      {"MSU2964", "TMsu2964x"},
      {"W78E516", "TW78e516x"},
      {"AT89X8252", "TAt89x8252x"},
      {"PHI89RX2", "TPhi89c51rx2"},
      {"PHI89NEW", "TPhi89new"},
      {"PHI87591", "TPhi87c591x"},
      {"V87C58", "TV87c58x"},
      {"SM8951", "TSm8951x"},
      {"SM89516", "TSm89516x"},
      {"SM59064", "TSm59064x"},
      {"IS89C52", "TIS89c52ax"},
      {"AT89S5X", "TAt89s5x1"},
      {"T89C51RD2", "TT89c51rd2x"},
      {"AT89C51RD2", "TAt89c51rd2x"},
      {"T89C51RC2", "TT89c51rc2x"},
      {"SST89E554", "TSST89e554x"},
      {"SST89E564", "TSST89e564x"},
      {"P89C51RX2XX", "TPhi89c51rx2xx1"},
      {"P89LPC932", "TP89lpc932"},
      {"DS89C4X0", "TDs89c4xx"},
      {"DS87C520", "TDs87c520x"},
      {"AT89S8253", "TAt89s8253x"},
      {"W79E82X", "TW79e82x1"},
      {"STC89", "TStc89x"},
      {"STC516X2", "TStc516x2ad"},
      {"SM894051", "TSm894051x"},
      {"SM59128", "TSm59128x"},
      {"SM59D04", "TSm59d04x"},
      {"TP2804", "TTp2804x"},
      {"TP2808", "TTp2808x"},
      {"STC12CX", "TStc12c5x1"},
      {"LPC901", "TLpc90x"},
      {"P89V51RD2", "TPhi89v51rd2x"},
      {"AT90S", "TAT90sx"},
      {"AT90S8515", "TAt90s8515x"},
      {"AT90S8515S", "TAt90s8515x_vela617"},
      {"AT90S8535", "TAt90s8535x"},
      {"AT90S2333", "TAt90s2333x"},
      {"ATTINY28", "TAtiny28x"},
      {"ATTINY1", "TAtiny1x"},
      {"ATTINY2", "TAtiny2x"},
      {"ATMEGAX", "TAtmegax"},
      {"ATMEGA48", "TAtmega48x"},
      {"ATMEGA163", "TAtmega163x"},
      {"ATMEGA162", "TAtmega162x"},
      {"ATMEGA161", "TAtmega161x"},
      {"AT90S2323", "TAt90s2323x"},
      {"AT90S2323HI", "TAt90s2323Hix"},
      {"ATTINY2313", "TAtiny2313x"},
      {"P16C84", "TP16c8x"},
      {"P16C54", "TP16c54x"},
      {"P16C57", "TP16c57x"},
      {"P16C61", "TP16c6x"},
      {"P12C508", "TP12c508x"},
      {"P16F87X", "TP16f87x"},
      {"P16F7X", "TP16f7x1"},
      {"P16F628", "TP16f628x"},
      {"PIC16FEE", "TP16fEEx"},
      {"PIC16F", "TP16fx"},
      {"PIC1687XA", "TP16f87xa1"},
      {"P16C505", "TP16c505x"},
      {"PIC12F", "TP12fxxx"},
      {"PIC16F630", "TP16f630x"},
      {"P16F628A", "TP16f628a1"},
      {"P18FXX2", "TP18fxx2"},
      {"P18CXXX", "TP18cxxx"},
      {"P17C4X", "TP17c4x"},
      {"P16CXXX", "TP16cxxx1"},
      {"PIC16F5X", "TP16f5x"},
      {"P12F508", "TP12f508x"},
      {"PIC12F6XX", "TP12f16f6xx1"},
      {"PIC16F5XX", "TP16f50x1"},
      {"P18F4XXX", "TP18f2xxx4xxx"},
      {"PIC16F882", "TP16f882n"},
      {"PIC30F", "TPic30fx"},
      {"MDT2000", "TMdt20xx"},
      {"MDT2051", "TMdt2051x"},
      {"EMC78P156E", "TEm78p156"},
      {"EMC78P447", "TEm78p447"},
      {"EMC78P451", "TEm78p451x"},
      {"CR80PX00", "TCr80px00x"},
      {"EMC78P153", "TEm78p153x"},
      {"EMC78P458", "TEm78p458x"},
      {"HTOTP", "THoltekOTP1"},
      {"SN8P1602", "TSn8p160x"},
      {"SN8P2602", "TSn8p260x"},
      {"MDT10P7X", "TMdtIspx"},
      {"MDT10P8PIN", "TMdtIsp8pin1"},
      {"P22V10", "TP22V10x"},
      {"GAL3M", "TGALx"},
      {"AMI22CV10", "TAmi22cv10x"},
      {"PALCEGAL", "TPalceGALx"},
  };
  return table;
}

const char* const NotBuiltFamilyText = "This device family is not available in this version.";

namespace {

// A slot is created by the first registration for its class. Its factory becomes empty again only
// through RestoreFamilyFactories, and instance owns the window built from that factory.
struct WindowSlot {
  FamilyFormFactory factory;
  std::unique_ptr<TFamilyForm> instance;
};

// One slot per window class: two keys of one class share the instance.
std::map<std::string, WindowSlot>& Slots() {
  // Never destroyed with the other statics: the windows must go while the
  // application object still lives (DestroyFamilyWindows), not after it.
  static auto* all = new std::map<std::string, WindowSlot>;
  return *all;
}

}  // namespace

// Scans the whole table linearly; the first row with an equal key wins.
const char* FamilyWindowClass(const std::string& key) {
  for (const auto& row : FamilyKeyTable())
    if (key == row.key) return row.windowClass;
  return nullptr;
}

// Slots are keyed by class name, so registering a second key of a class replaces the factory that
// both keys use. The old factory's window is destroyed here, so the next FamilyWindowFor builds
// one from the new factory. An empty factory is refused and leaves the slot as it was.
bool RegisterFamilyWindow(const std::string& key, FamilyFormFactory factory) {
  const char* cls = FamilyWindowClass(key);
  if (!cls || !factory) return false;
  WindowSlot& slot = Slots()[cls];
  slot.factory = std::move(factory);
  slot.instance.reset();
  return true;
}

// A slot can remain with an empty factory after RestoreFamilyFactories, so the slot's existence
// alone does not count as built.
bool FamilyWindowBuilt(const std::string& key) {
  const char* cls = FamilyWindowClass(key);
  if (!cls) return false;
  auto it = Slots().find(cls);
  return it != Slots().end() && it->second.factory;
}

TFamilyForm* FamilyWindowFor(const std::string& key) {
  const char* cls = FamilyWindowClass(key);
  if (!cls) return nullptr;
  auto it = Slots().find(cls);
  if (it == Slots().end() || !it->second.factory) return nullptr;
  // The slot takes ownership of the raw pointer the factory returns. If the factory returns
  // nullptr, nullptr comes back and the factory runs again on the next call.
  if (!it->second.instance) it->second.instance.reset(it->second.factory());
  return it->second.instance.get();
}

TFamilyForm* ExistingFamilyWindow(const std::string& key) {
  const char* cls = FamilyWindowClass(key);
  if (!cls) return nullptr;
  auto it = Slots().find(cls);
  // Unlike FamilyWindowFor, this never calls the factory, so it gives nullptr before the first
  // dispatch and after DestroyFamilyWindows.
  return it == Slots().end() ? nullptr : it->second.instance.get();
}

void DestroyFamilyWindows() {
  // Factories stay registered, so the next FamilyWindowFor builds fresh windows.
  for (auto& [cls, slot] : Slots()) slot.instance.reset();
}

FamilyFactories SavedFamilyFactories() {
  FamilyFactories saved;
  // Every slot is copied, including those with an empty factory.
  for (const auto& [cls, slot] : Slots()) saved.emplace_back(cls, slot.factory);
  return saved;
}

void RestoreFamilyFactories(const FamilyFactories& saved) {
  // Windows go first, so no window built by a test's factory survives. Then every factory is
  // cleared, so a class absent from saved ends with an empty factory and FamilyWindowBuilt reports
  // false for its keys.
  DestroyFamilyWindows();
  for (auto& [cls, slot] : Slots()) slot.factory = nullptr;
  for (const auto& [cls, factory] : saved) Slots()[cls].factory = factory;
}
