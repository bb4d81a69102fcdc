/*
 * Builds the common Sonix window and runs its operations on the hooks each chip window gives.
 * AcceptStart loads the row's bitstream and sets lastAddress_ from "len=". Every loop, the
 * progress bar and the security byte depend on that value, so a start must come first. Read, Blank
 * and Verify open the chip through OpenForRead and fetch 64-byte blocks from address 0 upward with
 * ReadBlockAt. Program calls OpenForProgram, puts the security bit into the buffer, then calls
 * ProgramWord on each byte pair with a flush every 8 words. A successful pass ends with Release;
 * Run chains the checked steps.
 */
#include "families/othermcu/sonix/SonixFrame.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <optional>

#include "buffer/DataBuffer.h"
#include "buffer/FileWin.h"
#include "devicelist/RadioGroup.h"
#include "devicelist/Selection.h"
#include "families/kit/BufferExtent.h"
#include "families/kit/DeviceParams.h"
#include "families/kit/StoredInBuffer.h"
#include "link/Ep3.h"
#include "link/LinkGlobals.h"
#include "link/UsbCmd.h"
#include "platform/Dialogs.h"

namespace {
constexpr int kBlockBytes = 64;
// i is always even, so the mask matches at i = 0, 16, 32, once per 8 words.
constexpr int kFlushMask = 0x0F;  // a flush every 8 words (16 buffer bytes)
constexpr unsigned char kSecurityBit = 0x08;
}  // namespace

void TSonixFrame::SetLine(int n) { SetReg12Flag(n); }
void TSonixFrame::ClearLine(int n) { SetReg12(n); }

void TSonixFrame::Release() {
  // VPP goes off before VCC.
  Ep3->SelectVppPin(0);
  Ep3->SelectVccPin(0);
}

TSonixFrame::TSonixFrame(QWidget* parent) : TFamilyWindow(parent) {
  AddressFormat = "%04x";
  CancelBtn->hide();
  auto* buttons = new QWidget(this);
  auto* column = new QVBoxLayout(buttons);
  column->setContentsMargins(0, 0, 0, 0);
  const auto button = [&](const char* text) {
    auto* b = new QPushButton(text, buttons);
    column->addWidget(b);
    return b;
  };
  ReadToFile = button("Read");
  Blank = button("Blank");
  Write = button("Programe");
  Verify = button("Verify");

  RadioGroup1 = new TRadioGroup("Option", 2, this);
  RadioGroup1->SetItem(0, "Disable Security");
  RadioGroup1->SetItem(1, "Enable Security ");
  // Index 0, "Disable Security", is the default, so programming sets bit 3 unless the user picks
  // otherwise.
  RadioGroup1->SetItemIndex(0);

  GroupBox2 = new QGroupBox("Run item", this);
  auto* run = new QVBoxLayout(GroupBox2);
  const auto box = [&](const char* text) {
    auto* b = new QCheckBox(text, GroupBox2);
    // Every run step starts checked.
    b->setChecked(true);
    run->addWidget(b);
    return b;
  };
  CheckBoxBlank = box("Blank");
  CheckBoxWrite = box("Programe");
  CheckBoxVer = box("Verify");
  Button2 = new QPushButton("Run", GroupBox2);
  run->addWidget(Button2);

  auto* grid = new QGridLayout(this);
  grid->addWidget(buttons, 0, 0);
  grid->addWidget(RadioGroup1, 0, 1);
  grid->addWidget(GroupBox2, 0, 2);
  auto* fields = new QHBoxLayout;
  fields->addWidget(Edit6);
  fields->addWidget(Edit7);
  grid->addLayout(fields, 1, 0, 1, 3);
  grid->addWidget(Msg, 2, 0, 1, 3);
  grid->addWidget(RdBar, 3, 0, 1, 3);
  grid->setSizeConstraint(QLayout::SetFixedSize);

  connect(ReadToFile, &QPushButton::clicked, this, &TSonixFrame::ReadToFileClick);
  connect(Blank, &QPushButton::clicked, this, &TSonixFrame::BlankClick);
  connect(Write, &QPushButton::clicked, this, &TSonixFrame::WriteClick);
  connect(Verify, &QPushButton::clicked, this, &TSonixFrame::VerifyClick);
  connect(Button2, &QPushButton::clicked, this, &TSonixFrame::Button2Click);
}

bool TSonixFrame::AcceptStart() {
  // The length is checked only after the bitstream is loaded and the engine hook has run; a
  // refusal comes after both.
  if (!ProgrammerConnected()) return false;
  Ep3->ResetPinSetup();
  if (!AcceptSelectedRow()) return false;
  OwnBitstream = Row().Bitstream;
  LoadBitstream(OwnBitstream);
  AfterStartLoad();
  // An entry without a length would leave the image empty and the security
  // bit with no byte to go to (it would land before the buffer); read blocks
  // are whole, so the last one must fit the buffer too.
  const long long words = DevParam("len=");
  std::optional<QString> refusal = param::CheckSize("len=", words, 0);
  // The buffer must hold whole blocks: len=1000 gives 2000 bytes, rounded up to (2000 + 63) / 64 x
  // 64 = 2048.
  if (!refusal && !InDataBuffer(0, (2 * words + kBlockBytes - 1) / kBlockBytes * kBlockBytes))
    refusal = QString("len=%1 does not fit the data buffer!").arg(words);
  if (refusal) {
    RefuseStart(*refusal);
    return false;
  }
  // len=1024 gives 2047, the last buffer byte.
  lastAddress_ = static_cast<int>(2 * words - 1);
  return true;
}

void TSonixFrame::ShowImageExtent() { OpenBufferAtExtent(*this, LastAddress()); }

void TSonixFrame::PutSecurityOption() {
  // The image's last byte carries the security bit.
  unsigned char& last = DataBuffer[LastAddress()];
  if (RadioGroup1->ItemIndex() == 1)
    last &= static_cast<unsigned char>(~kSecurityBit);
  else
    last |= kSecurityBit;
}

// --- handlers ------------------------------------------------------------------------------

void TSonixFrame::ReadToFileClick() {
  Operation op(*this);
  if (!op) return;
  SetMessage(Texts.readStart);
  if (!OpenForRead(Use::Read)) return;
  // With LastAddress 2047, a runs 0, 64, ..., 1984, which is 32 blocks. Blocks go straight into
  // DataBuffer.
  for (int a = 0; a < LastAddress(); a += kBlockBytes) {
    ShowProgress(a);
    if (!ReadBlockAt(a, DataBuffer + a)) return;
  }
  // For len=1000 (LastAddress 1999) this shows 2047 against 1999.
  ShowProgress(ReadProgressEndsPastBlocks ? ReadBlocks() * kBlockBytes - 1 : LastAddress());
  Release();
  op.Done(Texts.done);
  ShowStoredInBuffer(LastAddress());
  show();
}

void TSonixFrame::CheckImage(Use use, const QString& startText, const QString& failText) {
  Operation op(*this);
  if (!op) return;
  // Only Verify needs a buffer window; Blank compares against 0xFF.
  if (use == Use::Verify && !FileWin) {
    OpAbort = 1;
    platform::ShowBox(Texts.noBuffer.toStdString());
    return;
  }
  if (!startText.isEmpty()) SetMessage(startText);
  if (!OpenForRead(use)) return;
  unsigned char block[kBlockBytes];
  for (int a = 0; a < LastAddress(); a += kBlockBytes) {
    ShowProgress(a);
    if (!ReadBlockAt(a, block)) return;
    // Every byte of the image, the last block's included, and none past it.
    const int bytes = std::min(kBlockBytes, LastAddress() + 1 - a);
    for (int k = 0; k < bytes; ++k) {
      const unsigned char want = use == Use::Verify ? DataBuffer[a + k] : 0xFF;
      if (block[k] == want) continue;
      OpAbort = 1;
      if (ShowsFailAddress) ShowProgress(a + k);
      Release();
      SetMessage(failText);
      return;
    }
  }
  ShowProgress(LastAddress());
  OpAbort = 0;
  Release();
  if (use == Use::Blank)
    for (int k = 1; k < BlankReleases; ++k) Release();
  op.Done(Texts.checkDone);
}

void TSonixFrame::BlankClick() { CheckImage(Use::Blank, Texts.blankStart, Texts.notBlank); }

void TSonixFrame::VerifyClick() { CheckImage(Use::Verify, Texts.verifyStart, Texts.verifyError); }

void TSonixFrame::WriteClick() {
  Operation op(*this);
  if (!op) return;
  // Without a buffer window there is no image the user chose.
  if (!FileWin) {
    OpAbort = 1;
    platform::ShowBox(Texts.noBuffer.toStdString());
    return;
  }
  SetMessage(Texts.programStart);
  if (!OpenForProgram()) return;
  // The bit goes into the buffer before the loop, so the last word written carries it.
  PutSecurityOption();
  // The last pass has i = LastAddress - 1, so bytes 2046 and 2047 are the final word when
  // LastAddress is 2047.
  for (int i = 0; i < LastAddress(); i += 2) {
    if ((i & kFlushMask) == 0) {
      ShowProgress(i);
      UsbFlush();
    }
    ProgramWord(i);
  }
  // Sends the words queued since the last flush.
  UsbFlush();
  ShowProgress(LastAddress());
  Release();
  op.Done(Texts.done);
}

void TSonixFrame::Button2Click() {
  RunTable table;
  table.steps = {{CheckBoxBlank, [this] { BlankClick(); }},
                 {CheckBoxWrite, [this] { WriteClick(); }},
                 {CheckBoxVer, [this] { VerifyClick(); }}};
  // Each checked step waits before its pass; a buffer window is required when Program is part of
  // the run.
  table.opener = PassOpener::WaitBeforeEachPass;
  table.needsBufferWindow = CheckBoxWrite;
  table.noBufferText = Texts.noBuffer;
  table.successText = Texts.runDone;
  Run(table);
}

void TSonixFrame::AutoClick() {
  if (!FileWin) {
    platform::ShowBox(Texts.noBuffer.toStdString());
    return;
  }
  // Programs only when the previous operation left OpAbort at 0.
  if (OpAbort == 0) WriteClick();
}

std::vector<FormatText> TSonixFrame::FormatTexts() const { return {{"address", "%04x", "i"}}; }
