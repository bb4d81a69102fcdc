// The virtual GAL16V8/20V8 on its own: row addresses of both encodings,
// programming that needs VPP and a long enough strobe, bulk erase, security.
#include <gtest/gtest.h>

#include <memory>

#include "sim/pld/GalChip.h"
#include "sim/SocketChips.h"
#include "sim/VirtualProgrammer.h"

namespace {

void Send(sim::VirtualProgrammer& vp, std::vector<std::uint8_t> bytes) {
  bytes.resize((bytes.size() + 63) / 64 * 64, 0);
  vp.BulkWrite(bytes.data(), static_cast<int>(bytes.size()));
}

// Power on a 16V8 in its place: ground 20, VCC 30, VPP 12 at 12 V.
void PowerUp(sim::VirtualProgrammer& vp, bool vpp) {
  Send(vp, {0x0E, 0x16, 20, 0, 0x0E, 0x13, 50, 0, 0x0E, 0x15, 30, 0, 0x0E, 0x12, 120, 0});
  Send(vp, {0x0E, 0x14, static_cast<std::uint8_t>(vpp ? 12 : 0), 0, 0x08, 18, 0x08, 21});
}

// Writes the row with bits (program mode: port 3 bit 3) and a strobe of n pauses of 10 ms.
void WriteRow16(sim::VirtualProgrammer& vp, int row, const std::vector<int>& bits, int pauses) {
  std::vector<std::uint8_t> b = {0x12, static_cast<std::uint8_t>(0x1C | ((row >> 5) & 1)), 0x11,
                                 static_cast<std::uint8_t>(((row >> 1) & 15) << 4), 0x13,
                                 static_cast<std::uint8_t>(0x08 | ((row & 1) ? 4 : 0))};
  for (int bit : bits) {
    b.insert(b.end(), {static_cast<std::uint8_t>(bit ? 0x08 : 0x09), 19, 0x08, 18, 0x09, 18});
  }
  b.insert(b.end(), {0x09, 21});
  for (int i = 0; i < pauses; ++i) b.push_back(0x1B);
  b.insert(b.end(), {0x08, 21});
  Send(vp, b);
}

TEST(GalChip, RowAddressesOfBothEncodings) {
  sim::VirtualProgrammer vp(3900);
  sim::GalChip g16(sim::GalChip::Gal16V8, 12, 30, 12000);
  sim::GalChip g20(sim::GalChip::Gal20V8, 10, 32, 12000);
  vp.ports[1] = 0x00; vp.ports[2] = 0x1D; vp.ports[3] = 0x0C;
  EXPECT_EQ(g16.Row(vp), 33);
  vp.ports[1] = 0xE0; vp.ports[2] = 0x1D; vp.ports[3] = 0x08;
  EXPECT_EQ(g16.Row(vp), 60);
  EXPECT_TRUE(g16.ProgramMode(vp));
  vp.ports[1] = 0x9C; vp.ports[2] = 0x29; vp.ports[3] = 0x08;
  EXPECT_EQ(g20.Row(vp), 63);
  EXPECT_FALSE(g20.ProgramMode(vp));
}

TEST(GalChip, ProgrammingNeedsVppAndALongEnoughStrobeAndOnlyClearsBits) {
  sim::VirtualProgrammer vp(3900);
  auto chip = std::make_shared<sim::GalChip>(sim::GalChip::Gal16V8, 12, 30, 12000);
  vp.Insert(chip);
  PowerUp(vp, false);
  WriteRow16(vp, 3, {0, 1, 0}, 4);
  EXPECT_EQ(chip->refused, 1);  // no VPP on its pin
  PowerUp(vp, true);
  WriteRow16(vp, 3, {0, 1, 0}, 0);
  EXPECT_EQ(chip->refused, 2);  // a strobe too short to program
  WriteRow16(vp, 3, {0, 1, 0}, 4);
  EXPECT_EQ(chip->rowsWritten, std::vector<int>{3});
  EXPECT_EQ(chip->array[3][0], 0);
  EXPECT_EQ(chip->array[3][1], 1);
  EXPECT_EQ(chip->array[3][2], 0);
  WriteRow16(vp, 3, {1, 0, 1}, 4);  // no erase between: bits stay cleared
  EXPECT_EQ(chip->array[3][0], 0);
  EXPECT_EQ(chip->array[3][1], 0);
  WriteRow16(vp, 63, {1}, 4);
  EXPECT_EQ(chip->array[3][0], 1);
  EXPECT_EQ(chip->erases, 1);
}

TEST(GalChip, ASecuredChipReadsAllOnes) {
  sim::GalChip chip(sim::GalChip::Gal20V8, 10, 32, 12000);
  chip.array[5][7] = 0;
  chip.config[3] = 0;
  EXPECT_EQ(chip.RowBits(5)[7], 0);
  chip.secured = true;
  EXPECT_EQ(chip.RowBits(5)[7], 1);
  EXPECT_EQ(chip.RowBits(60).size(), 82u);
  EXPECT_EQ(chip.RowBits(60)[3], 1);
}

TEST(GalChip, TheSocketTakesGalsByName) {
  sim::VirtualProgrammer vp(3900);
  EXPECT_TRUE(sim::InsertSocketChip(vp, "GAL20V8"));
  ASSERT_EQ(vp.socket.size(), 2u);
  auto* chip = dynamic_cast<sim::GalChip*>(vp.socket[0].get());
  ASSERT_NE(chip, nullptr);
  EXPECT_EQ(chip->type, sim::GalChip::Gal20V8);
  EXPECT_EQ(chip->columns, 40);
  EXPECT_TRUE(vp.socket[1]->Contacts(9));
  EXPECT_FALSE(vp.socket[1]->Contacts(8));
}

}  // namespace
