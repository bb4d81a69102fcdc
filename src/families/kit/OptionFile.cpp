#include "families/kit/OptionFile.h"

#include <fstream>

#include "platform/FileBytes.h"

namespace optfile {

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

std::optional<std::string> ReadText(const std::string& path, bool ctrlZEnds) {
  // A folder, an unreadable or an oversized file reads as a missing one.
  const auto raw = platform::ReadFileBytes(path, kLargestOptionFile);
  if (!raw) return std::nullopt;
  // What a Windows text-mode read gives: CR LF as LF, Ctrl-Z ends the file.
  std::string text;
  text.reserve(raw->size());
  for (std::size_t i = 0; i < raw->size(); ++i) {
    if (ctrlZEnds && (*raw)[i] == '\x1a') break;
    if ((*raw)[i] == '\r' && i + 1 < raw->size() && (*raw)[i + 1] == '\n') continue;
    text.push_back((*raw)[i]);
  }
  return text;
}

bool WriteText(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

std::string CharacterForm::Encode(const std::vector<int>& values, const std::vector<std::string>& texts) const {
  std::string out;
  std::size_t v = 0;
  std::size_t t = 0;
  for (const CharacterField& f : fields_) {
    if (f.kind == CharacterField::Text) {
      std::string text = t < texts.size() ? texts[t] : std::string();
      ++t;
      text.resize(static_cast<std::size_t>(f.width), ' ');
      out += text;
      continue;
    }
    const int value = v < values.size() ? values[v] : 0;
    ++v;
    out.push_back(f.kind == CharacterField::Box ? (value ? '1' : '0') : static_cast<char>('0' + value));
  }
  return out;
}

std::vector<std::optional<int>> CharacterForm::Decode(const std::string& file) const {
  const std::string bytes = UpToCtrlZ(file);
  std::vector<std::optional<int>> values;
  std::size_t pos = 0;
  for (const CharacterField& f : fields_) {
    if (f.kind == CharacterField::Text) {
      pos += static_cast<std::size_t>(f.width);
      continue;
    }
    if (pos >= bytes.size()) {
      values.emplace_back(std::nullopt);
      continue;
    }
    const char c = bytes[pos++];
    values.emplace_back(f.kind == CharacterField::Box ? (c != '0' ? 1 : 0) : c - '0');
  }
  return values;
}

std::string EncodeWords(const std::vector<unsigned>& words) {
  // Written as a text-mode write writes: a byte 0x0A goes out as CR LF, which
  // the reading (ours and a text-mode one) takes back as 0x0A.
  std::string out;
  for (unsigned w : words) {
    for (const unsigned b : {(w >> 8) & 0xFF, w & 0xFF}) {
      if (b == '\n') out.push_back('\r');
      out.push_back(static_cast<char>(b));
    }
  }
  return out;
}

std::vector<unsigned> DecodeWords(const std::string& bytes, int count) {
  std::vector<unsigned> words;
  auto byte = [&bytes](std::size_t i) -> unsigned { return i < bytes.size() ? static_cast<unsigned char>(bytes[i]) : 0xFFu; };
  for (int k = 0; k < count; ++k) {
    const std::size_t i = static_cast<std::size_t>(k) * 2;
    words.push_back((byte(i) << 8) | byte(i + 1));
  }
  return words;
}

std::string EncodeNamed(const std::string& name, const std::vector<unsigned char>& bytes) {
  return name + "\n" + std::string(bytes.begin(), bytes.end());
}

std::optional<std::vector<unsigned char>> DecodeNamed(const std::string& file, const std::string& name, int count) {
  const std::string fileBytes = UpToCtrlZ(file);
  const std::size_t end = fileBytes.find('\n');
  std::string line = fileBytes.substr(0, std::min<std::size_t>(end, 499));
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (line != name || end == std::string::npos) return std::nullopt;
  std::vector<unsigned char> bytes;
  for (std::size_t i = end + 1; i < fileBytes.size() && static_cast<int>(bytes.size()) < count; ++i)
    bytes.push_back(static_cast<unsigned char>(fileBytes[i]));
  return bytes;
}

}  // namespace optfile
