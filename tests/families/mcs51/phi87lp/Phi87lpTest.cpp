// TPhi87lpx on the virtual programmer: the engine's streams, the
// configuration word and its controls, the ".EMC" file and the file it
// belongs to, the one-pass Run, the signature refusal, the read redrawn, and
// round trips of the one-time cells.
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

#include "app/MainForm.h"
#include "buffer/DataBuffer.h"
#include "buffer/FileWin.h"
#include "devicelist/Dispatcher.h"
#include "devicelist/FamilyForm.h"
#include "devicelist/RadioGroup.h"
#include "devicelist/Selection.h"
#include "families/mcs51/phi87lp/Phi87lp.h"
#include "families/othermcu/em78/Em78WindowSupport.h"
#include "link/Ep3.h"
#include "link/LinkGlobals.h"
#include "link/Place.h"
#include "link/UsbCmd.h"
#include "platform/Dialogs.h"
#include "platform/Modal.h"
#include "sim/SocketChips.h"
#include "sim/mcs51/W78Chip.h"

namespace {

// The EM78 windows' fixture clicks the placement picture of the start away.
class Phi87lpTest : public test::Em78WindowTest {
 protected:
  void TearDown() override {
    w.reset();
    Em78WindowTest::TearDown();
  }
  TPhi87lpx& Window() {
    if (!w) w = std::make_unique<TPhi87lpx>();
    return *w;
  }
  void StartRow(int row, const std::string& id = "") {
    SetDeviceParams("PHI87LP " + std::to_string(row) + id);
    SelectedDeviceIndex = row;
    for (auto& b : ExpectedIdBytes) b = 0;
    if (!id.empty())
      for (int i = 0; i < 4; ++i) ExpectedIdBytes[i] = static_cast<std::uint8_t>(std::stoi(id.substr(2 + 3 * i, 2), nullptr, 16));
    Window().StartSession();
    UsbFlush();
    vp->ClearTrace();
  }
  std::shared_ptr<sim::Lp76xChip> InsertLp(int size) {
    auto chip = std::make_shared<sim::Lp76xChip>(size);
    sim::Place(*vp, chip);
    return chip;
  }
  std::vector<std::string> Trace() const {
    UsbFlush();
    return vp->CommandTexts();
  }
  std::string Text() const { return w->Msg->text().toStdString(); }
  static void Pattern(int length) {
    for (int i = 0; i < length; ++i) DataBuffer[i] = static_cast<unsigned char>((i * 37 + 7) ^ (i >> 8));
  }
  std::unique_ptr<TPhi87lpx> w;
};

TEST_F(Phi87lpTest, StartShowsThePlacementAndSetsEveryPinToTheEngine) {
  ASSERT_TRUE(FamilyWindowBuilt("PHI87LP"));
  EXPECT_EQ(FamilyWindowFor("PHI87LP")->DeviceRowCount(), 8);
  DestroyFamilyWindows();
  SetDeviceParams("PHI87LP 3");
  SelectedDeviceIndex = 3;
  Window().StartSession();
  UsbFlush();
  EXPECT_EQ(placePictures, 1);
  EXPECT_EQ(w->Edit7->text().toStdString(), "P87LP762  (2k)");
  EXPECT_EQ(vp->Design(), "lp76x");
  EXPECT_EQ(vp->VppMv(), 10800);
  EXPECT_EQ(vp->VccMv(), 5000);
  EXPECT_EQ(FileWin->LastAddress, 0x7ff);
  // Row 0 holds no device: refused, nothing runs.
  SelectedDeviceIndex = 0;
  w->StartSession();
  vp->ClearTrace();
  w->BlankClick();
  EXPECT_TRUE(Trace().empty());
}

TEST_F(Phi87lpTest, EngineStreams) {
  InsertLp(0x800);
  StartRow(3);
  TPhi87lpx::LoadCellAddress(0xFD00);
  EXPECT_EQ(Trace(), (std::vector<std::string>{"2f 08", "2f 00", "2f 0a", "2f fd"}));
  vp->ClearTrace();
  TPhi87lpx::ProgramCell(0x5A);
  TPhi87lpx::NextCell();
  TPhi87lpx::ReadCell();
  EXPECT_EQ(Trace(), (std::vector<std::string>{"2f 02", "2f 5a", "2f 0c", "19", "19", "19", "2f 0e", "2f 06", "2f 04", "30"}));
}

// The word as the controls encode it and the controls a word gives.
TEST_F(Phi87lpTest, WordsAndControls) {
  StartRow(3);
  EXPECT_EQ(w->ConfigWord, 0xFFFF);  // the form's states
  EXPECT_EQ(Text(), "Config = ffff");
  w->CheckSec->click();
  EXPECT_EQ(w->ConfigWord, 0x3FFF);
  struct Case {
    int word;
    int osc, clks;
    bool wdte, rpd, prhi, bo25, sec;
    int encoded;
  } cases[] = {
      {0x3F05, 4, 0, false, false, false, false, true, 0x3F00},
      {0xFF04, 4, 0, false, false, false, false, false, 0xFF00},
      {0xFF06, 4, 0, false, false, false, false, false, 0xFF00},
      {0xFFFB, 1, 1, true, true, true, true, false, 0xFFFB},
      {0x7FA2, 2, 0, true, false, true, false, false, 0xFFA2},  // one security bit set: not secured
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    w->ConfigWord = c.word;
    w->ConfigWordToControls();
    EXPECT_EQ(w->RadioGroup1->ItemIndex(), c.osc);
    EXPECT_EQ(w->RadioGroup2->ItemIndex(), c.clks);
    EXPECT_EQ(w->CheckWtd->isChecked(), c.wdte);
    EXPECT_EQ(w->CheckRPD->isChecked(), c.rpd);
    EXPECT_EQ(w->CheckPRHI->isChecked(), c.prhi);
    EXPECT_EQ(w->CheckBO25->isChecked(), c.bo25);
    EXPECT_EQ(w->CheckSec->isChecked(), c.sec);
    EXPECT_TRUE(w->RdConfig->isEnabled());
    w->ControlsToConfigWord();
    EXPECT_EQ(w->ConfigWord, c.encoded);
  }
}

TEST_F(Phi87lpTest, EmcFileRoundTripEmptyAndShort) {
  struct Case {
    std::string bytes;
    int word;
  } cases[] = {{std::string("\x3f\x05", 2), 0x3F05},
               {std::string("\x0d\x0a", 2), 0x0D0A},  // raw bytes, no line end
               {std::string("\x0a\x1a", 2), 0x0A1A},
               // A short file changes only the bytes it holds, over the word the
               // controls show (FFFFh as the form has them).
               {std::string(), 0xFFFF},
               {std::string("\x12", 1), 0x12FF}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    WriteFile("noname.EMC", c.bytes);
    TPhi87lpx fresh;
    EXPECT_EQ(fresh.ConfigWord, c.word);
    fresh.ConfigWord = c.word;
    fresh.OnClose();
    const std::string written{static_cast<char>(c.word >> 8), static_cast<char>(c.word & 0xFF)};
    EXPECT_EQ(ReadFile("noname.EMC"), written);
  }
  // A file of the start's word: the start re-encodes the controls it gave.
  WriteFile("noname.EMC", std::string("\x3f\x05", 2));
  StartRow(3);
  EXPECT_EQ(w->ConfigWord, 0x3F00);
  EXPECT_TRUE(w->CheckSec->isChecked());
  EXPECT_EQ(w->RadioGroup1->ItemIndex(), 4);
}

// The word belongs to the file whose ".EMC" the window read: after the user
// loads another file, closing writes it under the old name, and the next
// start shows the new file's word.
TEST_F(Phi87lpTest, TheWordFollowsTheBufferFile) {
  new TMainForm;
  // The buffer window open on file a, as after loading it.
  MainForm->FileNew();
  MainForm->FileName = "a.bin";
  WriteFile("a.EMC", std::string("\xff\x70", 2));
  WriteFile("b.EMC", std::string("\x3f\x05", 2));
  StartRow(3);
  EXPECT_EQ(w->ConfigWord, 0xFF70);
  MainForm->FileName = "b.bin";
  w->CheckWtd->click();
  EXPECT_EQ(w->ConfigWord, 0xFFF0);
  w->OnClose();
  EXPECT_EQ(ReadFile("b.EMC"), std::string("\x3f\x05", 2));
  EXPECT_EQ(ReadFile("a.EMC"), std::string("\xff\xf0", 2));
  StartRow(3);
  EXPECT_TRUE(w->CheckSec->isChecked());
  EXPECT_EQ(w->RadioGroup1->ItemIndex(), 4);
  EXPECT_EQ(w->ConfigWord, 0x3F00);
  w->OnClose();
  EXPECT_EQ(ReadFile("b.EMC"), std::string("\x3f\x00", 2));
}

TEST_F(Phi87lpTest, RunMakesOnePassWhateverAutoRunSays) {
  new TMainForm;
  auto chip = InsertLp(0x800);
  StartRow(3);
  Pattern(0x800);
  settings.autoRun = true;
  vp->keepCommands = false;
  w->Button2Click();
  EXPECT_EQ(settings.waits, 0);
  EXPECT_EQ(Text(), "Achieved!");
  EXPECT_EQ(MainForm->Edit1->text(), "1");
  for (int a = 0; a < 0x800; ++a) ASSERT_EQ(chip->cells[static_cast<std::size_t>(a)], DataBuffer[a]) << a;
  EXPECT_EQ(chip->config, (std::array<std::uint8_t, 2>{0xFF, 0xFF}));
  EXPECT_EQ(vp->VccPin(), 0);
  EXPECT_EQ(vp->unknownCount, 0);
}

TEST_F(Phi87lpTest, NoToTheTypeQuestionSetsOpAbort) {
  auto chip = InsertLp(0x800);
  StartRow(3, " #15,dd,00,00");
  dialogs.answers = {platform::mrNo};
  OpAbort = 0;
  w->WriteClick();
  EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{"Type error!\nContinue?"});
  EXPECT_EQ(OpAbort, 1);
  EXPECT_EQ(chip->programmed, 0);
  EXPECT_EQ(vp->VccPin(), 0);
  // The stand-in's signature matches its own entry without a question.
  dialogs.Clear();
  StartRow(3, " #15,dc,00,00");
  w->IDClick();
  EXPECT_TRUE(dialogs.Texts().empty());
  EXPECT_EQ(Text(), "R=(15,dc)  S=(15,dc)");
}

// One-time cells: a bit once cleared stays cleared, so an image that needs it
// back fails Verify; Read brings the cells and redraws the buffer window.
TEST_F(Phi87lpTest, OneTimeCellsReadBackAndFailAVerifyThatNeedsABitBack) {
  auto chip = InsertLp(0x800);
  StartRow(3);
  Pattern(0x800);
  w->WriteClick();
  w->VerifyClick();
  EXPECT_EQ(Text(), "OK");
  EXPECT_EQ(OpAbort, 0);
  int a = 0;
  while (a < 0x800 && (chip->cells[static_cast<std::size_t>(a)] & 1)) ++a;
  ASSERT_LT(a, 0x800);
  DataBuffer[a] |= 0x01;
  w->WriteClick();
  w->VerifyClick();
  EXPECT_EQ(Text(), "Error!");
  EXPECT_EQ(OpAbort, 1);
  EXPECT_EQ(w->Edit6->text().toStdString(), QString::asprintf("%04x", a).toStdString());
  EXPECT_EQ(chip->cells[static_cast<std::size_t>(a)] & 1, 0);
  // Read: the cells, and the buffer window's end moved over them.
  FileWin->SetLastAddress(0x10);
  std::fill(DataBuffer, DataBuffer + 0x800, 0);
  w->ReadToFileClick();
  EXPECT_EQ(Text(), "Read...");
  EXPECT_EQ(FileWin->LastAddress, 0x7ff);
  for (int a = 0; a < 0x800; ++a) ASSERT_EQ(DataBuffer[a], chip->cells[static_cast<std::size_t>(a)]) << a;
}

TEST_F(Phi87lpTest, ConfigurationWordWrittenAndReadBack) {
  auto chip = InsertLp(0x400);
  StartRow(1);
  w->CheckSec->click();
  w->RadioGroup1->SetItemIndex(3);
  emit w->RadioGroup1->Click();
  w->WtConfigClick();
  EXPECT_EQ(chip->config, (std::array<std::uint8_t, 2>{0xF9, 0x3F}));
  w->ConfigWord = 0;
  w->RdConfigClick();
  EXPECT_EQ(w->ConfigWord, 0x3FF9);
  EXPECT_EQ(Text(), "Config =3ff9");
  EXPECT_EQ(w->RadioGroup1->ItemIndex(), 3);
}

// The chip enters its programming state only with VPP raised after VCC.
TEST_F(Phi87lpTest, ModelProgramsOnlyWithVppRaisedAfterVcc) {
  auto chip = InsertLp(0x400);
  StartRow(1);
  Ep3->SelectGndPin(10);
  Ep3->SelectVppPin(9);
  Ep3->PinHigh(9);
  Ep3->SelectVccPin(30);
  TPhi87lpx::LoadCellAddress(0x20);
  TPhi87lpx::ProgramCell(0x00);
  TPhi87lpx::ReadCell();
  UsbFlush();
  EXPECT_FALSE(chip->Entered());
  EXPECT_EQ(chip->cells[0x20], 0xFF);
  Ep3->SelectVppPin(0);
  Ep3->SelectVccPin(0);
  w->EnterProgramMode();
  TPhi87lpx::LoadCellAddress(0x20);
  TPhi87lpx::ProgramCell(0x00);
  UsbFlush();
  EXPECT_TRUE(chip->Entered());
  EXPECT_EQ(chip->cells[0x20], 0x00);
}

}  // namespace
