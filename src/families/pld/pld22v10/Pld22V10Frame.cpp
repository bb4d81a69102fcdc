/*
 * Runs the 22V10 operations shared by its windows through the virtual chip protocol. StartSession
 * selects the row, loads the bitstream when the window has one of its own, sets the supplies and
 * shows the map. Program writes array rows 0-43, then the macrocell fuses, the BeforeUesRow hook
 * and row 44. Blank, Verify and the security read-back each walk rows through JudgeRows and report
 * the first differing bit through the progress bar. Blank, Program, Verify and Security each hold
 * an Operation for their length and enter program mode before touching the chip, and Run chains
 * them with Erase by their check boxes.
 */
#include "families/pld/pld22v10/Pld22V10Frame.h"

#include <QCheckBox>

#include <QLineEdit>

#include "buffer/DataBuffer.h"
#include "devicelist/Selection.h"
#include "platform/Dialogs.h"
#include "link/Ep3.h"
#include "link/LinkGlobals.h"

TPld22V10Frame::TPld22V10Frame(QWidget* parent) : TPldFrame(parent) {
  // Run does what a new chip needs as the window opens; Blank and Security
  // are the user's to add.
  for (QCheckBox* box : {CheckBox1, CheckBox3, CheckBox4}) box->setChecked(true);
}

void TPld22V10Frame::StartSession() {
  if (!ProgrammerConnected()) return;
  Ep3->ResetPinSetup();
  // The device table is filled before AcceptSelectedRow, so the row it accepts comes from a filled
  // table.
  InitDeviceTable();
  if (!AcceptSelectedRow()) return;
  SetMessage("OK ");
  if (LoadsBitstreamAtStart()) LoadBitstream(OwnBitstream);
  AfterBitstreamReload();
  // Edit7 is written three times here; the selected device name, written last, is what it shows.
  if (OpenFuseWindow()) Edit7->setText(QString::fromUtf8(Row().Name));
  ShowFuseWindow();
  Edit7->setText(QString::fromStdString(DeviceTitle));
  show();
  InitDeviceTable();
  Edit7->setText(QString::fromStdString(SelectedDeviceName));
}

void TPld22V10Frame::AfterBitstreamReload() {
  Ep3->SelectGndPin(20);
  Ep3->SetVcc(5000);
  Ep3->SetVpp(Row().VppMv);
}

bool TPld22V10Frame::RequireFuseWindow(const QString& text) {
  if (FuseWindowOpen()) return true;
  platform::ShowBox(text.toStdString());
  OpAbort = 1;
  return false;
}

TPld22V10Frame::RowFault TPld22V10Frame::FirstRowFault(int bits, bool progress,
                                                       const std::function<bool(int row)>& readRow,
                                                       const std::function<char(int row, int bit)>& expected,
                                                       bool& readFailed) {
  readFailed = false;
  for (int row = 0; row < Width(); ++row) {
    if (progress) ShowProgress(static_cast<long long>(Terms()) * row);
    if (!readRow(row)) {
      readFailed = true;
      // An empty RowFault (row -1) here means nothing was judged, told apart from a pass only by
      // readFailed.
      return {};
    }
    // The comparison stops at RowBufferSize even when bits is larger.
    for (int i = 0; i < bits && i < RowBufferSize; ++i)
      if (RowBuffer[i] != expected(row, i)) return {row, i};
  }
  return {};
}

void TPld22V10Frame::BlankClick() {
  Operation op(*this);
  if (!op || !ContactCheck()) return;
  SetMessage("Blank...");
  EnterProgramMode();
  bool readFailed = false;
  // A blank chip must read '1' in every fuse of each row judged.
  const RowFault fault = JudgeRows(TermBits, true, [](int, int) { return '1'; }, readFailed);
  // A failed read has already failed the operation, so nothing more is said or released here.
  if (readFailed) return;
  if (fault) {
    SetMessage(QString::fromUtf8(Texts().blankError));
    OpAbort = 1;
    ShowRowFault(fault);
    ReleasePins();
    return;
  }
  SetMessage(QString::fromUtf8(Texts().blankOk));
  ReleasePins();
}

void TPld22V10Frame::WriteClick() {
  Operation op(*this);
  if (!op || !RequireFuseWindow(QString::fromUtf8(Texts().noMap)) || !ContactCheck()) return;
  SetMessage(Texts().programming);
  EnterProgramMode();
  const int w = Width();
  for (int r = 0; r < ArrayRows; ++r) {
    ShowProgress(static_cast<long long>(TermBits) * r);
    // Chip row r gathers term i from w * i + r, the same layout ReadRom fills.
    for (int i = 0; i < TermBits; ++i) RowBuffer[i] = static_cast<char>(DataBuffer[w * i + r]);
    WriteRow(r, TermBits);
  }
  WriteMacrocellConfig();
  BeforeUesRow();
  // Row 44 carries the UES, then ones.
  for (int i = 0; i < TermBits; ++i)
    RowBuffer[i] = i < UesFuses ? static_cast<char>(DataBuffer[FirstUesFuse() + i]) : '1';
  WriteRow(UesRow, TermBits);
  ReleasePins();
  SetMessage("OK");
}

void TPld22V10Frame::VerifyClick() {
  Operation op(*this);
  if (!op || !RequireFuseWindow(QString::fromUtf8(Texts().noMap)) || !ContactCheck()) return;
  SetMessage("Verify...");
  EnterProgramMode();
  const int w = Width();
  bool readFailed = false;
  const RowFault fault =
      JudgeRows(TermBits, true, [w](int r, int i) { return static_cast<char>(DataBuffer[w * i + r]); }, readFailed);
  if (readFailed) return;
  if (fault) ShowRowFault(fault);
  // An array fault skips the after-array check, so the macrocell fuses are judged only once the
  // array matched.
  const bool same = !fault && VerifyAfterArray(readFailed);
  if (readFailed) return;
  if (!same) {
    SetMessage("Error!");
    OpAbort = 1;
    ReleasePins();
    ShowFuseWindow();
    return;
  }
  SetMessage("OK!");
  // Success clears OpAbort; the fuse window is shown on both outcomes.
  OpAbort = 0;
  ReleasePins();
  ShowFuseWindow();
}

void TPld22V10Frame::SecrityClick() {
  Operation op(*this);
  if (!op || !ContactCheck()) return;
  EnterProgramMode();
  // Fuse 0 of the security row is the one written as '0', and WriteRow with a count of 1 still
  // shifts one whole group.
  RowBuffer[0] = '0';
  // The rest of the first group carries no fuse.
  for (int p = 1; p < 6; ++p) RowBuffer[p] = '1';
  WriteRow(SecurityRow, 1);
  // The VCC and VPP pins are deselected before program mode is entered again, so the read-back
  // starts from a new entry.
  Ep3->SelectVccPin(0);
  Ep3->SelectVppPin(0);
  EnterProgramMode();
  bool readFailed = false;
  // The read-back passes only when the first 44 bits of every row read '1'; no progress is shown.
  const RowFault fault = JudgeRows(SecurityCheckBits, false, [](int, int) { return '1'; }, readFailed);
  if (readFailed) return;
  if (fault) {
    SetMessage(QString::fromUtf8(Texts().securityFailed));
    OpAbort = 1;
    ReleasePins();
    return;
  }
  SetMessage(QString::fromUtf8(Texts().securityOk));
  ReleasePins();
}

void TPld22V10Frame::Button1Click() {
  // Blank's entry carries a condition that holds only while Erase (CheckBox1) is unticked.
  RunItems({{CheckBox1, [this] { EraseClick(); }},
            {CheckBox2, [this] { BlankClick(); }, true, [this] { return !CheckBox1->isChecked(); }},
            {CheckBox3, [this] { WriteClick(); }},
            {CheckBox4, [this] { VerifyClick(); }},
            {CheckBox5, [this] { SecrityClick(); }}},
           QString::fromUtf8(Texts().runDone), QString::fromUtf8(Texts().runNoMap));
}
