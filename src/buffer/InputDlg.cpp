/*
 * A shared dialog that asks for a start address, an end address and a fill value in hex. Ask
 * enables the edits a command needs, clears Accepted and shows the dialog modally. OKBtnClick
 * reads all three edits into StartAddress, EndAddress and FillValue and sets Accepted, which Ask
 * then returns.
 */
#include "buffer/InputDlg.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>

#include "buffer/DataBuffer.h"
#include "platform/Modal.h"
#include "platform/Scan.h"

TInputHexDlg* InputHexDlg = nullptr;

TInputHexDlg::TInputHexDlg(QWidget* parent) : QDialog(parent) {
  setObjectName("InputHexDlg");
  setWindowTitle("Fill data");
  auto* grid = new QGridLayout(this);
  Label1 = new QLabel("Start addr", this);
  // These are only the starting texts; after that each edit keeps what was last typed.
  Edit1 = new QLineEdit("0000", this);
  Label2 = new QLabel("End addr", this);
  Edit2 = new QLineEdit("ffff", this);
  Label3 = new QLabel("Input Hex", this);
  Edit3 = new QLineEdit("ff", this);
  grid->addWidget(Label1, 0, 0);
  grid->addWidget(Edit1, 0, 1);
  grid->addWidget(Label2, 1, 0);
  grid->addWidget(Edit2, 1, 1);
  grid->addWidget(Label3, 2, 0);
  grid->addWidget(Edit3, 2, 1);
  auto* buttons = new QHBoxLayout;
  OKBtn = new QPushButton("Yes", this);
  CancelBtn = new QPushButton("No", this);
  OKBtn->setDefault(true);
  buttons->addWidget(OKBtn);
  buttons->addWidget(CancelBtn);
  grid->addLayout(buttons, 3, 0, 1, 2);
  connect(OKBtn, &QPushButton::clicked, this, &TInputHexDlg::OKBtnClick);
  connect(CancelBtn, &QPushButton::clicked, this, &TInputHexDlg::CancelBtnClick);
}

void TInputHexDlg::EnableEdits(bool start, bool end, bool value) {
  Label1->setEnabled(start);
  Edit1->setEnabled(start);
  Label2->setEnabled(end);
  Edit2->setEnabled(end);
  Label3->setEnabled(value);
  Edit3->setEnabled(value);
}

int TInputHexDlg::Ask(bool start, bool end, bool value) {
  EnableEdits(start, end, value);
  // Cleared first, so any way of closing other than Yes makes Ask return 0.
  Accepted = 0;
  platform::ShowModal(*this);
  return Accepted;
}

namespace {
// A typed address, held inside the buffer whatever was typed: a minus sign
// gives 0, anything beyond the buffer its last index.
int ReadAddress(QLineEdit* edit, int current) {
  // Seeded with the current value, which stays when ScanHex does not overwrite it.
  long long v = current;
  platform::ScanHex(edit->text().toStdString(), v);
  return static_cast<int>(std::clamp<long long>(v, 0, DataBufferLast));
}
}  // namespace

void TInputHexDlg::OKBtnClick() {
  // All three edits are read, enabled or not; a disabled edit still holds its earlier text.
  StartAddress = ReadAddress(Edit1, StartAddress);
  EndAddress = ReadAddress(Edit2, EndAddress);
  long long v = FillValue;
  platform::ScanHex(Edit3->text().toStdString(), v);
  // Only the low byte is kept: "1ab" gives 0xab.
  FillValue = static_cast<unsigned char>(v & 0xFF);
  // Set before accept() ends the modal loop, so Ask returns 1.
  Accepted = 1;
  accept();
}

void TInputHexDlg::CancelBtnClick() {
  Accepted = 0;
  reject();
}

TInputHexDlg& TheInputHexDlg() {
  // Created without a parent; ResetBufferWindowGlobals deletes it.
  if (!InputHexDlg) InputHexDlg = new TInputHexDlg;
  return *InputHexDlg;
}
