#pragma once
// The 20-pin 8051 windows' layer beside the frame: the chip in the 20-pin place
// of the 40-pin socket (chip pin n on socket pin n + 10) with fixed pins and a
// fixed contact mask, no addresses sent, the chip's bytes fetched by read steps
// of the base design, 64 to a reply, over the whole row. The windows keep the
// frame's form, progress and Run, and their own entry, strobes and steps.
#include <cstdint>
#include <initializer_list>

#include "families/mcs51/Mcs51Frame.h"

class TMcs51TwentyPin : public TMcs51Frame {
  Q_OBJECT
 public:
  explicit TMcs51TwentyPin(QWidget* parent = nullptr);

  static constexpr int RstVppPin = 11, Xtal1Pin = 15, GndPin = 20, VccPin = 30;
  static constexpr std::uint32_t MaskLo = 0x3ffffc00, MaskHi = 0;
  static constexpr int ReplyBytes = 64;
  // The rows of the windows for the 89C1051/2051/4051-type parts.
  void Fill89cx051Rows();

 protected:
  int ContactGndPin() const override { return GndPin; }
  std::uint64_t ContactMask() const override;
  void TakeSocketSetUp(const Mcs51Package&) override {}

  // The same level on each pin (queued).
  static void DrivePins(int level, std::initializer_list<int> pins);
  static void VppOn();
  // XTAL1 high, then low: the chip's address or byte clock.
  static void PulseXtal1();
  // The read step of the byte at this address: the base design's 0x25 and
  // whatever moves the chip on (queued).
  virtual void ReadStep(int address) = 0;
  // Every address of the row, a reply per 64 read steps; the buffer window's
  // end does not bound it.
  BlockWalk ChipWalk() override;
  // Read steps whose bytes nobody wants, fetched so that no more than a reply
  // holds waits in the programmer.
  bool DiscardReadSteps(int count, const std::function<void()>& step);
  // The reply of the read steps queued since the last one, into UsbReply;
  // false (the operation failed) when it came back short.
  bool ReadReply();

 private:
  int nextRead_ = 0;
};
