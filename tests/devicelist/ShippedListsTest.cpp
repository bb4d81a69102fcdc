#include <cctype>
#include <cstdio>
#include <map>
#include <regex>
#include <set>
#include <string>

#include "devicelist/DeviceList.h"
#include "devicelist/Dispatcher.h"
#include "devicelist/FamilyForm.h"
#include "devicelist/TypeDlg.h"
#include "support/Fixture.h"
#include "support/ParamName.h"

namespace {

class ShippedDeviceList : public test::BurnixTest, public ::testing::WithParamInterface<const char*> {};

// A name as compared: upper case, without blanks, without the manufacturer's
// letters before the first digit ("AM29F256" and "AM29f256 " read "29F256").
std::string Comparable(const std::string& name) {
  std::string out;
  for (char c : name)
    if (c != ' ') out.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
  const auto digit = out.find_first_of("0123456789");
  return digit == std::string::npos ? out : out.substr(digit);
}

// The device a row names: without the number the window puts before it
// ("7: ", "11:") and the size or kind after it ("PIC16C64  (2k)", "PIC16F870 2k",
// "AT87F51(OTP)").
std::string RowDevice(const std::string& rowName) {
  static const std::regex numbered(R"(^\s*\d+:\s*)");
  std::string name = std::regex_replace(rowName, numbered, "");
  const auto end = name.find_first_of(" (");
  return end == std::string::npos ? name : name.substr(0, end);
}

// The device a list entry names, without the package ("AT89C51*P44") or the
// size ("AT89LS8252(8K)") that tells two entries of one row apart.
std::string ListDevice(const std::string& device) {
  const auto end = device.find_first_of("*(");
  return end == std::string::npos ? device : device.substr(0, end);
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
    {"AT89C55WD", "P89C5WD", 0, "0: AT89/87"},        {"PIC16C84", "P16C84", 2, "2: PIC16C/F84 (1k)"},
    {"PIC16F627", "P16F628", 1, "1: PICF627 (1k)"},
};

// Windows whose rows are defaults that the entry's parameters overwrite: the
// entry, not the row, describes the chip, so it must size the program memory
// and name a package.
const std::set<std::string> kCatalogueKeys = {"PIC16FEE", "PIC1687XA", "PIC16F",    "P16CXXX",  "PIC16F630",
                                              "PIC12F",   "P16F628A",  "PIC12F6XX", "PIC16F882"};

int Param(const std::string& params, const char* key) {
  const std::regex value(std::string("(^|\\s)") + key + "(\\d+)");
  std::smatch m;
  return std::regex_search(params, m, value) ? std::stoi(m[2].str()) : 0;
}

// The row an entry names must be the device the entry names: an index one off
// lands on a neighbour with another name.
void ExpectRowNamesDevice(TFamilyForm& w, const DeviceEntry& entry, const ParsedParams& p, const std::string& where) {
  if (kCatalogueKeys.count(p.key)) {
    EXPECT_GT(Param(entry.params, "fla="), 0) << where;
    EXPECT_GT(Param(entry.params, "pkg="), 0) << where;
    return;
  }
  const std::string rowName = w.DeviceRowName(p.row);
  for (const auto& s : kSpellings) {
    if (entry.device != s.device) continue;
    EXPECT_EQ(p.key, s.key) << where;
    EXPECT_EQ(p.row, s.row) << where;
    EXPECT_EQ(rowName, s.rowName) << where;
    return;
  }
  EXPECT_EQ(Comparable(RowDevice(rowName)), Comparable(ListDevice(entry.device)))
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
