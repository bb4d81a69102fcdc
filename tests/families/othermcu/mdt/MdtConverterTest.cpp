// The MDT converter flows with the real runner and our stand-in converters:
// the command lines, paths that a shell would break, the answers, failing
// and missing converters, and where the converted image lands.
#include <filesystem>

#include "buffer/FileWin.h"
#include "families/othermcu/mdt/Mdt2000.h"
#include "families/othermcu/mdt/MdtConvert.h"
#include "families/othermcu/mdt/MdtIsp.h"
#include "families/othermcu/mdt/MdtWindowSupport.h"
#include "link/LinkGlobals.h"
#include "platform/Dialogs.h"

namespace {

namespace fs = std::filesystem;

// gpasm's INHX32 output for the 16F84A blink program: seven words, the
// configuration word at byte 0x400E and EEPROM data at 0x4200.
const std::vector<int> kBlinkWords = {0x1683, 0x0186, 0x1283, 0x2805, 0x0009, 0x0A86, 0x2805};

class MdtConverterTest : public test::MdtWindowTest {
 protected:
  void SetUp() override {
    MdtWindowTest::SetUp();
    new TMainForm;
  }
  std::string Fixture(const std::string& name) {
    return ReadFile(std::string(BURNIX_SOURCE_DIR) + "/tests/fixtures/" + name);
  }
  // The buffer's file, and what the user answers.
  void UseFile(const std::string& path, int answer = platform::mrYes) {
    MainForm->FileName = path;
    dialogs.answers = {answer};
    dialogs.Clear();
  }
  static bool BufferHoldsBlink() {
    for (std::size_t w = 0; w < kBlinkWords.size(); ++w)
      if ((DataBuffer[2 * w + 1] << 8 | DataBuffer[2 * w]) != kBlinkWords[w]) return false;
    return true;
  }
};

// a.hex with Yes: HEX8MOBJ with the path without its extension, then CP2MDT
// from the ".OBJ" to the ".BIN"; the image is loaded and the next Program
// press programs it. The gpasm file on an MDT2020.
TEST_F(MdtConverterTest, GpasmFileThroughBothConvertersOntoAnMdt2020) {
  TMdt20xx w;
  StartRow(w, 4);
  auto chip = InsertParallel("mdt2020");
  vp->KeepHistory(false);
  const std::string hex = WriteFile("blink.hex", Fixture("pic16f84a_blink.hex"));
  UseFile(hex);
  std::fill(DataBuffer, DataBuffer + 0x100, 0);
  w.WriteClick();
  EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{"Change *.HEX to *.BIN of MICON?"});
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].path, appDir + "HEX8MOBJ.exe");
  EXPECT_EQ(runs[0].args, std::vector<std::string>{appDir + "blink"});
  EXPECT_EQ(runs[1].path, appDir + "CP2MDT.exe");
  EXPECT_EQ(runs[1].args, (std::vector<std::string>{appDir + "blink.OBJ", appDir + "blink.BIN"}));
  EXPECT_EQ(Msg(w), "OK!");
  EXPECT_EQ(MainForm->FileName, appDir + "blink.BIN");
  EXPECT_TRUE(BufferHoldsBlink());
  EXPECT_EQ(DataBuffer[14], 0xFF);  // beyond the image: 0xFF, as the buffer lies
  EXPECT_EQ(chip->pulses, 0) << "the press that converted programmed";
  // The ".BIN" holds the seven words and nothing of 0x4000 on.
  EXPECT_EQ(ReadFile(appDir + "blink.BIN").size(), 14u);
  w.WriteClick();
  EXPECT_EQ(Msg(w), "OK");
  for (std::size_t k = 0; k < kBlinkWords.size(); ++k) EXPECT_EQ(chip->program[k], kBlinkWords[k]) << k;
  w.VerifyClick();
  EXPECT_EQ(Msg(w), "OK");
}

// The same file on an MDT10P73 through the in-circuit flow, in INHX8M.
TEST_F(MdtConverterTest, GpasmFileOntoAnMdt10p73) {
  TMdtIspx w;
  StartRow(w, 1);
  auto chip = InsertIsp("mdt10p73");
  vp->KeepHistory(false);
  // INHX8M: the same records without the address record, under an upper-case name.
  std::string inhx8m = Fixture("pic16f84a_blink.hex");
  inhx8m.erase(0, inhx8m.find('\n') + 1);
  UseFile(WriteFile("BLINK.HEX", inhx8m));
  w.WriteClick();
  EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{"“*.HEX”Can not be writing!\n\nChange it to .BIN?"});
  EXPECT_EQ(Msg(w), ".BIN OK");
  EXPECT_EQ(MainForm->FileName, appDir + "BLINK.BIN");
  EXPECT_TRUE(BufferHoldsBlink());
  EXPECT_EQ(chip->pulses, 0);
  w.WriteClick();
  for (std::size_t k = 0; k < kBlinkWords.size(); ++k) EXPECT_EQ(chip->program[k], kBlinkWords[k]) << k;
  w.VerifyClick();
  EXPECT_EQ(Msg(w), "OK!");
}

// Blanks, quotes and ';' in the folder and the file name are characters of
// the path: the conversion works and nothing else runs.
TEST_F(MdtConverterTest, PathsAShellWouldBreak) {
  TMdt20xx w;
  StartRow(w, 4);
  // Through a shell the command line would also run "touch pwned" here.
  UseFile(WriteFile("my dir/a;touch pwned 'q\".hex", Fixture("pic16f84a_blink.hex")));
  w.WriteClick();
  EXPECT_EQ(Msg(w), "OK!");
  EXPECT_TRUE(fs::exists(appDir + "my dir/a;touch pwned 'q\".BIN"));
  EXPECT_FALSE(fs::exists(appDir + "pwned"));
  EXPECT_FALSE(fs::exists(appDir + "my dir/pwned"));
  EXPECT_TRUE(BufferHoldsBlink());
}

// No to the question switches to the ".BIN" name and loads it when it exists.
TEST_F(MdtConverterTest, NoLoadsTheBinOfThatName) {
  TMdt20xx w;
  StartRow(w, 1);
  UseFile(WriteFile("a.hex", Fixture("pic16f84a_blink.hex")), platform::mrNo);
  w.WriteClick();
  EXPECT_TRUE(runs.empty());
  EXPECT_EQ(MainForm->FileName, appDir + "a.BIN");
  EXPECT_EQ(dialogs.Texts(), (std::vector<std::string>{"Change *.HEX to *.BIN of MICON?",
                                                       "Can not open file:\n" + appDir + "a.BIN"}));
  WriteFile("b.BIN", std::string("\x12\x34\x56\x07", 4));
  UseFile(appDir + "b.hex", platform::mrNo);
  w.WriteClick();
  EXPECT_EQ(DataBuffer[0], 0x12);
  EXPECT_EQ(DataBuffer[3], 0x07);
  EXPECT_EQ(DataBuffer[4], 0xFF);
}

// A converter that fails ends the flow with the failure text before CP2MDT
// runs: the old ".BIN" and a stale ".OBJ" of an earlier run stay as they
// were, nothing is loaded or programmed, and Run goes no further.
TEST_F(MdtConverterTest, AFailingConverterKeepsTheOldFilesAndStopsRun) {
  TMdt20xx w;
  StartRow(w, 4);
  auto chip = InsertParallel("mdt2020");
  vp->KeepHistory(false);
  const std::string staleObj = Fixture("pic16f84a_blink.hex");
  WriteFile("a.OBJ", staleObj);
  WriteFile("a.BIN", "old image");
  UseFile(WriteFile("a.hex", "this is no HEX file\n"));
  std::fill(DataBuffer, DataBuffer + 0x20, 0x5A);
  w.CheckBoxVer->setChecked(false);
  w.Button2Click();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].path, appDir + "HEX8MOBJ.exe");
  EXPECT_EQ(Msg(w), "Failured!");
  EXPECT_EQ(ReadFile(appDir + "a.OBJ"), staleObj);
  EXPECT_EQ(ReadFile(appDir + "a.BIN"), "old image");
  EXPECT_EQ(MainForm->FileName, appDir + "a.hex");
  EXPECT_EQ(DataBuffer[0], 0x5A);
  EXPECT_EQ(chip->pulses, 0);
  EXPECT_EQ(chip->config, 0x3FFF) << "Run went on to the configuration word";
  EXPECT_EQ(MainForm->Edit1->text().toStdString(), "0");

  // CP2MDT fails on a maker's binary ".OBJ": the old ".BIN" is back.
  runs.clear();
  WriteFile("m.OBJ", std::string("\x02\x00\x7F\x3F\x00\x01", 6));
  WriteFile("m.BIN", "older");
  UseFile(appDir + "m.OBJ");
  w.WriteClick();
  EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{"Change *.OBJ to *.BIN of MICON?"});
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].path, appDir + "CP2MDT.exe");
  EXPECT_EQ(Msg(w), "Failured!");
  EXPECT_EQ(ReadFile(appDir + "m.BIN"), "older");
  EXPECT_EQ(MainForm->FileName, appDir + "m.OBJ");
}

// A converter missing beside the program is named in a box; nothing is deleted.
TEST_F(MdtConverterTest, AMissingConverterIsNamed) {
  TMdtIspx w;
  StartRow(w, 5);
  fs::remove(appDir + "HEX8MOBJ.exe");
  WriteFile("a.BIN", "kept");
  UseFile(WriteFile("a.hex", Fixture("pic16f84a_blink.hex")));
  w.WriteClick();
  EXPECT_EQ(dialogs.Texts(), (std::vector<std::string>{"“*.HEX”Can not be writing!\n\nChange it to .BIN?",
                                                       mdt::CanNotStartText(appDir + "HEX8MOBJ.exe")}));
  EXPECT_EQ(Msg(w), "Can not Change file!");
  EXPECT_EQ(ReadFile(appDir + "a.BIN"), "kept");
  EXPECT_EQ(MainForm->FileName, appDir + "a.hex");
}

// The converted image lies at buffer 0 over 0xFF, whatever start address and
// fill the file-format dialog holds.
TEST_F(MdtConverterTest, TheImageLandsAtZeroWhateverTheLoadStart) {
  TMdt20xx w;
  StartRow(w, 1);
  MainForm->LoadStartAddress = 0x1000;
  std::fill(DataBuffer, DataBuffer + 0x2000, 0x00);
  UseFile(WriteFile("a.hex", Fixture("pic16f84a_blink.hex")));
  w.WtConfigClick();
  EXPECT_EQ(Msg(w), "OK!");
  EXPECT_TRUE(BufferHoldsBlink());
  EXPECT_EQ(DataBuffer[0x1000], 0xFF);
  EXPECT_EQ(DataBuffer[0x20], 0xFF);
}

}  // namespace
