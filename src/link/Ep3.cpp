// TEp3 as a window, and the connection sequence.
#include "link/Ep3.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <cstring>

#include "link/UsbCmd.h"

char ProgrammerIdText[17] = "";
unsigned char ProgrammerInfo[64];
std::string LastBitstreamPath;

TEp3::TEp3(QWidget* owner, ConnectMode mode) : QWidget(owner, Qt::Window) {
  BuildWindow();
  if (mode == Connect) ConnectProgrammer();
}

TEp3::~TEp3() {
  if (Ep3 == this) Ep3 = nullptr;
}

void TEp3::BuildWindow() {
  setWindowTitle(QString::fromUtf8("连机状态"));
  auto* layout = new QVBoxLayout(this);
  Label1 = new QLabel("Burnix English version", this);
  Button1 = new QPushButton("Windows Version", this);
  Edit4 = new QLineEdit(this);
  type = new QPushButton("Programmer", this);
  Button2 = new QPushButton("USB Power", this);
  layout->addWidget(Label1);
  layout->addWidget(Edit4);
  layout->addWidget(type);
  layout->addWidget(Button1);
  layout->addWidget(Button2);
  connect(Button1, &QPushButton::clicked, this, &TEp3::Button1Click);
  connect(type, &QPushButton::clicked, this, &TEp3::typeClick);
  connect(Button2, &QPushButton::clicked, this, &TEp3::Button2Click);
}

// Placeholder until the connection sequence lands: nothing identified.
int TEp3::ConnectProgrammer() {
  Connected = 0;
  ProgrammerModel = 0;
  return 0;
}

void TEp3::ShowProgrammerId() {}

void TEp3::Button1Click() {}

void TEp3::typeClick() { ShowProgrammerId(); }

void TEp3::Button2Click() { RunPowerTest(); }

void LoadBitstream(const std::string& /*name*/) {}

void ResetEp3Globals() {
  std::memset(ProgrammerIdText, 0, sizeof ProgrammerIdText);
  std::memset(ProgrammerInfo, 0, sizeof ProgrammerInfo);
  std::memset(BitReverseTable, 0, sizeof BitReverseTable);
  LastBitstreamPath.clear();
  LastVpp = 0;
  SavedVpp = 0;
}
