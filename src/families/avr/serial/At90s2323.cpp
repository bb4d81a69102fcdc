/*
 * Builds the AT90S2323 and 2343 window on the serial SPI frame, with its captions, Run check boxes
 * and an extra Rst button. The table pairs each device row with the caption of the second fuse
 * box. InitDeviceTable strips the captions off to fill the device list. StartPackage loads
 * "at90s2323.bit", sends the engine set-up, then puts the current row's caption on CheckBox2. The
 * set-up is sent again after every bitstream reload. WriteFuseByte passes only bit 0 of its byte
 * to the chip.
 */
#include "families/avr/serial/At90s2323.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <array>

#include "link/Ep3.h"
#include "link/UsbCmd.h"
#include "protocol/CommandBytes.h"

// Set by the constructor; the destructor clears it only while it still points at the instance
// being destroyed.
TAt90s2323x* At90s2323x = nullptr;

BURNIX_FAMILY_WINDOW("AT90S2323", TAt90s2323x)

namespace {

// A device row with the caption its second fuse box takes; entries follow the device list's order.
struct Row2323 {
  TAvrFrame::DeviceRow row;
  const char* fuseCaption;
};
// The 8-pin chip in socket pins 17 to 24: VCC 24, GND 20.
const std::array<Row2323, 3> kRows = {{
    {{"Exit", 0, 0, 0, 0, 0, 0, {}, 0, 0, 0, 0, nullptr, 0}, ""},
    {{"1: AT90S2323", 0, 0, 24, 20, 0x7FF, 0x7F, {}, 0, 0, 0, 0, nullptr, 6}, "FSTRT"},
    {{"2: AT90S2343", 0, 0, 24, 20, 0x7FF, 0x7F, {}, 0, 0, 0, 0, nullptr, 6}, "RCEN"},
}};

// The same value goes to both set-up commands. StartPackage and AfterBitstreamReload each send
// them after a load of the design.
void EngineSetup() {
  UsbPut2(SerialBits::EngineSetup1, SerialBits::EngineSetupValue);
  UsbPut2(SerialBits::EngineSetup2, SerialBits::EngineSetupValue);
}

}  // namespace

TAt90s2323x::TAt90s2323x(QWidget* parent) : TAvrSpiFrame(parent) {
  At90s2323x = this;
  setWindowTitle("AT90s2333");
  Msg->setText("提示信息");
  Edit6->setText("地址");
  Edit7->setText("型号");
  Note->setText("文件缓冲区nnnnh=数据(EEPROM)0000h");
  Read1->setText("读程序");
  Blank->setText("检查空片");
  Erase->setText("擦 除");
  Verify->setText("校 对");
  Write->setText("写程序");
  Secrity->setText("加 密");
  ReadFuse->setText("读Fuse ");
  WtFuse->setText("写Fuse");
  RdData->setText("读数据");
  WrData->setText("写数据");
  Button2->setText("读厂家ID");
  CancelBtn->setText("退 出");
  GroupBox2->setTitle("组合操作");
  Button1->setText("自 动");
  const char* runCaptions[] = {"擦除", "检查空片", "写程序", "校对", "写数据", "写Fuse", "加密"};
  QCheckBox* runBoxes[] = {CheckBoxErase, CheckBoxBlank, CheckBoxWrite, CheckBoxVer, CheckBoxrWrData, CheckBoxFuse,
                           CheckBoxConfig};
  for (int i = 0; i < 7; ++i) runBoxes[i]->setText(QString::fromUtf8(runCaptions[i]));
  GroupBox1->setTitle("Fuse(打勾编程为0)");
  // SPIEN is shown only: serial mode cannot change it, and no write sends it.
  AddFuseBox(1, "SPIEN (只可以读)", Fuses, -1);
  CheckBox1->setChecked(true);
  CheckBox1->setEnabled(false);
  AddFuseBox(2, "RCEN", Fuses, 0);
  GroupBox3->setTitle("加密位Lock(打勾编程为0)");
  // The lock boxes and the fuse boxes are filled from bits of the same read byte.
  ReadBits = {{Lb1, 7}, {Lb2, 6}, {CheckBox1, 5}, {CheckBox2, 0}};
  SetSpeedItems("快速写", {"快速写", "慢速写", " "});
  SlowText = "慢速写";
  NoDeviceText = "没有器件或者是坏的器件!";
  EepromFlushEvery = 16;
  Button3 = new QPushButton("Rst", this);
  AddOption(Button3);
  connect(Button3, &QPushButton::clicked, this, [this] { Button3Click(); });

  Texts.notConnected = "通讯失败!";
  Texts.note = "文件缓冲区%xh=数据(EEPROM)0000h";
  Texts.readStart = "读...";
  Texts.blankStart = "检查...";
  Texts.blankError = "器件不空!";
  Texts.verifyStart = "校对...";
  Texts.verifyError = "校对出错！";
  Texts.verifyDone = "正确!";
  Texts.programStart = "写...";
  Texts.eraseStart = "擦除...";
  Texts.eraseDone = "OK";
  Texts.readDataStart = "读EEPROM...";
  Texts.writeDataStart = "写EEPROM...";
  Texts.runDone = "正常结束";
  InitDeviceTable();
}

TAt90s2323x::~TAt90s2323x() {
  if (At90s2323x == this) At90s2323x = nullptr;
}

void TAt90s2323x::InitDeviceTable() {
  std::array<DeviceRow, kRows.size()> rows;
  // Only the DeviceRow part is copied for Fill; the captions stay in kRows, where StartPackage
  // reads them.
  for (std::size_t i = 0; i < kRows.size(); ++i) rows[i] = kRows[i].row;
  Devices.Fill(rows);
}

void TAt90s2323x::StartPackage() {
  OwnBitstream = "at90s2323.bit";
  LoadBitstream(OwnBitstream);
  // The set-up belongs to this design: it follows the load, never precedes it.
  EngineSetup();
  // CurrentRow is used directly as the kRows index, so the table and the device list must keep the
  // same order; for example, row 2 gives CheckBox2 the caption "RCEN".
  CheckBox2->setText(QString::fromUtf8(kRows[static_cast<std::size_t>(CurrentRow())].fuseCaption));
}

void TAt90s2323x::AfterBitstreamReload() {
  // The set-up goes out before the base reload handling runs, keeping the same load-then-set-up
  // order as StartPackage.
  EngineSetup();
  TAvrSpiFrame::AfterBitstreamReload();
}

// Only bit 0 of fuse reaches the instruction: a byte with bit 0 set gives 0xBE | 1 = 0xBF, and any
// other byte gives 0xBE.
void TAt90s2323x::WriteFuseByte(std::uint8_t fuse) { Instruction(0xAC, 0xBE | (fuse & 0x01), 0x00, 0x00); }

void TAt90s2323x::Button3Click() {
  Operation op(*this);
  if (!op) return;
  // The button runs the entry, then sets VCC selection to 0 and flushes; no read or write follows.
  EnterProgramMode();
  Ep3->SelectVccPin(0);
  UsbFlush();
}
