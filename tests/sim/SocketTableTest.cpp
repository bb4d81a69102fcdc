// The socket table of docs/virtual-programmer.md is where a user finds the
// chip to put in the virtual socket for a window. It holds to the program:
// every name BURNIX_SOCKET takes has a row, every row names a chip it takes,
// and a row's window and entry are the ones the user meets: the window class
// of the row's family key, and a device the shipped lists carry under that key.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "devicelist/Dispatcher.h"
#include "sim/SocketChips.h"

namespace {

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string Trim(const std::string& s) {
  const auto first = s.find_first_not_of(" \t");
  if (first == std::string::npos) return std::string();
  return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

// The text between the first pair of backquotes; empty when there is none.
std::string Quoted(const std::string& cell) {
  const auto open = cell.find('`');
  if (open == std::string::npos) return std::string();
  const auto close = cell.find('`', open + 1);
  return close == std::string::npos ? std::string() : cell.substr(open + 1, close - open - 1);
}

// One row of a socket table:
// | `socket` | caption (`TClass`) | `KEY` | `entry` | package, socket pins | remarks |
struct TableRow {
  int line = 0;
  std::string socket, windowClass, key, entry;
};

std::vector<TableRow> SocketTableRows(std::istream& in) {
  std::vector<TableRow> rows;
  std::string text;
  for (int line = 1; std::getline(in, text); ++line) {
    if (text.rfind("| `", 0) != 0) continue;
    std::vector<std::string> cells;
    std::stringstream split(text.substr(1));
    for (std::string cell; std::getline(split, cell, '|');) cells.push_back(Trim(cell));
    TableRow row;
    row.line = line;
    row.socket = cells.size() > 0 ? Quoted(cells[0]) : std::string();
    if (cells.size() > 1) {
      const auto cls = cells[1].rfind("(`");
      if (cls != std::string::npos) row.windowClass = Quoted(cells[1].substr(cls));
    }
    row.key = cells.size() > 2 ? Quoted(cells[2]) : std::string();
    row.entry = cells.size() > 3 ? Quoted(cells[3]) : std::string();
    rows.push_back(row);
  }
  return rows;
}

std::vector<TableRow> DocumentedRows() {
  std::ifstream in(std::string(BURNIX_SOURCE_DIR) + "/docs/virtual-programmer.md");
  EXPECT_TRUE(in.good()) << "docs/virtual-programmer.md cannot be read";
  return SocketTableRows(in);
}

// The devices of data/devices.txt, the one source of the shipped lists, by
// family key: "MODELS CLS MANUFACTURER DEVICE NAME,KEY ROW ...".
std::map<std::string, std::set<std::string>> ShippedDevicesByKey() {
  std::map<std::string, std::set<std::string>> byKey;
  std::ifstream in(std::string(BURNIX_DATA_DIR) + "/devices.txt");
  EXPECT_TRUE(in.good()) << "data/devices.txt cannot be read";
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::stringstream words(line);
    std::string models, cls, maker;
    words >> models >> cls >> maker;
    std::string rest;
    std::getline(words, rest);
    const auto comma = rest.find(',');
    if (comma == std::string::npos) continue;
    std::stringstream after(rest.substr(comma + 1));
    std::string key;
    after >> key;
    byKey[key].insert(Trim(rest.substr(0, comma)));
  }
  return byKey;
}

TEST(SocketTableTest, EveryNameTheSocketTakesHasARow) {
  std::set<std::string> documented;
  for (const TableRow& row : DocumentedRows()) documented.insert(Lower(row.socket));
  const std::vector<std::string> names = sim::SocketChipNames();
  ASSERT_FALSE(names.empty());
  for (const std::string& name : names)
    EXPECT_TRUE(documented.count(Lower(name))) << "BURNIX_SOCKET takes \"" << name
                                               << "\", which has no row in docs/virtual-programmer.md";
}

TEST(SocketTableTest, EveryRowNamesAChipTheSocketTakes) {
  std::set<std::string> taken;
  for (const std::string& name : sim::SocketChipNames()) taken.insert(Lower(name));
  const std::vector<TableRow> rows = DocumentedRows();
  ASSERT_FALSE(rows.empty()) << "no socket table rows in docs/virtual-programmer.md";
  for (const TableRow& row : rows)
    EXPECT_TRUE(taken.count(Lower(row.socket))) << "docs/virtual-programmer.md line " << row.line << ": \""
                                                << row.socket << "\" is no name BURNIX_SOCKET takes";
}

TEST(SocketTableTest, EveryRowNamesTheKeysWindowAndAShippedEntry) {
  const auto shipped = ShippedDevicesByKey();
  for (const TableRow& row : DocumentedRows()) {
    SCOPED_TRACE("docs/virtual-programmer.md line " + std::to_string(row.line) + " (" + row.socket + ")");
    const char* cls = FamilyWindowClass(row.key);
    ASSERT_NE(cls, nullptr) << "\"" << row.key << "\" is no family key";
    EXPECT_EQ(row.windowClass, cls) << "the window of " << row.key;
    EXPECT_TRUE(FamilyWindowBuilt(row.key)) << row.key << " has no window in this version";
    const auto devices = shipped.find(row.key);
    EXPECT_TRUE(devices != shipped.end() && devices->second.count(row.entry))
        << "no shipped entry \"" << row.entry << "\" under " << row.key;
  }
}

// The reading of a row: its cells as a user sees them, the window's class in
// the brackets after its caption, names in backquotes.
TEST(SocketTableTest, ReadsTheCellsOfARow) {
  std::istringstream table(
      "| Socket | Window | Key | Entry | Package | Remarks |\n"
      "|---|---|---|---|---|---|\n"
      "| `29f040` | \"AMD 29F010/020/040\" (`TAMD29f040x`) | `AMD29f040` | `AM29F040` | DIP32 | erased |\n"
      "Text that is no row, | `x` | in between.\n"
      "| `at89c52p44` | \"AT89,AT87...\" (`TAt89c5x`) | `P89C51` | `AT89C52*P44` | PLCC44 | |\n");
  const std::vector<TableRow> rows = SocketTableRows(table);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].line, 3);
  EXPECT_EQ(rows[0].socket, "29f040");
  EXPECT_EQ(rows[0].windowClass, "TAMD29f040x");
  EXPECT_EQ(rows[0].key, "AMD29f040");
  EXPECT_EQ(rows[0].entry, "AM29F040");
  EXPECT_EQ(rows[1].socket, "at89c52p44");
  EXPECT_EQ(rows[1].entry, "AT89C52*P44");
}

}  // namespace
