// The file commands and the state file as the main window runs them, with the
// real buffer window.
#include <QLabel>
#include <QLineEdit>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "app/MainForm.h"
#include "app/MainFormFiles.h"
#include "app/Startup.h"
#include "buffer/DataBuffer.h"
#include "buffer/FileFormat.h"
#include "buffer/FileWin.h"
#include "link/Ep3.h"
#include "platform/Modal.h"
#include "support/Fixture.h"

namespace {

class MainFormFilesTest : public test::BurnixTest {
 protected:
  void SetUp() override {
    BurnixTest::SetUp();
    new TMainForm;
    FileFormat = new TFileFormat;
    platform::SetModalHandler([this](QDialog& shown) {
      auto* d = qobject_cast<TFileFormat*>(&shown);
      EXPECT_NE(d, nullptr);
      if (!d) return 0;
      if (user) user(*d);
      d->OKBtnClick();
      return d->result();
    });
  }
  std::function<void(TFileFormat&)> user;
};

TEST_F(MainFormFilesTest, LoadHexClosesTheOtherBufferWindowsFirstAndShowsTheFile) {
  // Closers stay registered for the whole process: share what they record.
  auto events = std::make_shared<std::vector<std::string>>();
  AddBufferWindowCloser([events] { events->push_back("PLD windows closed"); });
  const std::string path = WriteFile("prog.hex", ":0400100001020304E2\r\n:00000001FF");
  std::memset(DataBuffer, 0x44, sizeof DataBuffer);
  ASSERT_EQ(FileWin, nullptr);
  dialogs.files.push_back(path);
  MainForm->LoadFileClick();
  EXPECT_EQ(*events, std::vector<std::string>{"PLD windows closed"});
  ASSERT_NE(FileWin, nullptr);
  EXPECT_EQ(FileWin->windowTitle().toStdString(), path);
  EXPECT_EQ(FileWin->LastAddress, 0x13);
  EXPECT_EQ(MainForm->LoadedLastIndex, 0x13);
  EXPECT_EQ(DataBuffer[0x10], 0x01);
  // "No fill": the new window did not blank what the buffer held.
  EXPECT_EQ(DataBuffer[0x0F], 0x44);
  EXPECT_TRUE(FileWin->PageText().startsWith("     0:  44 44"));
}

TEST_F(MainFormFilesTest, BinaryLoadKeepsLastAddressAndTheLoadedBytes) {
  MainForm->FileNew();
  FileWin->SetLastAddress(0x7FFF);
  const std::string path = WriteFile("image.bin", std::string("\x11\x22\x33", 3));
  user = [](TFileFormat& d) { d.Edit1->setText("20"); };
  dialogs.files.push_back(path);
  MainForm->LoadFileClick();
  EXPECT_EQ(FileWin->LastAddress, 0x7FFF);
  EXPECT_EQ(DataBuffer[0x20], 0x11);
  EXPECT_EQ(DataBuffer[0x22], 0x33);
  EXPECT_EQ(DataBuffer[0x23], 0xFF);
  EXPECT_EQ(MainForm->LoadStartAddress, 0x20);
  EXPECT_EQ(MainForm->LoadedLastIndex, 0x22);
  EXPECT_EQ(FileWin->windowTitle().toStdString(), path);
}

TEST_F(MainFormFilesTest, SaveHexWritesUpToTheWindowsLastAddress) {
  MainForm->FileNew();
  FileWin->SetLastAddress(0x25);
  user = [](TFileFormat& d) { EXPECT_EQ(d.Edit2->text(), "000025"); };
  dialogs.files.push_back(appDir + "out.hex");
  MainForm->SaveBufClick();
  const std::string text = ReadFile(appDir + "out.hex");
  EXPECT_EQ(text.substr(text.size() - 36), ":06002000FFFFFFFFFFFFE0\r\n:00000001FF");
}

// The open and save dialogs start in AppDir the first time, then where the
// user last chose a file in either of them, for the rest of the run; a
// cancelled dialog moves nothing.
TEST_F(MainFormFilesTest, DialogsReopenWhereTheLastFileWasChosen) {
  const std::string source = WriteFile("projects/blink/blink.bin", std::string("\x12\x34\x56\x78", 4));
  const std::string exports = appDir + "exports/";
  std::filesystem::create_directories(exports);
  const auto askedIn = [this] {
    EXPECT_FALSE(dialogs.fileRequests.empty());
    return dialogs.fileRequests.empty() ? std::string() : dialogs.fileRequests.back().initialDir;
  };

  dialogs.files.push_back(source);
  MainForm->LoadFileClick();
  EXPECT_EQ(askedIn(), appDir);
  ASSERT_NE(FileWin, nullptr);
  ASSERT_EQ(DataBuffer[0], 0x12);

  user = [](TFileFormat& d) { d.Edit2->setText("3"); };
  dialogs.files.push_back(exports + "copy.bin");
  MainForm->SaveBufClick();
  EXPECT_EQ(askedIn(), appDir + "projects/blink/");
  EXPECT_EQ(ReadFile(exports + "copy.bin"), std::string("\x12\x34\x56\x78", 4));

  dialogs.files.push_back(std::nullopt);
  MainForm->LoadFileClick();
  EXPECT_EQ(askedIn(), exports);

  std::memset(DataBuffer, 0xFF, 4);
  user = nullptr;
  dialogs.files.push_back(exports + "copy.bin");
  MainForm->LoadFileClick();
  EXPECT_EQ(askedIn(), exports) << "a cancelled dialog keeps the folder";
  EXPECT_EQ(MainForm->FileName, exports + "copy.bin");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(DataBuffer), 4), std::string("\x12\x34\x56\x78", 4));
  EXPECT_EQ(dialogs.fileRequests.size(), 4u);
}

// The buffer keeps the previous file's data: the window must go on naming
// that file, or the next Program writes an image the user did not choose.
TEST_F(MainFormFilesTest, TextFileLoadedAsHexSaysSoAndChangesNothing) {
  const std::string good = WriteFile("good.hex", ":0400100001020304E2\r\n:00000001FF");
  dialogs.files.push_back(good);
  MainForm->LoadFileClick();
  ASSERT_NE(FileWin, nullptr);
  ASSERT_EQ(FileWin->LastAddress, 0x13);
  const std::vector<unsigned char> before(DataBuffer, DataBuffer + DataBufferSize);

  const std::string text = WriteFile("readme.hex", "This is no HEX file.\n");
  user = [](TFileFormat& d) { d.RadioGroup3->SetItemIndex(2); };  // fill with FFh
  dialogs.files.push_back(text);
  MainForm->LoadFileClick();
  EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{"Bad format!\nNo data record in the file.\nNothing was loaded."});
  EXPECT_EQ(FileWin->windowTitle().toStdString(), good);
  EXPECT_EQ(MainForm->FileName, good);
  EXPECT_EQ(FileWin->LastAddress, 0x13);
  EXPECT_EQ(MainForm->LoadedLastIndex, 0x13);
  EXPECT_TRUE(std::memcmp(DataBuffer, before.data(), before.size()) == 0);
}

TEST_F(MainFormFilesTest, BinaryLargerThanTheBufferIsLoadedUpToItsEndAndSaysSo) {
  MainForm->FileNew();
  std::string bytes(DataBufferSize + 2, '\x11');
  bytes[DataBufferLast] = '\x22';
  const std::string path = WriteFile("huge.bin", bytes);
  dialogs.files.push_back(path);
  MainForm->LoadFileClick();
  EXPECT_EQ(dialogs.Texts(),
            std::vector<std::string>{"too big file!\nWhat lies outside the buffer was not loaded."});
  EXPECT_EQ(DataBuffer[DataBufferLast], 0x22);
  EXPECT_EQ(MainForm->LoadedLastIndex, DataBufferLast);
  EXPECT_EQ(FileWin->windowTitle().toStdString(), path);
}

TEST_F(MainFormFilesTest, StartUpCreatesTheFileFormatDialogInItsPlace) {
  delete MainForm;
  delete FileFormat;
  FileFormat = nullptr;
  UseShippedData();  // the pin-test bitstream the start-up self-test runs on
  Attach(3900);
  RunStartup();
  ASSERT_NE(FileFormat, nullptr);
  const auto at = [](const char* name) { return std::find(StartupOrder.begin(), StartupOrder.end(), name); };
  EXPECT_LT(at("TInputHexDlg"), at("TFileFormat"));
  EXPECT_NE(at("TFileFormat"), StartupOrder.end());
}

TEST_F(MainFormFilesTest, StateFileRoundTripThroughTheMainWindow) {
  ConnectProgrammer(3900);
  MainForm->FileNew();
  FileWin->SetLastAddress(0x1FFFF);
  MainForm->FileName = appDir + "last.hex";
  MainForm->Label4->setText("PLCC32");
  StateFileGatherSelection = [](StateFileValues& v) {
    v.DeviceTitle = "SST: SST39SF040";
    v.DeviceParams = "SST39 7 BF B7";
  };
  MainForm->close();
  ASSERT_TRUE(std::filesystem::exists(appDir + "vela3900.cfg"));

  FileWin->SetLastAddress(0xFFFF);
  MainForm->FileName = "noname.bin";
  MainForm->Label4->setText("");
  StateFileRead restored;
  StateFileApplySelection = [&](const StateFileRead& r) { restored = r; };
  MainForm->LoadStateFile();
  EXPECT_EQ(MainForm->FileName, appDir + "last.hex");
  EXPECT_EQ(MainForm->Label4->text(), "PLCC32");
  EXPECT_EQ(FileWin->LastAddress, 0x1FFFF);
  EXPECT_EQ(restored.DeviceTitle, "SST: SST39SF040");
  EXPECT_EQ(restored.DeviceParams, "SST39 7 BF B7");
}

TEST_F(MainFormFilesTest, NoBufferWindowAtExitKeeps65536) {
  ConnectProgrammer(3500);
  MainForm->close();
  MainForm->FileNew();
  MainForm->LoadStateFile();
  EXPECT_EQ(FileWin->LastAddress, 65536);
}

TEST_F(MainFormFilesTest, DoAgainReadsTheStateFile) {
  ConnectProgrammer(3300);
  MainForm->FileName = appDir + "again.bin";
  MainForm->close();
  MainForm->FileName = "noname.bin";
  MainForm->BeforClick();
  EXPECT_EQ(MainForm->FileName, appDir + "again.bin");
  EXPECT_EQ(FileWin->LastAddress, 65536);
}

TEST_F(MainFormFilesTest, NoProgrammerWritesNoStateFile) {
  MainForm->FileNew();
  MainForm->close();
  EXPECT_TRUE(std::filesystem::is_empty(appDir));
}

TEST_F(MainFormFilesTest, ReloadOfTheLastFileAfterTheStateFile) {
  ConnectProgrammer(3900);
  const std::string path = WriteFile("last.HEX", ":0100050042B8\n:00000001FF");
  MainForm->FileName = path;
  MainForm->close();
  MainForm->FileName = "noname.bin";
  MainForm->FileNew();
  MainForm->LoadStateFile();
  MainForm->ReloadLastFile();
  EXPECT_EQ(DataBuffer[5], 0x42);
  EXPECT_EQ(FileWin->LastAddress, 5);
  EXPECT_EQ(FileWin->windowTitle().toStdString(), path);
}

}  // namespace
