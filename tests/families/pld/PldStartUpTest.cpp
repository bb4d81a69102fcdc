// The program's own start-up with a state file whose last file is a ".JED":
// the file comes back in the window of its kind, or start-up says why it
// could not, and never leaves an empty buffer in silence.
#include <QPlainTextEdit>

#include "app/MainForm.h"
#include "app/Startup.h"
#include "app/StateFile.h"
#include "buffer/DataBuffer.h"
#include "buffer/FileWin.h"
#include "families/pld/Jedec.h"
#include "families/pld/LargePldFile.h"
#include "families/pld/PldFile.h"
#include "support/Fixture.h"

namespace {

enum class Comes { FuseWindow, LargeTextWindow, NothingButSaysWhy };

struct LastJed {
  const char* label;
  const char* name;
  const char* fixture;  // nullptr: the text below
  const char* text;
  bool longNote;  // a long design note ahead of the map takes the file past 10240 bytes
  Comes comes;
};

void PrintTo(const LastJed& c, std::ostream* os) { *os << c.label; }

class PldStartUpTest : public test::BurnixTest, public ::testing::WithParamInterface<LastJed> {
 protected:
  // The last run ended with `path` loaded: the state file names it.
  void LastRunEndedWith(const std::string& path) {
    StateFileValues v;
    v.ClassIndex = 4;
    v.ClassCode = "PLD";
    v.Manufacturer = "ATMEL";
    v.DeviceTitle = "ATMEL: ATF22V10B";
    v.SelectedDeviceName = "ATF22V10B";
    v.DeviceParams = "P22V10 3";
    v.FileName = path;
    ASSERT_TRUE(SaveStateFile(appDir, 3900, v));
  }
};

TEST_P(PldStartUpTest, TheLastJedecFileComesBackOrStartUpSaysWhy) {
  const LastJed& c = GetParam();
  UseShippedData();  // the pin-test bitstream of the start-up self-test
  std::string text = c.fixture ? ReadFile(std::string(BURNIX_SOURCE_DIR) + "/tests/fixtures/" + c.fixture) : c.text;
  if (c.longNote) text = "NOTE " + std::string(11000, 'n') + "*\r\n" + text;
  const std::string path = WriteFile(c.name, text);
  LastRunEndedWith(path);
  Attach(3900);
  RunStartup();
  ASSERT_NE(MainForm, nullptr);

  switch (c.comes) {
    case Comes::FuseWindow: {
      EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{});
      ASSERT_NE(PldFileW, nullptr) << "the fuse window was closed";
      EXPECT_EQ(FileWin, nullptr);
      EXPECT_EQ(PldFileW->windowTitle().toStdString(), path);
      EXPECT_EQ(MainForm->FileName, path);
      // The map in the 22V10's lines, every fuse the file's.
      EXPECT_EQ(PldFileW->FuseWidth, 44);
      EXPECT_EQ(PldFileW->FuseRows, 132);
      const jedec::ReadResult file = jedec::Read(text, DataBufferSize);
      ASSERT_EQ(file.Extent(), 5892);
      for (long n = 0; n < file.Extent(); ++n) ASSERT_EQ(DataBuffer[n], file.FuseChar(n)) << "fuse " << n;
      break;
    }
    case Comes::LargeTextWindow:
      EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{});
      ASSERT_NE(LargePldFileW, nullptr) << "the text window was closed";
      EXPECT_EQ(FileWin, nullptr);
      EXPECT_EQ(LargePldFileW->windowTitle().toStdString(), path);
      EXPECT_TRUE(LargePldFileW->RichEdit1->toPlainText().contains("L0000"));
      EXPECT_EQ(MainForm->FileName, path);
      break;
    case Comes::NothingButSaysWhy:
      EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{NoFuseListText + path});
      ASSERT_NE(FileWin, nullptr);
      EXPECT_EQ(FileWin->windowTitle().toStdString(), "noname.bin");
      EXPECT_EQ(MainForm->FileName, "noname.bin");
      break;
  }
}

INSTANTIATE_TEST_SUITE_P(
    LastFiles, PldStartUpTest,
    ::testing::Values(LastJed{"FuseMap", "design.jed", "p22v10_jedutil.jed", nullptr, false, Comes::FuseWindow},
                      LastJed{"UpperCaseName", "DESIGN.JED", "p22v10_burnix.jed", nullptr, false, Comes::FuseWindow},
                      LastJed{"LargeFile", "large.jed", "p22v10_jedutil.jed", nullptr, true, Comes::LargeTextWindow},
                      LastJed{"NoFuseList", "notes.jed", nullptr, "A plain note.\r\nNo fields at all.\r\n", false,
                              Comes::NothingButSaysWhy}),
    [](const ::testing::TestParamInfo<LastJed>& info) { return std::string(info.param.label); });

}  // namespace
