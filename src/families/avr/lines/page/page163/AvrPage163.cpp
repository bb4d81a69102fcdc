/*
 * Holds the device table and the common behaviour of the ATmega161, 162 and 163 windows. The
 * constructor sets the base page frame's step and timing knobs and hides the calibration widgets;
 * InitDeviceTable loads the shared rows. WriteFuses asks the virtual FuseByteWrites for the bytes
 * to write and runs one programming sequence per entry, so a subclass adds a byte by overriding
 * that list. SecrityClick writes the lock byte taken from boxes 17 to 22. Place8515Package lets a
 * subclass refuse rows that are not on ground pin 20.
 */
#include "families/avr/lines/page/page163/AvrPage163.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <array>

#include "devicelist/Selection.h"
#include "link/Ep3.h"
#include "link/Place.h"
#include "link/UsbCmd.h"

using namespace AvrBits;

namespace {

using Row = TAvrFrame::DeviceRow;
// Row 0 is the exit entry. The 161 and 162 rows are identical apart from their names: ground 20,
// VCC 40, last flash byte 0x3FFF and last EEPROM byte 0x1FF. The 163 row uses pins 29, 30 and 31
// instead.
const std::array<Row, 4> kRows = {{
    {"Exit", 0, 0, 0, 0, 0, 0, {}, 0, 0},
    {"1: ATmega161 8kx16", 12000, 9, 40, 20, 0x3FFF, 0x1FF, {}, 0xFFFFFFFF, 0xFF, 0, 128},
    {"2: ATmega162 8kx16", 12000, 9, 40, 20, 0x3FFF, 0x1FF, {}, 0xFFFFFFFF, 0xFF, 0, 128},
    {"3: ATmega163 8kx16", 12000, 29, 30, 31, 0x3FFF, 0x1FF, {}, 0xFFFFFFFF, 0xFF, 0, 128},
}};

}  // namespace

TAvrPage163Frame::TAvrPage163Frame(QWidget* parent) : TAvrPageFrame(parent) {
  // TypeNum is only an alias for Edit7; the widget belongs to the base frame.
  TypeNum = Edit7;
  BusReadStep = true;
  StepEveryLine = true;
  FlushInReadWord = false;
  WriteDoneWaits = 2;
  EraseMessageFirst = false;
  IdWithoutCurrentCheck = false;
  ClockedEntry = false;
  Speed->show();
  Button1->setText("Run");
  GroupBox1->setTitle("Config Fuse(Cheoked=0)");
  GroupBox3->setTitle("Security Lock(Cheoked=0)");
  // No calibration byte in these windows.
  for (QWidget* w : std::initializer_list<QWidget*>{Label1, Edit1, RdCalibrate, Label2, ComboBox1, CheckBoxCalibrate})
    w->hide();
  CheckBoxCalibrate->setChecked(false);
  CheckBoxCalibrate->setEnabled(false);
  PageTexts.fuseRead = "Fuse low=%02x,Fuse Hi=%02x,Lock=%02x";
  PageTexts.fuseWritten = "OK!";
}

void TAvrPage163Frame::InitDeviceTable() { Devices.Fill(kRows); }

int TAvrPage163Frame::FlashPageWaits() const {
  // The fast wait applies only when Speed's current text equals this exact string; any other text
  // gives PageWaits.
  return Speed->currentText() == QString::fromUtf8("快速写") ? FastPageWaits : PageWaits;
}

std::vector<TAvrPage163Frame::FuseByteWrite> TAvrPage163Frame::FuseByteWrites(std::uint8_t low, std::uint8_t high,
                                                                              std::uint8_t /*extended*/) const {
  // The default list has two entries: low with neither BS line set and high with BS1 set. The
  // extended argument is never used here.
  return {{low, false, false}, {high, true, false}};
}

void TAvrPage163Frame::WriteFuses(std::uint8_t low, std::uint8_t high, std::uint8_t extended) {
  // When op converts to false, the function returns before any line is touched.
  Operation op(*this);
  if (!op) return;
  // Each byte with an entry of its own; a failed entry leaves the bytes before it written.
  for (const FuseByteWrite& f : FuseByteWrites(low, high, extended)) {
    // Guard is checked before every byte. A false result returns without op.Done, so the bytes
    // already sent stay written and no finished message is shown.
    if (!Guard()) return;
    SetMessage(PageTexts.lockStart);
    ClearCtlLine(LineBusRead);
    SetCtlLine(LineOe);
    LoadCommand(WriteFuse);
    LoadDataByte(f.value);
    // BS1 and BS2 choose which fuse byte the WriteFuse command reaches. When BS2 is set, BS1 is
    // forced low, as for the ATmega162 entry {extended, false, true}.
    if (f.bs2) {
      ClearCtlLine(LineBs1);
      SetCtlLine(Bs2Line);
    } else {
      ClearCtlLine(Bs2Line);
      f.bs1 ? SetCtlLine(LineBs1) : ClearCtlLine(LineBs1);
    }
    WrPulse();
    WaitWriteDone();
    ClearCtlLine(LineOe);
    // Supplies are switched off after every byte rather than once after the loop.
    SuppliesOff();
  }
  op.Done(PageTexts.fuseWritten);
}

void TAvrPage163Frame::SecrityClick() {
  // The lock byte is read from the boxes before the operation starts, so box changes made during
  // the write do not affect it.
  const std::uint8_t lock = BoxByte(17, 6);
  Operation op(*this);
  if (!op || !Guard() || !Guard()) return;
  SetMessage(PageTexts.lockStart);
  SetCtlLine(LineOe);
  ClearCtlLine(LineBs1);
  LoadCommand(WriteLock);
  LoadDataByte(lock);
  WrPulse();
  WaitWriteDone();
  SetMessage(PageTexts.lockWritten);
  SuppliesOff();
  op.Done(PageTexts.lockDone);
}

bool TAvrPage163Frame::Place8515Package() {
  // A row that sits in another place (the ATmega163's) would be worked with
  // pins that are not its own.
  if (Row().GndPin != 20) {
    RefuseStart(QString::fromUtf8(Row().Name) + ": not a device of this window!");
    // With OwnBitstream cleared, a refused row leaves no design name behind for a later load.
    OwnBitstream.clear();
    return false;
  }
  UseAt90s8515Place();
  return true;
}
