#include <cctype>
#include <cstdio>
#include <map>
#include <regex>
#include <string>

#include "devicelist/DeviceList.h"
#include "devicelist/Dispatcher.h"
#include "devicelist/FamilyForm.h"
#include "devicelist/TypeDlg.h"
#include "support/Fixture.h"
#include "support/ParamName.h"

namespace {

class ShippedDeviceList : public test::BurnixTest, public ::testing::WithParamInterface<const char*> {};

// A name as compared: upper case, without blanks, without a row's leading
// index ("3: "), the package marker ("*P44", "*Q44") and notes in brackets
// ("(OTP)", "(8K)"), without the manufacturer's letters before the first digit
// ("AM29F256" and "AM29f256 " read "29F256").
std::string Comparable(std::string name) {
  name = std::regex_replace(name, std::regex(R"(^\d+:\s*|\*[PQ]44|\([^)]*\))"), "");
  std::string out;
  for (char c : name)
    if (c != ' ') out.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
  const auto digit = out.find_first_of("0123456789");
  return digit == std::string::npos ? out : out.substr(digit);
}

// Rows whose names the window spells otherwise than the list does: the list
// name, the key and the row it must meet there, and the row's exact name.
struct Spelling {
  const char* device;
  const char* key;
  int row;
  const char* rowName;
};
const Spelling kSpellings[] = {
    {"AM29F001T", "AMD29f040", 6, "29f001 BX-T "}, {"AM29F001B", "AMD29f040", 7, "29f001 BX-B "},
    {"AM29F002T", "AMD29f040", 8, "29f002 Bx-T "}, {"AM29F002B", "AMD29f040", 9, "29f002 Bx-B "},
    {"AM29F004T", "AMD29f040", 10, "29f004 Bx-T "}, {"AM29F004B", "AMD29f040", 11, "29f004 Bx-B "},
    {"AT89C55WD", "P89C5WD", 0, "0: AT89/87"},
    {"87C51X2", "PHI8758", 2, "2: 87C51"},   {"87C52X2", "PHI8758", 4, "4: 87C52"},
    {"87C54X2", "PHI8758", 5, "5: 87C54"},   {"87C58X2", "PHI8758", 6, "6: 87C58"},
};

// The row an entry names must be the device the entry names: an index one off
// lands on a neighbour with another name.
void ExpectRowNamesDevice(TFamilyForm& w, const DeviceEntry& entry, const ParsedParams& p, const std::string& where) {
  const std::string rowName = w.DeviceRowName(p.row);
  for (const auto& s : kSpellings) {
    if (entry.device != s.device) continue;
    EXPECT_EQ(p.key, s.key) << where;
    EXPECT_EQ(p.row, s.row) << where;
    EXPECT_EQ(rowName, s.rowName) << where;
    return;
  }
  // Windows that do not name their rows are checked by their own tests; the
  // others must name the entry's device.
  if (w.DeviceRowName(w.FirstDeviceRow()).empty()) return;
  EXPECT_EQ(Comparable(rowName), Comparable(entry.device))
      << "row " << p.row << " of " << p.key << " is \"" << rowName << "\": " << where;
}

// Every line of a shipped list is a note or an entry of one class; every entry
// names a window that is built and a row of its device table (separator rows
// excepted).
TEST_P(ShippedDeviceList, EveryEntryOpensABuiltWindowRow) {
  const std::string path = std::string(BURNIX_LISTS_DIR) + "/" + GetParam();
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
    TFamilyForm* w = FamilyWindowFor(p.key);
    ASSERT_NE(w, nullptr) << where;
    EXPECT_GE(p.row, w->FirstDeviceRow()) << where;
    EXPECT_LT(p.row, w->DeviceRowCount()) << "no such row in the window's table: " << where;
    ExpectRowNamesDevice(*w, *entry, p, where);
    // An ID field is four hexadecimal bytes, the way the dispatcher reads them.
    const auto hash = entry->params.find('#');
    if (hash != std::string::npos) {
      static const std::regex idField(R"(#([0-9A-Fa-f]{2}),([0-9A-Fa-f]{2}),([0-9A-Fa-f]{2}),([0-9A-Fa-f]{2})(\s|$))");
      std::smatch m;
      const std::string tail = entry->params.substr(hash);
      ASSERT_TRUE(std::regex_search(tail, m, idField) && m.position(0) == 0) << "not #hh,hh,hh,hh: " << where;
      for (int i = 0; i < 4; ++i) EXPECT_EQ(p.id[i], std::stoi(m[i + 1].str(), nullptr, 16)) << where;
    }
  }
  std::fclose(f);
}

INSTANTIATE_TEST_SUITE_P(Lists, ShippedDeviceList,
                         ::testing::Values("device617.lst", "device3300.lst", "device3500.lst", "device3800.lst",
                                           "device3900.lst"), test::ParamName());

}  // namespace
