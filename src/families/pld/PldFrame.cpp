/*
 * Builds the shared frame of the logic-device windows: the operation buttons, the Run group with
 * its tick boxes, and a fixed-size grid that also places the address, model, message and progress
 * widgets of TFamilyWindow. Each click calls a pure virtual handler that the device windows
 * supply. The protected helpers give them the 64-bit contact mask of the chosen row, pin release
 * in VPP-then-VCC order, the fuse window (opened and pre-filled with '1', or set to the row's
 * geometry and redrawn), and RunItems, which refuses a Program run when no fuse window holds a
 * map.
 */
#include "families/pld/PldFrame.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <cstring>

#include "buffer/DataBuffer.h"
#include "buffer/FileWin.h"
#include "families/pld/PldFile.h"
#include "link/Ep3.h"
#include "platform/Dialogs.h"

TPldFrame::TPldFrame(QWidget* parent) : TFamilyWindow(parent) {
  Read1 = new QPushButton("Read", this);
  Erase = new QPushButton("Erase", this);
  Blank = new QPushButton("Blank", this);
  Write = new QPushButton("Program", this);
  Verify = new QPushButton("Verify", this);
  Secrity = new QPushButton("Security", this);
  GroupBox1 = new QGroupBox("Run Item", this);
  CheckBox1 = new QCheckBox("Erase", GroupBox1);
  CheckBox2 = new QCheckBox("Blank", GroupBox1);
  CheckBox3 = new QCheckBox("Program", GroupBox1);
  CheckBox4 = new QCheckBox("Verify", GroupBox1);
  CheckBox5 = new QCheckBox("Security", GroupBox1);
  Button1 = new QPushButton("Run", GroupBox1);
  // Four decimal digits, the same form as the "L%04d" fuse labels.
  AddressFormat = "%04d";

  auto* run = new QVBoxLayout(GroupBox1);
  for (QWidget* w : {static_cast<QWidget*>(CheckBox1), static_cast<QWidget*>(CheckBox2),
                     static_cast<QWidget*>(CheckBox3), static_cast<QWidget*>(CheckBox4),
                     static_cast<QWidget*>(CheckBox5), static_cast<QWidget*>(Button1)})
    run->addWidget(w);
  auto* grid = new QGridLayout(this);
  int row = 0;
  // The row counter ends at 7, so the Run group spans all seven button rows.
  for (QPushButton* b : {Read1, Erase, Blank, Write, Verify, Secrity, CancelBtn}) grid->addWidget(b, row++, 0);
  grid->addWidget(GroupBox1, 0, 1, row, 1);
  grid->addWidget(new QLabel("Addr", this), 0, 2);
  grid->addWidget(Edit6, 1, 2);
  grid->addWidget(new QLabel("Model", this), 2, 2);
  grid->addWidget(Edit7, 3, 2);
  // Message and progress bar sit under the buttons across all three columns.
  grid->addWidget(Msg, row, 0, 1, 3);
  grid->addWidget(RdBar, row + 1, 0, 1, 3);
  grid->setSizeConstraint(QLayout::SetFixedSize);

  connect(Read1, &QPushButton::clicked, this, [this] { ReadRom(); });
  connect(Erase, &QPushButton::clicked, this, [this] { EraseClick(); });
  connect(Blank, &QPushButton::clicked, this, [this] { BlankClick(); });
  connect(Write, &QPushButton::clicked, this, [this] { WriteClick(); });
  connect(Verify, &QPushButton::clicked, this, [this] { VerifyClick(); });
  connect(Secrity, &QPushButton::clicked, this, [this] { SecrityClick(); });
  connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
}

// Socket pin p is bit p - 1: pin 40 is bit 39, bit 7 of MaskHi.
std::uint64_t TPldFrame::ContactMask() const { return (std::uint64_t{Row().MaskHi} << 32) | Row().MaskLo; }

void TPldFrame::ReleasePins() {
  Ep3->SelectVppPin(0);
  Ep3->SelectVccPin(0);
}

bool TPldFrame::FuseWindowOpen() { return PldFileW != nullptr; }

// Fills with the character, not the value, to match the '0'/'1' fuses of DataBuffer.
void TPldFrame::FillFuses(char fuse) { std::memset(DataBuffer, fuse, PrefillFuses); }

bool TPldFrame::OpenFuseWindow() {
  // An open window keeps its map untouched.
  if (PldFileW) return false;
  OpenPldFileWindow();
  FillFuses('1');
  return true;
}

void TPldFrame::ShowFuseWindow() {
  if (!PldFileW) return;
  // The geometry is set before the redraw; OpenPldFileWindow then only shows the existing window.
  PldFileW->FuseWidth = Width();
  PldFileW->FuseRows = Terms();
  PldFileW->ShowFuseMap();
  OpenPldFileWindow();
}

void TPldFrame::RunItems(const std::vector<RunStep>& steps, const QString& successText, const QString& noMapText) {
  // The map lives in the fuse window, not in the hex window the kit asks for.
  if (CheckBox3->isChecked() && CheckBox3->isEnabled() && !FuseWindowOpen()) {
    platform::ShowBox(noMapText.toStdString());
    return;
  }
  RunTable table;
  table.steps = steps;
  table.opener = PassOpener::None;
  table.repeat = false;
  table.successText = successText;
  Run(table);
}
