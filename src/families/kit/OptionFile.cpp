/*
 * Reads and writes the option files kept beside a buffer file and converts between their bytes and
 * window values. Read and Write do the Text-mode line-end translation by hand over binary data, so
 * no other byte changes. Each codec stands alone: CharacterForm gives one character or a
 * fixed-width run per field, the word codec stores 16-bit words high byte first over caller
 * defaults, and the named codec puts a name line before raw bytes, which must match on reading.
 */
#include "families/kit/OptionFile.h"

#include <fstream>

#include "platform/FileBytes.h"

namespace optfile {

// The dot counts only after the last slash or backslash: "dir.v2/name" + ".CON" gives
// "dir.v2/name.CON", and "name." gives "name.CON".
std::string PathBeside(const std::string& bufferFile, const std::string& extension) {
  const std::size_t slash = bufferFile.find_last_of("/\\");
  const std::size_t dot = bufferFile.find_last_of('.');
  const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
  return (hasExtension ? bufferFile.substr(0, dot) : bufferFile) + extension;
}

namespace {
// Option files hold a few dozen bytes; anything far larger is not one.
constexpr std::size_t kLargestOptionFile = 1 << 20;

std::string UpToCtrlZ(const std::string& text) { return text.substr(0, text.find('\x1a')); }
}  // namespace

std::optional<std::string> Read(const std::string& path, Mode mode) {
  // A folder, an unreadable or an oversized file reads as a missing one.
  auto raw = platform::ReadFileBytes(path, kLargestOptionFile);
  if (!raw || mode == Mode::Binary) return raw;
  std::string text;
  text.reserve(raw->size());
  for (std::size_t i = 0; i < raw->size(); ++i) {
    // Only a CR directly followed by LF is dropped: "a\r\r\nb" reads as "a\r\nb", which Write
    // turns back into "a\r\r\nb".
    if ((*raw)[i] == '\r' && i + 1 < raw->size() && (*raw)[i + 1] == '\n') continue;
    text.push_back((*raw)[i]);
  }
  return text;
}

bool Write(const std::string& path, const std::string& bytes, Mode mode) {
  std::string out;
  if (mode == Mode::Binary) {
    out = bytes;
  } else {
    // Every LF gets its CR, so a CR of the window's own before it stays a byte.
    out.reserve(bytes.size() + bytes.size() / 8);
    for (const char c : bytes) {
      if (c == '\n') out.push_back('\r');
      out.push_back(c);
    }
  }
  // A binary stream, so the library adds no translation of its own; trunc drops whatever a longer
  // earlier file held.
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  if (!file) return false;
  file.write(out.data(), static_cast<std::streamsize>(out.size()));
  return static_cast<bool>(file);
}

std::string CharacterForm::Encode(const std::vector<int>& values, const std::vector<std::string>& texts) const {
  std::string out;
  std::size_t v = 0;
  std::size_t t = 0;
  // v and t count value and text entries separately; a missing entry encodes as 0 or as an empty
  // text.
  for (const CharacterField& f : fields_) {
    if (f.kind == CharacterField::Text) {
      std::string text = t < texts.size() ? texts[t] : std::string();
      ++t;
      // Pads or cuts to exactly the width, so the fields after it keep their positions.
      text.resize(static_cast<std::size_t>(f.width), ' ');
      out += text;
      continue;
    }
    const int value = v < values.size() ? values[v] : 0;
    ++v;
    // A box is '1' for any nonzero value; a choice writes '0' + index, e.g. index 3 as '3'.
    out.push_back(f.kind == CharacterField::Box ? (value ? '1' : '0') : static_cast<char>('0' + value));
  }
  return out;
}

std::vector<std::optional<int>> CharacterForm::Decode(const std::string& file) const {
  // A Ctrl-Z ends the data; with none, find gives npos and the whole file is used.
  const std::string bytes = UpToCtrlZ(file);
  std::vector<std::optional<int>> values;
  std::size_t pos = 0;
  for (const CharacterField& f : fields_) {
    if (f.kind == CharacterField::Text) {
      // Text fields only advance the position and add no entry.
      pos += static_cast<std::size_t>(f.width);
      continue;
    }
    if (pos >= bytes.size()) {
      // Past the end, each remaining Box or Choice field gets an empty entry, so the result keeps
      // one entry per such field, in order.
      values.emplace_back(std::nullopt);
      continue;
    }
    const char c = bytes[pos++];
    values.emplace_back(f.kind == CharacterField::Box ? (c != '0' ? 1 : 0) : c - '0');
  }
  return values;
}

std::string EncodeWords(const std::vector<unsigned>& words) {
  std::string out;
  for (unsigned w : words) {
    // Only the low 16 bits are written: 0x1234 becomes the bytes 0x12, 0x34.
    out.push_back(static_cast<char>((w >> 8) & 0xFF));
    out.push_back(static_cast<char>(w & 0xFF));
  }
  return out;
}

std::vector<unsigned> DecodeWords(const std::string& bytes, std::vector<unsigned> current) {
  for (std::size_t k = 0; k < current.size(); ++k) {
    const std::size_t i = 2 * k;
    // Each byte present replaces only its half: bytes AB CD EF over {0xFFFF, 0xFFFF} give {0xABCD,
    // 0xEFFF}. The cast keeps a byte above 0x7F from sign-extending.
    if (i < bytes.size()) current[k] = (current[k] & 0x00FFu) | static_cast<unsigned char>(bytes[i]) << 8;
    if (i + 1 < bytes.size()) current[k] = (current[k] & 0xFF00u) | static_cast<unsigned char>(bytes[i + 1]);
  }
  return current;
}

std::string EncodeNamed(const std::string& name, const std::vector<unsigned char>& bytes) {
  return name + "\n" + std::string(bytes.begin(), bytes.end());
}

std::optional<std::vector<unsigned char>> DecodeNamed(const std::string& fileBytes, const std::string& name, int count) {
  const std::size_t end = fileBytes.find('\n');
  // With no LF, end is npos and the first 499 characters are compared.
  std::string line = fileBytes.substr(0, std::min<std::size_t>(end, 499));
  // A CR before the LF is dropped, so a name line ended by CR LF still matches.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  // A matching name with no line end after it still yields nothing.
  if (line != name || end == std::string::npos) return std::nullopt;
  std::vector<unsigned char> bytes;
  // Copies at most count bytes after the line end; a count of zero or less gives an empty vector.
  for (std::size_t i = end + 1; i < fileBytes.size() && static_cast<int>(bytes.size()) < count; ++i)
    bytes.push_back(static_cast<unsigned char>(fileBytes[i]));
  return bytes;
}

}  // namespace optfile
