/*
 * The EM78P156E window covers seven serial parts with VPP, VCC and ground pins per row. Its
 * constructor adds the option controls, binds the oscillator choice to bits 12 and 7 and "Low Pow"
 * to bit 6, then the common bits. Only after that does it fill the table and read the ".EMC" file.
 */
#include "families/othermcu/em78/Em78p156e.h"

#include <QCheckBox>
#include <QGroupBox>

#include "devicelist/RadioGroup.h"

BURNIX_FAMILY_WINDOW("EMC78P156E", TEm78p156)

namespace {
namespace em78p156e {
const std::array<Em78Row, 8> kRows = {{
    {"Exit", 0, 0, 0, 0},
    {"1:EM78P156 (1Kx13)", 15, 25, 16, 2047},
    {"2:EM78P256 (2Kx13)", 15, 25, 16, 4095},
    {"3:EM78P456 (4Kx13)", 15, 25, 16, 8191},
    {"4:EM78P247SA (2Kx13)", 34, 8, 10, 4095},
    {"5:EM78P247SB (2Kx13)", 34, 8, 10, 4095},
    {"6:EM78P447SA (4Kx13)", 34, 8, 10, 8191},
    {"7:EM78P447SB (4Kx13)", 34, 8, 10, 8191},
}};
}  // namespace em78p156e

constexpr unsigned kOscBits = 0x1080;
}  // namespace

TEm78p156::TEm78p156(QWidget* parent) : TEm78SerialFrame(parent) {
  setWindowTitle("EMC78P156E");
  AddOptionControls("Osc Mode", {"Internal RC", "External RC", "Crystal"}, 1, "Low Pow");
  // Item values in mask 0x1080: Internal RC 0, External RC 0x0080, Crystal 0x1080.
  Config.AddField(RadioGroup1, kOscBits, {0, 0x0080, 0x1080}, 0x1080);
  // Ticking "Low Pow" clears bit 6; leaving it unticked sets bit 6.
  Config.AddBox(CheckHLP, 0x0040, ConfigBinding::TickedIsZero);
  BindCommonBits();
  InitDeviceTable();
  LoadOptions();
}

void TEm78p156::InitDeviceTable() { Devices.Fill(em78p156e::kRows); }

void TEm78p156::StartSession() {
  InitDeviceTable();
  StartOn("em78p156.bit", 2);
}

// Bit 12 set is "Crystal" whatever bit 7 holds.
void TEm78p156::ConfigWordShown() {
  // A word with 0x1000 but not 0x0080 matches no item value (0, 0x0080, 0x1080), so the choice is
  // set to Crystal here.
  if (ConfigWord & 0x1000) RadioGroup1->SetItemIndex(2);
}
