/*
 * Registers TP93cxx as "P93": the shared Microwire frame with its own bitstream and texts, and the
 * shared 93Cxx rows filled at construction.
 */
#include "families/memory/serial/microwire/P93.h"

#include <QCheckBox>
#include <QPushButton>

BURNIX_FAMILY_WINDOW("P93", TP93cxx)

TP93cxx::TP93cxx(QWidget* parent) : TMicrowireFrame(parent) {
  setWindowTitle("P93c x 8 ");
  OwnBitstream = "p93cxxx.bit";
  NotConnectedText = "No find VELA programmer!";
  Write->setText("Program");
  CheckBox3->setText("Program");
  Texts.readDone = "OK!";
  Texts.verifyError = "Error！";
  Texts.programStart = "Programing...";
  Texts.programDone = "完成";
  Texts.blankDone = "OK,空";
  Texts.blankError = "Blank error!";
  Texts.runDone = "Achieved!";
  InitDeviceTable();
}

void TP93cxx::InitDeviceTable() { Devices.Fill(Microwire93cRows); }
