/*
 * Builds the dsPIC30F serial-execution sequences. Each instruction travels as a SIX packet written
 * to Ep3 ports and clocked by the start port, and each REGOUT read queues two reply bytes. The
 * read, latch-write and NVM-start runs are SixInstruction calls with NOPs between them. The
 * packing helpers convert between 16-byte image groups and the six W-register words that carry
 * them. Callers flush the queue and read the replies themselves.
 */
#include "families/pic/catalogue/pic30/Pic30Six.h"

#include "link/Ep3.h"
#include "link/UsbCmd.h"
#include "protocol/Pic30Bytes.h"

using namespace Pic30Bits;

namespace {
void Mov(int k, int n) { SixInstruction(Pic30::MovLiteral(k, n)); }
void Nops(int n) {
  for (int i = 0; i < n; ++i) SixInstruction(Pic30::Nop);
}
}  // namespace

// The command and the three bit bytes are already in their ports when the start port is written.
// ClockLine goes through SetReg12 before the start and through SetReg12Flag after it. Models
// numbered below 5100 get no pause.
void SixPacket(int command, int b0, int b1, int b2) {
  Ep3->WritePort(CommandPort, command);
  Ep3->WritePort(BitsLowPort, b0 & 0xFF);
  Ep3->WritePort(BitsMidPort, b1 & 0xFF);
  Ep3->WritePort(BitsHighPort, b2 & 0xFF);
  SetReg12(ClockLine);
  Ep3->WritePort(StartPort, 1);
  SetReg12Flag(ClockLine);
  if (Ep3->ProgrammerModel >= 5100) UsbPut1(Cmd::Pause50us);
}

// The word goes out low byte first: w = 0x040100 is sent as 0x00, 0x01, 0x04.
void SixInstruction(int w) { SixPacket(Six, w & 0xFF, (w >> 8) & 0xFF, (w >> 16) & 0xFF); }

// The pause after the all-ones REGOUT packet comes before ReadLow and ReadHigh queue VISI's two
// reply bytes. DriveLine is cleared for the read and set again afterwards.
void RegOutRead() {
  SetReg12(DriveLine);
  SixPacket(RegOut, 0xFF, 0xFF, 0xFF);
  UsbPut1(Cmd::Pause50us);
  UsbPut1(ReadLow);
  UsbPut1(ReadHigh);
  SetReg12Flag(DriveLine);
}

void SixGoto100() {
  SixInstruction(Pic30::Goto100);
  SixInstruction(Pic30::Nop);
}

void SixResetVector() {
  Nops(2);
  SixGoto100();
}

// Only the low 16 bits go to W6. For example, a = 0x12340 loads 0x0001 into W0 and then TBLPAG,
// and loads 0x2340 into W6.
void SetReadPointer(int a) {
  Mov(a >> 16, 0);
  SixInstruction(Pic30::MovW0Tblpag);
  Mov(a & 0xFFFF, 6);
}

void ReadInstructionGroup() {
  SixInstruction(Pic30::ClrW7);
  // Per pair of instructions: the first's low word, the two upper bytes into
  // one word, the second's low word; the last read leaves W7 on W5.
  for (int w : {Pic30::TblrdlW6ToW7Inc, Pic30::TblrdhBW6IncToW7Inc, Pic30::TblrdhBPreW6ToW7Inc,
                Pic30::TblrdlW6IncToW7Inc, Pic30::TblrdlW6ToW7Inc, Pic30::TblrdhBW6IncToW7Inc,
                Pic30::TblrdhBPreW6ToW7Inc, Pic30::TblrdlW6IncToW7}) {
    SixInstruction(w);
    Nops(2);
  }
  // Six registers at two bytes each give the twelve bytes that UnpackInstructionGroup takes.
  for (int n = 0; n <= 5; ++n) {
    SixInstruction(Pic30::MovToVisi(n));
    Nops(1);
    RegOutRead();
    Nops(1);
  }
  SixGoto100();
}

// W6 is not reloaded between rounds, so the sixteen words are consecutive. Each round sends W0-W3,
// which is eight reply bytes.
void ReadDataWords16() {
  for (int k = 0; k < 4; ++k) {
    SixInstruction(Pic30::ClrW7);
    for (int j = 0; j < 4; ++j) {
      SixInstruction(Pic30::TblrdlW6IncToW7Inc);
      Nops(2);
    }
    for (int j = 0; j <= 3; ++j) {
      SixInstruction(Pic30::MovToVisi(j));
      Nops(1);
      RegOutRead();
      Nops(1);
    }
  }
}

void WriteLatchesRow(const std::array<int, 6>& literals) {
  for (int j = 0; j <= 5; ++j) Mov(literals[static_cast<std::size_t>(j)], j);
  SixInstruction(Pic30::ClrW6);
  Nops(1);
  // Each half takes two instructions from the packed words, so the two halves together place all
  // four.
  for (int half = 0; half < 2; ++half)
    for (int w : {Pic30::TblwtlW6IncToW7, Pic30::TblwthBW6IncToW7Inc, Pic30::TblwthBW6IncToPreW7,
                  Pic30::TblwtlW6IncToW7Inc}) {
      SixInstruction(w);
      Nops(2);
    }
}

void FlashStart(int nops, int waits, unsigned char wait) {
  Mov(Pic30::Unlock1, 8);
  SixInstruction(Pic30::MovW8Nvmkey);
  Mov(Pic30::Unlock2, 9);
  SixInstruction(Pic30::MovW9Nvmkey);
  SixInstruction(Pic30::BsetNvmconWr);
  Nops(nops);
  for (int i = 0; i < waits; ++i) UsbPut1(wait);
  SixInstruction(Pic30::BclrNvmconWr);
  Nops(nops);
}

int BigEndianLiteral(const unsigned char* p) { return p[0] * 256 + p[1]; }

// Pad bytes 3, 7, 11 and 15 are never read. word(6, 2) puts the second instruction's upper byte
// high and the first instruction's upper byte low.
std::array<int, 6> PackInstructionRow(const unsigned char* b) {
  const auto word = [b](int high, int low) { return b[high] << 8 | b[low]; };
  return {word(1, 0), word(6, 2), word(5, 4), word(9, 8), word(14, 10), word(13, 12)};
}

// This undoes PackInstructionRow. r[2] and r[3], the low and high bytes of W1, are the first and
// second instructions' upper bytes, so they land at image bytes 2 and 6.
void UnpackInstructionGroup(const unsigned char* r, unsigned char* b) {
  // r[2n], r[2n + 1]: Wn low, high.
  const unsigned char image[16] = {r[0], r[1], r[2], 0, r[4], r[5], r[3], 0,
                                   r[6], r[7], r[8], 0, r[10], r[11], r[9], 0};
  for (int i = 0; i < 16; ++i) b[i] = image[i];
}
