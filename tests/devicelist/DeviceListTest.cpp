/*
 * Checks the device-list helpers from the outside. ParseDeviceLine splits a line of one class into
 * manufacturer, device and parameters. DeviceListFileName picks a list file by programmer model.
 * MatchesSearch filters lines by a search text, and ReadDeviceListLine reads a file line by line
 * with a length cap. Each parse case is one row of a parameter table run through a single check,
 * so a new rule is a new row rather than a new test.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "devicelist/DeviceList.h"
#include "support/ParamName.h"

namespace {

// One parse case: the line given to ParseDeviceLine with class "MPU", whether it must yield an
// entry, and the three fields expected when it does. Rows that yield no entry leave the fields
// empty, because they are never compared.
struct LineCase {
  const char* what;
  std::string line;
  bool listed;
  std::string manufacturer;
  std::string device;
  std::string params;
};

// Prints a case as its description, so a failing row is reported by what it checks rather than by
// the raw bytes of its line.
std::ostream& operator<<(std::ostream& os, const LineCase& c) { return os << c.what; }

class DeviceLineRules : public ::testing::TestWithParam<LineCase> {};

TEST_P(DeviceLineRules, ForTheMpuClass) {
  const LineCase& c = GetParam();
  const auto e = ParseDeviceLine(c.line, "MPU");
  // A wrong verdict ends the case here. When no entry is expected, the early return below skips
  // the field checks, so an empty optional is never dereferenced.
  ASSERT_EQ(e.has_value(), c.listed);
  if (!e) return;
  EXPECT_EQ(e->manufacturer, c.manufacturer);
  EXPECT_EQ(e->device, c.device);
  EXPECT_EQ(e->params, c.params);
}

// A line is listed only when it starts with the class code in the same letter case, then a blank,
// the manufacturer and a blank. The device runs to the first comma, and the parameters keep any
// later commas. Without a comma the parameters are "---". A carriage return, a tab or a non-ASCII
// byte ends the line, so the comma after such a byte is lost. A manufacturer cut that way leaves
// no blank after it, so that line is not listed.
INSTANTIATE_TEST_SUITE_P(
    Lines, DeviceLineRules,
    ::testing::Values(
        LineCase{"entry", "MPU ATMEL AT89C51,P89C51 1", true, "ATMEL", "AT89C51", "P89C51 1"},
        LineCase{"name with blanks", "MPU ATMEL AT89C51 PLCC44*P44,P89C51 3 #1e,51,ff,ff", true, "ATMEL",
                 "AT89C51 PLCC44*P44", "P89C51 3 #1e,51,ff,ff"},
        LineCase{"no comma", "MPU ATMEL AT89C51", true, "ATMEL", "AT89C51", "---"},
        LineCase{"params keep later commas", "MPU ATMEL X,K 1 a=1,b=2", true, "ATMEL", "X", "K 1 a=1,b=2"},
        LineCase{"separator row is listed", "MPU ATMEL ----------", true, "ATMEL", "----------", "---"},
        LineCase{"carriage return ends the line", "MPU ATMEL AT89C51,P89C51 1\r", true, "ATMEL", "AT89C51",
                 "P89C51 1"},
        LineCase{"non-ASCII byte ends the line", "MPU ATMEL AT89\xe9" "C51,P89C51 1", true, "ATMEL", "AT89", "---"},
        LineCase{"tab ends the line", "MPU ATMEL AT89C51\t,P89C51 1", true, "ATMEL", "AT89C51", "---"},
        LineCase{"leading blank", " MPU ATMEL AT89C51,P89C51 1", false, "", "", ""},
        LineCase{"leading tab", "\tMPU ATMEL AT89C51,P89C51 1", false, "", "", ""},
        LineCase{"empty", "", false, "", "", ""},
        LineCase{"hash", "#MPU ATMEL AT89C51,P89C51 1", false, "", "", ""},
        LineCase{"dash", "-MPU ATMEL AT89C51,P89C51 1", false, "", "", ""},
        LineCase{"slash", "/MPU ATMEL AT89C51,P89C51 1", false, "", "", ""},
        LineCase{"other class", "EPR AMD AM27C010,P27 5", false, "", "", ""},
        LineCase{"class code letter case", "mpu ATMEL AT89C51,P89C51 1", false, "", "", ""},
        LineCase{"no blank after the manufacturer", "MPU ATMEL", false, "", "", ""},
        LineCase{"class code only", "MPU", false, "", "", ""},
        LineCase{"manufacturer cut by a non-ASCII byte", "MPU ATM\xc3\x89L AT89C51,P89C51 1", false, "", "", ""}), test::ParamName());

// One model row: the programmer model passed to DeviceListFileName and the list file name it must
// return.
struct ModelCase {
  int model;
  const char* file;
};
std::ostream& operator<<(std::ostream& os, const ModelCase& c) { return os << "model " << c.model; }

class DeviceListFiles : public ::testing::TestWithParam<ModelCase> {};

TEST_P(DeviceListFiles, NamedByModel) { EXPECT_EQ(DeviceListFileName(GetParam().model), GetParam().file); }

// Models 617, 3500, 3800 and 3900 have lists of their own, and 3200 to 3400 share the 3300 list.
// Every other model shown here, 0 included, gets the 3900 list.
INSTANTIATE_TEST_SUITE_P(Models, DeviceListFiles,
                         ::testing::Values(ModelCase{617, "device617.lst"}, ModelCase{3200, "device3300.lst"},
                                           ModelCase{3300, "device3300.lst"}, ModelCase{3400, "device3300.lst"},
                                           ModelCase{3500, "device3500.lst"}, ModelCase{3800, "device3800.lst"},
                                           ModelCase{3900, "device3900.lst"}, ModelCase{0, "device3900.lst"},
                                           ModelCase{5100, "device3900.lst"}, ModelCase{5400, "device3900.lst"}), test::ParamName());

// The search ignores letter case and covers the line only up to and including its first comma.
// "C51," matches because its comma is still inside that part, while "P89" appears only after it
// and fails. An empty text matches.
TEST(DeviceListSearch, UpToTheFirstCommaInAnyCase) {
  EXPECT_TRUE(MatchesSearch("MPU ATMEL AT89C51,P89C51 1", ""));
  EXPECT_TRUE(MatchesSearch("MPU ATMEL AT89C51,P89C51 1", "c51"));
  EXPECT_TRUE(MatchesSearch("MPU ATMEL AT89C51,P89C51 1", "mpu"));
  EXPECT_TRUE(MatchesSearch("MPU ATMEL AT89C51,P89C51 1", "C51,"));
  EXPECT_FALSE(MatchesSearch("MPU ATMEL AT89C51,P89C51 1", "P89"));
  EXPECT_TRUE(MatchesSearch("MPU ATMEL AT89C51", "at89c51"));
}

// A line longer than DeviceListLineLimit is cut at the limit and the rest up to its newline is
// skipped, so an entry-shaped tail beyond the cut never comes back as a line of its own.
TEST(DeviceListReading, LongLineTailIsDroppedNotReadAsAnEntry) {
  std::FILE* f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  std::string longLine = "MPU ATMEL AT89C51,P89C51 1 ";
  // Pads with 'x' so that the tail text starts exactly DeviceListLineLimit characters into the
  // line.
  longLine += std::string(DeviceListLineLimit - longLine.size(), 'x');
  longLine += "MPU EVIL TAIL,P27 1";  // begins at character 500
  std::fputs((longLine + "\nMPU WINBOND W78E51,W7851 1\n").c_str(), f);
  std::rewind(f);
  std::string line;
  ASSERT_TRUE(ReadDeviceListLine(f, line));
  EXPECT_EQ(line.size(), static_cast<std::size_t>(DeviceListLineLimit));
  EXPECT_EQ(line, longLine.substr(0, DeviceListLineLimit));
  // The following line comes back intact, so skipping the tail consumed exactly up to the newline.
  ASSERT_TRUE(ReadDeviceListLine(f, line));
  EXPECT_EQ(line, "MPU WINBOND W78E51,W7851 1");
  EXPECT_FALSE(ReadDeviceListLine(f, line));
  std::fclose(f);
}

// An empty line still counts as a line. A last line without a newline is returned whole before the
// next call reports the end.
TEST(DeviceListReading, LastLineWithoutEnd) {
  std::FILE* f = std::tmpfile();
  std::fputs("MPU A B,C 1\n\nMPU A D,C 2", f);
  std::rewind(f);
  std::string line;
  ASSERT_TRUE(ReadDeviceListLine(f, line));
  ASSERT_TRUE(ReadDeviceListLine(f, line));
  EXPECT_EQ(line, "");
  ASSERT_TRUE(ReadDeviceListLine(f, line));
  EXPECT_EQ(line, "MPU A D,C 2");
  EXPECT_FALSE(ReadDeviceListLine(f, line));
  std::fclose(f);
}

}  // namespace
