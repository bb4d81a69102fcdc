/*
 * Writes and reads the per-model state file as text, one value per line in a fixed order.
 * StateFileName derives the file name from the programmer model. SaveStateFile flattens each text
 * to one line and prints the fields in order. LoadStateFile splits the file back into lines and
 * trims them. It then fills only the optional fields it reads and checks, and leaves every other
 * field unset.
 */
#include "app/StateFile.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "buffer/DataBuffer.h"

namespace {

using FilePtr = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

// One line per value: line ends inside a text would shift every line after it.
std::string OneLine(std::string text) {
  for (char& ch : text)
    if (ch == '\n' || ch == '\r') ch = ' ';
  return text;
}

// A decimal number filling the whole line (blanks around allowed).
std::optional<long long> Decimal(const std::string& line) {
  if (line.empty()) return std::nullopt;
  errno = 0;
  char* end = nullptr;
  const long long v = std::strtoll(line.c_str(), &end, 10);
  // No digits, or a value outside the range of long long, gives nullopt; for example " 42 " gives
  // 42, while "42x" gives nothing.
  if (end == line.c_str() || errno == ERANGE) return std::nullopt;
  while (*end == ' ' || *end == '\t') ++end;
  if (*end != '\0') return std::nullopt;
  return v;
}

}  // namespace

std::string StateFileName(int model) {
  switch (model) {
    case 617:
    case 3200:
    case 3300:
    case 3400:
    case 3500:
    case 3800:
    case 3900:
      // For example, 3400 gives "vela3400.cfg"; any other model, 0 included, gives an empty name,
      // and save and load both fail on it.
      return "vela" + std::to_string(model) + ".cfg";
    default:
      return std::string();
  }
}

bool SaveStateFile(const std::string& appDir, int model, const StateFileValues& v) {
  const std::string name = StateFileName(model);
  if (name.empty()) return false;
  // appDir is joined to the name with no separator, so it must end in one.
  FilePtr f(std::fopen((appDir + name).c_str(), "w"), &std::fclose);
  if (!f) return false;
  std::FILE* o = f.get();
  std::fprintf(o, "%s\n", OneLine(v.Caption).c_str());
  std::fprintf(o, "%s\n", OneLine(v.SearchText).c_str());
  std::fprintf(o, "%d\n", v.ClassIndex);
  std::fprintf(o, "%s\n", OneLine(v.FamilyKey).c_str());
  std::fprintf(o, "%s\n", OneLine(v.DeviceTitle).c_str());
  std::fprintf(o, "%s\n", OneLine(v.FileName).c_str());
  std::fprintf(o, "%d\n", v.SelectedDeviceIndex);
  std::fprintf(o, "%s\n", OneLine(v.Manufacturer).c_str());
  std::fprintf(o, "%s\n", OneLine(v.ClassCode).c_str());
  std::fprintf(o, "%d\n", v.ChosenManufacturerIndex);
  std::fprintf(o, "%d\n", v.ChosenDeviceIndex);
  std::fprintf(o, "%s\n", OneLine(v.SelectedDeviceName).c_str());
  std::fprintf(o, "%s\n", OneLine(v.AdapterLabel).c_str());
  std::fprintf(o, "%s\n", OneLine(v.DeviceParams).c_str());
  std::fprintf(o, "%lld\n", v.LastAddress);
  // This reports success only when the buffered output flushed without error; the file closes when
  // f goes out of scope.
  return std::fflush(o) == 0 && !std::ferror(o);
}

std::optional<StateFileRead> LoadStateFile(const std::string& appDir, int model) {
  const std::string name = StateFileName(model);
  if (name.empty()) return std::nullopt;
  FilePtr f(std::fopen((appDir + name).c_str(), "rb"), &std::fclose);
  if (!f) return std::nullopt;

  // Splits the file into lines; each is cut to its buffer's length.
  std::vector<std::string> lines;
  std::string line;
  // pending marks a last line that has no final line end, so that line still counts.
  bool pending = false;
  int ch;
  while ((ch = std::fgetc(f.get())) != EOF) {
    pending = true;
    if (ch == '\n') {
      lines.push_back(line);
      line.clear();
      pending = false;
      // Reading stops after the fifteenth line end.
      if (lines.size() == 15) break;
    } else if (line.size() < 600) {
      line += static_cast<char>(ch);
    }
  }
  if (pending) lines.push_back(line);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::string& l = lines[i];
    if (!l.empty() && l.back() == '\r') l.pop_back();
    const std::size_t limit = i == 13 ? 499 : 99;
    if (l.size() > limit) l.resize(limit);
  }

  StateFileRead r;
  // Takes a line number counted from 1 and gives null past the end of the file, so a short file
  // leaves the later fields unset.
  auto at = [&](std::size_t lineNo) -> const std::string* {
    return lineNo <= lines.size() ? &lines[lineNo - 1] : nullptr;
  };
  if (auto* l = at(3)) {
    // The class index is kept only when it is a whole-line number from 0 to 6.
    if (auto v = Decimal(*l); v && *v >= 0 && *v <= 6) r.ClassIndex = static_cast<int>(*v);
  }
  if (auto* l = at(5)) r.DeviceTitle = *l;
  if (auto* l = at(6)) r.FileName = *l;
  if (auto* l = at(8)) r.Manufacturer = *l;
  // The class code is cut to 20 characters.
  if (auto* l = at(9)) r.ClassCode = l->substr(0, 20);
  if (auto* l = at(12)) r.SelectedDeviceName = *l;
  if (auto* l = at(13)) r.AdapterLabel = *l;
  if (auto* l = at(14)) r.DeviceParams = *l;
  if (auto* l = at(15)) {
    // The last address is kept only when it lies from 0 to DataBufferLast.
    if (auto v = Decimal(*l); v && *v >= 0 && *v <= DataBufferLast) r.LastAddress = static_cast<int>(*v);
  }
  return r;
}
