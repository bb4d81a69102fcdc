/*
 * Tests the per-model state file: SaveStateFile writes the values in a fixed order, one per line,
 * and LoadStateFile reads them back with every field optional. Round trips come first, then tests
 * that write raw files into the fixture's appDir to probe the reader: model to file name, number
 * ranges, CRLF ends, over-long lines, short files, a missing final line end and line ends inside a
 * value. Sample gives a full value set; Lines and FifteenLines build raw file text line by line.
 */
#include "app/StateFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/Paths.h"
#include "support/Fixture.h"
#include "support/ParamName.h"

namespace {

class StateFileTest : public test::BurnixTest {
 protected:
  // A complete value set for the save tests; the file name holds a space, so a save that split on
  // blanks would show up in the round trip.
  StateFileValues Sample() {
    StateFileValues v;
    v.Caption = "Burnix  English Version 3.25 ";
    v.SearchText = "27C";
    v.ClassIndex = 1;
    v.FamilyKey = "W29C";
    v.DeviceTitle = "WINBOND: W29C020";
    v.FileName = "/home/u/images/boot rom.hex";
    v.SelectedDeviceIndex = 12;
    v.Manufacturer = "WINBOND";
    v.ClassCode = "FLASH/EE";
    v.ChosenManufacturerIndex = 5;
    v.ChosenDeviceIndex = 3;
    v.SelectedDeviceName = "W29C020";
    v.AdapterLabel = "DIP32";
    v.DeviceParams = "W29C 12 DA 45 vcc=5000 vpp=12000";
    v.LastAddress = 0x3FFFF;
    return v;
  }
  // Lines of a state file, joined with the line end.
  std::string Lines(std::initializer_list<std::string> lines, const std::string& end = "\n") {
    // Each line gets the same ending, so passing "\r\n" builds a Windows-style file.
    std::string s;
    for (const auto& l : lines) s += l + end;
    return s;
  }
  // Only the third line (class index) and the fifteenth (last address) vary, since those are the
  // fields the range and line-end tests probe; the other thirteen are fixed valid values, and
  // DeviceParams is checked after a load to show they still count.
  std::string FifteenLines(const std::string& line3, const std::string& line15, const std::string& end = "\n") {
    return Lines({"cap", "find", line3, "key", "ATMEL: AT29C010", "/f/a.bin", "4", "ATMEL", "FLASH/EE", "1", "2",
                  "AT29C010", "DIP32", "AT29C 4 1F D5", line15},
                 end);
  }
};

TEST_F(StateFileTest, RoundTripReturnsEveryValueItRestores) {
  ASSERT_TRUE(SaveStateFile(appDir, 3500, Sample()));
  const auto r = LoadStateFile(appDir, 3500);
  ASSERT_TRUE(r);
  // The expected values come from a fresh Sample, so nothing the save or load might have changed
  // in place can leak into the comparison.
  const StateFileValues v = Sample();
  EXPECT_EQ(r->ClassIndex, v.ClassIndex);
  EXPECT_EQ(r->DeviceTitle, v.DeviceTitle);
  EXPECT_EQ(r->FileName, v.FileName);
  EXPECT_EQ(r->Manufacturer, v.Manufacturer);
  EXPECT_EQ(r->ClassCode, v.ClassCode);
  EXPECT_EQ(r->SelectedDeviceName, v.SelectedDeviceName);
  EXPECT_EQ(r->AdapterLabel, v.AdapterLabel);
  EXPECT_EQ(r->DeviceParams, v.DeviceParams);
  EXPECT_EQ(r->LastAddress, 0x3FFFF);

  // Saved again from what was restored, the file is the same.
  const std::string first = ReadFile(appDir + "vela3500.cfg");
  StateFileValues again = v;
  // DeviceParams is taken from the loaded result, so the second save writes exactly what was read;
  // the byte-for-byte equality then shows the load lost or added nothing in that line.
  again.DeviceParams = *r->DeviceParams;
  ASSERT_TRUE(SaveStateFile(appDir, 3500, again));
  EXPECT_EQ(ReadFile(appDir + "vela3500.cfg"), first);
}

TEST_F(StateFileTest, FileLayoutIsFifteenLines) {
  StateFileValues v = Sample();
  // 65536 is 0x10000, one past the 0xFFFF that a buffer window would hold.
  v.LastAddress = 65536;  // no buffer window at exit
  ASSERT_TRUE(SaveStateFile(appDir, 617, v));
  // Fifteen lines, each ending in "\n", in the order of the fields; both numbers are written in
  // decimal (0x3FFFF would appear as 262143).
  EXPECT_EQ(ReadFile(appDir + "vela617.cfg"),
            "Burnix  English Version 3.25 \n27C\n1\nW29C\nWINBOND: W29C020\n/home/u/images/boot rom.hex\n12\nWINBOND\n"
            "FLASH/EE\n5\n3\nW29C020\nDIP32\nW29C 12 DA 45 vcc=5000 vpp=12000\n65536\n");
  EXPECT_EQ(LoadStateFile(appDir, 617)->LastAddress, 65536);
}

struct ModelCase {
  int model;
  const char* name;
};
std::ostream& operator<<(std::ostream& os, const ModelCase& c) { return os << "model " << c.model; }
class StateFileModelTest : public StateFileTest, public ::testing::WithParamInterface<ModelCase> {};

TEST_P(StateFileModelTest, EachModelHasItsOwnFileOrNone) {
  EXPECT_EQ(StateFileName(GetParam().model), GetParam().name);
  // An empty expected name marks a model with no state file; only the first character needs
  // checking.
  const bool keeps = *GetParam().name != '\0';
  EXPECT_EQ(SaveStateFile(appDir, GetParam().model, Sample()), keeps);
  if (keeps) {
    EXPECT_TRUE(platform::FileExists(appDir + GetParam().name));
    EXPECT_TRUE(LoadStateFile(appDir, GetParam().model));
  } else {
    // For such a model the save returns false and must not leave any file in appDir.
    EXPECT_TRUE(std::filesystem::is_empty(appDir)) << "a model without a state file wrote one";
    EXPECT_FALSE(LoadStateFile(appDir, GetParam().model));
  }
}

// Models 0, 5100 and 5400 keep no state; the rest get "vela" plus the model number plus ".cfg".
INSTANTIATE_TEST_SUITE_P(Models, StateFileModelTest,
                         ::testing::Values(ModelCase{0, ""}, ModelCase{617, "vela617.cfg"},
                                           ModelCase{3200, "vela3200.cfg"}, ModelCase{3300, "vela3300.cfg"},
                                           ModelCase{3400, "vela3400.cfg"}, ModelCase{3500, "vela3500.cfg"},
                                           ModelCase{3800, "vela3800.cfg"}, ModelCase{3900, "vela3900.cfg"},
                                           ModelCase{5100, ""}, ModelCase{5400, ""}), test::ParamName());

TEST_F(StateFileTest, OtherModelsFileIsNotRead) {
  // Saved under 3900 as vela3900.cfg, so a load for 3500 looks for vela3500.cfg and finds nothing.
  ASSERT_TRUE(SaveStateFile(appDir, 3900, Sample()));
  EXPECT_FALSE(LoadStateFile(appDir, 3500));
}

TEST_F(StateFileTest, MissingFileChangesNothing) { EXPECT_FALSE(LoadStateFile(appDir, 3900)); }

struct RangeCase {
  const char* classLine;
  std::optional<int> classIndex;
  const char* lastLine;
  std::optional<int> lastAddress;
};
std::ostream& operator<<(std::ostream& os, const RangeCase& c) { return os << "class " << c.classLine << " last " << c.lastLine; }
class StateFileRangeTest : public StateFileTest, public ::testing::WithParamInterface<RangeCase> {};

// A value that fails its check becomes empty on its own; the load as a whole still succeeds and
// the other lines are read.
TEST_P(StateFileRangeTest, ValuesOutsideTheirRangeAreIgnored) {
  WriteFile("vela3900.cfg", FifteenLines(GetParam().classLine, GetParam().lastLine));
  const auto r = LoadStateFile(appDir, 3900);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->ClassIndex, GetParam().classIndex);
  EXPECT_EQ(r->LastAddress, GetParam().lastAddress);
  EXPECT_EQ(r->DeviceParams, "AT29C 4 1F D5");  // the other lines still count
}

// Class index is kept for 0 to 6; last address for 0 to 8388609 (0x800001), with 8388610 refused.
// Negative, non-numeric, trailing junk ("2x"), empty and overflowing text are each refused.
INSTANTIATE_TEST_SUITE_P(Ranges, StateFileRangeTest,
                         ::testing::Values(RangeCase{"0", 0, "0", 0}, RangeCase{"6", 6, "8388609", 0x800001},
                                           RangeCase{"7", std::nullopt, "8388610", std::nullopt},
                                           RangeCase{"-1", std::nullopt, "-1", std::nullopt},
                                           RangeCase{"abc", std::nullopt, "", std::nullopt},
                                           RangeCase{"2x", std::nullopt, "99999999999999999999", std::nullopt}), test::ParamName());

TEST_F(StateFileTest, WindowsLineEndsAreStripped) {
  // Every line ends in "\r\n"; the reader must drop the "\r" so "3" and "4095" parse and text
  // fields such as FileName carry no trailing "\r".
  WriteFile("vela3900.cfg", FifteenLines("3", "4095", "\r\n"));
  const auto r = LoadStateFile(appDir, 3900);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->ClassIndex, 3);
  EXPECT_EQ(r->FileName, "/f/a.bin");
  EXPECT_EQ(r->ClassCode, "FLASH/EE");
  EXPECT_EQ(r->DeviceParams, "AT29C 4 1F D5");
  EXPECT_EQ(r->LastAddress, 4095);
}

// Lines past their field's limit are cut, and the rest of such a line is thrown away rather than
// read as the next line.
TEST_F(StateFileTest, OverLongLinesAreCutAndTheirRestNeverBecomesTheNextLine) {
  const std::string title(150, 'T');
  const std::string params(600, 'P');
  const std::string classCode = "CLASSCODE-LONGER-THAN-TWENTY";
  WriteFile("vela3900.cfg", Lines({"cap", "find", "1", "key", title, "/f/a.bin", "4", "ATMEL", classCode, "1", "2",
                                   "AT29C010", "DIP32", params, "4095"},
                                  "\r\n"));
  const auto r = LoadStateFile(appDir, 3900);
  ASSERT_TRUE(r);
  // The 150-character title keeps 99; the next line still reads "/f/a.bin", so the tail did not
  // shift the lines.
  EXPECT_EQ(r->DeviceTitle, std::string(99, 'T'));
  EXPECT_EQ(r->FileName, "/f/a.bin");
  EXPECT_EQ(r->ClassCode, classCode.substr(0, 20));
  EXPECT_EQ(r->DeviceParams, std::string(499, 'P'));
  EXPECT_EQ(r->LastAddress, 4095);
}

TEST_F(StateFileTest, ShortFileLeavesTheMissingValuesAlone) {
  WriteFile("vela3900.cfg", Lines({"cap", "find", "4", "key", "ST: M27C512", "/f/b.hex"}));
  const auto r = LoadStateFile(appDir, 3900);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->ClassIndex, 4);
  EXPECT_EQ(r->FileName, "/f/b.hex");
  EXPECT_FALSE(r->Manufacturer);
  EXPECT_FALSE(r->DeviceParams);
  EXPECT_FALSE(r->LastAddress);
}

TEST_F(StateFileTest, LastLineWithoutLineEndIsRead) {
  std::string text = FifteenLines("2", "300");
  text.pop_back();
  WriteFile("vela3900.cfg", text);
  EXPECT_EQ(LoadStateFile(appDir, 3900)->LastAddress, 300);
}

// Line ends inside a value are replaced on save, one space per character: "A:\r\nB" comes back as
// "A:  B". Without this, "two\nlines" in the caption would push every later line down by one;
// FileName and LastAddress show the lines stayed aligned.
TEST_F(StateFileTest, LineEndsInsideATextDoNotShiftTheLines) {
  StateFileValues v = Sample();
  v.Caption = "two\nlines";
  v.DeviceTitle = "A:\r\nB";
  ASSERT_TRUE(SaveStateFile(appDir, 3900, v));
  const auto r = LoadStateFile(appDir, 3900);
  EXPECT_EQ(r->DeviceTitle, "A:  B");
  EXPECT_EQ(r->FileName, v.FileName);
  EXPECT_EQ(r->LastAddress, 0x3FFFF);
}

TEST_F(StateFileTest, UnwritableFileIsSkippedSilently) {
  // A folder that does not exist: the save returns false and shows no dialog.
  EXPECT_FALSE(SaveStateFile(appDir + "no/such/dir/", 3900, Sample()));
  EXPECT_TRUE(dialogs.Texts().empty());
}

}  // namespace
