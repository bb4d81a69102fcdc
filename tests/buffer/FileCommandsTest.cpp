/*
 * Tests the load and save commands against FakeFileHost, with DataBuffer inspected directly. SetUp
 * creates a TFileFormat, points the global FileFormat at it, and installs a modal handler that
 * runs the test's user step on the dialog and then presses OK or Cancel per answer; Load and Save
 * queue the chooser's answer in dialogs.files before running the click command. The second
 * namespace tests LoadBinImage alone: lane masks, files larger than the buffer, and starts outside
 * it.
 */
#include "buffer/FileCommands.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "buffer/BinFile.h"
#include "buffer/DataBuffer.h"
#include "buffer/FileFormat.h"
#include "buffer/FakeFileHost.h"
#include "platform/Modal.h"
#include "platform/Paths.h"
#include "support/Fixture.h"
#include "support/ParamName.h"

namespace {

using test::FakeFileHost;

// The 16 bytes of the load-mode file: 0xA0 + i at offset i.
std::string SixteenBytes() {
  // Each byte names its own offset (offset 3 holds 0xA3), so a value found in the buffer shows
  // which file byte landed there.
  std::string s;
  for (int i = 0; i < 16; ++i) s += static_cast<char>(0xA0 + i);
  return s;
}

class FileCommandsTest : public test::BurnixTest {
 protected:
  void SetUp() override {
    BurnixTest::SetUp();
    dlg = std::make_unique<TFileFormat>();
    // The global is pointed at the fixture's dialog; TearDown clears it before the dialog is
    // destroyed, so it never refers to a freed object.
    FileFormat = dlg.get();
    // Any dialog other than the format dialog fails the test and returns 0.
    platform::SetModalHandler([this](QDialog& shown) {
      auto* d = qobject_cast<TFileFormat*>(&shown);
      EXPECT_NE(d, nullptr);
      if (!d) return 0;
      ++shownCount;
      // The user step runs before the button, so edits and radio choices are in place when OK
      // reads them.
      if (user) user(*d);
      if (answer)
        d->OKBtnClick();
      else
        d->CancelBtnClick();
      // The dialog's result after OK or Cancel is what the modal call returns to the command.
      return d->result();
    });
  }
  void TearDown() override {
    // Cleared before the reset, so the global is null once the dialog is gone.
    FileFormat = nullptr;
    dlg.reset();
    BurnixTest::TearDown();
  }
  // Runs the load command on a file the user picks.
  void Load(const std::string& path) {
    // The file chooser's next answer, taken by the command in order.
    dialogs.files.push_back(path);
    LoadFileClick(host);
  }
  void Save(const std::string& path) {
    dialogs.files.push_back(path);
    SaveBufClick(host);
  }

  std::unique_ptr<TFileFormat> dlg;
  FakeFileHost host;
  std::function<void(TFileFormat&)> user;  // what the user does in the dialog
  bool answer = true;                      // "Yes" or "Cancel"
  // Counts format dialogs shown; a cancelled file chooser must leave it at 0.
  int shownCount = 0;
};

struct LaneCase {
  // The RadioGroup2 index chosen in the dialog.
  int mode;
  std::vector<int> fileOffsets;  // offsets of the file bytes taken, in order
};
std::ostream& operator<<(std::ostream& os, const LaneCase& c) { return os << "mode " << c.mode; }

class LoadModeTest : public FileCommandsTest, public ::testing::WithParamInterface<std::tuple<LaneCase, int>> {};

// Modes 0 and 1 take every byte, 2 the even offsets, 3 the odd, and 4 to 7 one byte in four
// starting at offset mode minus 4. Mode 5 takes offsets 1, 5, 9 and 13, so four bytes land at
// start to start+3 and LoadedLastIndex is start+3.
TEST_P(LoadModeTest, TakesTheByteLanesOfTheTable) {
  const auto [lane, start] = GetParam();
  const std::string path = WriteFile("lanes.bin", SixteenBytes());
  std::memset(DataBuffer, 0x33, sizeof DataBuffer);
  user = [&](TFileFormat& d) {
    d.RadioGroup2->SetItemIndex(lane.mode);
    d.OnClick2();
    char text[16];
    // The start field is hexadecimal: 0x100 is typed as "100".
    std::snprintf(text, sizeof text, "%x", start);
    d.Edit1->setText(text);
  };
  Load(path);
  for (std::size_t k = 0; k < lane.fileOffsets.size(); ++k)
    EXPECT_EQ(DataBuffer[start + k], 0xA0 + lane.fileOffsets[k]) << "place " << k;
  // The place right after the stored bytes, and the one before a nonzero start, keep the 0x33 set
  // earlier.
  EXPECT_EQ(DataBuffer[start + lane.fileOffsets.size()], 0x33);
  if (start > 0) {
    EXPECT_EQ(DataBuffer[start - 1], 0x33);
  }
  EXPECT_EQ(host.LoadedLastIndex, start + static_cast<long long>(lane.fileOffsets.size()) - 1);
  EXPECT_EQ(host.LoadStartAddress, start);
  // The window shows the file; LastAddress is left to the device or the user.
  EXPECT_EQ(host.caption, path);
  EXPECT_EQ(host.calls, (std::vector<std::string>{"EnsureHexWindow", "ShowHexFromStart"}));
  EXPECT_EQ(host.lastAddress, 0xFFFF);
}

// Eight lane modes times starts 0 and 0x100 give sixteen cases.
INSTANTIATE_TEST_SUITE_P(
    Modes, LoadModeTest,
    ::testing::Combine(::testing::Values(LaneCase{0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
                                         LaneCase{1, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
                                         LaneCase{2, {0, 2, 4, 6, 8, 10, 12, 14}},
                                         LaneCase{3, {1, 3, 5, 7, 9, 11, 13, 15}}, LaneCase{4, {0, 4, 8, 12}},
                                         LaneCase{5, {1, 5, 9, 13}}, LaneCase{6, {2, 6, 10, 14}},
                                         LaneCase{7, {3, 7, 11, 15}}),
                       ::testing::Values(0, 0x100)), test::ParamName());

// The lane mode stays in the dialog: the second load sets nothing, yet still takes only odd
// offsets, so place 0 holds 0xA1 and eight bytes give LoadedLastIndex 7.
TEST_F(FileCommandsTest, LoadModeStaysUntilTheUserChangesIt) {
  const std::string path = WriteFile("lanes.bin", SixteenBytes());
  user = [](TFileFormat& d) {
    d.RadioGroup2->SetItemIndex(3);
    d.OnClick2();
  };
  Load(path);
  user = nullptr;
  std::memset(DataBuffer, 0, 16);
  Load(path);
  EXPECT_EQ(DataBuffer[0], 0xA1);
  EXPECT_EQ(host.LoadedLastIndex, 7);
}

struct FillCase {
  int fill;
  unsigned char outside;
};
std::ostream& operator<<(std::ostream& os, const FillCase& c) { return os << "fill " << c.fill; }
class FillModeTest : public FileCommandsTest, public ::testing::WithParamInterface<FillCase> {};

// RadioGroup3 picks the fill for every place outside the loaded 0x100 to 0x10F: -1 and 0 leave the
// buffer's 0x33, 1 writes 0x00 and 2 writes 0xFF, from index 0 to DataBufferLast.
TEST_P(FillModeTest, FillsEverythingOutsideTheLoadedRange) {
  const std::string path = WriteFile("lanes.bin", SixteenBytes());
  std::memset(DataBuffer, 0x33, sizeof DataBuffer);
  user = [&](TFileFormat& d) {
    d.RadioGroup3->SetItemIndex(GetParam().fill);
    d.Edit1->setText("100");
  };
  Load(path);
  EXPECT_EQ(DataBuffer[0], GetParam().outside);
  EXPECT_EQ(DataBuffer[0xFF], GetParam().outside);
  EXPECT_EQ(DataBuffer[0x100], 0xA0);
  EXPECT_EQ(DataBuffer[0x10F], 0xAF);
  EXPECT_EQ(DataBuffer[0x110], GetParam().outside);
  EXPECT_EQ(DataBuffer[DataBufferLast], GetParam().outside);
}

INSTANTIATE_TEST_SUITE_P(Fills, FillModeTest,
                         ::testing::Values(FillCase{-1, 0x33}, FillCase{0, 0x33}, FillCase{1, 0x00},
                                           FillCase{2, 0xFF}), test::ParamName());

// Start 0x7FFFFE: the sixteen bytes would span 0x7FFFFE to 0x80000D, but only four fit before
// DataBufferLast (0x800001 here), so 0xA0 to 0xA3 are stored and the rest dropped.
TEST_F(FileCommandsTest, StartBeyondTheBufferStoresOnlyWhatFits) {
  const std::string path = WriteFile("lanes.bin", SixteenBytes());
  std::memset(DataBuffer, 0x33, sizeof DataBuffer);
  const std::string cut = "too big file!\nWhat lies outside the buffer was not loaded.";
  user = [](TFileFormat& d) { d.Edit1->setText("7ffffe"); };
  Load(path);
  EXPECT_EQ(DataBuffer[0x7FFFFE], 0xA0);
  EXPECT_EQ(DataBuffer[0x7FFFFF], 0xA1);
  EXPECT_EQ(DataBuffer[0x800000], 0xA2);
  EXPECT_EQ(DataBuffer[0x800001], 0xA3);
  EXPECT_EQ(host.LoadedLastIndex, DataBufferLast);
  EXPECT_EQ(host.caption, path);
  // The truncation is said, never silent.
  EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{cut});

  // Nothing fits: refused, and nothing changes.
  dialogs.Clear();
  // Start 0xFFFFFFFF stores nothing, and the 0xFF fill chosen is not applied: place 0 keeps 0x33,
  // the last place keeps 0xA3 from the previous load, and LoadedLastIndex is unchanged.
  host.calls.clear();
  user = [](TFileFormat& d) {
    d.Edit1->setText("ffffffff");
    d.RadioGroup3->SetItemIndex(2);
  };
  Load(path);
  EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{"too big file!\nNothing was loaded."});
  EXPECT_TRUE(host.calls.empty());
  EXPECT_EQ(DataBuffer[0], 0x33);
  EXPECT_EQ(DataBuffer[DataBufferLast], 0xA3);
  EXPECT_EQ(host.LoadedLastIndex, DataBufferLast);

  // A negative start: the places before the buffer are not stored.
  dialogs.Clear();
  // Start -8: file offsets 0 to 7 fall before index 0, so offsets 8 to 15 (0xA8 to 0xAF) land at 0
  // to 7; LoadStartAddress keeps -8 and the same cut message appears.
  user = [](TFileFormat& d) {
    d.Edit1->setText("-8");
    d.RadioGroup3->SetItemIndex(0);
  };
  Load(path);
  EXPECT_EQ(host.LoadStartAddress, -8);
  EXPECT_EQ(DataBuffer[0], 0xA8);
  EXPECT_EQ(DataBuffer[7], 0xAF);
  EXPECT_EQ(DataBuffer[8], 0x33);
  EXPECT_EQ(host.LoadedLastIndex, 7);
  EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{cut});
}

// An empty file: fill 1 is chosen but not applied, no window is touched, and both the name and the
// loaded range stay as before.
TEST_F(FileCommandsTest, EmptyBinaryFileSaysSoAndChangesNothing) {
  host.open = FakeFileHost::Kind::Hex;
  host.caption = host.FileName = appDir + "before.bin";
  host.loadedLast = 0x1234;
  const std::string path = WriteFile("empty.bin", "");
  std::memset(DataBuffer, 0x33, sizeof DataBuffer);
  user = [](TFileFormat& d) { d.RadioGroup3->SetItemIndex(1); };
  Load(path);
  EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{"The file is empty:\n" + path});
  EXPECT_TRUE(host.calls.empty());
  EXPECT_EQ(host.caption, appDir + "before.bin");
  EXPECT_EQ(host.FileName, appDir + "before.bin");
  EXPECT_EQ(host.LoadedLastIndex, 0x1234);
  EXPECT_EQ(DataBuffer[0], 0x33);
}

struct NotHexCase {
  const char* name;
  std::string text;
  std::string message;
};
class NotHexLoadTest : public FileCommandsTest, public ::testing::WithParamInterface<NotHexCase> {};

// The buffer keeps the last file's data: its name, caption and LastAddress
// stay with it, so the next Program writes what the window says.
TEST_P(NotHexLoadTest, FileThatLoadsNothingChangesNothing) {
  host.open = FakeFileHost::Kind::Hex;
  host.caption = host.FileName = appDir + "before.hex";
  host.lastAddress = 0x7FF;
  host.loadedLast = 0x7FF;
  std::memset(DataBuffer, 0x33, sizeof DataBuffer);
  const std::string path = WriteFile(GetParam().name, GetParam().text);
  user = [](TFileFormat& d) {
    d.RadioGroup1->SetItemIndex(1);  // ".HEX", whatever the extension
    d.OnRadioClick();
    d.RadioGroup3->SetItemIndex(2);
  };
  Load(path);
  EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{GetParam().message});
  EXPECT_TRUE(host.calls.empty());
  EXPECT_EQ(host.caption, appDir + "before.hex");
  EXPECT_EQ(host.FileName, appDir + "before.hex");
  EXPECT_EQ(host.lastAddress, 0x7FF);
  EXPECT_EQ(host.LoadedLastIndex, 0x7FF);
  EXPECT_EQ(DataBuffer[0], 0x33);
  EXPECT_EQ(DataBuffer[DataBufferLast], 0x33);
}

INSTANTIATE_TEST_SUITE_P(
    Files, NotHexLoadTest,
    ::testing::Values(NotHexCase{"notes.txt", "Remember to erase the chip first.\n",
                                 "Bad format!\nNo data record in the file.\nNothing was loaded."},
                      NotHexCase{"empty.hex", "", "Bad format!\nNo data record in the file.\nNothing was loaded."},
                      NotHexCase{"bad.hex", ":10000000\n", "Bad format!\nLine 1\nNothing was loaded."},
                      NotHexCase{"high.hex", ":020000040100F9\n:0100000055AA\n", "too big file!\nLine 2\nNothing was loaded."}),
    [](const auto& i) { return std::string(i.param.name).substr(0, std::string(i.param.name).find('.')); });

TEST_F(FileCommandsTest, HexLoadWithABadLineShowsWhatCameBeforeIt) {
  const std::string path = WriteFile("half.hex", ":0100000055AA\n:01000100\n:0100020066AA\n");
  Load(path);
  EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{"Bad format!\nLine 2"});
  EXPECT_EQ(DataBuffer[0], 0x55);
  EXPECT_EQ(DataBuffer[2], 0x00);
  EXPECT_EQ(host.caption, path);
  EXPECT_EQ(host.FileName, path);
  EXPECT_EQ(host.calls, (std::vector<std::string>{"EnsureHexWindow", "SetLastAddress 0", "ShowHexFromStart"}));
}

// The .cds format is chosen from the extension; the first two bytes (0x10, 0x11) are dropped, so
// places 0 to 7 hold 0x12 to 0x19, while LoadedLastIndex counts all ten file bytes and ends at 9.
TEST_F(FileCommandsTest, CdsDropsTheTwoByteHeader) {
  std::string ten;
  for (int i = 0; i < 10; ++i) ten += static_cast<char>(0x10 + i);
  const std::string path = WriteFile("emc.cds", ten);
  std::memset(DataBuffer, 0x77, sizeof DataBuffer);
  Load(path);
  EXPECT_EQ(dlg->SelectedKey(), ".CDS");
  for (int i = 0; i < 8; ++i) EXPECT_EQ(DataBuffer[i], 0x12 + i) << i;
  // The last two places of the loaded range get the two bytes after it.
  EXPECT_EQ(DataBuffer[8], 0x77);
  EXPECT_EQ(DataBuffer[9], 0x77);
  EXPECT_EQ(host.LoadedLastIndex, 9);
}

// A missing .cds file: the message names it and places 0 to 15 keep the values set before.
TEST_F(FileCommandsTest, CdsThatCannotBeOpenedLeavesTheBuffer) {
  for (int i = 0; i < 16; ++i) DataBuffer[i] = static_cast<unsigned char>(i);
  Load(appDir + "missing.cds");
  EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{"Can not open file:\n" + appDir + "missing.cds"});
  for (int i = 0; i < 16; ++i) EXPECT_EQ(DataBuffer[i], i);
  EXPECT_TRUE(host.calls.empty());
}

TEST_F(FileCommandsTest, BinaryThatCannotBeOpenedSaysSo) {
  Load(appDir + "missing.bin");
  EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{"Can not open file:\n" + appDir + "missing.bin"});
  EXPECT_TRUE(host.calls.empty());
  EXPECT_EQ(host.FileName, "noname.bin");
}

// A cancelled chooser ends the command before the format dialog; the chooser was opened at appDir.
TEST_F(FileCommandsTest, CancelledOpenDialogChangesNothing) {
  dialogs.files.push_back(std::nullopt);
  LoadFileClick(host);
  EXPECT_EQ(host.FileName, "noname.bin");
  EXPECT_EQ(shownCount, 0);
  ASSERT_EQ(dialogs.fileRequests.size(), 1u);
  EXPECT_EQ(dialogs.fileRequests[0].initialDir, appDir);
}

// The picked name is already taken into FileName when the format dialog is cancelled, but nothing
// is loaded and no format key is left selected.
TEST_F(FileCommandsTest, CancelledFormatDialogKeepsTheNewNameAndLoadsNothing) {
  const std::string path = WriteFile("lanes.bin", SixteenBytes());
  answer = false;
  Load(path);
  EXPECT_EQ(host.FileName, path);
  EXPECT_EQ(DataBuffer[0], 0);
  EXPECT_TRUE(host.calls.empty());
  EXPECT_EQ(dlg->SelectedKey(), "");
}

// Rejecting through the close box counts as Cancel.
TEST_F(FileCommandsTest, ClosingTheFormatDialogCancelsTheLoad) {
  const std::string path = WriteFile("lanes.bin", SixteenBytes());
  platform::SetModalHandler([](QDialog& d) {
    d.reject();  // the close box
    return d.result();
  });
  Load(path);
  EXPECT_EQ(DataBuffer[0], 0);
  EXPECT_TRUE(host.calls.empty());
}

// The start field is added to the record addresses: the four bytes at 0 to 3 go to 0x10 to 0x13,
// and LastAddress becomes 0x13, recorded as 19. The end record has no line end after it.
TEST_F(FileCommandsTest, HexLoadSetsLastAddressAndUsesTheStartAddress) {
  const std::string path = WriteFile("a.hex", ":0400000001020304F2\r\n:00000001FF");
  user = [](TFileFormat& d) { d.Edit1->setText("10"); };
  Load(path);
  EXPECT_EQ(DataBuffer[0x10], 0x01);
  EXPECT_EQ(DataBuffer[0x13], 0x04);
  EXPECT_EQ(host.LoadedLastIndex, 0x13);
  EXPECT_EQ(host.calls, (std::vector<std::string>{"EnsureHexWindow", "SetLastAddress 19", "ShowHexFromStart"}));
}

TEST_F(FileCommandsTest, HexLoadThatCannotBeOpenedSaysSo) {
  host.FileName = appDir + "gone.hex";
  // LoadHexFile reads host.FileName directly, with no chooser.
  LoadHexFile(host);
  EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{"Can not open file:\n" + appDir + "gone.hex"});
  EXPECT_TRUE(host.calls.empty());
}

// For each extension a folder of that name is reported as a file that cannot be opened.
TEST_F(FileCommandsTest, DirectoryIsAFileThatCannotBeOpened) {
  for (const char* name : {"dir.hex", "dir.bin", "dir.jed"}) {
    std::filesystem::create_directory(appDir + name);
    dialogs.Clear();
    Load(appDir + name);
    EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{"Can not open file:\n" + appDir + name}) << name;
  }
  EXPECT_TRUE(host.calls.empty());
}

// The hex window stays the open one when the .jed file is missing.
TEST_F(FileCommandsTest, JedThatCannotBeOpenedSaysSoAndChangesNoWindow) {
  host.open = FakeFileHost::Kind::Hex;
  Load(appDir + "gone.jed");
  EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{"Can not open file:\n" + appDir + "gone.jed"});
  EXPECT_TRUE(host.calls.empty());
  EXPECT_EQ(host.open, FakeFileHost::Kind::Hex);
}

struct JedCase {
  std::size_t size;
  const char* window;
};
std::ostream& operator<<(std::ostream& os, const JedCase& c) { return os << c.size << " bytes"; }
class JedSizeTest : public FileCommandsTest, public ::testing::WithParamInterface<JedCase> {};

// With PLD windows built the file size picks the window and nothing is shown to the user.
TEST_P(JedSizeTest, SizeChoosesTheWindow) {
  host.pldWindowsBuilt = true;
  Load(WriteFile("fuses.jed", std::string(GetParam().size, '0')));
  EXPECT_EQ(host.calls, std::vector<std::string>{GetParam().window});
  EXPECT_TRUE(dialogs.Texts().empty());
}

// Up to 10240 bytes, empty included, go to the fuse map; 10241 bytes go to the large text window.
INSTANTIATE_TEST_SUITE_P(Sizes, JedSizeTest,
                         ::testing::Values(JedCase{0, "OpenJedInFuseMap"}, JedCase{10240, "OpenJedInFuseMap"},
                                           JedCase{10241, "OpenJedInLargeText"}), test::ParamName());

// Without PLD windows the user sees JedNotAvailableText and no window is opened.
TEST_F(FileCommandsTest, JedWithoutPldWindowsSaysSoHonestly) {
  Load(WriteFile("fuses.jed", "QF100*"));
  EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{JedNotAvailableText});
  EXPECT_EQ(host.open, FakeFileHost::Kind::None);
}

TEST_F(FileCommandsTest, SaveDoesNothingWithoutABufferWindow) {
  // No window open: the save returns before asking for a file name or showing the format dialog.
  SaveBufClick(host);
  EXPECT_TRUE(dialogs.fileRequests.empty());
  EXPECT_EQ(shownCount, 0);
}

// End 0xFFFFFF lies past the buffer, so the file stops at DataBufferLast: 0x7FFFF2 to 0x800001 is
// 16 bytes, from 15 down to 0 as placed here.
TEST_F(FileCommandsTest, SaveBinaryStopsAtTheBuffersEnd) {
  host.open = FakeFileHost::Kind::Hex;
  for (int i = 0; i < 16; ++i) DataBuffer[DataBufferLast - i] = static_cast<unsigned char>(i);
  user = [](TFileFormat& d) {
    d.Edit1->setText("7ffff2");
    d.Edit2->setText("ffffff");
  };
  Save(appDir + "tail.bin");
  const std::string bytes = ReadFile(appDir + "tail.bin");
  ASSERT_EQ(bytes.size(), 0x10u);
  EXPECT_EQ(static_cast<unsigned char>(bytes.back()), 0);
  EXPECT_EQ(static_cast<unsigned char>(bytes.front()), 15);
}

// Start and end are inclusive: 0x10 to 0x1F writes 16 bytes. The lane group is disabled for a
// save, and the end field starts at 00ffff, matching the fake's LastAddress.
TEST_F(FileCommandsTest, SaveBinaryWritesStartToEndInclusive) {
  host.open = FakeFileHost::Kind::Hex;
  for (int i = 0; i < 0x40; ++i) DataBuffer[i] = static_cast<unsigned char>(i);
  user = [](TFileFormat& d) {
    EXPECT_FALSE(d.RadioGroup2->isEnabled());
    EXPECT_EQ(d.Edit2->text(), "00ffff");
    d.Edit1->setText("10");
    d.Edit2->setText("1f");
  };
  Save(appDir + "part.BIN");
  const std::string bytes = ReadFile(appDir + "part.BIN");
  ASSERT_EQ(bytes.size(), 16u);
  EXPECT_EQ(bytes[0], 0x10);
  EXPECT_EQ(bytes[15], 0x1F);
}

// With no dialog edits the hex file runs to LastAddress 0x25: a 0x20-byte record at 0, a 6-byte
// record at 0x20, then the end record, lines joined by CRLF with none after the last.
TEST_F(FileCommandsTest, SaveHexWritesUpToLastAddress) {
  host.open = FakeFileHost::Kind::Hex;
  host.lastAddress = 0x25;
  Save(appDir + "out.hex");
  const std::string text = ReadFile(appDir + "out.hex");
  EXPECT_EQ(text.substr(0, 9), ":20000000");
  EXPECT_NE(text.find("\r\n:06002000"), std::string::npos);
  EXPECT_EQ(text.substr(text.size() - 11), ":00000001FF");
}

// With only the fuse-map window the end field starts at 000000; end 1 saves two bytes:
// 02+00+00+00+12+34 is 0x48, so the checksum is 0xB8.
TEST_F(FileCommandsTest, SaveHexWithOnlyAPldWindowSavesUpToTheDialogsEnd) {
  host.open = FakeFileHost::Kind::FuseMap;
  DataBuffer[0] = 0x12;
  DataBuffer[1] = 0x34;
  user = [](TFileFormat& d) {
    EXPECT_EQ(d.Edit2->text(), "000000");
    d.Edit2->setText("1");
  };
  Save(appDir + "pld.hex");
  EXPECT_EQ(ReadFile(appDir + "pld.hex"), ":020000001234B8\r\n:00000001FF");
}

// /dev/full takes the file but none of its bytes, as a full disk does.
TEST_F(FileCommandsTest, SaveThatDoesNotReachTheDiskSaysSo) {
  host.open = FakeFileHost::Kind::Hex;
  // Both formats must report a write that did not reach the disk.
  for (int format : {0, 1}) {  // ".BIN", ".HEX"
    dialogs.Clear();
    user = [format](TFileFormat& d) {
      d.RadioGroup1->SetItemIndex(format);
      d.OnRadioClick();
      d.Edit1->setText("0");
      d.Edit2->setText("ff");
    };
    Save("/dev/full");
    EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{"Can not write file:\n/dev/full"}) << format;
  }
}

// Every lane mask keeps to the buffer, mask 2 (two bytes of every four)
// included, whose bytes taken outrun the read sized for the other masks.
TEST_F(FileCommandsTest, EveryLaneMaskStopsAtTheBuffersEnd) {
  const std::string path = WriteFile("lanes.bin", std::string(64, '\x77'));
  for (int mask = 0; mask <= 3; ++mask) {
    for (int match = 0; match <= 3; ++match) {
      // A match with a bit outside the mask would select no offset, so those pairs are skipped.
      if ((match & ~mask) != 0) continue;  // a lane the mask cannot take
      // Starts four places before the end and at the end itself; the 64-byte file always gives
      // more than fits.
      for (const long long start : {static_cast<long long>(DataBufferLast) - 4, static_cast<long long>(DataBufferLast)}) {
        // Clears the last 17 places so the 0x77 at DataBufferLast must come from this load.
        std::memset(DataBuffer + DataBufferLast - 16, 0, 17);
        const BinLoadResult r = LoadBinImage(path, mask, match, 0, start);
        EXPECT_TRUE(r.cut) << mask << match << start;
        // Stored counts only the places that fit: five for the first start, one for the second.
        EXPECT_EQ(r.stored, DataBufferLast - start + 1) << mask << match << start;
        EXPECT_EQ(DataBuffer[DataBufferLast], 0x77);
      }
    }
  }
}

// A save whose file cannot even be created (a missing folder, a folder of
// that name) says so in every format, as one that is cut short does.
TEST_F(FileCommandsTest, SaveThatCannotCreateItsFileSaysSo) {
  // A folder named taken.out makes creating that file fail, as the missing folder does.
  std::filesystem::create_directories(appDir + "taken.out");
  for (const std::string& path : {appDir + "no/such/folder.out", appDir + "taken.out"}) {
    for (int format : {0, 1}) {  // ".BIN", ".HEX"
      host.open = FakeFileHost::Kind::Hex;
      dialogs.Clear();
      user = [format](TFileFormat& d) {
        d.RadioGroup1->SetItemIndex(format);
        d.OnRadioClick();
        d.Edit1->setText("0");
        d.Edit2->setText("ff");
      };
      Save(path);
      EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{"Can not write file:\n" + path}) << path << " " << format;
    }
  }
}

// A PLD window that could not write the map is not taken for a saved one.
TEST_F(FileCommandsTest, AJedSaveThatFailsSaysSo) {
  // Both PLD saves report Failed, so the command must show the write error instead of treating the
  // map as saved.
  struct FailingHost : FakeFileHost {
    Jed SaveJedFromFuseMap(const std::string&) override { return Jed::Failed; }
    Jed SaveJedFromLargeText(const std::string&) override { return Jed::Failed; }
  };
  FailingHost failing;
  failing.open = FakeFileHost::Kind::FuseMap;
  dialogs.files.push_back(appDir + "map.jed");
  SaveBufClick(failing);
  EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{"Can not write file:\n" + appDir + "map.jed"});
}

// A load the PLD window refused (it said why) leaves the file name as it was.
TEST_F(FileCommandsTest, ARefusedJedLoadKeepsTheFileName) {
  // The fuse map refuses the file; the window has already told the user why, so the command adds
  // no message.
  struct RefusingHost : FakeFileHost {
    Jed OpenJedInFuseMap(const std::string&) override { return Jed::Failed; }
  };
  RefusingHost refusing;
  refusing.name = "kept.hex";
  dialogs.files.push_back(WriteFile("none.jed", "no fuses"));
  LoadFileClick(refusing);
  EXPECT_EQ(refusing.name, "kept.hex");
  EXPECT_TRUE(dialogs.Texts().empty());  // the window has said why
}

// A .jed save needs a PLD window; with only the hex window no file is written and no call is made.
TEST_F(FileCommandsTest, SaveJedWithOnlyTheHexWindowSavesNothing) {
  host.open = FakeFileHost::Kind::Hex;
  Save(appDir + "x.jed");
  EXPECT_FALSE(platform::FileExists(appDir + "x.jed"));
  EXPECT_TRUE(host.calls.empty());
}

TEST_F(FileCommandsTest, SaveJedGoesToTheOpenPldWindow) {
  host.open = FakeFileHost::Kind::LargeText;
  Save(appDir + "x.jed");
  EXPECT_EQ(host.calls, std::vector<std::string>{"SaveJedFromLargeText"});
}

// .cds can be loaded but not saved: the save shows "Bad format!" and creates no file.
TEST_F(FileCommandsTest, SaveCdsIsBadFormat) {
  host.open = FakeFileHost::Kind::Hex;
  Save(appDir + "x.cds");
  EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{"Bad format!"});
  EXPECT_FALSE(platform::FileExists(appDir + "x.cds"));
}

struct ReloadCase {
  const char* name;
  std::vector<std::string> calls;
};
std::ostream& operator<<(std::ostream& os, const ReloadCase& c) { return os << c.name; }
class ReloadTest : public FileCommandsTest, public ::testing::WithParamInterface<ReloadCase> {};

// The extension picks the loader, upper or lower case; .cds and .txt are not reloaded, and the
// lane mode set beforehand is not used.
TEST_P(ReloadTest, StartUpReloadsTheLastFileByExtension) {
  host.FileName = WriteFile(GetParam().name, ":0100000055AA\n:00000001FF");
  host.pldWindowsBuilt = true;
  dlg->RadioGroup2->SetItemIndex(4);  // a lane mode chosen earlier does not apply
  dlg->OnClick2();
  ReloadLastFile(host);
  EXPECT_EQ(host.calls, GetParam().calls);
}

INSTANTIATE_TEST_SUITE_P(
    Extensions, ReloadTest,
    ::testing::Values(ReloadCase{"last.HEX", {"EnsureHexWindow", "SetLastAddress 0", "ShowHexFromStart"}},
                      ReloadCase{"last.hex", {"EnsureHexWindow", "SetLastAddress 0", "ShowHexFromStart"}},
                      ReloadCase{"last.bin", {"EnsureHexWindow", "ShowHexFromStart"}},
                      ReloadCase{"last.jed", {"OpenJedInFuseMap"}}, ReloadCase{"last.cds", {}},
                      ReloadCase{"last.txt", {}}), test::ParamName());

// Lane mode 4 is set but the reload takes all sixteen bytes, so place 1 holds 0xA1 and
// LoadedLastIndex is 15.
TEST_F(FileCommandsTest, ReloadedBinaryTakesEveryByte) {
  host.FileName = WriteFile("last.bin", SixteenBytes());
  dlg->RadioGroup2->SetItemIndex(4);
  dlg->OnClick2();
  ReloadLastFile(host);
  EXPECT_EQ(DataBuffer[1], 0xA1);
  EXPECT_EQ(host.LoadedLastIndex, 15);
}

// A last file that is gone is skipped at start-up without a message.
TEST_F(FileCommandsTest, ReloadOfAFileThatIsGoneDoesNothing) {
  host.FileName = appDir + "gone.hex";
  ReloadLastFile(host);
  EXPECT_TRUE(host.calls.empty());
  EXPECT_TRUE(dialogs.Texts().empty());
}

}  // namespace

namespace {

class BinImageTest : public test::BurnixTest {};


// Over 3 MiB of varying bytes from a linear congruential sequence, loaded at 0x10. A mask with
// match equal to itself takes the offsets whose masked bits are all set: mask 3 takes 3, 7, 11 and
// so on.
TEST_F(BinImageTest, LargeFileAcrossReadChunksInEveryLane) {
  std::string image(3 * 1024 * 1024 + 7, '\0');
  unsigned x = 1;
  for (auto& b : image) b = static_cast<char>((x = x * 1103515245u + 12345u) >> 16);
  const std::string path = WriteFile("big.bin", image);
  for (int mask : {0, 1, 3}) {
    std::memset(DataBuffer, 0, sizeof DataBuffer);
    const BinLoadResult r = LoadBinImage(path, mask, mask, 0, 0x10);
    ASSERT_TRUE(r.opened);
    long long k = 0;
    for (std::size_t i = 0; i < image.size(); ++i) {
      // Offsets whose masked bits differ from the match are not taken, so k counts only stored
      // bytes.
      if ((i & static_cast<unsigned>(mask)) != static_cast<unsigned>(mask)) continue;
      ASSERT_EQ(DataBuffer[0x10 + k], static_cast<unsigned char>(image[i])) << "mask " << mask << " byte " << i;
      ++k;
    }
    EXPECT_EQ(r.lastIndex, 0x10 + k - 1);
    EXPECT_EQ(r.stored, k);
    EXPECT_FALSE(r.cut);
    // The place after the last stored byte keeps its 0, so the load wrote no further.
    EXPECT_EQ(DataBuffer[0x10 + k], 0);
  }
}

struct FitCase {
  long long fileSize;
  int mask, match;
  long long stored;  // bytes stored from index 0 on
  bool cut;
};
std::ostream& operator<<(std::ostream& os, const FitCase& c) {
  return os << c.fileSize << " bytes mask " << c.mask << " match " << c.match;
}
class BinFitTest : public BinImageTest, public ::testing::WithParamInterface<FitCase> {};

// The byte at offset i of the file is i % 251; the places taken fill the
// buffer from index 0.
TEST_P(BinFitTest, FileOfTheBuffersSizeLoadsWholeAndLargerOnesAreCut) {
  const FitCase c = GetParam();
  std::string bytes(static_cast<std::size_t>(c.fileSize), '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i % 251);
  const std::string path = WriteFile("image.bin", bytes);
  std::memset(DataBuffer, 0xEE, sizeof DataBuffer);
  const BinLoadResult r = LoadBinImage(path, c.mask, c.match, 0, 0);
  EXPECT_EQ(r.stored, c.stored);
  EXPECT_EQ(r.cut, c.cut);
  const long long stride = c.mask + 1;
  const long long lastStored = c.stored - 1;
  // Place k holds file byte k*stride+match; with mask 1 and match 1, place 5 holds offset 11,
  // value 11.
  EXPECT_EQ(DataBuffer[lastStored], static_cast<unsigned char>((lastStored * stride + c.match) % 251));
  EXPECT_EQ(DataBuffer[0], static_cast<unsigned char>(c.match));
}

// A file of exactly DataBufferSize fits; one byte more is cut. With mask 1, a file of 2*size+1
// bytes gives size odd offsets (no cut) but size+1 even ones (cut); mask 3 on 4*size+3 bytes gives
// size offsets matching 3 but size+1 matching 2.
INSTANTIATE_TEST_SUITE_P(Sizes, BinFitTest,
                         ::testing::Values(FitCase{DataBufferSize, 0, 0, DataBufferSize, false},
                                           FitCase{DataBufferSize - 1, 0, 0, DataBufferSize - 1, false},
                                           FitCase{DataBufferSize + 1, 0, 0, DataBufferSize, true},
                                           FitCase{DataBufferSize + 100, 0, 0, DataBufferSize, true},
                                           FitCase{2LL * DataBufferSize, 1, 1, DataBufferSize, false},
                                           FitCase{2LL * DataBufferSize + 1, 1, 1, DataBufferSize, false},
                                           FitCase{2LL * DataBufferSize + 1, 1, 0, DataBufferSize, true},
                                           FitCase{4LL * DataBufferSize + 3, 3, 3, DataBufferSize, false},
                                           FitCase{4LL * DataBufferSize + 3, 3, 2, DataBufferSize, true}),
                         test::ParamName());

// Starts at the buffer's size, before index 0 by the whole file, and far past either end: nothing
// is stored, the load counts as cut, and fill 1 is never applied.
TEST_F(BinImageTest, NothingStoredAppliesNoFill) {
  const std::string path = WriteFile("four.bin", "abcd");
  std::memset(DataBuffer, 0xEE, sizeof DataBuffer);
  for (long long start : {static_cast<long long>(DataBufferSize), -4LL, 0x7FFFFFFFFFFFLL, -0x7FFFFFFFFFFFLL}) {
    const BinLoadResult r = LoadBinImage(path, 0, 0, 1, start);
    EXPECT_TRUE(r.opened);
    EXPECT_EQ(r.stored, 0) << start;
    EXPECT_TRUE(r.cut) << start;
  }
  EXPECT_EQ(DataBuffer[0], 0xEE);
  EXPECT_EQ(DataBuffer[DataBufferLast], 0xEE);
}

}  // namespace
