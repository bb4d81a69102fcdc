/*
 * Answers the contact check's level reads: each 0x0B 22..27 command appends one byte of the levels
 * Levels derives from the VPP and VCC pins and the chip's touching legs, and read 22 first counts
 * a measurement and runs beforeMeasure.
 */
#include "sim/core/ContactSocket.h"

#include "protocol/CommandBytes.h"

namespace sim {

namespace {
std::uint64_t SupplyPinBit(int code) {
  const int pin = code & 0x7F;
  return pin >= 1 && pin <= 48 ? ContactSocket::Pin(pin) : 0;
}
}  // namespace

std::uint64_t ContactSocket::Levels(const VirtualProgrammer& vp) const {
  const std::uint64_t reference = SupplyPinBit(vp.VppPin()) | SupplyPinBit(vp.VccPin());
  const std::uint64_t touching = legs_ & ~bent_;
  std::uint64_t levels = reference;
  // The reference reaches the chip only through a touching leg; then every touching leg reads 1,
  // while a bent leg reads 1 only if it is a reference pin itself.
  if (touching & reference) levels |= touching;
  return levels;
}

void ContactSocket::OnCommand(VirtualProgrammer& vp, const Command& c) {
  if (c.kind != Command::Normal || c.op() != Cmd::PinLevelByte) return;
  const int n = c.arg(0);
  if (n < 22 || n > 27) return;
  if (n == 22) {
    ++measurements;
    if (beforeMeasure) beforeMeasure(*this);
  }
  // The shift picks eight pins per byte: n = 22 gives pins 1-8 and n = 27 gives pins 41-48.
  vp.AppendReply(static_cast<std::uint8_t>(Levels(vp) >> (8 * (n - 22))));
}

bool ContactSocket::Contacts(int pin) const {
  return pin >= 1 && pin <= 48 && ((legs_ & ~bent_) & Pin(pin)) != 0;
}

}  // namespace sim
