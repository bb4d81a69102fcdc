// Writes the per-model device lists (deviceMODEL.lst) from the one list of
// devices, data/devices.txt, whose header describes its format.
//
//   MakeDeviceLists SOURCE OUTDIR
//
// Each entry goes, as it stands, into the list of every model it names, in the
// order of the source. Every model below gets its list, empty or not. A line
// that is not a note and not "MODELS ENTRY" with known models stops the build.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::vector<std::string> kModels = {"617", "3300", "3500", "3800", "3900"};

std::string Header(const std::string& model) {
  return "# Burnix device list for the programmer model " + model +
         ".\n"
         "# One device a line:  CLS MANUFACTURER DEVICE NAME,KEY ROW #id,id,id,id key=value ...\n"
         "#   CLS: EPR EPROM, EEP FLASH/EE, MPU, SER Serial, PLD GAL, RAM SRAM, TES TTL/CMOS\n"
         "#   the manufacturer runs up to the first blank; the device name up to the first comma;\n"
         "#   after the comma: the family key, a blank, the row in the family window's table,\n"
         "#   then the expected ID bytes and the device's parameters.\n"
         "# Lines that begin with a blank, '#', '-' or '/' are notes; a device name that\n"
         "# begins with '-' is a separator row that cannot be chosen.\n"
         "//-----------------------------------------------------------------------------\n";
}

bool KnownModel(const std::string& m) {
  for (const auto& k : kModels)
    if (k == m) return true;
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: MakeDeviceLists SOURCE OUTDIR\n";
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::cerr << argv[1] << ": cannot be read\n";
    return 1;
  }
  std::map<std::string, std::string> lists;
  for (const auto& m : kModels) lists[m] = Header(m);
  std::string line;
  int lineNo = 0;
  while (std::getline(in, line)) {
    ++lineNo;
    const std::string where = std::string(argv[1]) + ":" + std::to_string(lineNo) + ": ";
    if (!line.empty() && line.back() == '\r') {
      std::cerr << where << "carriage return: the lists end their lines with a line feed only\n";
      return 1;
    }
    if (line.empty() || line[0] == '#') continue;
    const std::size_t blank = line.find(' ');
    if (blank == std::string::npos || blank == 0) {
      std::cerr << where << "expected MODELS, a blank, then the entry\n";
      return 1;
    }
    const std::string models = line.substr(0, blank);
    const std::size_t start = line.find_first_not_of(' ', blank);
    if (start == std::string::npos) {
      std::cerr << where << "no entry after the models\n";
      return 1;
    }
    const std::string entry = line.substr(start);
    std::vector<std::string> chosen;
    if (models == "*") {
      chosen = kModels;
    } else {
      std::stringstream ss(models);
      std::string m;
      while (std::getline(ss, m, ',')) {
        if (!KnownModel(m)) {
          std::cerr << where << "unknown model \"" << m << "\"\n";
          return 1;
        }
        chosen.push_back(m);
      }
    }
    for (const auto& m : chosen) lists[m] += entry + "\n";
  }
  for (const auto& [model, text] : lists) {
    const std::string path = std::string(argv[2]) + "/device" + model + ".lst";
    // Written only when it changes, so that an unchanged list rebuilds nothing.
    std::ifstream old(path, std::ios::binary);
    std::stringstream current;
    current << old.rdbuf();
    if (old && current.str() == text) continue;
    old.close();
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out) {
      std::cerr << path << ": cannot be written\n";
      return 1;
    }
  }
  return 0;
}
