// What a box tells about itself: its identification text and information block.
#include "sim/VirtualProgrammer.h"

namespace sim {

std::string ModelIdText(int model) {
  if (model <= 0) return std::string();
  return "vela" + std::to_string(model);
}

std::array<std::uint8_t, 64> ModelInfoBlock(int model) {
  std::array<std::uint8_t, 64> block{};
  block[0] = 'i';
  block[1] = static_cast<std::uint8_t>(model / 100);
  block[2] = 0;  // feature bits; bit 1 is read by a flash family window
  const std::string serial = "BX" + std::to_string(model) + "-0001";
  for (std::size_t i = 0; i < serial.size() && 4 + i < block.size(); ++i) block[4 + i] = static_cast<std::uint8_t>(serial[i]);
  return block;
}

}  // namespace sim
