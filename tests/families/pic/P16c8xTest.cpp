// TP16c8x on the virtual programmer: its streams, its configuration word, its
// erase (the 'A' rows included), the ID question, and round trips on a 16F84A.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <fstream>

#include "app/MainForm.h"
#include "buffer/FileWin.h"
#include "devicelist/Dispatcher.h"
#include "devicelist/FamilyForm.h"
#include "devicelist/RadioGroup.h"
#include "families/pic/PicWindowSupport.h"
#include "families/pic/P16c84.h"
#include "link/Ep3.h"
#include "link/LinkGlobals.h"

namespace {

class P16c8xTest : public test::PicWindowTest {
 protected:
  void SetUp() override {
    PicWindowTest::SetUp();
    w = std::make_unique<TP16c8x>();
  }
  void TearDown() override {
    w.reset();
    PicWindowTest::TearDown();
  }
  std::unique_ptr<TP16c8x> w;
};

TEST_F(P16c8xTest, RegisteredUnderItsKeyWithItsTable) {
  TFamilyForm* form = FamilyWindowFor("P16C84");
  ASSERT_NE(dynamic_cast<TP16c8x*>(form), nullptr);
  EXPECT_EQ(form->DeviceRowCount(), 8);
  EXPECT_EQ(form->windowTitle().toStdString(), "P16c8x");
  DestroyFamilyWindows();
}

TEST_F(P16c8xTest, StartReadiesBitstreamSuppliesAndBuffer) {
  Choose("P16C84 6 #05,60,00,00");
  w->StartSession();
  UsbFlush();
  EXPECT_EQ(w->Msg->text().toStdString(), "OK ");
  EXPECT_EQ(LastBitstreamPath, appDir + "BLib2/pic16dip18.bit");
  EXPECT_EQ(w->Package->text().toStdString(), "PKG:DIP18");
  ASSERT_NE(FileWin, nullptr);
  EXPECT_EQ(FileWin->LastAddress, 0x4300);
  EXPECT_EQ(vp->VccMv(), 5000);
  EXPECT_EQ(vp->VppMv(), 12500);
  EXPECT_EQ(vp->driven[40], 1);
  EXPECT_EQ(w->Edit1->text().toStdString(), QString::asprintf("%04x", FileWin->Sum & 0xFFFF).toStdString());
}

TEST_F(P16c8xTest, EveryDeviceRowHasItsEepromExtent) {
  w->InitDeviceTable();
  for (int row = 1; row < 8; ++row) EXPECT_EQ(w->Devices[row].EeLast, 0x3F) << row;
  EXPECT_EQ(w->Devices[7].CodeLast, 0xFFF);
}

// One word: load, begin erase/programming, a 10 ms wait per Speed step, increment.
TEST_F(P16c8xTest, ProgramWordWaitsBySpeed) {
  Start(*w, "P16C84 6");
  w->ProgramWord(0x3FFF);
  EXPECT_EQ(Trace(), (std::vector<std::string>{"33 02 fe 7f", "31 08", "1b", "31 06"}));
  vp->ClearTrace();
  w->Speed->SetItemIndex(1);
  w->ProgramWord(0x0123);
  EXPECT_EQ(Trace(), (std::vector<std::string>{"33 02 46 02", "31 08", "1b", "1b", "31 06"}));
}

TEST_F(P16c8xTest, ReadCfgStream) {
  Start(*w, "P16C84 6");
  Insert(*w, "16f84a");
  w->RdConfigClick();
  // The ID check, then the read itself: program mode, VPP, the serial lines,
  // the supply check, Load Configuration and eight reads into one reply.
  const std::vector<std::string> read = {"34",    "0e 14 0f 00", "0a 14 84", "1a",    "0e 1f 00 00", "07",
                                         "33 00 fe 01", "32 04", "31 06", "32 04", "31 06", "32 04", "31 06",
                                         "32 04", "31 06", "32 04", "31 06", "32 04", "31 06", "32 04",
                                         "31 06", "32 04", "31 06"};
  const auto trace = Trace();
  ASSERT_EQ(Count(trace, "34"), 2);
  auto second = std::find(std::find(trace.begin(), trace.end(), "34") + 1, trace.end(), "34");
  EXPECT_EQ(std::vector<std::string>(second, second + static_cast<long>(read.size())), read);
  EXPECT_EQ(w->Edit2->text().toStdString(), "0560");
  EXPECT_EQ(w->Msg->text().toStdString(), "Config = 3fff");
}

TEST_F(P16c8xTest, ConfigWordFromTheControls) {
  w->RadioGroup1->SetItemIndex(3);
  w->CheckBox1->setChecked(false);
  w->CheckBox2->setChecked(true);
  w->CheckBox3->setChecked(true);
  w->Radio1Click();
  EXPECT_EQ(w->ConfigWord, 0x001F);
  w->RadioGroup1->SetItemIndex(0);
  w->CheckBox2->setChecked(false);
  w->CheckBox3->setChecked(false);
  w->Radio1Click();
  EXPECT_EQ(w->ConfigWord, 0x0010);
  EXPECT_EQ(w->Msg->text().toStdString(), "Config = 0010");
}

// Setting the controls from a word raises their handlers; the word stays as read.
TEST_F(P16c8xTest, ShowingAWordKeepsItAsRead) {
  w->ConfigWord = 0x3FEA;  // bits 5-13 set, as a chip may hold them
  w->UserId = 0x1234;
  w->ConfigWordToBoxes();
  EXPECT_EQ(w->ConfigWord, 0x3FEA);
  EXPECT_EQ(w->Edit1->text().toStdString(), "1234");
  EXPECT_EQ(w->RadioGroup1->ItemIndex(), 2);
  EXPECT_FALSE(w->CheckBox2->isChecked());
  EXPECT_TRUE(w->CheckBox3->isChecked());
  EXPECT_TRUE(w->CheckBox1->isChecked());
  w->Radio1Click();  // the user's next click rebuilds it
  EXPECT_EQ(w->ConfigWord, 0x000A);
}

TEST_F(P16c8xTest, ConFileSetsTheFirstBoxesAndIsWrittenAtClose) {
  WriteFile("noname.CON", "1013");
  TP16c8x fresh;
  EXPECT_TRUE(fresh.CheckBox1->isChecked());
  EXPECT_FALSE(fresh.CheckBox2->isChecked());
  EXPECT_TRUE(fresh.CheckBox3->isChecked());
  EXPECT_EQ(fresh.RadioGroup1->ItemIndex(), 3);
  fresh.CheckBox2->setChecked(true);
  fresh.RadioGroup1->SetItemIndex(1);
  fresh.Edit1->setText("beef");
  fresh.OnClose();
  EXPECT_EQ(ReadFile("noname.CON"), "1111beef");
  fresh.Edit1->setText("12345");
  fresh.OnClose();
  EXPECT_EQ(ReadFile("noname.CON"), "11111234");
  fresh.Edit1->setText("9");  // a short ID keeps the eight characters
  fresh.OnClose();
  EXPECT_EQ(ReadFile("noname.CON"), "11119   ");
}

// Load A.HEX, open the window (A.CON is read), load B.HEX: A's options are
// written under A's name, B's are read, and B.CON never gets A's.
TEST_F(P16c8xTest, OptionsBelongToTheFileTheyWereReadFor) {
  new TMainForm;
  MainForm->FileName = appDir + "A.HEX";
  WriteFile("A.CON", "1013");
  WriteFile("B.CON", "0101");
  TP16c8x fresh;
  ASSERT_TRUE(fresh.CheckBox1->isChecked());
  fresh.CheckBox2->setChecked(true);

  MainForm->FileName = appDir + "B.HEX";
  fresh.OnClose();  // closed before it was used again: A's options go to A
  EXPECT_EQ(ReadFile("A.CON").substr(0, 4), "1113");
  EXPECT_EQ(ReadFile("B.CON"), "0101");

  fresh.show();  // back to the window: B's options
  EXPECT_FALSE(fresh.CheckBox1->isChecked());
  EXPECT_TRUE(fresh.CheckBox2->isChecked());
  EXPECT_EQ(fresh.RadioGroup1->ItemIndex(), 1);
  fresh.CheckBox3->setChecked(true);
  fresh.OnClose();
  EXPECT_EQ(ReadFile("B.CON").substr(0, 4), "0111");
  EXPECT_EQ(ReadFile("A.CON").substr(0, 4), "1113");

  // A chip operation after a load follows the file too.
  MainForm->FileName = appDir + "A.HEX";
  fresh.BlankClick();
  EXPECT_TRUE(fresh.CheckBox1->isChecked());
  EXPECT_EQ(ReadFile("B.CON").substr(0, 4), "0111");
  fresh.hide();
}

TEST_F(P16c8xTest, IdQuestionNoStopsBeforeAnythingIsWritten) {
  Start(*w, "P16C84 6 #05,60,00,00");
  auto chip = Insert(*w, "16f877");  // another part answers in the socket
  dialogs.answers.push_back(platform::mrNo);
  w->WriteClick();
  EXPECT_EQ(dialogs.LastText(), "Type error!\nContinue?");
  EXPECT_EQ(OpAbort, 1);
  EXPECT_EQ(chip->programCycles, 0);
  EXPECT_EQ(Count(Trace(), "34"), 1);  // the ID read only
  EXPECT_EQ(vp->VppPin(), 0);
  EXPECT_EQ(vp->VccPin(), 0);
}

TEST_F(P16c8xTest, IdQuestionYesGoesOn) {
  Start(*w, "P16C84 6 #05,60,00,00");
  Insert(*w, "16f877");
  dialogs.answers.push_back(platform::mrYes);
  w->BlankClick();
  EXPECT_EQ(w->Msg->text().toStdString(), "OK!");
  EXPECT_EQ(OpAbort, 0);
}

TEST_F(P16c8xTest, NoIdExpectedNoQuestion) {
  for (const char* entry : {"P16C84 5", "P16C84 5 #01,00,00,00"}) {
    Start(*w, entry);
    w->BlankClick();
    EXPECT_TRUE(dialogs.shown.empty()) << entry;
  }
}

TEST_F(P16c8xTest, EraseSetupStreams) {
  Start(*w, "P16C84 5");
  w->RadioGroup2->SetItemIndex(3);  // Code+Data+config: EraseAll, then EraseData
  w->EraseClick();
  const auto all = From("33 00 fe ff");
  const std::vector<std::string> eraseAll = {"33 00 fe ff", "31 06", "31 06", "31 06", "31 06", "31 06", "31 06",
                                             "31 06",       "31 01", "31 07", "31 08", "1b",    "31 01", "31 07"};
  EXPECT_EQ(std::vector<std::string>(all.begin(), all.begin() + static_cast<long>(eraseAll.size())), eraseAll);
  const auto data = From("33 03 fe ff", 7);
  EXPECT_EQ(data, (std::vector<std::string>{"33 03 fe ff", "31 01", "31 07", "31 08", "1b", "31 01", "31 07"}));
  EXPECT_EQ(w->Msg->text().toStdString(), "OK");
}

// The 16F84A ignores the set-up pair below 0x2007: its rows erase with the
// bulk-erase commands, and the chip is erased for real.
TEST_F(P16c8xTest, EraseOnAnARowErasesTheChip) {
  Start(*w, "P16C84 6");
  auto chip = Insert(*w, "16f84a");
  chip->program[10] = 0x0000;
  chip->eeprom[3] = 0x00;
  w->RadioGroup2->SetItemIndex(2);  // Code+Data
  w->EraseClick();
  EXPECT_EQ(From("33 02 fe ff", 4), (std::vector<std::string>{"33 02 fe ff", "31 09", "31 08", "1b"}));
  EXPECT_EQ(From("33 03 fe ff", 4), (std::vector<std::string>{"33 03 fe ff", "31 0b", "31 08", "1b"}));
  EXPECT_EQ(chip->program[10], 0x3FFF);
  EXPECT_EQ(chip->eeprom[3], 0xFF);
  EXPECT_EQ(chip->failedCycles, 0);
  EXPECT_EQ(w->Msg->text().toStdString(), "OK");
}

TEST_F(P16c8xTest, RoundTripOnA16F84A) {
  Start(*w, "P16C84 6 #05,60,00,00");
  auto chip = Insert(*w, "16f84a");
  for (int i = 0; i < 1024; ++i) PutWord(i, (i * 37 + 5) | 0xC000);  // high bits beyond 14 are masked
  for (int k = 0; k < 64; ++k) DataBuffer[0x4200 + k] = static_cast<unsigned char>(k ^ 0x5A);
  w->CheckBox1->setChecked(false);
  w->Edit1->setText("1234");
  w->Button1Click();
  EXPECT_EQ(w->Msg->text().toStdString(), "Achieved!");
  EXPECT_EQ(OpAbort, 0);
  for (int i = 0; i < 1024; ++i) ASSERT_EQ(chip->program[static_cast<std::size_t>(i)], (i * 37 + 5) & 0x3FFF) << i;
  for (int k = 0; k < 64; ++k) ASSERT_EQ(chip->eeprom[static_cast<std::size_t>(k)], k ^ 0x5A) << k;
  EXPECT_EQ(chip->config[0], 0x01);
  EXPECT_EQ(chip->config[3], 0x34);
  EXPECT_EQ(chip->ConfigWord(), 0x0015);  // XT, WTD, no PWRT, not protected
  EXPECT_EQ(chip->failedCycles, 0);

  // Read everything back into a cleared buffer.
  std::fill(DataBuffer, DataBuffer + 0x8000, 0xFF);
  w->ReadToFileClick();
  EXPECT_EQ(w->Msg->text().toStdString(), "OK");
  for (int i = 0; i < 1024; ++i) ASSERT_EQ(Word(i), (i * 37 + 5) & 0x3FFF) << i;
  w->RdDataClick();
  EXPECT_EQ(w->Msg->text().toStdString(), "OK,Data buffer at 4200h");
  for (int k = 0; k < 64; ++k) ASSERT_EQ(DataBuffer[0x4200 + k], k ^ 0x5A) << k;
  EXPECT_EQ(FileWin->ViewStart, 0x4200);
  w->Edit1->setText("0000");
  w->RdConfigClick();
  EXPECT_EQ(w->Edit1->text().toStdString(), "1234");
  EXPECT_EQ(w->ConfigWord, 0x0015);
  EXPECT_EQ(w->RadioGroup1->ItemIndex(), 1);
}

TEST_F(P16c8xTest, VerifyFindsTheFirstDifferenceAtVerifyVoltage) {
  Start(*w, "P16C84 5");
  auto chip = Insert(*w, "16f84");
  for (int i = 0; i < 1024; ++i) chip->program[static_cast<std::size_t>(i)] = static_cast<std::uint16_t>(i);
  for (int i = 0; i < 1024; ++i) PutWord(i, i);
  chip->program[700] = 0x1000;
  w->VeriyVolt->setEditText("Verify3.3V");
  vp->ClearTrace();
  w->VerifyClick();
  EXPECT_EQ(w->Msg->text().toStdString(), "Error!");
  EXPECT_EQ(w->Edit6->text().toStdString(), QString::asprintf("%04x", 1400).toStdString());
  EXPECT_EQ(OpAbort, 1);
  EXPECT_EQ(Count(Trace(), "0e 13 21 00"), 1);  // 3.3 V for the reads
  EXPECT_EQ(vp->VccMv(), 5000);
  EXPECT_EQ(vp->VccPin(), 0);
}

TEST_F(P16c8xTest, BlankFailsOnAProgrammedConfigWord) {
  Start(*w, "P16C84 5");
  auto chip = Insert(*w, "16f84");
  chip->ConfigWord() = 0x3FF1;
  w->BlankClick();
  EXPECT_EQ(w->Msg->text().toStdString(), "CONFIG error!");
  EXPECT_EQ(OpAbort, 1);
  chip->ConfigWord() = 0x3FFF;
  chip->program[1000] = 0x3FFE;
  w->BlankClick();
  EXPECT_EQ(w->Msg->text().toStdString(), "Blank error!");
  EXPECT_EQ(w->Edit6->text().toStdString(), "07c0");  // the block's start
  EXPECT_EQ(vp->VccPin(), 0);
}

TEST_F(P16c8xTest, NoProgrammerRefusesAndSendsNothing) {
  Start(*w, "P16C84 5");
  Ep3->Connected = 0;
  vp->ClearTrace();
  w->WriteClick();
  w->Button1Click();
  EXPECT_TRUE(Trace().empty());
  EXPECT_EQ(w->Msg->text().toStdString(), "Error!!!");
}

TEST_F(P16c8xTest, ProgramWithoutBufferWindowRefuses) {
  Start(*w, "P16C84 5");
  CloseBufferWindows();
  w->WriteClick();
  EXPECT_EQ(dialogs.LastText(), "必须打开文件才能执行写操作！");
}

TEST_F(P16c8xTest, ConfigWithAnIdThatIsNoHexNumberWritesNothing) {
  Start(*w, "P16C84 5");
  auto chip = Insert(*w, "16f84");
  w->Edit1->setText("zz");
  w->WtConfigClick();
  EXPECT_EQ(w->Msg->text().toStdString(), BadHexText);
  EXPECT_EQ(OpAbort, 1);
  EXPECT_EQ(chip->programCycles, 0);
  EXPECT_EQ(Count(Trace(), "34"), 0);
}

// Another window loaded its bitstream since: the operation loads the PIC one
// again, with the start's supply levels, before it talks to the chip.
TEST_F(P16c8xTest, OperationReloadsItsOwnBitstream) {
  Start(*w, "P16C84 6 #05,60,00,00");
  auto chip = Insert(*w, "16f84a");
  LoadBitstream("vela3100.bit");
  Ep3->SetVpp(5000);
  UsbFlush();
  EXPECT_EQ(vp->Design(), "vela3100");
  w->BlankClick();
  EXPECT_EQ(vp->Design(), "pic16dip18");
  EXPECT_EQ(vp->VppMv(), 12500);
  EXPECT_EQ(w->Msg->text().toStdString(), "OK!");
  EXPECT_GE(chip->starts, 2);
}

// A chip that unplugs the programmer once it has taken 16 words.
class UnpluggingChip : public sim::Pic14Serial {
 public:
  using Pic14Serial::Pic14Serial;
  void OnCommand(sim::VirtualProgrammer& vp, const sim::Command& c) override {
    Pic14Serial::OnCommand(vp, c);
    if (programCycles == 16) vp.faults.refuseWrites = true;
  }
};

TEST_F(P16c8xTest, UnplugDuringProgramIsNoSuccess) {
  Start(*w, "P16C84 5");
  sim::Pic14Part part;
  ASSERT_TRUE(sim::FindPic14Part("16f84", part));
  vp->Insert(std::make_shared<UnpluggingChip>(part, 15, 25, 16));
  w->WriteClick();
  EXPECT_EQ(w->Msg->text().toStdString(), WriteFailedText);
  EXPECT_EQ(OpAbort, 1);
}

}  // namespace
