/*
 * Drives AT8xC5xWD-type parts through the frame's parallel-mode helpers, with the code size taken
 * from the device entry rather than from a table. AdaptRow sizes the single row before any walk
 * runs. EnterProgramMode checks contacts and power-cycles the chip, and most handlers call it
 * first. ReadLockBits is the common judge: erase passes only when it returns 0, blank refuses a
 * chip with any lock bit set, and security passes only on a positive field. The Speed group sets
 * the strobe count used by ProgramByte.
 */
#include "families/mcs51/At89c5wd.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <array>

#include "buffer/DataBuffer.h"
#include "devicelist/RadioGroup.h"
#include "devicelist/Selection.h"
#include "devicelist/TypeDlg.h"
#include "link/Ep3.h"
#include "link/LinkGlobals.h"
#include "link/UsbCmd.h"
#include "protocol/CommandBytes.h"

TAt89c5xwd* At89c5xwd = nullptr;

BURNIX_FAMILY_WINDOW("P89C5WD", TAt89c5xwd)

namespace {

namespace at89c5wd {
// The single row's last address 0x4fff is a placeholder that AdaptRow overwrites from "fla="
// before any walk.
const std::array<TMcs51Frame::DeviceRow, 1> kRows = {{{"0: AT89/87", {12, 19, 1}, 0x4fff, 0}}};
}  // namespace at89c5wd

// The largest code size the address pins reach (A0..A14).
constexpr int kMaxCode = 0x8000;

}  // namespace

TAt89c5xwd::TAt89c5xwd(QWidget* parent) : TMcs51Frame(parent) {
  At89c5xwd = this;
  setWindowTitle("AT8xc5xWD");
  TestsPackage = false;
  AddressPins = {21, 22, 23, 24, 25, 26, 14};
  Texts.blankError = "Not blank!";
  Texts.verifyError = "%04x:Error at file=%02x,device=%02x";
  Texts.runDone = "Achieved";
  Erase->setEnabled(true);
  SetChoices(RadioGroup1, "Protect mode", {"1 No MOVC", "2 + No read", "3 + No ext code "}, 1);
  Speed = new TRadioGroup("Speed", 2, this);
  SetChoices(Speed, "Speed", {"Normal", "Slow"}, 0);
  AddOptionGroup(Speed);
  InitDeviceTable();
}

TAt89c5xwd::~TAt89c5xwd() {
  if (At89c5xwd == this) At89c5xwd = nullptr;
}

void TAt89c5xwd::InitDeviceTable() { Devices.Fill(at89c5wd::kRows, 0); }

// Index 0 is always chosen, since the table holds one row.
bool TAt89c5xwd::AdaptRow() {
  SelectedDeviceIndex = 0;
  // The code size sets every walk: an entry without it names no device.
  const int size = TTypeDlg::DevParam("fla=");
  if (size < 1 || size > kMaxCode) {
    SetMessage(QString("fla=%1 out of range (1 to %2)!").arg(size).arg(kMaxCode));
    return false;
  }
  // The entry gives a size and the row holds an inclusive last address, so "fla=" of 0x2000
  // becomes 0x1FFF.
  Devices.At(0).LastAddress = size - 1;
  Devices.At(0).Otp = TTypeDlg::DevParam("otp=");
  return true;
}

// VPP is raised to 12 V only after Vcc is set and 100 ms have passed.
void TAt89c5xwd::StartLevels() {
  Ep3->SelectGndPin(SocketGndPin);
  Ep3->SetVcc(5000);
  Ep3->Pause100ms();
  Ep3->SetVpp(12000);
}

int TAt89c5xwd::EnterProgramMode() {
  // When the contact check fails, 0 is returned before any supply pin is switched.
  if (!ContactCheck()) return 0;
  // A power cycle of the chip.
  Ep3->SelectVccPin(0);
  Ep3->PinLow(SocketVccPin);
  Ep3->SelectVccPin(SocketVccPin);
  ClockChip();
  return 1;
}

// The power cycle in EnterProgramMode comes first, so the read sees a freshly reset chip.
int TAt89c5xwd::ReadLockBits() {
  if (!EnterProgramMode()) return -1;
  Ep3->SetBusMode(7);
  SetAddress(0);
  SetMode(ReadLockBitsMode);
  if (!ReadChip256(UsbReply)) return -1;
  Ep3->SelectVccPin(0);
  // Only bits 2..4 of the first reply byte form the field, for example 0xFF gives 0x1C. Vcc is
  // switched off on success only; the -1 path returns with Vcc still selected.
  return UsbReply[0] & 0x1C;
}

void TAt89c5xwd::IDClick() {
  Operation op(*this);
  if (!op || !EnterProgramMode()) return;
  Ep3->SetBusMode(7);
  SetMode(at89flash::ReadSignature);
  if (!ReadSignaturePages()) return;
  Ep3->SelectVccPin(0);
  SetMessage(QString::asprintf("MFG = %02x,%02x,%02x", ReadIdBytes[0], ReadIdBytes[1], ReadIdBytes[2]));
}

// The count passed on is 2 for Normal (index 0) and 4 for Slow (index 1), each step using the 100
// us pause.
void TAt89c5xwd::ProgramByte(std::uint8_t data) {
  StrobeFlashByte(data, 2 * (Speed->ItemIndex() + 1), TEp3::Pause100us);
}

void TAt89c5xwd::WriteClick() {
  Operation op(*this);
  if (!op || !NeedBufferWindow()) return;
  SetMessage("Programming...");
  if (!EnterProgramMode()) return;
  SetBusWithXtal(15);
  Ep3->SetPinControl(10, 1);
  IdleControlPins();
  SetMode(at89flash::ProgramCode);
  UsbFlush();
  Ep3->SelectVppPin(SocketVppPin);
  // This check runs after VPP reaches the socket and before the first byte is strobed.
  if (!Ep3->CheckCurrent()) return;
  ProgramBlocks();
  SuppliesOff();
  SetMessage("OK");
}

void TAt89c5xwd::EraseClick() {
  Operation op(*this);
  // The erase puts the high voltage on the chip: only on a chip that sits well.
  if (!op || !ErasableRow() || !ContactCheck()) return;
  // Reads and shows the signature before the erase, and this message is then replaced by
  // "Erase...".
  IDClick();
  SetMessage("Erase...");
  Ep3->SetBusMode(15);
  SetMode(at89flash::ChipErase);
  // Each of the two cycles puts HV on pin 40, applies VPP, gives one PROG pulse, holds for 200 ms,
  // and then drops HV again.
  for (int cycle = 0; cycle < 2; ++cycle) {
    Ep3->SelectHvPin(HvPin);
    Ep3->Pause10ms();
    Ep3->SelectVppPin(SocketVppPin);
    Ep3->PinLow(ProgPin);
    Ep3->PinHigh(ProgPin);
    Ep3->Pause100ms();
    Ep3->Pause100ms();
    UsbFlush();
    Ep3->SetControl18(SocketVppPin);
    Ep3->SelectHvPin(0);
  }
  // A chip that could not be read back is no erased chip.
  if (ReadLockBits() != 0) {
    OpAbort = 1;
    SetMessage("Error!");
    return;
  }
  OpAbort = 0;
  SetMessage("OK");
}

void TAt89c5xwd::BlankClick() {
  Operation op(*this);
  if (!op) return;
  // A result of -1 ends silently. Any nonzero field means the chip was never erased, so the code
  // walk is skipped.
  const int locks = ReadLockBits();
  if (locks < 0) return;
  if (locks != 0) {
    OpAbort = 1;
    SetMessage("Not blank device!");
    return;
  }
  if (!EnterProgramMode()) return;
  SetMessage("Blank...");
  EnterReadMode(at89flash::ReadCode);
  if (!BlankBlocks()) return;
  WalkPassed(Texts.blankDone);
}

void TAt89c5xwd::VerifyClick() {
  VerifyFlash([this] { return EnterProgramMode() != 0; });
}

void TAt89c5xwd::ReadRom() {
  Operation op(*this);
  if (!op || !EnterProgramMode()) return;
  SetMessage("Reading...");
  EnterReadMode(at89flash::ReadCode);
  if (!Ep3->CheckCurrent()) return;
  ReadBlocks();
}

// Unlike the AT89S5x version, this method makes no current check and returns nothing, so every
// requested bit is strobed.
void TAt89c5xwd::ProgramLockBit(int lockBit) {
  SetLockBitPins(lockBit);
  Ep3->SelectVppPin(SocketVppPin);
  Ep3->Pause10ms();
  Ep3->PinLow(ProgPin);
  Ep3->Pause100us();
  Ep3->PinHigh(ProgPin);
  Ep3->Pause10ms();
  Ep3->SelectVppPin(0);
}

void TAt89c5xwd::SecrityClick() {
  Operation op(*this);
  if (!op) return;
  SetMessage("Security...");
  Ep3->SelectHvPin(HvPin);
  Ep3->SetBusMode(15);
  SetAddress(0);
  Ep3->PinHigh(27);
  Ep3->PinHigh(13);
  // The radio index chooses how many bits are written: index 1 ("2 + No read") gives count 2, so
  // lock bits 0 and 1 are programmed.
  const int count = RadioGroup1->ItemIndex() + 1;
  for (int i = 0; i < count && i < 3; ++i) ProgramLockBit(i);
  Ep3->SelectHvPin(0);
  // Success means that at least one lock bit reads back as programmed. Both -1 (no read) and 0 are
  // reported as a lock error.
  if (ReadLockBits() > 0) {
    OpAbort = 0;
    SetMessage("OK");
    return;
  }
  OpAbort = 1;
  SetMessage("Lock error!");
}
