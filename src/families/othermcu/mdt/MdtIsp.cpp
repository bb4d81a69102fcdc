/*
 * Registers the MDT10P7X in-system window and gives the shared frame TMdtIspFrame its data: the
 * device rows, the option-box layouts, how the five check boxes pack into an option word and back,
 * and a placement per row. The frame calls Rows and Layouts for its table and captions, OptionBits
 * when it needs the word to write and ShowOptionBits to show a word it has read. PlacementOf
 * returns three numbers for rows 1 and 3 to 7 and an empty Placement otherwise.
 */
#include "families/othermcu/mdt/MdtIsp.h"

#include <QCheckBox>

BURNIX_FAMILY_WINDOW("MDT10P7X", TMdtIspx)

namespace {
namespace mdtisp {
// name, VPP, VCC, GND, last address, contact mask, bitstream
const std::vector<MdtIspRow> kRows = {
    {"Exit", 0, 0, 0, 0, 0, 0, "mdt10p73.bit"},
    {"1: 10P73 4kx16", 7, 26, 14, 0x1FFF, 0xFFFFFF80, 3, "mdt10p73.bit"},
    {"2: 10P74 4kx14", 1, 32, 31, 0x1FFF, 0xFFFFFFFF, 0xFF, "mdt10p40pin.bit"},
    {"3: 10P55 1024x14", 28, 25, 16, 0x7FF, 0x7F00FE00, 0, "mdt10p14_16_18fan.bit"},
    {"4: 10P56 1024x14", 28, 25, 16, 0x7FF, 0x7FC3FE00, 0, "mdt10p14_16_18fan.bit"},
    {"5: 10P43 512x14", 15, 25, 16, 0x3FF, 0x1FFFF800, 0, "mdt10p18pin.bit"},
    {"6: 10P41A1 1024x14", 28, 25, 16, 0x7FF, 0x09FFF000, 0, "mdt10p14_16_18fan.bit"},
    {"7: 10P53 1024x14", 20, 17, 24, 0x7FF, 0x00FF0000, 0, "mdt10p8pin.bit"},
};
}  // namespace mdtisp

// Seven layouts, each a flag and five captions; "Security" is the fifth caption in every one.
const std::vector<MdtBoxLayout> kLayouts = {
    {true, {"PRD", "PUT", "WDT", "PED", "Security"}},  {false, {"-", "-", "-", "-", "Security"}},
    {false, {"-", "OST", "WDT", "-", "Security"}},     {true, {"-", "OST", "WDT", "-", "Security"}},
    {false, {"-", "PUT", "WDT", "PED", "Security"}},   {true, {"-", "PUT", "WDT", "PED", "Security"}},
    {true, {"-", "-", "WDT", "-", "Security"}},
};
}  // namespace

TMdtIspx::TMdtIspx(QWidget* parent) : TMdtIspFrame("(OSC)", {"LF", "XT", "HF", "RC", "Blank"}, 4, parent) {
  setWindowTitle("Micon ISP");
}

std::vector<MdtIspRow> TMdtIspx::Rows() const { return mdtisp::kRows; }
std::vector<MdtBoxLayout> TMdtIspx::Layouts() const { return kLayouts; }

// The "PUT" field (CheckBox2) goes a second time into bits 11-10, over
// CheckBox4, as the maker's words have it.
int TMdtIspx::OptionBits() const {
  // Each box sets a two-bit field. With every box checked the word is 0x0E50; with none checked it
  // is 0x3DA0 (0x20 | 0x80 | 0x800 | 0x100 | 0x400 | 0x3000).
  const int put = On(CheckBox2) ? 1 : 2;
  int w = (On(CheckBox1) ? 1 : 2) << 4;
  w |= put << 6 | put << 10;
  w |= (On(CheckBox3) ? 2 : 1) << 8;
  w |= (On(CheckBox4) ? 2 : 1) << 10;
  w |= (On(CheckBox5) ? 0 : 3) << 12;
  return w;
}

// A box is checked only when its field holds the exact value OptionBits writes for a checked box.
// The security box looks at bit 13 alone.
void TMdtIspx::ShowOptionBits(int w) {
  CheckBox1->setChecked(((w >> 4) & 3) == 1);
  CheckBox2->setChecked(((w >> 6) & 3) == 1);
  CheckBox3->setChecked(((w >> 8) & 3) == 2);
  CheckBox4->setChecked(((w >> 10) & 3) == 2);
  CheckBox5->setChecked(((w >> 13) & 1) == 0);
}

TMdtIspFrame::Placement TMdtIspx::PlacementOf(int row) const {
  switch (row) {
    case 1: return {7, 28, 0};
    case 3: return {10, 14, 1};
    case 4: return {10, 18, 1};
    case 5: return {12, 18, 0};
    case 6: return {13, 16, 1};
    case 7: return {17, 8, 0};
    // Rows 0 and 2, and any row past the table, get an empty Placement.
    default: return {};
  }
}
