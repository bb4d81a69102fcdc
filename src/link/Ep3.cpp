// TEp3 as a window, and the connection sequence.
#include "link/Ep3.h"
#include "protocol/CommandBytes.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <cstdio>
#include <cstring>

#include "link/UsbCmd.h"
#include "link/UsbTransport.h"
#include "platform/Dialogs.h"
#include "platform/OsVersion.h"
#include "platform/ProgrammerBackend.h"

char ProgrammerIdText[17] = "";
unsigned char ProgrammerInfo[64];
std::string LastBitstreamPath;
std::string LoadedBitstream;
int VccPinInUse = 0;
int VppPinInUse = 0;
UsbOpenCalls UsbOpen;

namespace {

constexpr int kIdAttempts = 5;

// Checked in this order: "vela3300+" is a 3400 and must be seen before "vela3300".
struct ModelText {
  const char* text;
  int model;
};
constexpr ModelText kModelTexts[] = {
    {"vela617", 617},   {"vela3300+", 3400}, {"vela3400", 3400}, {"vela3500", 3500}, {"vela3900", 3900},
    {"vela3200", 3200}, {"vela3300", 3300},  {"vela3800", 3800}, {"vela5100", 5100}, {"vela5400", 5400},
};

int CallCheckDriver() { return UsbOpen.checkDriver ? UsbOpen.checkDriver() : CheckUsbDriver(); }

[[noreturn]] void CallInstallDriver() {
  if (UsbOpen.installDriver) UsbOpen.installDriver();
  InstallUsbDriver();
}

int CallOpenProgrammer() { return UsbOpen.openProgrammer ? UsbOpen.openProgrammer() : OpenProgrammerUsb(); }

// Asks for the identification text; the reply is read directly so that a
// silent or short answer is a failed attempt, not the end of the program.
int RequestId(unsigned char* reply) {
  SetControl(Ctl::Identify, 0);
  UsbPut1(Cmd::Reply64);
  UsbFlush();
  return UsbBulkRead(reply, 64);
}

}  // namespace

int ModelFromIdReply(const unsigned char* reply) {
  for (const ModelText& m : kModelTexts) {
    if (std::strncmp(reinterpret_cast<const char*>(reply), m.text, std::strlen(m.text)) == 0) return m.model;
  }
  return 0;
}

// `Ep3` names the object from the start: the connection sequence already
// loads a bitstream through it.
// Owned by the main window as the family windows are: a dialog-type window, so
// that the window manager learns its owner and keeps it above the main window
// (a click there does not bury it); not modal, with the boxes of a window.
TEp3::TEp3(QWidget* owner, ConnectMode mode)
    : QWidget(owner, Qt::Dialog | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint) {
  Ep3 = this;
  BuildWindow();
  if (mode != Connect) return;
  try {
    ConnectProgrammer();
  } catch (...) {
    // Ending the program unwinds through here: leave no name to a half-built object.
    if (Ep3 == this) Ep3 = nullptr;
    throw;
  }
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
  VirtualMark = NewVirtualProgrammerMark(this);
  layout->addWidget(Label1);
  layout->addWidget(VirtualMark);
  layout->addWidget(Edit4);
  layout->addWidget(type);
  layout->addWidget(Button1);
  layout->addWidget(Button2);
  connect(Button1, &QPushButton::clicked, this, &TEp3::Button1Click);
  connect(type, &QPushButton::clicked, this, &TEp3::typeClick);
  connect(Button2, &QPushButton::clicked, this, &TEp3::Button2Click);
}

QLabel* NewVirtualProgrammerMark(QWidget* parent) {
  auto* mark = new QLabel(QString::fromStdString(platform::VirtualProgrammerMark()), parent);
  mark->setObjectName("VirtualMark");
  mark->setWordWrap(true);
  mark->setStyleSheet("color: red; font-weight: bold;");
  mark->setVisible(platform::VirtualProgrammerInUse().has_value());
  return mark;
}

int TEp3::ConnectProgrammer() {
  Connected = 0;
  const int driver = CallCheckDriver();
  if (driver == 1) {
    if (platform::Dialogs().MessageDlg("Driver not ready,if load it now?", platform::DlgType::Confirmation,
                                       platform::mbYes | platform::mbCancel) == platform::mrYes)
      CallInstallDriver();
    platform::Dialogs().EndProgram(1);
  }
  if (driver == 2) platform::ShowBox("Warring: USB driver version(6.03) was changed！");
  ProgrammerIdText[0] = 0;
  if (!CallOpenProgrammer()) {
    platform::ShowBox("Can't open device!");
    return 0;
  }

  bool identified = false;
  for (int attempt = 0; attempt < kIdAttempts && !identified; ++attempt)
    identified = RequestId(UsbReply) == 64 && UsbReply[0] == 'v';
  if (!identified) {
    platform::ShowBox("Read error!");
    return 0;
  }
  ProgrammerModel = ModelFromIdReply(UsbReply);
  if (ProgrammerModel == 0) {
    platform::ShowBox("Not find programmer device!");
    return 0;
  }
  Connected = 1;
  std::memcpy(ProgrammerIdText, UsbReply, 16);
  ProgrammerIdText[16] = 0;

  const bool secondGeneration =
      ProgrammerModel == 3400 || ProgrammerModel == 3500 || ProgrammerModel >= 3900;
  LoadBitstream(secondGeneration ? "testpin.bit" : "vela3100.bit");

  UsbPut1(Cmd::InfoBlock);
  UsbPut1(Cmd::Reply64);
  UsbFlush();
  UsbBulkRead(ProgrammerInfo, 64);
  if (ProgrammerInfo[0] != 'i') std::memset(ProgrammerInfo, 0, sizeof ProgrammerInfo);

  // The safe state: no supply or ground on any pin, VPP off, VCC at 5 V.
  SetReg1B(1);
  SetVpp(0);
  SetVcc(5000);
  SelectGndPin(0);
  SelectVppPin(0);
  SelectVccPin(0);
  UsbFlush();
  return 1;
}

void TEp3::ShowProgrammerId() {
  Edit4->setText(QString());
  unsigned char reply[64] = {};
  const int got = RequestId(reply);
  reply[16] = 0;
  if (got == 64)
    Edit4->setText(QString::fromLatin1(reinterpret_cast<const char*>(reply)));
  else
    Edit4->setText("No programmer!");
}

void TEp3::Button1Click() {
  const platform::OsVersionInfo v = platform::GetOsVersion();
  const std::string text = std::to_string(v.major) + "." + std::to_string(v.minor) + "." + std::to_string(v.build) +
                           "." + std::to_string(v.platformId) + "." + v.servicePack;
  Edit4->setText(QString::fromStdString(text));
}

void TEp3::typeClick() { ShowProgrammerId(); }

void TEp3::Button2Click() { RunPowerTest(); }

void NoteProgrammerUnplugged() {
  if (!ProgrammerUnplugged.load()) return;
  if (Ep3) Ep3->Connected = 0;
  LastBitstreamPath.clear();
}

void ResetEp3Globals() {
  std::memset(ProgrammerIdText, 0, sizeof ProgrammerIdText);
  std::memset(ProgrammerInfo, 0, sizeof ProgrammerInfo);
  std::memset(BitReverseTable, 0, sizeof BitReverseTable);
  LastBitstreamPath.clear();
  LoadedBitstream.clear();
  VccPinInUse = 0;
  VppPinInUse = 0;
  LastVpp = 0;
  SavedVpp = 0;
  UsbOpen = UsbOpenCalls{};
}
