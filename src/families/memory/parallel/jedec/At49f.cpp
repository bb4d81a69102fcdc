/*
 * Drives AT49F010 to AT49F040 chips through the shared JEDEC frame. The constructor picks a 100 µs
 * pause after each strobe and a bus set-up per block. FamilyOptions reads "tmp=" and "era=" and
 * sets the socket supplies at start. ProgramSupplies and EraseClick then put the "tmp=" pin on VPP
 * during program and erase. Erase and ID each run a contact check first, and the erase waits ten
 * 100 ms pauses for each second of "era=".
 */
#include "families/memory/parallel/jedec/At49f.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

#include "devicelist/TypeDlg.h"
#include "families/kit/DeviceParams.h"
#include "link/Ep3.h"
#include "link/LinkGlobals.h"
#include "link/UsbCmd.h"

TAt49fx* At49fx = nullptr;

BURNIX_FAMILY_WINDOW("AT49F", TAt49fx)

namespace {

// Row 0 is the placeholder with no size and no VCC pin; the three parts differ only in last
// address and pin masks (0x1FFFF + 1 = 128 KB, up to 512 KB). No boot-block rows are appended,
// since the constructor passes false.
const std::array<TJedecFlashFrame::JedecRecord, 4> kRows = {{
    TJedecFlashFrame::Row({.Name = "???", .SizeMask = 0, .VccPin = 0}),
    TJedecFlashFrame::Row({.Name = "AT49f010/001", .LastAddress = 0x1FFFF, .PinMaskLo = 0xFFFFFFE0, .PinMaskHi = 0x0D}),
    TJedecFlashFrame::Row({.Name = "AT49f020/002", .LastAddress = 0x3FFFF, .PinMaskLo = 0xFFFFFFE0, .PinMaskHi = 0x0D}),
    TJedecFlashFrame::Row({.Name = "AT49f040/004", .LastAddress = 0x7FFFF, .PinMaskLo = 0xFFFFFFF0, .PinMaskHi = 0x0F}),
}};

// The longest erase wait an entry may ask for: a minute.
constexpr int kMaxEraseSeconds = 60;

}  // namespace

TAt49fx::TAt49fx(QWidget* parent) : TJedecFlashFrame(parent, kRows, false) {
  At49fx = this;
  AfterStrobe = jedec::AfterStrobe::Pause100us;
  BusSetUpPerBlock = true;
  Texts.readStart = "Read!";
  Texts.readDone = "已读完!";
  Texts.programStart = "Programming...";
  Label1->setText("Start addr");
  Label2->setText("End addr");
  Label3->setText("Data length");
  MFG->setText("ID");
  for (QCheckBox* box : {CheckBox1, CheckBox2, CheckBox3, CheckBox4}) box->setChecked(true);
}

TAt49fx::~TAt49fx() {
  if (At49fx == this) At49fx = nullptr;
}

QString TAt49fx::SessionCaption() const { return QString::fromUtf8(Record().Name); }

bool TAt49fx::StartVccLevel(int& vcc) { return VccFromEntryAtLeast(1800, vcc); }

void TAt49fx::FamilyOptions() {
  ParamReader params(*this);
  ResetVppPin = 0;
  // The field is cleared first, so it starts from 0 whatever the entry holds; if the "tmp=" check
  // fails, the start ends here with no socket set-up.
  if (!params.Mode("tmp=", {0, 5}, ResetVppPin)) return;
  const int era = TTypeDlg::DevParam("era=");
  // An entry above 60 refuses the start with the range message; 0 or a negative value falls back
  // to 10 seconds below. For example, "era=25" gives 250 erase rounds.
  if (era > kMaxEraseSeconds) {
    RefuseStart(*param::CheckRange("era=", era, 1, kMaxEraseSeconds));
    return;
  }
  EraseSeconds = era > 0 ? era : 10;
  // VPP is held at 0 while the socket is initialised and raised to VppLevel only afterwards,
  // together with VCC.
  Ep3->SetVpp(0);
  Ep3->InitSocket();
  Ep3->SetVpp(VppLevel);
  Ep3->SetVcc(VccLevel);
}

void TAt49fx::PowerUpChip() {
  Ep3->SelectGndPin(GndPin);
  Ep3->SelectVccPin(Record().VccPin);
}

void TAt49fx::ProgramSupplies() {
  Ep3->PinHigh(OePin);
  Ep3->SelectVppPin(ResetVppPin);
}

RunTable TAt49fx::RunItems() {
  RunTable run = TJedecFlashFrame::RunItems();
  run.opener = PassOpener::None;
  run.repeat = false;
  return run;
}

void TAt49fx::EraseClick() {
  Operation op(*this);
  if (!op || !ContactCheck()) return;
  SetMessage("Erase...");
  ResetSocketPins();
  // The contact check leaves no ground selected: PowerUpChip selects it with VCC.
  if (!op.PowerUp()) return;
  // Address 0, write bus mode 15, OE# high and CE# low form the bus state the erase cycles are
  // written on.
  SetAddress(0);
  Ep3->SetBusMode(15);
  Ep3->SelectVppPin(ResetVppPin);
  Ep3->PinHigh(OePin);
  Ep3->PinLow(CePin);
  jedec::ChipErase();
  // Each round is one 100 ms pause flushed at once, so the bar follows real time: 10 seconds gives
  // 100 rounds.
  const int rounds = 10 * EraseSeconds;
  RdBar->setMaximum(rounds);
  for (int i = 0; i < rounds; ++i) {
    RdBar->setValue(i);
    LetRepaint();
    Ep3->Pause100ms();
    UsbFlush();
  }
  op.Done("OK");
  // VPP and VCC pins are deselected only after the result is shown.
  Ep3->SelectVppPin(0);
  Ep3->SelectVccPin(0);
}

void TAt49fx::MFGClick() {
  Operation op(*this);
  if (!op || !ContactCheck()) return;
  if (!TypeDlg) return;
  TypeDlg->MFRClick();
  // Shows the first three bytes of UsbReply, as MFRClick left it, as two-digit hex separated by
  // commas.
  Edit4->setText(QString::asprintf("%02x,%02x,%02x", UsbReply[0], UsbReply[1], UsbReply[2]));
}
