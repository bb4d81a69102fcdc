/*
 * Sets up the 617-socket window for 16-bit 93C46 to 93C86 parts on the shared Microwire frame. The
 * constructor fixes sampling, progress cadence, supply handling and message texts, then fills the
 * device list from a fixed table. Each chip row in that table passes through On617Socket, while
 * the exit row is left as it is.
 */
#include "families/memory/serial/microwire/P93x16x617.h"

#include "devicelist/RadioGroup.h"
#include "protocol/CommandBytes.h"

BURNIX_FAMILY_WINDOW("P93C617X16", TP93x16x617x)

namespace {
namespace p93x16x617 {
// Row 0 is the exit entry. With RowCountsBytes set, LastAddress is the last buffer byte at two
// bytes per word, so 64 words end at byte 127 and 1K words end at byte 2047.
const std::array<MicrowireRow, 6> kRows = {{
    MicrowireExitRow,
    On617Socket({.Name = "1: 93c46    64x16", .AddressBits = 6, .DataBits = 16, .LastAddress = 127}),
    On617Socket({.Name = "2: 93c56/7  128x16", .AddressBits = 8, .DataBits = 16, .LastAddress = 255}),
    On617Socket({.Name = "3: 93c66    256x16", .AddressBits = 8, .DataBits = 16, .LastAddress = 511}),
    On617Socket({.Name = "4: 93c76    512x16", .AddressBits = 9, .DataBits = 16, .LastAddress = 1023}),
    On617Socket({.Name = "5: 93c86    1Kx16", .AddressBits = 10, .DataBits = 16, .LastAddress = 2047}),
}};
}  // namespace p93x16x617
}  // namespace

TP93x16x617x::TP93x16x617x(QWidget* parent) : TMicrowireFrame(parent) {
  setWindowTitle("P93 x 16");
  NotConnectedText = QString::fromUtf8("连接出错!");
  SampleOp = BaseBits::DataSample;
  SampleBit = 1;
  RowCountsBytes = true;
  OrgHighBeforeFrames = true;
  ReadProgressEvery = 16;
  CheckProgressEvery = 32;
  BlankPassClearsAbort = true;
  Speed->setTitle("Delay");
  Speed->SetItemIndex(3);
  // The start powers the chip at 5 V rather than at whatever another window left.
  Start.supplies = StartOptions::Supplies::AtEnd;
  Start.showDeviceName = false;
  Texts.verifyError = "error!";
  Texts.blankError = "Not a blank chip!";
  InitDeviceTable();
}

void TP93x16x617x::InitDeviceTable() { Devices.Fill(p93x16x617::kRows); }
