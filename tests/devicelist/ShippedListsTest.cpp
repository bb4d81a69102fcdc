#include <cstdio>
#include <string>

#include "devicelist/DeviceList.h"
#include "devicelist/FamilyForm.h"
#include "devicelist/TypeDlg.h"
#include "support/Fixture.h"

namespace {

class ShippedDeviceList : public test::BurnixTest, public ::testing::WithParamInterface<const char*> {};

// Every line of a shipped list is a note or an entry of one class; every entry
// names a window that is built and a row of its device table (separator rows
// excepted).
TEST_P(ShippedDeviceList, EveryEntryOpensABuiltWindowRow) {
  const std::string path = std::string(BURNIX_DATA_DIR) + "/" + GetParam();
  std::FILE* f = std::fopen(path.c_str(), "r");
  ASSERT_NE(f, nullptr) << path;
  std::string line;
  int lineNo = 0;
  while (ReadDeviceListLine(f, line)) {
    ++lineNo;
    const std::string where = std::string(GetParam()) + ":" + std::to_string(lineNo) + ": " + line;
    ASSERT_LT(line.size(), static_cast<std::size_t>(DeviceListLineLimit)) << where;
    const unsigned char first = line.empty() ? 0 : static_cast<unsigned char>(line[0]);
    if (first <= 0x20 || first == '#' || first == '-' || first == '/') continue;
    std::optional<DeviceEntry> entry;
    for (const auto& cls : DeviceClasses)
      if (!entry) entry = ParseDeviceLine(line, cls.code);
    ASSERT_TRUE(entry.has_value()) << "not an entry of any class: " << where;
    ASSERT_EQ(entry->text, line) << "characters cut from the line: " << where;
    if (!entry->device.empty() && entry->device[0] == '-') continue;
    const ParsedParams p = ParseDeviceParams(entry->params.c_str());
    ASSERT_TRUE(p.hasKey) << where;
    ASSERT_TRUE(FamilyWindowBuilt(p.key)) << "no window for the key: " << where;
    TFamilyForm* w = FamilyWindow(p.key);
    ASSERT_NE(w, nullptr) << where;
    EXPECT_GE(p.row, w->FirstDeviceRow()) << where;
    EXPECT_LT(p.row, w->DeviceRowCount()) << "no such row in the window's table: " << where;
  }
  std::fclose(f);
}

INSTANTIATE_TEST_SUITE_P(Lists, ShippedDeviceList,
                         ::testing::Values("device617.lst", "device3300.lst", "device3500.lst", "device3800.lst",
                                           "device3900.lst"));

}  // namespace
