/*
 * Registers TP93x16 as "P93X16": 16-bit-only rows whose LastAddress counts bytes, plus a Voltage
 * group that sets VccLevel for each start and, when connected, at once.
 */
#include "families/memory/serial/microwire/P93cx16.h"

#include <QHBoxLayout>

#include "devicelist/RadioGroup.h"
#include "link/Ep3.h"

BURNIX_FAMILY_WINDOW("P93X16", TP93x16)

namespace {
// LastAddress is the last byte: the 93c46 with 64 words ends at 127, and the 93c86 with 1K words
// ends at 2047.
const std::array<MicrowireRow, 6> kRows = {{
    MicrowireExitRow,
    {.Name = "1: 93c46    64x16", .AddressBits = 6, .DataBits = 16, .LastAddress = 127},
    {.Name = "2: 93c56  128x16", .AddressBits = 8, .DataBits = 16, .LastAddress = 255},
    {.Name = "3: 93c66    256x16", .AddressBits = 8, .DataBits = 16, .LastAddress = 511},
    {.Name = "4: 93c76   512x16", .AddressBits = 9, .DataBits = 16, .LastAddress = 1023},
    {.Name = "5: 93c86   1Kx16", .AddressBits = 10, .DataBits = 16, .LastAddress = 2047},
}};
}  // namespace

TP93x16::TP93x16(QWidget* parent) : TMicrowireFrame(parent) {
  setWindowTitle("P93c x 16 ");
  OwnBitstream = "p93cxxx.bit";
  NotConnectedText = QString::fromUtf8("连接错误!");
  RowCountsBytes = true;
  Speed->setTitle("Delay");
  RadioGroup1 = new TRadioGroup("Voltage", 3, ExtraRow);
  RadioGroup1->SetItem(0, "5V");
  RadioGroup1->SetItem(1, "3.3V");
  RadioGroup1->SetItem(2, "2.5V");
  RadioGroup1->SetItemIndex(0);
  ExtraLayout->addWidget(RadioGroup1);
  connect(RadioGroup1, &TRadioGroup::Click, this, &TP93x16::RadioGroup1Click);
  Texts.verifyError = "Verify error!";
  InitDeviceTable();
}

void TP93x16::InitDeviceTable() { Devices.Fill(kRows); }

// The chip gets the voltage the radio group shows, also after a new start.
bool TP93x16::StartParameters() {
  const int i = RadioGroup1->ItemIndex();
  // An index outside the three items gives item 0, the 5V entry.
  VccLevel = VoltageMv[i >= 0 && i < 3 ? i : 0];
  return true;
}

void TP93x16::RadioGroup1Click() {
  StartParameters();
  // When not connected, the choice takes effect through StartParameters at the next start.
  if (Ep3 && Ep3->Connected) Ep3->SetVcc(VccLevel);
}
