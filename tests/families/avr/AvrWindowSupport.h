#pragma once
// What the AVR window tests share: the command texts of the line layer for
// golden streams (a control line set or cleared, a byte on the data port, the
// command, address and data loads built of them) and the fixture that starts
// a window on an entry and puts a chip model where the window's row puts it.
#include <QDialog>
#include <QLineEdit>
#include <cstdio>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "buffer/DataBuffer.h"
#include "devicelist/Selection.h"
#include "families/avr/AvrFrame.h"
#include "families/memory/parallel/ParallelWindowSupport.h"
#include "platform/Modal.h"
#include "sim/avr/AvrChip.h"

namespace avrstream {

inline std::string Line(int line, bool set) {
  char text[16];
  std::snprintf(text, sizeof text, "0a 12 %02x", set ? line | 0x80 : line);
  return text;
}
inline std::string S(int line) { return Line(line, true); }
inline std::string C(int line) { return Line(line, false); }
inline std::string Port0(int value) {
  char text[8];
  std::snprintf(text, sizeof text, "10 %02x", value);
  return text;
}

inline std::vector<std::string> Join(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// The bitstream windows' loads: command (with the line step), address, data.
inline std::vector<std::string> Clock(int value) { return {Port0(value), S(7), C(7)}; }
inline std::vector<std::string> Command(int value) { return Join({{"34", C(5), S(6)}, Clock(value)}); }
inline std::vector<std::string> Address(int value) { return Join({{C(5), C(6)}, Clock(value)}); }
inline std::vector<std::string> Data(int value) { return Join({{"34", S(5), C(6)}, Clock(value)}); }

}  // namespace avrstream

namespace test {

class AvrWindowTest : public ParallelWindowTest {
 protected:
  void SetUp() override {
    ParallelWindowTest::SetUp();
    // The placement pictures of the 44-pin and AT90S8535 starts are closed at once.
    platform::SetModalHandler([this](QDialog&) {
      ++pictures;
      return int(QDialog::Rejected);
    });
  }
  void TearDown() override {
    platform::SetModalHandler(nullptr);
    ParallelWindowTest::TearDown();
  }
  int pictures = 0;
  void Choose(const std::string& params, const std::string& title) {
    ParallelWindowTest::Choose(params, title);
    SelectedDeviceName = title.substr(title.find(": ") + 2);
    for (auto& b : ExpectedIdBytes) b = 0;
    if (const auto hash = params.find('#'); hash != std::string::npos)
      ExpectedIdBytes[0] = static_cast<std::uint8_t>(std::stoi(params.substr(hash + 1, 2), nullptr, 16));
  }
  void Start(TAvrFrame& w, const std::string& params, const std::string& title) {
    Choose(params, title);
    w.StartSession();
    UsbFlush();
    vp->ClearTrace();
  }
  // The chip in the socket, every leg touching its contact.
  std::shared_ptr<sim::AvrChip> Insert(const sim::AvrSpec& spec) {
    auto chip = std::make_shared<sim::AvrChip>(spec);
    vp->Insert(chip);
    auto socket = std::make_shared<sim::ContactSocket>();
    std::uint64_t legs = 0;
    for (int pin = 1; pin <= 48; ++pin)
      if (chip->Contacts(pin)) legs |= sim::ContactSocket::Pin(pin);
    socket->Place(legs);
    vp->Insert(socket);
    return chip;
  }
  // The chip where the window's chosen row puts it.
  static sim::AvrSpec Placed(sim::AvrSpec spec, const TAvrFrame& w) {
    spec.reset = w.Row().ResetPin;
    spec.vcc = w.Row().VccPin;
    spec.gnd = w.Row().GndPin;
    bool pins = false;
    for (auto p : w.Row().Pins) pins = pins || p != 0;
    if (pins)
      for (std::size_t i = 0; i < 8; ++i) spec.pins[i] = w.Row().Pins[i];
    return spec;
  }
  std::vector<std::string> Trace() const {
    UsbFlush();
    return vp->CommandTexts();
  }
  bool SuppliesOff() const { return vp->VppPin() == 0 && vp->VccPin() == 0; }
  static void Pattern(int offset, int length, int seed) {
    for (int i = 0; i < length; ++i) DataBuffer[offset + i] = static_cast<unsigned char>((i * 37 + seed) ^ (i >> 8));
  }
};

}  // namespace test
