/*
 * Provides the shared window for the LPC in-circuit families. The constructor builds a Config
 * group of eight UCFG1 boxes and a two-column hex grid. The subclass then creates its buttons with
 * AddButton, calls BuildRunGroup and finally LayOut, which places GroupBox1 and GroupBox2 and so
 * needs both built. Helpers parse the grid, read the ID or configuration bytes through the
 * subclass's ReadConfigBytes, which leaves them in UsbReply, and format messages.
 */
#include "families/mcs51/lpcicp/LpcIcpFrame.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "app/MainForm.h"
#include "buffer/FileWin.h"
#include "devicelist/Selection.h"
#include "link/Ep3.h"
#include "link/UsbCmd.h"
#include "protocol/LpcIcpBits.h"
#include "platform/Dialogs.h"

namespace {
const char* const IdText = "ID: %02x,%02x,%02x";
const char* const SignaturesText = "R=(%02x,%02x,%02x)  S=(%02x,%02x,%02x)";
// %1 is the row name and %2 the cell text, both filled by GridBytes.
const char* const BadCellText = "%1: \"%2\" is not a hex byte! Nothing written.";
}  // namespace

TLpcIcpFrame::TLpcIcpFrame(QWidget* parent, const char* gridLabel, const std::vector<const char*>& gridNames,
                           std::uint8_t startUcfg1)
    : TFamilyWindow(parent) {
  AddressFormat = "%04x";
  CancelBtn->hide();
  Msg->clear();
  Edit6->clear();
  Edit7->clear();
  GroupBox2 = new QGroupBox("Config", this);
  auto* column = new QVBoxLayout(GroupBox2);
  Label1 = new QLabel("UCFG1(Checked=1):", GroupBox2);
  column->addWidget(Label1);
  const std::array<const char*, 8> captions{"FOSC0", "FOSC1", "FOSC2", "-", "WDSE", "BOE", "RPE", "WDTE"};
  const std::array<QCheckBox**, 8> boxes{&CheckBox1, &CheckBox2, &CheckBox3, &CheckBox4,
                                         &CheckBox5, &CheckBox6, &CheckBox7, &CheckBox8};
  // Box i stands for bit i of UCFG1 and starts from the same bit of startUcfg1: 0x03 ticks FOSC0
  // and FOSC1 only.
  for (std::size_t bit = 0; bit < boxes.size(); ++bit) {
    *boxes[bit] = new QCheckBox(captions[bit], GroupBox2);
    (*boxes[bit])->setChecked((startUcfg1 >> bit & 1) != 0);
    column->addWidget(*boxes[bit]);
  }
  Label2 = new QLabel(gridLabel, GroupBox2);
  column->addWidget(Label2);
  const int rows = static_cast<int>(gridNames.size());
  StringGrid1 = new QTableWidget(rows, 2, GroupBox2);
  StringGrid1->horizontalHeader()->hide();
  StringGrid1->verticalHeader()->hide();
  for (int r = 0; r < rows; ++r) {
    auto* name = new QTableWidgetItem(gridNames[static_cast<std::size_t>(r)]);
    // Name cells get only ItemIsEnabled, so they cannot be selected or edited; value cells start
    // as "00".
    name->setFlags(Qt::ItemIsEnabled);
    StringGrid1->setItem(r, 0, name);
    StringGrid1->setItem(r, 1, new QTableWidgetItem("00"));
  }
  column->addWidget(StringGrid1);
}

TLpcIcpFrame::~TLpcIcpFrame() = default;

void TLpcIcpFrame::BuildRunGroup(const char* title, const std::vector<QCheckBox**>& boxes,
                                 const std::vector<const char*>& captions, const std::function<void()>& run) {
  GroupBox1 = new QGroupBox(title, this);
  auto* column = new QVBoxLayout(GroupBox1);
  // Each new box is stored through the caller's pointer into its member, and every run item starts
  // ticked.
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    *boxes[i] = new QCheckBox(captions[i], GroupBox1);
    (*boxes[i])->setChecked(true);
    column->addWidget(*boxes[i]);
  }
  Button1 = new QPushButton("Run", GroupBox1);
  column->addWidget(Button1);
  // run is copied into the lambda, so the caller's function object need not outlive this call.
  connect(Button1, &QPushButton::clicked, this, [run] { run(); });
}

QPushButton* TLpcIcpFrame::AddButton(const QString& caption, const std::function<void()>& handler) {
  auto* button = new QPushButton(caption, this);
  // The button is created unplaced; LayOut puts it in the grid.
  connect(button, &QPushButton::clicked, this, [handler] { handler(); });
  return button;
}

void TLpcIcpFrame::LayOut(const std::vector<QPushButton*>& column) {
  auto* grid = new QGridLayout(this);
  int row = 0;
  for (QPushButton* b : column) grid->addWidget(b, row++, 0);
  // The two groups span every button row in columns 1 and 2. With nine buttons, rows 0 to 8 hold
  // the buttons, Edit7 takes row 9, Edit6 and Msg row 10, and RdBar row 11.
  grid->addWidget(GroupBox1, 0, 1, row, 1);
  grid->addWidget(GroupBox2, 0, 2, row, 1);
  grid->addWidget(Edit7, row++, 0, 1, 3);
  grid->addWidget(Edit6, row, 0);
  grid->addWidget(Msg, row++, 1, 1, 2);
  grid->addWidget(RdBar, row, 0, 1, 3);
  grid->setSizeConstraint(QLayout::SetFixedSize);
}

bool TLpcIcpFrame::Confirmed(const char* question) {
  // Only Yes returns true; any other answer counts as No.
  return platform::Dialogs().MessageDlg(question, platform::DlgType::Confirmation, platform::mbYes | platform::mbNo) ==
         platform::mrYes;
}

std::array<QCheckBox*, 8> TLpcIcpFrame::Ucfg1Boxes() const {
  return {CheckBox1, CheckBox2, CheckBox3, CheckBox4, CheckBox5, CheckBox6, CheckBox7, CheckBox8};
}

// Each checked box i sets bit i: FOSC0, FOSC1 and WDTE ticked give 83h.
std::uint8_t TLpcIcpFrame::Ucfg1FromBoxes() const {
  unsigned value = 0;
  const auto boxes = Ucfg1Boxes();
  for (std::size_t bit = 0; bit < boxes.size(); ++bit)
    if (boxes[bit]->isChecked()) value |= 1u << bit;
  return static_cast<std::uint8_t>(value);
}

// Leading and trailing blanks are dropped, then up to two leading hex digits are taken, stopping
// at the first non-hex character. " 1F " gives 1Fh and "7G" gives 07h. An empty text or a non-hex
// start returns false and leaves value untouched.
bool TLpcIcpFrame::ParseHexByte(const QString& text, std::uint8_t& value) {
  const QString t = text.trimmed();
  int digits = 0;
  unsigned v = 0;
  for (; digits < 2 && digits < t.size(); ++digits) {
    bool ok = false;
    const unsigned d = QString(t[digits]).toUInt(&ok, 16);
    if (!ok) break;
    v = v * 16 + d;
  }
  if (digits == 0) return false;
  value = static_cast<std::uint8_t>(v);
  return true;
}

bool TLpcIcpFrame::GridBytes(std::vector<std::uint8_t>& bytes) {
  bytes.clear();
  // One byte per row, in row order. The first bad cell stops the loop with bytes holding only the
  // rows before it, and the message names that row.
  for (int r = 0; r < StringGrid1->rowCount(); ++r) {
    const QString name = StringGrid1->item(r, 0)->text();
    const QString cell = StringGrid1->item(r, 1)->text();
    std::uint8_t v = 0;
    if (!ParseHexByte(cell, v)) {
      SetMessage(QString(BadCellText).arg(name, cell));
      OpAbort = 1;
      return false;
    }
    bytes.push_back(v);
  }
  return true;
}

void TLpcIcpFrame::ShowStarted() {
  Edit7->setText(QString::fromStdString(DeviceTitle));
  SetMessage("OK ");
  // With a main form a new file is opened there; otherwise a buffer window is opened directly.
  if (MainForm)
    MainForm->FileNew();
  else
    OpenBufferWindow(false);
  show();
  raise();
}

void TLpcIcpFrame::SizeBufferWindow() {
  if (!FileWin) return;
  FileWin->SetLastAddress(LastAddress);
  FileWin->ShowBuffer();
}

bool TLpcIcpFrame::BufferWindowOpen() {
  if (FileWin) return true;
  // Without an open buffer window a box is shown and OpAbort set, so write handlers stop before
  // any Operation.
  platform::ShowBox("必须打开文件才能执行写操作！");
  OpAbort = 1;
  return false;
}

bool TLpcIcpFrame::ReadId() {
  Operation op(*this);
  // The contact check runs only when the subclass asks for it. ReadConfigBytes must leave the
  // bytes in UsbReply so the ID can be copied from LpcConfig::Id0 onward.
  if (!op || (ConfigReadChecksContacts() && !ContactCheck()) || !ReadConfigBytes()) return false;
  for (int i = 0; i < 3; ++i) ReadIdBytes[i] = UsbReply[LpcConfig::Id0 + i];
  Ep3->SelectVccPin(0);
  ShowReadId();
  UsbFlush();
  // Success also needs the Operation to report no failed write.
  return !op.WriteFailed();
}

void TLpcIcpFrame::ShowConfigBytes() {
  Operation op(*this);
  if (!op || (ConfigReadChecksContacts() && !ContactCheck()) || !ReadConfigBytes()) return;
  // The bytes are shown as ReadConfigBytes left them; Lpc90x has already un-reversed them.
  op.Done(HexList(UsbReply, LpcConfig::Count));
}

void TLpcIcpFrame::ShowReadId() { SetMessage(QString::asprintf(IdText, ReadIdBytes[0], ReadIdBytes[1], ReadIdBytes[2])); }

void TLpcIcpFrame::ShowSignatures() {
  SetMessage(QString::asprintf(SignaturesText, ReadIdBytes[0], ReadIdBytes[1], ReadIdBytes[2], ExpectedIdBytes[0],
                               ExpectedIdBytes[1], ExpectedIdBytes[2]));
}

// Each byte gets two lowercase hex digits and a comma, the last one included: {12h, A0h} gives
// "12,a0,".
QString TLpcIcpFrame::HexList(const unsigned char* bytes, int count) {
  QString text;
  for (int i = 0; i < count; ++i) text += QString::asprintf("%02x,", bytes[i]);
  return text;
}

std::vector<FormatText> TLpcIcpFrame::FormatTexts() const {
  // Each type string has one letter per printed value: three for the ID and six for the two
  // signatures.
  return {{"id", IdText, "iii"}, {"signatures", SignaturesText, "iiiiii"}};
}
