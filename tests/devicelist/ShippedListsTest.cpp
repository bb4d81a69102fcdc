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

// The device a row names: without the number the window puts before it
// ("7: ", "11:") and the size or kind after it ("PIC16C64  (2k)", "PIC16F870 2k",
// "AT87F51(OTP)").
std::string RowDevice(const std::string& rowName) {
  static const std::regex numbered(R"(^\s*\d+:\s*)");
  std::string name = std::regex_replace(rowName, numbered, "");
  const auto end = name.find_first_of(" (");
  return end == std::string::npos ? name : name.substr(0, end);
}

// The device a list entry names, without the package ("AT89C51*P44"), the
// size ("AT89LS8252(8K)", "AT93C46 128x8") or the programming voltage
// ("2716 21v") that tells two entries of one part apart.
std::string ListDevice(const std::string& device) {
  const auto end = device.find_first_of("*( ");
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
    {"PIC16C505", "P16C505", 1, " PIC1C505 DIP14"},
    {"AM29F001T", "AMD29f040", 6, "29f001 BX-T "}, {"AM29F001B", "AMD29f040", 7, "29f001 BX-B "},
    {"AM29F002T", "AMD29f040", 8, "29f002 Bx-T "}, {"AM29F002B", "AMD29f040", 9, "29f002 Bx-B "},
    {"AM29F004T", "AMD29f040", 10, "29f004 Bx-T "}, {"AM29F004B", "AMD29f040", 11, "29f004 Bx-B "},
    {"29F001T", "P29F", 6, "29f001 BX-T "},
    {"29F001B", "P29F", 7, "29f001 BX-B "},
    {"29F002T", "P29F", 8, "29f002 Bx-T "},
    {"29F002B", "P29F", 9, "29f002 Bx-B "},
    {"29F004T", "P29F", 10, "29f004 Bx-T "},
    {"29F004B", "P29F", 11, "29f004 Bx-B "},
    {"MX29F010", "MX29F", 1, "Mx29f010/001"},
    {"MX29F020", "MX29F", 2, "Mx29f020/002"},
    {"MX29F040", "MX29F", 3, "Mx29f040/004"},
    {"MX29F001T", "MX29F", 4, "29f001 BX-T "},
    {"MX29F001B", "MX29F", 5, "29f001 BX-B "},
    {"MX29F002T", "MX29F", 6, "29f002 Bx-T "},
    {"MX29F002B", "MX29F", 7, "29f002 Bx-B "},
    {"MX29F004T", "MX29F", 8, "29f004 Bx-T "},
    {"MX29F004B", "MX29F", 9, "29f004 Bx-B "},
    {"AT49F010", "AT49F", 1, "AT49f010/001"},
    {"AT49F001", "AT49F", 1, "AT49f010/001"},
    {"AT49F020", "AT49F", 2, "AT49f020/002"},
    {"AT49F002", "AT49F", 2, "AT49f020/002"},
    {"AT49F040", "AT49F", 3, "AT49f040/004"},
    {"SST29SF512", "SST29XF", 2, "2: 29f512"},
    {"SST29SF010", "SST29XF", 3, "3: 29F010"},
    {"SST39SF010A", "SST29XF", 3, "3: 29F010"},
    {"SST29SF020", "SST29XF", 4, "4: 29F020"},
    {"SST39SF020A", "SST29XF", 4, "4: 29F020"},
    {"SST29SF040", "SST29XF", 5, "5: 29F040"},
    {"SST39SF040", "SST29XF", 5, "5: 29F040"},
    {"SST39VF512", "SST29XF", 6, "6: 39LF/VF512"},
    {"SST39VF010", "SST29XF", 7, "7: 39LF/VF010"},
    {"SST39VF020", "SST29XF", 8, "8: 39LF/VF020"},
    {"SST39VF040", "SST29XF", 9, "9: 39LF/VF040"},
    {"V29C51000T", "V29C51004", 2, "V29C51000T/B"},
    {"V29C51000B", "V29C51004", 2, "V29C51000T/B"},
    {"V29C51001T", "V29C51004", 3, "V29C51001T/B"},
    {"V29C51001B", "V29C51004", 3, "V29C51001T/B"},
    {"V29C51002T", "V29C51004", 4, "V29C51002T/B"},
    {"V29C51002B", "V29C51004", 4, "V29C51002T/B"},
    {"V29C51004T", "V29C51004", 5, "V29C51004T/B"},
    {"V29C51004B", "V29C51004", 5, "V29C51004T/B"},
    {"AT29C256", "AT29CX", 1, "29C256 (32K)"},
    {"AT29C257", "AT29CX", 2, "29C257 (32K)"},
    {"AT29C512", "AT29CX", 3, "29C512 (64K)"},
    {"AT29C010A", "AT29CX", 4, "29C010A (128K)"},
    {"AT29C020", "AT29CX", 5, "29C020 (256K)"},
    {"AT29C040", "AT29CX", 6, "29C040  (512K)"},
    {"AT29C040A", "AT29CX", 7, "29C040A (512K)"},
    {"AT29C256 (12V erase)", "AT29C256", 1, "29C256 (32K)"},
    {"SST29EE512", "SST29EE", 3, "29ee512 (64K)"},
    {"SST29EE010", "SST29EE", 4, "29ee010 (128K)"},
    {"SST29EE020", "SST29EE", 5, "29ee020 (256K)"},
    {"SST29LE010", "P29EEX", 4, "29ee010 (128K)"},
    {"SST29LE020", "P29EEX", 5, "29ee020 (256K)"},
    {"W29C512", "W29C", 3, "W29C512 (64K)"},
    {"W29C011", "W29C", 4, "W29C010 (128K)"},
    {"W29C020", "W29C", 5, "W29C020 (256K)"},
    {"W29C040", "W29C", 6, "W29C040 (512K)"},
    {"EM28SF001", "EMTC29SF002", 4, "EM28SF001 (128K)"},
    {"EM29SF002", "EMTC29SF002", 5, "EM29SF002 (256K)"},
    {"AT28C64B", "AT28C256", 1, "AT28C64B (8K)"},
    {"AT28C256", "AT28C256", 2, "28C256 (32K)"},
    {"28C256", "AT28CX", 1, "28C256 (32K)"},
    {"28C257", "AT28CX", 2, "28C257 (32K)"},
    {"28C512", "AT28CX", 3, "28C512 (64K)"},
    {"28C010", "AT28CX", 4, "28C010 (128K)"},
    {"28C020", "AT28CX", 5, "28C020 (256K)"},
    {"28C040", "AT28CX", 6, "28C040 (512K)"},
    {"28C040A", "AT28CX", 7, "28C040A (512K)"},
    {"2816A", "P2816", 2, "2816A   5v"},
    {"28C16", "P2816", 3, "28c16   5v"},
    {"2817A", "P2816", 4, "2817A   5v"},
    {"28C17", "P2816", 5, "28c17   5v"},
    {"2864A", "P2816", 6, "2864A   5v"},
    {"28C64", "P2816", 7, "28c64   5v"},
    {"28F256", "PI28F", 1, "i28f256"},
    {"28F256A", "PI28F", 2, "i28f257"},
    {"28F512", "PI28F", 3, "i28f512"},
    {"28F010", "PI28F", 4, "i28f010"},
    {"28F020", "PI28F", 5, "i28f020"},
    {"28F040", "PI28F", 6, "i28f040"},
    {"28F004BX-T", "PI28F", 11, "28f004 BX-T"},
    {"87C51X2", "PHI8758", 2, "2: 87C51"},   {"87C52X2", "PHI8758", 4, "4: 87C52"},
    {"87C54X2", "PHI8758", 5, "5: 87C54"},   {"87C58X2", "PHI8758", 6, "6: 87C58"},
    {"28F004BX-B", "PI28F", 12, "28f004 Bx-B"},
    {"SST28SF040A", "SST28VF040", 6, "28f040A"},
    {"SST28VF040A", "SST28VF040", 6, "28f040A"},
    {"28F001BX-T", "PI28F001", 1, "i28f001 BX-T "},
    {"28F001BX-B", "PI28F001", 2, "i28f001 BX-B "},
    {"28F002BC-T", "PI28F001", 3, "i28f002 BC-T "},
    {"28F002BC-B", "PI28F001", 4, "i28f002 BC-B "},
    {"X28C256", "X28C", 1, "X28C256 (32K)"},
    {"X28C257", "X28C", 2, "X28C257 (32K)"},
    {"X28C512", "X28C", 3, "X28C512 (64K)"},
    {"X28C010", "X28C", 4, "X28C010 (128K)"},
    {"X28C020", "X28C", 5, "X28C020 (256K)"},
    {"X28C040", "X28C", 6, "X28C040 (512K)"},
    {"X28C040A", "X28C", 7, "X28C040A (512K)"},
    {"X28C64B", "X28C", 8, "X28C64B (8K)"},
    {"AT89C55WD", "P89C5WD", 0, "0: AT89/87"},        {"PIC16C84", "P16C84", 2, "2: PIC16C/F84 (1k)"},
    {"PIC16F627", "P16F628", 1, "1: PICF627 (1k)"},
    {"AT90S2313", "AT90S", 2, "2: AT90S2312"}, {"ATTINY28", "ATTINY28", 1, "1: ATINY28L/V"},
    {"ATMEGA64(TQFP64)", "ATMEGAX", 4, "4: ATmega64*TQFP 32kx16"},
    {"ATMEGA128(TQFP64)", "ATMEGAX", 5, "5: ATmega128*TQFP 64kx16"},
    {"ATMEGA48", "ATMEGA48", 1, "1: ATmega48-PDIP28 2kx16"},
    {"ATMEGA88", "ATMEGA48", 2, "2: ATmega88-PDIP28 4kx16"},
    {"ATMEGA168", "ATMEGA48", 3, "3: ATmega168-PDIP28 8kx16"},
    {"GAL16V8", "GAL3M", 1, "1: 16V8 16.5V"},        {"GAL16V8A", "GAL3M", 2, "2: 16V8A 12V"},
    {"GAL16V8B", "GAL3M", 3, "3: 16V8B 12V"},         {"GAL16V8D", "GAL3M", 10, "10: GAL16V8D 10.0V"},
    {"GAL20V8", "GAL3M", 4, "4: 20V8 16.5V"},         {"GAL20V8A", "GAL3M", 5, "5: 20V8A 12V"},
    {"GAL20V8B", "GAL3M", 6, "6: 20V8B 12V"},         {"ATF16V8B", "GAL3M", 8, "8: ATF16V8 12.0V"},
    {"ATF20V8B", "GAL3M", 9, "9: ATF20V8 12.0V"},     {"PALCE16V8H", "PALCEGAL", 1, "1: PALCE16V8H 10V"},
    {"HN29V25611(TSOP48)", "HN29AND", 1, "1.HN29V25611 "},
    {"GAL22V10", "P22V10", 1, "1: 22V10  12V"},      {"GAL22V10B", "P22V10", 2, "2: 22V10B 12V"},
    {"ATF22V10B", "P22V10", 3, "3: 22V10B 12V"},     {"22CV10", "AMI22CV10", 1, "1: 22CV10  "},
    {"22CV10A", "AMI22CV10", 2, "2: 22CV10A "},       {"22CV10A+", "AMI22CV10", 3, "3: 22CV10A+ "},
    {"22CV10Z", "AMI22CV10", 4, "4: 22CV10Z "},
    {"EM78P451", "EMC78P451", 1, "EM78P451P (4Kx13)"},
    {"SM894051", "SM894051", 3, "3: 89C4051 (4k)"},
    {"SN8P2602", "SN8P2602", 1, "DIP18"},
    {"MSU2964(32K)", "MSU2964", 2, "2:MSU2964as32K 3"}, {"MSU2964(16K)", "MSU2964", 3, "3:MSU2964as16K 1"},
    {"MSU2964(8K)", "MSU2964", 4, "4:MSU2964as8K  8"},  {"MSU2964(4K)", "MSU2964", 5, "5:MSU2964as4K  4"},
};

// Windows whose rows are defaults that the entry's parameters overwrite: the
// entry, not the row, describes the chip, so it must size the program memory
// and name a package.
const std::set<std::string> kCatalogueKeys = {"PIC16FEE", "PIC1687XA", "PIC16F",    "P16CXXX",  "PIC16F630",
                                              "PIC12F",   "P16F628A",  "PIC12F6XX", "PIC16F882",
                                              "P18FXX2",  "P18F4XXX",  "P18CXXX",  "PIC16F5XX", "PIC16F5X", "PIC30F", "P17C4X"};

int Param(const std::string& params, const char* key) {
  const std::regex value(std::string("(^|\\s)") + key + "(\\d+)");
  std::smatch m;
  return std::regex_search(params, m, value) ? std::stoi(m[2].str()) : 0;
}

// Windows whose rows are packages, not chips (the size comes with the entry):
// an entry for the 14-pin package must meet a 14-pin row, the AF package the
// AF row, every other entry an 8-pin row.
const char* const kPackageRowKeys[] = {"AT25SPI", "SST25", "ACTRANS25", "AK64SCI", "BR90", "X5045"};
bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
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
  for (const char* key : kPackageRowKeys) {
    if (p.key != key) continue;
    EXPECT_EQ(rowName.find("14") != std::string::npos, EndsWith(entry.device, " SO14"))
        << "row " << p.row << " of " << p.key << " is \"" << rowName << "\": " << where;
    EXPECT_EQ(EndsWith(rowName, " AF"), EndsWith(entry.device, "AF"))
        << "row " << p.row << " of " << p.key << " is \"" << rowName << "\": " << where;
    return;
  }
  // The LPC90x window's one row serves every part: the entry's package picks the pins.
  if (p.key == "LPC901") {
    EXPECT_EQ(p.row, 1) << where;
    const int pins = Param(entry.params, "pkg=");
    EXPECT_TRUE(pins == 8 || pins == 14 || pins == 16) << where;
    EXPECT_GT(Param(entry.params, "len="), 0) << where;
    return;
  }
  // The W79E82x and P89LPC93x rows are the packages: the entry names its package after the part.
  if (p.key == "W79E82X" || p.key == "P89LPC932") {
    const auto package = rowName.substr(rowName.find(' ') + 1);
    EXPECT_TRUE(EndsWith(entry.device, "(" + package + ")"))
        << "row " << p.row << " of " << p.key << " is \"" << rowName << "\": " << where;
    return;
  }
  for (const auto& s : kSpellings) {
    if (entry.device != s.device) continue;
    EXPECT_EQ(p.key, s.key) << where;
    EXPECT_EQ(p.row, s.row) << where;
    EXPECT_EQ(rowName, s.rowName) << where;
    return;
  }
  // The rows of the gen-2 windows are packages and buses (named by their
  // bitstream), the device is the entry's density: their own tests start the
  // window on every entry.
  if (p.key == "P29F640" || p.key == "F640" || p.key == "I27CX" || p.key == "MX29X161X") return;
  // The Holtek window's rows are its two bitstreams, the part is the entry's
  // size and ground pin: its own test starts the window on every entry.
  if (p.key == "HTOTP") return;
  std::string device = ListDevice(entry.device);
  // Microchip writes its 24Cxx parts 24LC, with a generation letter after
  // the size ("24LC16B" is the 24C16 of the I2C rows).
  if (entry.manufacturer == "MICROCHIP" && device.rfind("24LC", 0) == 0) {
    device = "24C" + device.substr(4);
    if (device.back() == 'A' || device.back() == 'B') device.pop_back();
  }
  EXPECT_EQ(Comparable(RowDevice(rowName)), Comparable(device))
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

// The selection dialog shows the device names of one manufacturer in one
// class: a name shown twice leaves the user to guess which window each opens.
TEST_P(ShippedDeviceList, NoDeviceIsShownTwice) {
  const std::string path = std::string(BURNIX_LISTS_DIR) + "/" + GetParam();
  std::map<std::string, std::string> seen;  // class, manufacturer and device -> the first line
  for (const auto& cls : DeviceClasses) {
    std::FILE* f = std::fopen(path.c_str(), "r");
    ASSERT_NE(f, nullptr) << path;
    std::string line;
    while (ReadDeviceListLine(f, line)) {
      const auto entry = ParseDeviceLine(line, cls.code);
      if (!entry || (!entry->device.empty() && entry->device[0] == '-')) continue;
      const std::string shown = std::string(cls.code) + " " + entry->manufacturer + " " + entry->device;
      const auto [at, first] = seen.emplace(shown, line);
      EXPECT_TRUE(first) << GetParam() << ": \"" << line << "\" shows the same name as \"" << at->second << "\"";
    }
    std::fclose(f);
  }
}

INSTANTIATE_TEST_SUITE_P(Lists, ShippedDeviceList,
                         ::testing::Values("device617.lst", "device3300.lst", "device3500.lst", "device3800.lst",
                                           "device3900.lst"), test::ParamName());

}  // namespace
