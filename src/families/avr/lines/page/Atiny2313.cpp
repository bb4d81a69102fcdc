/*
 * Sets up the ATtiny2313 window on the page frame. The constructor maps PagelLine to BS1 and
 * Bs2Line to XA1 and sets captions for 16 fuse, 8 lock and 3 extended-fuse boxes. It then disables
 * eight boxes, checks CheckBox17 and CheckBox18, and offers two frequencies. The row names its own
 * bitstream, which StartPackage loads. EnterProgramMode holds WR low until VPP is on and RESET is
 * set. LockAllowed refuses a lock when both CheckBox17 and CheckBox18 are clear.
 */
#include "families/avr/lines/page/Atiny2313.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <array>

#include "link/Ep3.h"
#include "link/UsbCmd.h"
#include "platform/Dialogs.h"

TAtiny2313x* Atiny2313x = nullptr;

BURNIX_FAMILY_WINDOW("ATTINY2313", TAtiny2313x)

namespace {

using Row = TAvrFrame::DeviceRow;
const std::array<Row, 2> kRows = {{
    {"Exit", 0, 0, 0, 0, 0, 0, {}, 0, 0},
    {"1: Atiny2313", 12000, 11, 30, 20, 0x7FF, 0x7F, {}, 0x3FFFFC00, 0, 4, 32, "Atiny2313dip20.bit"},
}};

}  // namespace

TAtiny2313x::TAtiny2313x(QWidget* parent) : TAvrPageFrame(parent) {
  Atiny2313x = this;
  setWindowTitle("Atiny2313");
  UseShortForm();
  PagelLine = AvrBits::LineBs1;
  Bs2Line = AvrBits::LineXa1;
  WriteDoneWaits = 2;
  WrHighBeforeFuses = true;
  EraseMessageFirst = false;
  SetFuseCaptions({"CKSEL0", "CKSEL1", "CKSEL2", "CKSEL3", "SUT0", "SUT1", "CKOUT", "CKDIV8", "RSTDISBL",
                   "BOTLEVELR0", "BOTLEVELR1", "BOTLEVELR2", "WDTON", "SPIEN", "EESAVE", "DWEN"});
  SetLockCaptions({"LB1", "LB2", "no used", "no used", "no used", "no used", "no used", "no used"});
  WithExtendedFuse("Ext Fuse(Checked=0)");
  SetExtendedCaptions({"SELFPRGEN", "no used", "no used"});
  for (int n : {19, 20, 21, 22, 23, 24, 26, 27}) Box(n)->setEnabled(false);
  CheckBox17->setChecked(true);
  CheckBox18->setChecked(true);
  // The chip has calibration bytes for 4 and 8 MHz only.
  OfferFrequencies({{"4MH", 0}, {"8MH", 1}}, "4MH");
  Texts.connected = nullptr;
  Texts.note = "File buffer addr%xh=EEPROM 0000h";
  Texts.blankError = "Not a balnk chip!";
  Texts.verifyStart = "Verfy...";
  Texts.programStart = "Programming Flash...";
  PageTexts.lockDone = nullptr;
  PageTexts.calibrationZero = "Calibration=0 !!!";
  InitDeviceTable();
}

TAtiny2313x::~TAtiny2313x() {
  if (Atiny2313x == this) Atiny2313x = nullptr;
}

void TAtiny2313x::InitDeviceTable() { Devices.Fill(kRows); }

void TAtiny2313x::StartPackage() {
  // A row with no bitstream name passes an empty name to LoadBitstream.
  OwnBitstream = Row().BitstreamName ? Row().BitstreamName : "";
  LoadBitstream(OwnBitstream);
}

int TAtiny2313x::EnterProgramMode() {
  using namespace AvrBits;
  if (!ContactCheck()) return 0;
  // Runs no placement check and makes no SetVcc call; GND and VCC are selected twice.
  for (int i = 0; i < 2; ++i) {
    Ep3->SelectGndPin(Row().GndPin);
    Ep3->SelectVccPin(Row().VccPin);
  }
  Ep3->Pause100us();
  ClearCtlLine(LineBusRead);
  UsbPut1(LineStep);
  // WR too is low here; it rises once VPP is on.
  for (int line : {LineBusRead, LineOe, LineWr, LineXtal1, LineXa0, LineXa1, LineReset, LineBs1, LineXa1, LineBs1})
    ClearCtlLine(line);
  Ep3->Pause100us();
  // RESET is still low when VPP goes on. RESET is set next, and WR rises 1 ms later, so WR comes
  // up only after both.
  Ep3->SelectVppPin(Row().ResetPin);
  UsbPut1(LineStep);
  SetCtlLine(LineReset);
  Ep3->Pause1ms();
  SetCtlLine(LineWr);
  UsbFlush();
  return 1;
}

bool TAtiny2313x::LockAllowed(std::uint8_t /*lock*/) {
  // Either box checked lets the lock through. The lock value itself is ignored, and with both
  // boxes clear the message shows and false is returned.
  if (CheckBox17->isChecked() || CheckBox18->isChecked()) return true;
  platform::ShowBox("LB0,LB1 ???");
  return false;
}
