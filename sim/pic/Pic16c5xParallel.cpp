/*
 * Simulates a PIC16C5x chip in its parallel programming mode and registers each part of the table
 * as a socket chip at static initialisation. Any control write to the VCC, VPP or GND pin can
 * change the mode. The chip enters program mode when VCC and GND sit on its pins and VPP is on its
 * MCLR pin, the bitstream speaks this package's design and the VPP-frame line is low. It leaves
 * the mode as soon as power or VPP fails. Writes to the Lines register step the counter or time
 * and apply program pulses. Word-read samples answer from ReadAt. The counter maps -1 to the
 * configuration word, then the program words, then four ID words.
 */
#include "sim/pic/Pic16c5xParallel.h"

#include <algorithm>
#include <cctype>
#include <memory>

#include "protocol/CommandBytes.h"
#include "protocol/Pic16c5xBits.h"
#include "sim/SocketChips.h"

namespace sim {
namespace {

// Shortest low time of the program line, in microseconds, before its rising edge programs; a
// shorter pulse only counts in failedCycles.
constexpr int kPulseUs = 100;
constexpr const char* kDesign18 = "pic16c54dip18";
constexpr const char* kDesign28 = "pic16c57dip28";

namespace pic16c5xparallel {
// VPP below this on the MCLR pin blocks entry to program mode and any line action inside it.
constexpr int kVppMinMv = 9000;

// Each entry holds a bare lowercase name, a pin count of 18 or 28, and the number of program
// words; FindPic16c5xPart compares against these names.
const Pic16c5xPart kParts[] = {
    {"16c54", 18, 512}, {"16c56", 18, 1024}, {"16c58", 18, 2048}, {"16c55", 28, 512}, {"16c57", 28, 2048},
};

void Declare(Vocabulary& v) { v.Take(Pic16c5xBits::CommandLength, Pic16c5xBits::IsSample); }

// Runs once at static initialisation: both package designs get the same vocabulary, and each part
// is registered under its bare name, e.g. "16c57".
[[maybe_unused]] const bool declared = [] {
  RegisterDesign(kDesign18, Declare);
  RegisterDesign(kDesign28, Declare);
  for (const Pic16c5xPart& p : kParts)
    RegisterSocketChip(p.name, [p](VirtualProgrammer& vp) { InsertPic16c5x(vp, p); });
  return true;
}();
}  // namespace pic16c5xparallel

}  // namespace

bool FindPic16c5xPart(const std::string& name, Pic16c5xPart& part) {
  std::string key;
  for (char ch : name) key += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  // Strips one leading "pic" after lowercasing, so "PIC16C57" and "16c57" both find the same
  // entry.
  if (key.rfind("pic", 0) == 0) key.erase(0, 3);
  for (const Pic16c5xPart& p : pic16c5xparallel::kParts) {
    if (p.name != key) continue;
    part = p;
    return true;
  }
  return false;
}

void InsertPic16c5x(VirtualProgrammer& vp, const Pic16c5xPart& part) {
  Place(vp, std::make_shared<Pic16c5xParallel>(part));
}

Pic16c5xParallel::Pic16c5xParallel(Pic16c5xPart p) : part(std::move(p)) {
  // 18-pin: MCLR (4) on socket 15, VDD (14) on 25, VSS (5) on 16; 28-pin:
  // MCLR (28) on 34, VDD (2) on 8, VSS (4) on 10.
  if (part.pins == 28) {
    vppPin = 34;
    vccPin = 8;
    gndPin = 10;
  } else {
    vppPin = 15;
    vccPin = 25;
    gndPin = 16;
  }
  // Program words start blank at 0xFFF, because a program pulse can only clear bits by ANDing.
  program.assign(static_cast<std::size_t>(part.words), kBlank);
}

bool Pic16c5xParallel::Contacts(int pin) const {
  // The 18-pin part covers socket pins 12-29 and the 28-pin part 7-34, which takes in the VPP, VCC
  // and GND pins chosen above.
  return part.pins == 28 ? pin >= 7 && pin <= 34 : pin >= 12 && pin <= 29;
}

bool Pic16c5xParallel::Powered(const VirtualProgrammer& vp) const {
  return vp.VccPin() == vccPin && vp.GndPin() == gndPin && vp.VccMv() >= 2000;
}

bool Pic16c5xParallel::VppOnMclr(const VirtualProgrammer& vp) const {
  return vp.VppPin() == vppPin && vp.VppMv() >= pic16c5xparallel::kVppMinMv;
}

std::uint16_t Pic16c5xParallel::ReadAt() const {
  // With 512 words, addresses 0-511 are program words, 512-515 the IDs and anything higher reads
  // blank.
  if (address == kConfigAddress) return configWord;
  if (address < part.words) return program[static_cast<std::size_t>(address)];
  if (address < part.words + 4) return ids[static_cast<std::size_t>(address - part.words)];
  return kBlank;
}

// Uses the same map as ReadAt, but returns null past the ID words, so a pulse there programs
// nothing.
std::uint16_t* Pic16c5xParallel::Cell() {
  if (address == kConfigAddress) return &configWord;
  if (address < part.words) return &program[static_cast<std::size_t>(address)];
  if (address < part.words + 4) return &ids[static_cast<std::size_t>(address - part.words)];
  return nullptr;
}

void Pic16c5xParallel::OnCommand(VirtualProgrammer& vp, const Command& c) {
  // Power changes are tracked for any bitstream, but entering program mode and all line handling
  // need this package's design.
  const bool ours = vp.Speaks(part.pins == 28 ? kDesign28 : kDesign18);
  const std::uint8_t op = c.op();
  if (op == Cmd::WriteControl && (c.arg(0) == Ctl::VccPin || c.arg(0) == Ctl::VppPin || c.arg(0) == Ctl::GndPin)) {
    // Entering needs the VPP-frame line low at this moment, and it resets the counter to the
    // configuration word.
    if (!Powered(vp) || !VppOnMclr(vp)) {
      inProgramMode = false;
    } else if (!inProgramMode && ours && !line_[Pic16c5xBits::VppFrameLine]) {
      inProgramMode = true;
      address = kConfigAddress;
    }
    return;
  }
  if (!ours) return;
  if (op == Pic16c5xBits::WordLow || op == Pic16c5xBits::WordHigh) {
    // A word can only be read with the read and step lines both high and the chip still powered.
    if (!inProgramMode || !line_[Pic16c5xBits::ReadLine] || !line_[Pic16c5xBits::StepLine] || !Powered(vp)) return;
    const std::uint16_t w = ReadAt();
    // The low sample gives bits 7-0 and the high sample bits 11-8, masked to four bits.
    vp.Sample(static_cast<std::uint8_t>(op == Pic16c5xBits::WordLow ? w & 0xFF : (w >> 8) & 0x0F));
    return;
  }
  if (op != Cmd::WriteRegister || c.arg(0) != Reg::Lines) return;
  const int line = c.arg(1) & 0x7F;
  const bool high = (c.arg(1) & Reg::LineOn) != 0;
  if (line < 1 || line > 4) return;
  // The new level is stored even outside program mode, so entry can test the VPP-frame line.
  const bool was = line_[static_cast<std::size_t>(line)];
  line_[static_cast<std::size_t>(line)] = high;
  if (!inProgramMode || !Powered(vp) || !VppOnMclr(vp)) return;
  // Falling edge of the step line; the counter goes from -1 (configuration) to 0 and stops at
  // 0x7FFF.
  if (line == Pic16c5xBits::StepLine && was && !high) address = std::min(address + 1, 0x7FFF);
  if (line == Pic16c5xBits::ProgramLine && was && !high) pulseStart_ = vp.elapsedUs;
  if (line == Pic16c5xBits::ProgramLine && !was && high && !line_[Pic16c5xBits::ReadLine]) {
    // If the line went low at 1000 us and rises at 1050 us, 50 < 100, so the pulse fails.
    if (vp.elapsedUs - pulseStart_ < kPulseUs) {
      ++failedCycles;
      return;
    }
    // DataLow 0x0A and DataHigh 0x3C give 0x3CA; the cell is ANDed with it, so bits only clear.
    const int word = (vp.registers[Pic16c5xBits::DataLow] & 0x0F) | (vp.registers[Pic16c5xBits::DataHigh] & 0xFF) << 4;
    if (std::uint16_t* cell = Cell()) *cell = static_cast<std::uint16_t>(*cell & word);
    ++programCycles;
  }
}

}  // namespace sim
