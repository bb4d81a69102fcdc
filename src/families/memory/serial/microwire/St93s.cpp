/*
 * Runs the 93S46, 93S56 and 93S66 on the Microwire frame with its own bitstream, hidden speed and
 * erase controls, and four extra buttons. Only Erase and Read Protect of those buttons are
 * connected. StartParameters must succeed before work. WriteWord then raises the org line around
 * each word frame and waits WriteDelayCount milliseconds. Erase and the protect-register read
 * build their frames by hand on the same row pins. Run keeps the frame's table but does only Write
 * and Verify.
 */
#include "families/memory/serial/microwire/St93s.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPushButton>

#include "devicelist/RadioGroup.h"
#include "families/kit/DeviceParams.h"
#include "link/Ep3.h"
#include "link/UsbCmd.h"

BURNIX_FAMILY_WINDOW("ST93S", TSt93sxx)

namespace {
namespace st93s {
const std::array<MicrowireRow, 4> kRows = {{
    MicrowireExitRow,
    {.Name = "1: 93S46    64x16", .AddressBits = 6, .DataBits = 16, .LastAddress = 127},
    {.Name = "2: 93S56  128x16", .AddressBits = 8, .DataBits = 16, .LastAddress = 255},
    {.Name = "3: 93S66    256x16", .AddressBits = 8, .DataBits = 16, .LastAddress = 511},
}};
}  // namespace st93s
}  // namespace

TSt93sxx::TSt93sxx(QWidget* parent) : TMicrowireFrame(parent) {
  setWindowTitle("");
  OwnBitstream = "p93cxxx.bit";
  RowCountsBytes = true;
  Start.connectedText.clear();
  Speed->hide();
  Erase->hide();
  CheckBox1->hide();
  CheckBox2->hide();
  CheckBox1->setChecked(false);
  CheckBox2->setChecked(false);
  Button4 = new QPushButton("Erase", ExtraRow);
  Button5 = new QPushButton("Read Protect", ExtraRow);
  Button2 = new QPushButton("Protect", ExtraRow);
  Button3 = new QPushButton("Unprotect", ExtraRow);
  for (QPushButton* b : {Button4, Button5, Button2, Button3}) ExtraLayout->addWidget(b);
  Button2->setEnabled(false);
  Button3->setEnabled(false);
  connect(Button4, &QPushButton::clicked, this, &TSt93sxx::Button4Click);
  connect(Button5, &QPushButton::clicked, this, &TSt93sxx::Button5Click);
  Texts.verifyError = "error!";
  Texts.blankError = "Not a blank chip!";
  Texts.runDone = "正常结束";
  InitDeviceTable();
}

void TSt93sxx::InitDeviceTable() { Devices.Fill(st93s::kRows); }

bool TSt93sxx::StartParameters() {
  ParamReader p(*this);
  // The && stops at the first key that fails, so wrt= is not read when vcc= is refused.
  return p.Level("vcc=", 5000, 1800, 6500, VccLevel) && p.Timing("wrt=", 10, 1, 1000, WriteDelayCount);
}

bool TSt93sxx::EnterProgramMode() {
  const MicrowireRow& r = Row();
  // All pins start high. SK, CS, ORG and the aux line are then brought low before ground and VCC
  // are selected, so the chip powers up with CS low.
  Ep3->SetAllPins(1);
  Ep3->SetPinControl(r.DiPin, 0);
  Ep3->SetPinControl(r.DoPin, 1);
  Ep3->PinLow(r.AuxPin);
  Ep3->PinLow(r.SkPin);
  Ep3->PinLow(r.CsPin);
  Ep3->PinLow(r.OrgPin);
  Ep3->SelectGndPin(r.GndPin);
  Ep3->SelectVccPin(r.VccPin);
  UsbFlush();
  return true;
}

// The write line (pin 6) is high only around the write frame.
void TSt93sxx::WriteWord(int address, unsigned data) {
  const MicrowireRow& r = Row();
  Ep3->PinHigh(r.OrgPin);
  OpenWordFrame(5, address);
  ShiftOut(Bus(), data, 16);
  Ep3->PinLow(r.CsPin);
  Ep3->PinLow(r.OrgPin);
  // Waits WriteDelayCount pauses of 1 ms each before the flush; with the default of 10 that is 10
  // ms per word.
  for (int i = WriteDelayCount; i > 0; --i) Ep3->Pause1ms();
  UsbFlush();
}

// Erase writes all ones to every word (WRAL).
void TSt93sxx::Button4Click() {
  Operation op(*this);
  if (!BeginOperation(op, "Erase...")) return;
  const MicrowireRow& r = Row();
  Ep3->PinHigh(r.CsPin);
  WriteEnable();
  Ep3->PinHigh(r.OrgPin);
  Ep3->PinHigh(r.CsPin);
  SendOpcode(4);
  // The address field carries 01 in its top two bits and zeros below it: 0x10 over 6 bits and 0x40
  // over 8 bits. The table's rows have only 6 or 8 address bits.
  ShiftOut(Bus(), r.AddressBits == 6 ? 0x10 : 0x40, r.AddressBits);
  ShiftOut(Bus(), 0xFFFF, 16);
  Ep3->PinLow(r.OrgPin);
  Ep3->PinLow(r.CsPin);
  WriteDisable();
  // Ten pauses of 100 ms give the erase one second before power goes off.
  for (int i = 0; i < 10; ++i) Ep3->Pause100ms();
  UsbFlush();
  PowerDown();
  op.Done("OK");
}

// The protect register answers a READ while pin 7 is high; its high byte is shown.
void TSt93sxx::Button5Click() {
  Operation op(*this);
  if (!op || !op.PowerUp([this] { EnterProgramMode(); })) return;
  // Raising the aux line after power-up makes the next READ at 0xFF answer from the protect
  // register. A reply of 0xA5FF shows as Register=00a5.
  Ep3->PinHigh(Row().AuxPin);
  const unsigned word = ReadWord(0xFF);
  PowerDown();
  op.Done(QString::asprintf("Register=%04x", word >> 8));
}

RunTable TSt93sxx::RunItems() {
  // Starts from the frame's table and replaces only its steps, so Run programs and then verifies,
  // each step gated by its check box.
  RunTable run = TMicrowireFrame::RunItems();
  run.steps = {{.box = CheckBox3, .run = [this] { WriteClick(); }},
               {.box = CheckBox4, .run = [this] { VerifyClick(); }}};
  return run;
}
