/*
 * Models 14-bit PIC chips in the virtual programmer's socket and registers the serial PIC design
 * with its bitstream names. The parts come from two tables that AllParts merges, and each part
 * name is registered as a socket chip that InsertPic14 places with supply pins chosen by leg
 * count. OnCommand sorts the incoming bytes: supply pin changes and the start byte recompute power
 * and program mode, while command, read and load bytes first settle any running cycle and then
 * reach Serial only while the chip listens. Serial moves the counter, fills the latch and arms or
 * begins cycles. Settle and SettleBulk later complete those cycles through StoreWord or Erase once
 * enough simulated time has passed, and otherwise count a failed cycle.
 */
#include "sim/pic/Pic14Serial.h"

#include <algorithm>
#include <cctype>

#include "protocol/CommandBytes.h"
#include "sim/SocketChips.h"

namespace sim {
namespace {

namespace pic14serial {
// Device IDs (0x2006) and sizes as the data sheets give them; revision bits 0.
const Pic14Part kParts[] = {
    // name       pins words  ee  devid   otp    bulk   pulse  prog   only   erase
    {"16c83",     18,   512,   64, 0x3FFF, false, false, false, 10000, 10000, 10000, 9000},
    {"16c84",     18,   1024,  64, 0x3FFF, false, false, false, 10000, 10000, 10000, 9000},
    {"16f83",     18,   512,   64, 0x3FFF, false, false, false, 10000, 10000, 10000, 9000},
    {"16f84",     18,   1024,  64, 0x3FFF, false, false, false, 10000, 10000, 10000, 9000},
    {"16f84a",    18,   1024,  64, 0x0560, false, true,  false, 4000,  4000,  10000, 9000},
    {"16f870",    28,   2048,  64, 0x0D00, false, false, false, 4000,  2000,  8000,  9000},
    {"16f871",    40,   2048,  64, 0x0D20, false, false, false, 4000,  2000,  8000,  9000},
    {"16f872",    28,   2048,  64, 0x08E0, false, false, false, 4000,  2000,  8000,  9000},
    {"16f873",    28,   4096,  128, 0x0960, false, false, false, 4000, 2000,  8000,  9000},
    {"16f874",    40,   4096,  128, 0x0920, false, false, false, 4000, 2000,  8000,  9000},
    {"16f876",    28,   8192,  256, 0x09E0, false, false, false, 4000, 2000,  8000,  9000},
    {"16f877",    40,   8192,  256, 0x09A0, false, false, false, 4000, 2000,  8000,  9000},
    {"16f627",    18,   1024,  128, 0x07A0, false, true,  false, 4000,  4000,  8000,  9000},
    {"16f628",    18,   2048,  128, 0x07C0, false, true,  false, 4000,  4000,  8000,  9000},
    {"16f72",     28,   2048,  0,   0x00A0, false, true,  true,  1000,  1000,  30000, 9000},
    {"16f73",     28,   4096,  0,   0x0600, false, true,  true,  1000,  1000,  30000, 9000},
    {"16f74",     40,   4096,  0,   0x0620, false, true,  true,  1000,  1000,  30000, 9000},
    {"16f76",     28,   8192,  0,   0x0640, false, true,  true,  1000,  1000,  30000, 9000},
    {"16f77",     40,   8192,  0,   0x0660, false, true,  true,  1000,  1000,  30000, 9000},
    {"16c61",     18,   1024,  0,   0x3FFF, true,  false, true,  100,   100,   0,     9000},
    {"16c62",     28,   2048,  0,   0x3FFF, true,  false, true,  100,   100,   0,     9000},
    {"16c620",    18,   512,   0,   0x3FFF, true,  false, true,  100,   100,   0,     9000},
    {"16c621",    18,   1024,  0,   0x3FFF, true,  false, true,  100,   100,   0,     9000},
    {"16c622",    18,   2048,  0,   0x3FFF, true,  false, true,  100,   100,   0,     9000},
    {"16c64",     40,   2048,  0,   0x3FFF, true,  false, true,  100,   100,   0,     9000},
    {"16c65",     40,   4096,  0,   0x3FFF, true,  false, true,  100,   100,   0,     9000},
    {"16c71",     18,   1024,  0,   0x3FFF, true,  false, true,  100,   100,   0,     9000},
    {"16c72",     28,   2048,  0,   0x3FFF, true,  false, true,  100,   100,   0,     9000},
    {"16c73",     28,   4096,  0,   0x3FFF, true,  false, true,  100,   100,   0,     9000},
    {"16c74",     40,   4096,  0,   0x3FFF, true,  false, true,  100,   100,   0,     9000},
    {"16c76",     28,   8192,  0,   0x3FFF, true,  false, true,  100,   100,   0,     9000},
    {"16c77",     40,   8192,  0,   0x3FFF, true,  false, true,  100,   100,   0,     9000},
};
}  // namespace pic14serial

// The parts of the catalogue windows: the fields beyond the column table.
Pic14Part With(Pic14Part p, void (*more)(Pic14Part&)) {
  // The part is taken by value, so the callback changes only this copy, which is returned. Fields
  // the callback leaves alone keep the values of the brace list or the struct defaults.
  more(p);
  return p;
}

// Each brace list fills the Pic14Part fields in declaration order, from name through vppMinMv, and
// the callback sets the fields that follow. An empty callback keeps their defaults: configWords 8,
// no chip erase, not self-timed, no calibration.
const Pic14Part kCatalogueParts[] = {
    // 16F87xA: Chip Erase, externally timed programming ended by 0x17.
    With({"16f873a", 28, 4096, 128, 0x0E40, false, false, false, 4000, 1000, 8000, 9000}, [](Pic14Part& p) { p.chipErase = true; }),
    With({"16f874a", 40, 4096, 128, 0x0E60, false, false, false, 4000, 1000, 8000, 9000}, [](Pic14Part& p) { p.chipErase = true; }),
    With({"16f876a", 28, 8192, 256, 0x0E00, false, false, false, 4000, 1000, 8000, 9000}, [](Pic14Part& p) { p.chipErase = true; }),
    With({"16f877a", 40, 8192, 256, 0x0E20, false, false, false, 4000, 1000, 8000, 9000}, [](Pic14Part& p) { p.chipErase = true; }),
    // 16F87/88: a second configuration word at 0x2008.
    With({"16f87", 18, 4096, 256, 0x0720, false, false, false, 4000, 1000, 8000, 9000}, [](Pic14Part& p) { p.configWords = 9; }),
    With({"16f88", 18, 4096, 256, 0x0760, false, false, false, 4000, 1000, 8000, 9000}, [](Pic14Part& p) { p.configWords = 9; }),
    With({"16f818", 18, 1024, 128, 0x04C0, false, false, false, 4000, 1000, 8000, 9000}, [](Pic14Part&) {}),
    With({"16f819", 18, 2048, 256, 0x04E0, false, false, false, 4000, 1000, 8000, 9000}, [](Pic14Part&) {}),
    // 16F7x7: bulk erase from Load Configuration, a second word at 0x2008.
    With({"16f737", 28, 4096, 0, 0x0BA0, false, true, true, 1000, 1000, 30000, 9000},
         [](Pic14Part& p) { p.configWords = 9; p.bulkSelfTimed = true; }),
    With({"16f747", 40, 4096, 0, 0x0BE0, false, true, true, 1000, 1000, 30000, 9000},
         [](Pic14Part& p) { p.configWords = 9; p.bulkSelfTimed = true; }),
    With({"16f767", 28, 8192, 0, 0x0EA0, false, true, true, 1000, 1000, 30000, 9000},
         [](Pic14Part& p) { p.configWords = 9; p.bulkSelfTimed = true; }),
    With({"16f777", 40, 8192, 0, 0x0DE0, false, true, true, 1000, 1000, 30000, 9000},
         [](Pic14Part& p) { p.configWords = 9; p.bulkSelfTimed = true; }),
    With({"16f716", 18, 2048, 0, 0x1140, false, true, true, 1000, 1000, 30000, 9000}, [](Pic14Part& p) { p.bulkSelfTimed = true; }),
    // 14-bit OTP parts without a device ID.
    With({"16c710", 18, 512, 0, 0x3FFF, true, false, true, 100, 100, 0, 9000}, [](Pic14Part&) {}),
    With({"16c711", 18, 1024, 0, 0x3FFF, true, false, true, 100, 100, 0, 9000}, [](Pic14Part&) {}),
    With({"16c715", 18, 2048, 0, 0x3FFF, true, false, true, 100, 100, 0, 9000}, [](Pic14Part&) {}),
    With({"16c554", 18, 512, 0, 0x3FFF, true, false, true, 100, 100, 0, 9000}, [](Pic14Part&) {}),
    With({"16c558", 18, 2048, 0, 0x3FFF, true, false, true, 100, 100, 0, 9000}, [](Pic14Part&) {}),
    // 12F629/675, 16F630/676: OSCCAL as RETLW in the last word, band-gap bits.
    With({"12f629", 8, 1024, 128, 0x0F80, false, true, false, 2500, 2500, 8000, 9000},
         [](Pic14Part& p) { p.calibration = 0x3448; p.bandGap = 0x2000; }),
    With({"12f675", 8, 1024, 128, 0x0FC0, false, true, false, 2500, 2500, 8000, 9000},
         [](Pic14Part& p) { p.calibration = 0x3470; p.bandGap = 0x2000; }),
    With({"16f630", 14, 1024, 128, 0x10C0, false, true, false, 2500, 2500, 8000, 9000},
         [](Pic14Part& p) { p.calibration = 0x345C; p.bandGap = 0x1000; }),
    With({"16f676", 14, 1024, 128, 0x10E0, false, true, false, 2500, 2500, 8000, 9000},
         [](Pic14Part& p) { p.calibration = 0x3468; p.bandGap = 0x1000; }),
    // 16F62xA: bulk erase commands with command 8.
    With({"16f627a", 18, 1024, 128, 0x1040, false, true, false, 2500, 2500, 8000, 9000}, [](Pic14Part&) {}),
    With({"16f628a", 18, 2048, 128, 0x1060, false, true, false, 2500, 2500, 8000, 9000}, [](Pic14Part&) {}),
    With({"16f648a", 18, 4096, 256, 0x1100, false, true, false, 2500, 2500, 8000, 9000}, [](Pic14Part&) {}),
    // 12F683, 16F684/688/690: self-timed bulk erase.
    With({"12f683", 8, 2048, 256, 0x0460, false, true, false, 2500, 2500, 6000, 9000}, [](Pic14Part& p) { p.bulkSelfTimed = true; }),
    With({"16f684", 14, 2048, 256, 0x1080, false, true, false, 2500, 2500, 6000, 9000}, [](Pic14Part& p) { p.bulkSelfTimed = true; }),
    With({"16f688", 14, 4096, 256, 0x1180, false, true, false, 2500, 2500, 6000, 9000}, [](Pic14Part& p) { p.bulkSelfTimed = true; }),
    With({"16f690", 20, 4096, 256, 0x1400, false, true, false, 2500, 2500, 6000, 9000}, [](Pic14Part& p) { p.bulkSelfTimed = true; }),
    // 16F88x: second word at 0x2008, factory calibration at 0x2009.
    With({"16f882", 28, 2048, 128, 0x2000, false, true, false, 2000, 2000, 6000, 9000},
         [](Pic14Part& p) { p.configWords = 10; p.bulkSelfTimed = true; p.calibrationWord2009 = 0x1AB3; }),
    With({"16f883", 28, 4096, 256, 0x2020, false, true, false, 2000, 2000, 6000, 9000},
         [](Pic14Part& p) { p.configWords = 10; p.bulkSelfTimed = true; p.calibrationWord2009 = 0x1AB3; }),
    With({"16f884", 40, 4096, 256, 0x2040, false, true, false, 2000, 2000, 6000, 9000},
         [](Pic14Part& p) { p.configWords = 10; p.bulkSelfTimed = true; p.calibrationWord2009 = 0x1AB3; }),
    With({"16f886", 28, 8192, 256, 0x2060, false, true, false, 2000, 2000, 6000, 9000},
         [](Pic14Part& p) { p.configWords = 10; p.bulkSelfTimed = true; p.calibrationWord2009 = 0x1AB3; }),
    With({"16f887", 40, 8192, 256, 0x2080, false, true, false, 2000, 2000, 6000, 9000},
         [](Pic14Part& p) { p.configWords = 10; p.bulkSelfTimed = true; p.calibrationWord2009 = 0x1AB3; }),
};

// Both tables in one, in table order.
const std::vector<Pic14Part>& AllParts() {
  // A function-local static is built on the first call and shared afterwards. Because kParts comes
  // first, a name present in both tables would be found in kParts by FindPic14Part.
  static const std::vector<Pic14Part> all = [] {
    std::vector<Pic14Part> v(std::begin(pic14serial::kParts), std::end(pic14serial::kParts));
    v.insert(v.end(), std::begin(kCatalogueParts), std::end(kCatalogueParts));
    return v;
  }();
  return all;
}

// The window's bytes: plain 6-bit codes, or code | 0xF0 in the 0xF0 form.
int SixBitCommand(int byte) { return (byte & 0xF0) == PicBits::FormF0 ? byte & 0x0F : byte & 0x3F; }

}  // namespace

// Case is ignored and one leading "pic" is stripped, so "PIC16F84A" and "16f84a" find the same
// entry. The loop copies the first entry whose name matches; on false, part is left untouched.
bool FindPic14Part(const std::string& name, Pic14Part& part) {
  std::string key;
  for (char ch : name) key += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  if (key.rfind("pic", 0) == 0) key.erase(0, 3);
  for (const Pic14Part& p : AllParts()) {
    if (p.name != key) continue;
    part = p;
    return true;
  }
  return false;
}

std::vector<std::string> Pic14PartNames() {
  std::vector<std::string> names;
  for (const Pic14Part& p : AllParts()) names.push_back(p.name);
  return names;
}

// Any leg count without a case of its own gets the 18-pin placement: VPP 15, VCC 25, GND 16. The
// 14- and 20-pin parts share pins because Contacts places both with pin 1 on socket pin 27.
void InsertPic14(VirtualProgrammer& vp, const Pic14Part& part) {
  int vpp = 15, vcc = 25, gnd = 16;
  switch (part.pins) {
    case 40: vpp = 1; vcc = 32; gnd = 31; break;
    case 28: vpp = 7; vcc = 26; gnd = 25; break;
    case 20: case 14: vpp = 30; vcc = 27; gnd = 14; break;
    case 8: vpp = 20; vcc = 17; gnd = 24; break;
    default: break;
  }
  Place(vp, std::make_shared<Pic14Serial>(part, vpp, vcc, gnd));
}

namespace {

// Gives the answer to a word read that no chip claims. When a listening chip is present it appends
// its own two bytes in OnCommand, so this handler returns without a reply.
void PicSerial(Vocabulary& v) {
  v.Take(PicBits::CommandLength, PicBits::IsSample);
  // With no chip driving the data line its pull-up reads as all ones.
  v.Command(PicBits::ReadWord, 2, [](VirtualProgrammer& box, const Command&) {
    // Socket models that are not PIC serial listeners are skipped by the dynamic_cast.
    for (const auto& m : box.socket) {
      const auto* chip = dynamic_cast<const PicSerialListener*>(m.get());
      if (chip && chip->Listening(box)) return;
    }
    box.AppendReply(0xFF);
    box.AppendReply(0xFF);
  });
}

namespace pic14serial {
// Runs during static initialisation, before main. Each alias bitstream includes kPicSerialDesign
// rather than repeating it, and each part's lambda holds its own copy of the part.
[[maybe_unused]] const bool declared = [] {
  RegisterDesign(kPicSerialDesign, PicSerial);
  for (const char* name : {"pic16dip18", "pic16dip28", "pic16dip40", "pic16dip18c", "pic16dip28c", "pic16dip40c",
                           "pic16dip8", "pic16dip08", "pic16dip14", "pic16dip20", "pic16dip29", "pic16plcc44",
                           "pic16qfp44"})
    RegisterDesign(name, [](Vocabulary& v) { v.Include(kPicSerialDesign); });
  for (const Pic14Part& p : AllParts())
    RegisterSocketChip(p.name, [p](VirtualProgrammer& vp) { InsertPic14(vp, p); });
  return true;
}();
}  // namespace pic14serial

}  // namespace

// Everything starts blank at 0x3FFF before the factory values are set. The band-gap value is
// merged into the low twelve one-bits: with bandGap 0x2000 the configuration word becomes 0x2FFF.
// When eeBytes is 0 the EEPROM vector stays empty, and ReadAt and StoreWord check for that.
Pic14Serial::Pic14Serial(Pic14Part p, int vpp, int vcc, int gnd)
    : part(std::move(p)), vppPin(vpp), vccPin(vcc), gndPin(gnd) {
  program.assign(static_cast<std::size_t>(part.words), 0x3FFF);
  std::fill(std::begin(config), std::end(config), 0x3FFF);
  config[6] = static_cast<std::uint16_t>(part.deviceId);
  if (part.calibration >= 0) program.back() = static_cast<std::uint16_t>(part.calibration);
  if (part.bandGap >= 0) config[7] = static_cast<std::uint16_t>(0x0FFF | part.bandGap);
  if (part.calibrationWord2009 >= 0) config[9] = static_cast<std::uint16_t>(part.calibrationWord2009);
  eeprom.assign(static_cast<std::size_t>(part.eeBytes), 0xFF);
}

int Pic14Serial::pins() const { return part.pins; }

// A DIP spans socket pins centred on 20/21. For n = 18 the range is 21 - 9 = 12 to 20 + 9 = 29;
// for 28 it is 7-34, for 40 it is 1-40, and for 8 it is 17-24.
bool Pic14Serial::Contacts(int pin) const {
  const int n = pins();
  // 14- and 20-pin parts sit with pin 1 on socket pin 27, their far row
  // ending on socket pin 14.
  if (n == 14 || n == 20) return (pin >= 15 - n / 2 && pin <= 14) || (pin >= 27 && pin <= 26 + n / 2);
  // A 14-pin part touches 8-14 and 27-33, and a 20-pin part touches 5-14 and 27-36.
  return pin >= 21 - n / 2 && pin <= 20 + n / 2;
}

int Pic14Serial::PinLevel(const VirtualProgrammer&, int) const { return -1; }

// The programmer has to drive VCC and GND on this chip's own pins, and VCC must be at least 2000
// mV. Power on the wrong pins leaves the chip unpowered.
bool Pic14Serial::Powered(const VirtualProgrammer& vp) const {
  return vp.VccPin() == vccPin && vp.GndPin() == gndPin && vp.VccMv() >= 2000;
}

// Entering program mode is not enough: VPP must also sit on this chip's pin at or above the part's
// minimum, so dropping VPP mutes the chip without ending program mode.
bool Pic14Serial::Listening(const VirtualProgrammer& vp) const {
  return inProgramMode && Powered(vp) && vp.VppPin() == vppPin && vp.VppMv() >= part.vppMinMv;
}

// EEPROM and program reads index the counter modulo the memory size. A 1024-word part at counter
// 1030 therefore returns word 6.
std::uint16_t Pic14Serial::ReadAt(int command) const {
  if (command == Pic14::ReadData) {
    if (eeprom.empty()) return 0x00;
    return eeprom[static_cast<std::size_t>(address) % eeprom.size()];
  }
  // Counter positions past the part's configuration words read as blank. With configWords 8, a
  // read at 0x2008 gives 0x3FFF.
  if (address >= Pic14::ConfigBase)
    return address < Pic14::ConfigBase + part.configWords ? config[address - Pic14::ConfigBase] : 0x3FFF;
  return program[static_cast<std::size_t>(address) % program.size()];
}

void Pic14Serial::OnCommand(VirtualProgrammer& vp, const Command& c) {
  const std::uint8_t op = c.op();
  // Other designs give these bytes other meanings.
  if (op != Cmd::WriteControl && !vp.Speaks(kPicSerialDesign)) return;
  // A supply pin change ends whatever cycle runs; losing VCC ends program mode.
  if (op == Cmd::WriteControl && (c.arg(0) == Ctl::VccPin || c.arg(0) == Ctl::VppPin || c.arg(0) == Ctl::GndPin)) {
    Settle(vp);
    SettleBulk(vp, false);
    const bool wasPowered = powered_;
    powered_ = Powered(vp);
    if (!powered_) {
      inProgramMode = false;
      // Only a chip that had its supply forgets the start; the pins a
      // power-up selects one by one before VCC do not.
      if (wasPowered) startGiven_ = false;
    } else if (startGiven_ && !inProgramMode) {
      // The start came before the supply (VPP before VCC): the chip enters
      // program mode as its VCC comes up.
      EnterProgramMode();
    }
    return;
  }
  // The start byte settles pending cycles, records the start and enters program mode only when the
  // chip is powered. An unpowered chip keeps startGiven_ until VCC arrives.
  if (op == PicBits::Start) {
    Settle(vp);
    SettleBulk(vp, false);
    startGiven_ = true;
    powered_ = Powered(vp);
    if (powered_) EnterProgramMode();
    return;
  }
  // Every other opcode is ignored.
  if (op != PicBits::Command && op != PicBits::ReadWord && op != PicBits::LoadWord) return;
  // Settling happens before the Listening check, so a cycle is judged at the next command even if
  // VPP has gone away.
  Settle(vp);
  if (!Listening(vp)) return;
  const int command = SixBitCommand(c.arg(0));
  if (op == PicBits::ReadWord) {
    const std::uint16_t w = ReadAt(command);
    // Bits 13-8 in the low six bits of the second byte; the upper two float high.
    vp.AppendReply(static_cast<std::uint8_t>(w & 0xFF));
    // For example, 0x1234 is sent as 0x34 followed by 0x12 | 0xC0 = 0xD2, and a blank word is sent
    // as 0xFF 0xFF.
    vp.AppendReply(static_cast<std::uint8_t>(((w >> 8) & 0x3F) | 0xC0));
    return;
  }
  // The data frame is two bytes, low byte first. Its data sits in bits 1-14: a frame of 0x7FFE
  // carries 0x3FFF.
  const int frame = c.arg(1) | (c.arg(2) << 8);
  const bool isLoad = op == PicBits::LoadWord;
  // Command 8 after an armed bulk erase must not settle that erase, because Serial turns it into a
  // timed cycle. Loads pass isLoad so that a self-timed erase keeps running.
  if (!(command == Pic14::BeginEraseProgram && bulkArmed_)) SettleBulk(vp, isLoad);
  Serial(vp, command, isLoad, (frame >> 1) & 0x3FFF);
}

// The counter resets to 0 on every entry, and pending erase set-ups are dropped. The latch, the
// last load and any timed cycle are kept.
void Pic14Serial::EnterProgramMode() {
  inProgramMode = true;
  ++starts;
  address = 0;
  setupStage_ = 0;
  bulkArmed_ = false;
  chipEraseArmed_ = false;
}

// The set-up stage is read and cleared up front, so the pair 1, 7 counts only when it comes as
// consecutive commands just before 8. Reads never reach Serial, so they do not break the sequence.
void Pic14Serial::Serial(VirtualProgrammer& vp, int command, bool hasData, int data) {
  const int stage = setupStage_;
  setupStage_ = 0;
  switch (command) {
    case Pic14::LoadConfiguration:
      // Load Configuration moves the counter to the configuration base and can only be left again
      // by a new program mode entry. A frame without data keeps the old latch.
      address = Pic14::ConfigBase;
      if (hasData) latch_ = data;
      lastLoad_ = command;
      break;
    case Pic14::LoadProgram:
    case Pic14::LoadData:
      if (hasData) latch_ = data;
      lastLoad_ = command;
      break;
    case Pic14::Increment:
      // The program counter wraps from 0x1FFF to 0, and the configuration counter wraps within
      // ConfigBase plus 0-0x1FFF. An Increment therefore never crosses between the two areas.
      address = address >= Pic14::ConfigBase ? Pic14::ConfigBase + ((address + 1 - Pic14::ConfigBase) & 0x1FFF)
                                             : (address + 1) & 0x1FFF;
      break;
    case Pic14::EraseSetup1: setupStage_ = 1; break;
    case Pic14::EraseSetup2: setupStage_ = stage == 1 ? 2 : 0; break;
    // Only parts with the bulk-erase commands arm here; other parts ignore these commands. The
    // time and whether the counter sat in the configuration area are recorded for BulkCycle and
    // SettleBulk.
    case Pic14::BulkEraseProgram:
    case Pic14::BulkEraseData:
      if (part.bulkEraseCommands) {
        bulkArmed_ = true;
        bulkCommand_ = command;
        bulkAtConfig_ = address >= Pic14::ConfigBase;
        bulkArmedAt_ = vp.elapsedUs;
      }
      break;
    case Pic14::ChipErase:
      if (part.chipErase) chipEraseArmed_ = true;
      break;
    case Pic14::BeginEraseProgram:
      if (stage == 2) {
        // The set-up pair: at 0x2007 everything goes, the protection with it.
        if (address == Pic14::ConfigWordAddress) Begin(vp, Cycle::EraseAll, part.eraseUs);
        else if (!part.bulkEraseCommands && !part.otp)
          Begin(vp, lastLoad_ == Pic14::LoadData ? Cycle::EraseData : Cycle::EraseProgram, part.eraseUs);
      } else if (bulkArmed_) {
        bulkArmed_ = false;
        Begin(vp, BulkCycle(), part.eraseUs);
      } else if (chipEraseArmed_) {
        chipEraseArmed_ = false;
        // Chip Erase takes the configuration only when the last load was Load Configuration, and
        // otherwise it erases program and EEPROM.
        Begin(vp, lastLoad_ == Pic14::LoadConfiguration ? Cycle::EraseAll : Cycle::EraseCode, part.eraseUs);
      } else {
        // Pulse and OTP parts get a bits-clearing cycle, but it is timed with programUs rather
        // than programOnlyUs.
        Begin(vp, part.pulseProgramming || part.otp ? Cycle::ProgramOnly : Cycle::Program, part.programUs);
      }
      break;
    case Pic14::BeginProgramOnly:
      // OTP parts ignore command 0x18.
      if (!part.otp) Begin(vp, Cycle::ProgramOnly, part.programOnlyUs);
      break;
    default: break;  // End Programming and the rest: the cycle settled above
  }
}

// This overwrites any earlier cycle. OnCommand always calls Settle before Serial, so an earlier
// cycle has already been completed or failed.
void Pic14Serial::Begin(const VirtualProgrammer& vp, Cycle cycle, int us) {
  cycle_ = cycle;
  cycleStart_ = vp.elapsedUs;
  cycleUs_ = us;
}

// The cycle is cleared before it is judged, so it settles only once. For example, with programUs
// 4000, a next command 3500 us after the begin adds one failed cycle and leaves the cells
// unchanged.
void Pic14Serial::Settle(const VirtualProgrammer& vp) {
  if (cycle_ == Cycle::None) return;
  const Cycle cycle = cycle_;
  cycle_ = Cycle::None;
  if (vp.elapsedUs - cycleStart_ < cycleUs_) {
    ++failedCycles;
    return;
  }
  switch (cycle) {
    case Cycle::Program: StoreWord(false); ++programCycles; break;
    case Cycle::ProgramOnly: StoreWord(true); ++programCycles; break;
    // Every erase kind goes to Erase, which counts eraseCycles itself.
    default: Erase(cycle); break;
  }
}

// A data bulk erase touches only the EEPROM. A program bulk erase armed at the configuration area,
// or on any pulse-programming part, also clears the configuration words.
Pic14Serial::Cycle Pic14Serial::BulkCycle() const {
  if (bulkCommand_ == Pic14::BulkEraseData) return Cycle::EraseData;
  // From Load Configuration (and on the 16F7x always) the configuration goes too.
  if (bulkAtConfig_ || part.pulseProgramming) return Cycle::EraseCodeAndConfig;
  return Cycle::EraseProgram;
}

// This applies only to self-timed parts; the others finish their bulk erase as a cycle begun by
// command 8. Any other event disarms the erase, which succeeds only if eraseUs has passed since
// arming; with eraseUs 6000, an event after 5000 us counts as failed.
void Pic14Serial::SettleBulk(const VirtualProgrammer& vp, bool byLoad) {
  if (!bulkArmed_ || !part.bulkSelfTimed) return;
  // A load only fills the latch; the erase runs on.
  if (byLoad) return;
  bulkArmed_ = false;
  if (vp.elapsedUs - bulkArmedAt_ < part.eraseUs) {
    ++failedCycles;
    return;
  }
  Erase(BulkCycle());
}

// Effects by kind: EraseProgram clears code only, EraseData clears EEPROM only, EraseCode clears
// both, EraseCodeAndConfig clears code and configuration, and EraseAll clears all three.
void Pic14Serial::Erase(Cycle cycle) {
  const bool code = cycle != Cycle::EraseData;
  const bool data = cycle == Cycle::EraseData || cycle == Cycle::EraseAll || cycle == Cycle::EraseCode;
  const bool configArea = cycle == Cycle::EraseAll || cycle == Cycle::EraseCodeAndConfig;
  if (code) std::fill(program.begin(), program.end(), 0x3FFF);
  if (data) std::fill(eeprom.begin(), eeprom.end(), 0xFF);
  // The device ID and the word at 0x2009 stay; the band-gap bits go with the word.
  if (configArea)
    for (int i = 0; i < 9; ++i)
      if (i != 6) config[i] = 0x3FFF;
  ++eraseCycles;
}

// Reached only from a completed program cycle, and it writes where the counter stands. The last
// load picks EEPROM or program/configuration.
void Pic14Serial::StoreWord(bool onlyClear) {
  // OTP cells and program-only cycles can only clear bits.
  const bool clear = onlyClear || part.otp;
  if (lastLoad_ == Pic14::LoadData) {
    if (eeprom.empty()) return;
    auto& cell = eeprom[static_cast<std::size_t>(address) % eeprom.size()];
    // Data EEPROM cells erase themselves before a write.
    cell = static_cast<std::uint8_t>(latch_ & 0xFF);
    return;
  }
  std::uint16_t* cell = nullptr;
  if (address >= Pic14::ConfigBase) {
    const int i = address - Pic14::ConfigBase;
    // Words past the part's configuration area, and the device ID, are left unchanged. Other words
    // within configWords, 0x2004 and 0x2005 included, are written.
    if (i < 0 || i >= part.configWords || i == 6) return;  // the device ID is read-only
    cell = &config[i];
  } else {
    cell = &program[static_cast<std::size_t>(address) % program.size()];
  }
  // With clearing, a cell of 0x3FF0 and a latch of 0x00FF leave 0x00F0. Without clearing the cell
  // simply becomes 0x00FF.
  const std::uint16_t w = static_cast<std::uint16_t>(latch_ & 0x3FFF);
  *cell = clear ? static_cast<std::uint16_t>(*cell & w) : w;
}

}  // namespace sim
