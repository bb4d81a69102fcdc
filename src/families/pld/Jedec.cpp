/*
 * Reads and writes JEDEC fuse files. Read takes the design text up to the first '*' and splits the
 * rest into '*'-ended fields: L fields fill the fuse map, QF gives the declared count, F the
 * default fuse and C the fuse checksum. An ETX ends the scan, and the transmission checksum is
 * computed and read there. ReadResult rebuilds the fuse checksum over the declared extent and
 * fills unlisted fuses from F or a given character. Write produces the same layout framed by STX
 * and ETX with both checksums, and three fixed geometries map to fuse counts and device names.
 */
#include "families/pld/Jedec.h"

#include <cstdio>

namespace jedec {
namespace {

// STX and ETX frame a transmission, and both bytes count in the transmission checksum.
constexpr char STX = 0x02;
constexpr char ETX = 0x03;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Four hex digits (blanks around them allowed); false when the text holds
// anything else.
bool ReadHex16(std::string_view s, std::uint16_t& value) {
  unsigned v = 0;
  int digits = 0;
  for (char c : s) {
    if (IsBlank(c)) continue;
    const int h = HexValue(c);
    // A fifth digit fails, so the value always fits 16 bits; blanks between digits are skipped, so
    // "12 34" reads as 0x1234.
    if (h < 0 || ++digits > 4) return false;
    v = v * 16 + static_cast<unsigned>(h);
  }
  if (digits == 0) return false;
  value = static_cast<std::uint16_t>(v);
  return true;
}

// A decimal number (blanks around it allowed); -1 when the text holds
// anything else or the value passes limit.
long ReadDecimal(std::string_view s, long limit) {
  // v starts at -1, so text holding only blanks gives -1; checking the limit after each digit
  // keeps v from overflowing, and with limit 1 the text "2" gives -1.
  long v = -1;
  for (char c : s) {
    if (IsBlank(c)) continue;
    if (!IsDigit(c)) return -1;
    v = (v < 0 ? 0 : v) * 10 + (c - '0');
    if (v > limit) return -1;
  }
  return v;
}

// Digits and blanks only, at least one digit.
bool IsDecimal(std::string_view s) {
  bool digit = false;
  for (char c : s) {
    if (IsDigit(c)) digit = true;
    else if (!IsBlank(c)) return false;
  }
  return digit;
}

void ReadFuseList(std::string_view field, long maxFuses, ReadResult& r) {
  // field[0] is 'L'. The digits after it give the first fuse index, and each following '0' or '1'
  // sets the next fuse.
  std::size_t i = 1;
  long index = 0;
  int digits = 0;
  while (i < field.size() && IsDigit(field[i])) {
    // Once index passes maxFuses it stops growing, so a long run of digits cannot overflow, and
    // the check below still rejects it.
    if (index <= maxFuses) index = index * 10 + (field[i] - '0');
    ++digits;
    ++i;
  }
  // A field with no digits, or with a start at or past maxFuses, counts as bad and sets no fuse.
  if (digits == 0 || index >= maxFuses) {
    ++r.badFields;
    return;
  }
  ++r.fuseLists;
  bool bad = false;
  for (; i < field.size(); ++i) {
    const char c = field[i];
    if (IsBlank(c)) continue;
    // Any other character marks the field bad, but the digits after it are still placed.
    if (c != '0' && c != '1') {
      bad = true;
      continue;
    }
    if (index < maxFuses) {
      // The map grows to reach index and gaps stay -1 (unlisted): L10 on an empty map leaves fuses
      // 0-9 at -1.
      if (static_cast<long>(r.fuses.size()) <= index) r.fuses.resize(static_cast<std::size_t>(index) + 1, -1);
      r.fuses[static_cast<std::size_t>(index)] = static_cast<signed char>(c - '0');
      ++r.listed;
    }
    // index keeps counting past maxFuses, so any fuses beyond it in this field are dropped.
    ++index;
  }
  if (bad) ++r.badFields;
}

void ReadField(std::string_view field, long maxFuses, ReadResult& r) {
  if (field.empty()) return;
  switch (field[0]) {
    case 'L':
      ReadFuseList(field, maxFuses, r);
      break;
    case 'Q':
      // Taken only when QF is followed by digits and blanks alone.
      if (field.size() > 1 && field[1] == 'F' && IsDecimal(field.substr(2))) {
        // A count beyond what can be held is noted, never taken: nothing
        // is sized by a number the file merely states.
        r.declaredCount = ReadDecimal(field.substr(2), maxFuses);
        r.declaredTooLarge = r.declaredCount < 0;
      }
      break;
    case 'F': {
      // Limit 1 leaves only 0 or 1, and any other value keeps defaultFuse as it was.
      const long v = ReadDecimal(field.substr(1), 1);
      if (v == 0 || v == 1) r.defaultFuse = static_cast<int>(v);
      break;
    }
    case 'C': {
      std::uint16_t v = 0;
      // A C field that is not one to four hex digits is ignored.
      if (ReadHex16(field.substr(1), v)) {
        r.hasChecksum = true;
        r.checksum = v;
      }
      break;
    }
    default:
      // Notes, device and pin fields, security fuse, test vectors: no fuses.
      break;
  }
}

}  // namespace

// Packs fuses eight to a byte, fuse base+i into bit i, and sums the bytes mod 0x10000. For
// example, fuses 1, 0, 1 and then the end give byte 0x05; missing bits of a last partial byte
// count as zero.
std::uint16_t FuseChecksum(const unsigned char* fuses, long count) {
  std::uint32_t sum = 0;
  for (long base = 0; base < count; base += 8) {
    unsigned byte = 0;
    for (long i = 0; i < 8 && base + i < count; ++i)
      if (fuses[base + i] & 1) byte |= 1u << i;
    sum += byte;
  }
  return static_cast<std::uint16_t>(sum & 0xFFFF);
}

std::uint16_t TransmissionChecksum(std::string_view framed) {
  std::uint32_t sum = 0;
  // Sums the bytes from the first STX through the first ETX; with no STX the result is 0, and with
  // no ETX the sum runs to the end.
  const std::size_t start = framed.find(STX);
  if (start == std::string_view::npos) return 0;
  for (std::size_t i = start; i < framed.size(); ++i) {
    sum += static_cast<unsigned char>(framed[i]);
    if (framed[i] == ETX) break;
  }
  return static_cast<std::uint16_t>(sum & 0xFFFF);
}

long ReadResult::Extent() const {
  // The QF count when one was taken (non-negative), else as far as the listed fuses reach.
  return declaredCount >= 0 ? declaredCount : static_cast<long>(fuses.size());
}

// A listed fuse comes first, then the file's F default, then fill.
char ReadResult::FuseChar(long n, char fill) const {
  if (n >= 0 && n < static_cast<long>(fuses.size()) && fuses[static_cast<std::size_t>(n)] >= 0)
    return static_cast<char>('0' + fuses[static_cast<std::size_t>(n)]);
  return defaultFuse >= 0 ? static_cast<char>('0' + defaultFuse) : fill;
}

std::uint16_t ReadResult::ComputedChecksum(char fill) const {
  // Packed as it goes: no copy of the map, whatever its size.
  const long n = Extent();
  std::uint32_t sum = 0;
  for (long base = 0; base < n; base += 8) {
    unsigned byte = 0;
    for (long i = 0; i < 8 && base + i < n; ++i)
      if (FuseChar(base + i, fill) & 1) byte |= 1u << i;
    sum += byte;
  }
  return static_cast<std::uint16_t>(sum & 0xFFFF);
}

ReadResult Read(std::string_view text, long maxFuses) {
  ReadResult r;
  std::size_t i = 0;
  const std::size_t stx = text.find(STX);
  // Text before STX is skipped; without STX, reading starts at 0.
  if (stx != std::string_view::npos) i = stx + 1;
  // begin includes the STX itself, so the transmission sum counts it.
  const std::size_t begin = stx != std::string_view::npos ? stx : 0;

  // The design text runs to the first '*'.
  const std::size_t designEnd = text.find_first_of(std::string_view("*\x03", 2), i);
  r.design = std::string(text.substr(i, (designEnd == std::string_view::npos ? text.size() : designEnd) - i));
  while (!r.design.empty() && IsBlank(r.design.back())) r.design.pop_back();
  if (designEnd == std::string_view::npos) return r;
  i = designEnd;

  while (i < text.size()) {
    if (text[i] == ETX) {
      r.framed = stx != std::string_view::npos;
      std::uint32_t sum = 0;
      // The sum runs from STX (or the start of the text) through ETX, as TransmissionChecksum does
      // for a framed text.
      for (std::size_t k = begin; k <= i; ++k) sum += static_cast<unsigned char>(text[k]);
      r.transmissionComputed = static_cast<std::uint16_t>(sum & 0xFFFF);
      std::uint16_t v = 0;
      // Only four characters following ETX, all hex or blank, count as the stated transmission
      // checksum.
      std::string_view after = text.substr(i + 1, 4);
      if (after.size() == 4 && ReadHex16(after, v)) {
        r.hasTransmission = true;
        r.transmission = v;
      }
      break;
    }
    if (text[i] == '*') {
      ++i;
      continue;
    }
    // Spaces and control bytes between fields are skipped, so each field starts at its letter.
    if (static_cast<unsigned char>(text[i]) <= 0x20) {
      ++i;
      continue;
    }
    const std::size_t end = text.find_first_of(std::string_view("*\x03", 2), i);
    const std::size_t stop = end == std::string_view::npos ? text.size() : end;
    // The field passed on excludes its closing '*' or ETX.
    ReadField(text.substr(i, stop - i), maxFuses, r);
    i = stop;
  }
  return r;
}

long StandardFuseCount(int width, int rows) {
  // 0 for any geometry not listed.
  if (rows == 64 && width == 32) return 2194;
  if (rows == 64 && width == 40) return 2706;
  if (rows == 132 && width == 44) return 5892;
  return 0;
}

std::string DeviceLine(int width, int rows) {
  // Empty for an unknown geometry, and Write then leaves the device line out.
  if (rows == 64 && width == 32) return "GAL16V8";
  if (rows == 64 && width == 40) return "GAL20V8";
  if (rows == 132 && width == 44) return "GAL22V10";
  return {};
}

// Tries the same three geometries; on false, width and rows are left unchanged.
bool GeometryForCount(long count, int& width, int& rows) {
  for (const auto& [w, r] : {std::pair{32, 64}, std::pair{40, 64}, std::pair{44, 132}}) {
    if (StandardFuseCount(w, r) == count) {
      width = w;
      rows = r;
      return true;
    }
  }
  return false;
}

std::string Write(const WriteRequest& q) {
  std::string out;
  // The reserve covers the fuses, two line-end bytes per line and room for the header and
  // checksums.
  out.reserve(static_cast<std::size_t>(q.count + q.count / (q.lineWidth > 0 ? q.lineWidth : 1) * 2 + 128));
  out += STX;
  if (!q.device.empty()) out += q.device + "\r\n";
  out += q.design + "*\r\n";
  char line[32];
  std::snprintf(line, sizeof line, "QF%ld*\r\n", q.count);
  out += line;
  if (q.count > 0) {
    // All fuses go in one L field from index 0, and the '*' after the last line closes it.
    out += "L0000 \r\n";
    const long width = q.lineWidth > 0 ? q.lineWidth : 32;
    for (long start = 0; start < q.count; start += width) {
      for (long n = start; n < start + width && n < q.count; ++n) out += (q.fuses[n] & 1) ? '1' : '0';
      if (start + width >= q.count) out += '*';
      out += "\r\n";
    }
  }
  std::snprintf(line, sizeof line, "C%04X*\r\n", FuseChecksum(q.fuses, q.count));
  out += line;
  out += ETX;
  // The transmission checksum covers STX through ETX, so it is taken after ETX is appended and
  // written after it.
  std::snprintf(line, sizeof line, "%04X\r\n", TransmissionChecksum(out));
  out += line;
  return out;
}

}  // namespace jedec
