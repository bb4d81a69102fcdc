/*
 * Fits the shared RD2 frame to Atmel's 89C51RA2 to RD2. The constructor sets the flags and texts
 * the frame reads, such as the keyed power-up and two commit pulses per page, and relabels its
 * buttons. It also adds an eight-bit HSB group. The overrides supply the frame's hooks: an erase
 * that loads a page of 0xFF first, the HSB write through the row load, the six-byte extra-row
 * write and the set-up for reading the HSB.
 */
#include "families/mcs51/rd2/At89c51rd2.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>
#include <array>

#include "devicelist/TypeDlg.h"
#include "link/Ep3.h"
#include "link/UsbCmd.h"

TAt89c51rd2x* At89c51rd2x = nullptr;

BURNIX_FAMILY_WINDOW("AT89C51RD2", TAt89c51rd2x)

TAt89c51rd2x::TAt89c51rd2x(QWidget* parent) : TRd2Frame(parent) {
  At89c51rd2x = this;
  setWindowTitle("ATMEL_RD2");
  NotConnectedText = QString::fromUtf8("通讯失败!");
  // Power-up sends the key byte each time, and each page gets two commit pulses.
  KeyedPowerUp = true;
  CommitPulses = 2;
  ReadText = "Read code...";
  ProgramText = "Programming...";
  SecurityText = nullptr;
  IdText = nullptr;
  IdShownText = "MFG: %02x,%02x,%02x,%02x";
  Texts.blankError = "Not blank!";
  Texts.verifyError = "%04x:Error! (file=%02x,chip=%02x)";
  Texts.runDone = "OK!";
  CancelBtn->hide();
  RdIDSub->hide();
  // MFG is the ID button itself, and its slot calls IDClick.
  btnMFG1 = ID;
  Erase->setText("Erease");
  Secrity->setText("Write");
  RdSec->setText("Read");
  WrConfig->setText("Write");
  ReadXAF->setText("Read");
  SoftRegGroup->setTitle("Soft Reg");
  // Each box is paired with its bit position in the HSB, from 0 to 7.
  AddHsbGroup("HSB", {{"LB0(No ext movc)", 0},
                      {"LB1(加密)", 1},
                      {"LB2(ExtCode)", 2},
                      {"XRAM(Enable/Dis)", 3},
                      {"No used", 4},
                      {"OSC", 5},
                      {"BLJB", 6},
                      {"X2 (12/6 colock)", 7}});
  InitDeviceTable();
}

TAt89c51rd2x::~TAt89c51rd2x() {
  if (At89c51rd2x == this) At89c51rd2x = nullptr;
}

void TAt89c51rd2x::StartControls() {
  TRd2Frame::StartControls();
  // Only parts whose HSB has the oscillator bit offer it.
  CheckBox6->setEnabled(TTypeDlg::DevParam("osc=") != 0);
}

void TAt89c51rd2x::EraseSequence() {
  // The erase takes effect through a loaded page: one of 0xFF at address 0.
  static constexpr auto kErased = [] {
    std::array<std::uint8_t, PageSize> page{};
    page.fill(0xFF);
    return page;
  }();
  // PROG goes high before the unlock, and the page load precedes the erase mode and its long
  // pulse.
  Ep3->PinHigh(ProgPin);
  WriteUnlock();
  SetModePins(PageLoadPattern);
  LoadBytes(kErased.data(), PageSize);
  SetModePins(ErasePattern);
  LongProgPulse();
}

void TAt89c51rd2x::WriteHsb(std::uint8_t hsb) {
  // The byte is written in HSB mode and then committed with one pulse in row-load mode.
  SetModePins(HsbWritePattern);
  ProgramByte(hsb);
  SetModePins(RowLoadPattern);
  CommitPulse();
}

// Loads the first RowBytes (6) bytes of UsbReply into the page and commits them in row-commit
// mode.
void TAt89c51rd2x::WriteRow() {
  EnterProgramMode();
  Ep3->SetBusMode(15);
  SetAddress(0);
  WriteUnlock();
  SetModePins(PageLoadPattern);
  LoadBytes(UsbReply, RowBytes);
  SetModePins(RowCommitPattern);
  CommitPage();
}

// Pin 28 goes low and bus mode 7 makes the data port an input for the read at address 0.
void TAt89c51rd2x::HsbReadSetUp() {
  SetModePins(SecuReadPattern);
  Ep3->PinLow(28);
  Ep3->SetBusMode(7);
  SetAddress(0);
}
