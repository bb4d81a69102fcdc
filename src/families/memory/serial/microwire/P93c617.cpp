/*
 * Registers TP93cxx617 as "P93C617": the shared 93Cxx rows moved to the 617 socket, data sampled
 * with BaseBits::DataSample in bit 1, and a blank pass that clears OpAbort.
 */
#include "families/memory/serial/microwire/P93c617.h"

#include "link/Ep3.h"
#include "protocol/CommandBytes.h"

BURNIX_FAMILY_WINDOW("P93C617", TP93cxx617)

TP93cxx617::TP93cxx617(QWidget* parent) : TMicrowireFrame(parent) {
  setWindowTitle("P93c x 8 ");
  NotConnectedText = QString::fromUtf8("连接错误!");
  SampleOp = BaseBits::DataSample;
  SampleBit = 1;
  Start.supplies = StartOptions::Supplies::AtEnd;
  BlankPassClearsAbort = true;
  Texts.readStart = "Readding...";
  Texts.programDone = "完成";
  Texts.blankDone = "OK,空";
  Texts.blankError = "No blank device!";
  InitDeviceTable();
}

void TP93cxx617::InitDeviceTable() {
  std::array<MicrowireRow, Microwire93cRows.size()> rows{};
  for (std::size_t i = 0; i < rows.size(); ++i) rows[i] = On617Socket(Microwire93cRows[i]);
  Devices.Fill(rows);
}

// Power-down here only deselects the VCC and VPP pins.
void TP93cxx617::PowerDown() {
  Ep3->SelectVccPin(0);
  Ep3->SelectVppPin(0);
}
