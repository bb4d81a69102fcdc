/*
 * Shared base of the 20-pin 8051 windows: fixed socket pins and contact mask, the rows for the
 * three chip sizes, small pin helpers and the whole-row read walk. ChipWalk covers every address
 * of the selected row in blocks of 64 read steps. Before each block it records the block's first
 * address in nextRead_. The fetch then calls ReadStep with nextRead_ rising, and takes one 64-byte
 * reply. DiscardReadSteps keeps the same rhythm of one reply per 64 steps for bytes that are
 * thrown away.
 */
#include "families/mcs51/twentypin/TwentyPinFrame.h"

#include <algorithm>
#include <array>

#include "families/kit/BlockWalker.h"
#include "link/Ep3.h"
#include "link/LinkGlobals.h"
#include "link/UsbCmd.h"

TMcs51TwentyPin::TMcs51TwentyPin(QWidget* parent) : TMcs51Frame(parent) {
  // The chip's pins are fixed; no entry title changes the package.
  Dip40 = {"vela3100.bit", GndPin, VccPin, RstVppPin, MaskLo, MaskHi};
  TestsPackage = false;
  // The texts most 20-pin windows share; a window states those it has of its own.
  Texts.readDone = "OK";
  Texts.blankDone = "OK!";
  Texts.blankError = "Blank error!";
  Texts.verifyDone = "OK!";
  Texts.verifyError = "Error!!!";
}

void TMcs51TwentyPin::Fill89cx051Rows() {
  // An Exit row, then the 1k, 2k and 4k sizes; the last address gives the size, e.g. 0x07FF for
  // 2048 bytes.
  static const std::array<DeviceRow, 4> rows = {{
      {"Exit", {0, 0, 0}, 0, 0},
      {"1: 89C1051 (1k)", {0, 0, 0}, 0x03FF, 0},
      {"2: 89C2051 (2k)", {0, 0, 0}, 0x07FF, 0},
      {"3: 89C4051 (4k)", {0, 0, 0}, 0x0FFF, 0},
  }};
  Devices.Fill(rows);
}

std::uint64_t TMcs51TwentyPin::ContactMask() const { return PinMask(MaskLo, MaskHi); }

void TMcs51TwentyPin::DrivePins(int level, std::initializer_list<int> pins) {
  for (int pin : pins) SetPin(level, pin);
}

void TMcs51TwentyPin::VppOn() { Ep3->SelectVppPin(RstVppPin); }

void TMcs51TwentyPin::PulseXtal1() {
  Ep3->PinHigh(Xtal1Pin);
  Ep3->PinLow(Xtal1Pin);
}

BlockWalk TMcs51TwentyPin::ChipWalk() {
  BlockWalk walk;
  // The size is the last address + 1, walked from address 0.
  walk.region.size = RowLastAddress() + 1;
  walk.first = 0;
  walk.last = RowLastAddress();
  walk.blockWords = ReplyBytes;
  walk.before = [this](long long a) {
    ShowProgress(a);
    // Each block resets nextRead_ to its own start, so the read steps stay aligned with the walk's
    // addresses.
    nextRead_ = static_cast<int>(a);
  };
  walk.fetch = Reply64Read(*this, [this] { ReadStep(nextRead_++); }, ReplyBytes);
  return walk;
}

// A short reply hands over to FailShortRead, and its result is returned.
bool TMcs51TwentyPin::ReadReply() { return UsbTryRead64(UsbReply) || FailShortRead(); }

bool TMcs51TwentyPin::DiscardReadSteps(int count, const std::function<void()>& step) {
  // For a count of 150, groups of 64, 64 and 22 steps each end with a reply read; the loop stops
  // at the first short reply.
  for (int done = 0; done < count; done += ReplyBytes) {
    for (int i = done; i < std::min(count, done + ReplyBytes); ++i) step();
    if (!ReadReply()) return false;
  }
  return true;
}
