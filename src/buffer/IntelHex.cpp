#include "buffer/IntelHex.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

#include "buffer/BinFile.h"
#include "buffer/DataBuffer.h"
#include "platform/Dialogs.h"

namespace {

constexpr int DigitValue(unsigned char c) {
  if (c >= 'a') return c - 'a' + 10;
  if (c >= 'A') return c - 'A' + 10;
  return c - '0';
}

constexpr std::array<unsigned char, 256> MakeDigitTable() {
  std::array<unsigned char, 256> t{};
  for (int c = 0; c < 256; ++c) t[c] = static_cast<unsigned char>(DigitValue(static_cast<unsigned char>(c)));
  return t;
}
constexpr auto kDigit = MakeDigitTable();
constexpr char kHexUpper[] = "0123456789ABCDEF";

// A cursor over the text that reads hexadecimal pairs; false once the text
// ends inside the pair.
struct Cursor {
  const unsigned char* p;
  const unsigned char* end;
  bool Pair(unsigned& value) {
    if (end - p < 2) return false;
    value = static_cast<unsigned>((kDigit[p[0]] << 4) + kDigit[p[1]]) & 0xFFu;
    p += 2;
    return true;
  }
};

void PutHex2(char*& out, unsigned v) {
  *out++ = kHexUpper[(v >> 4) & 0xF];
  *out++ = kHexUpper[v & 0xF];
}

}  // namespace

unsigned char HexPairToByte(char high, char low) {
  return static_cast<unsigned char>((kDigit[static_cast<unsigned char>(high)] << 4) +
                                    kDigit[static_cast<unsigned char>(low)]);
}

HexReadResult ParseIntelHex(const char* text, std::size_t size, long long loadStart) {
  HexReadResult result;
  Cursor c{reinterpret_cast<const unsigned char*>(text), reinterpret_cast<const unsigned char*>(text) + size};
  long long linearBase = 0;
  long long segmentBase = 0;
  long long highest = 0;
  unsigned char previous = 0;  // the start of the text counts as a line end

  while (c.p < c.end) {
    const unsigned char ch = *c.p++;
    const bool recordStart = ch == ':' && previous < 0x20;
    previous = ch;
    if (!recordStart) continue;

    unsigned count, addrHigh, addrLow, type;
    if (!c.Pair(count) || count == 0) break;
    if (!c.Pair(addrHigh) || !c.Pair(addrLow)) break;
    const long long address = addrHigh * 256 + addrLow + linearBase + segmentBase;
    // A record that starts beyond the buffer is reported like one that runs
    // past its end: the user must learn that the file did not fit.
    if (address > DataBufferLast) {
      result.status = HexReadStatus::TooBig;
      break;
    }
    if (!c.Pair(type)) break;
    if (type > 4) {
      result.status = HexReadStatus::BadFormat;
      break;
    }
    if (type == 1) break;
    if (type == 4 || type == 2) {
      unsigned hh, ll;
      if (!c.Pair(hh) || !c.Pair(ll)) break;
      // The latest extended-address record sets the base: tools such as GNU
      // objcopy switch from segment (02) to linear (04) records at 1 MiB
      // without clearing the segment base, so adding both misplaces the data.
      if (type == 4) {
        linearBase = static_cast<long long>(hh * 256 + ll) * 65536;
        segmentBase = 0;
      } else {
        segmentBase = static_cast<long long>(hh * 256 + ll) * 16;
        linearBase = 0;
      }
    } else if (type == 0) {
      const long long first = loadStart + address;
      if (first >= 0 && first + count - 1 <= DataBufferLast && c.end - c.p >= 2 * static_cast<long>(count)) {
        // The whole record lies inside the buffer and the text: no checks per byte.
        unsigned char* d = DataBuffer + first;
        const unsigned char* q = c.p;
        for (unsigned i = 0; i < count; ++i, q += 2) d[i] = static_cast<unsigned char>((kDigit[q[0]] << 4) + kDigit[q[1]]);
        c.p = q;
        if (first + count - 1 > highest) highest = first + count - 1;
        previous = c.p[-1];
        continue;
      }
      bool stop = false;
      for (unsigned i = 0; i < count; ++i) {
        unsigned v;
        if (!c.Pair(v)) {  // the text ends inside the record
          stop = true;
          break;
        }
        const long long index = loadStart + address + i;
        if (index < 0 || index > DataBufferLast) {
          result.status = HexReadStatus::TooBig;
          stop = true;
          break;
        }
        DataBuffer[index] = static_cast<unsigned char>(v);
        if (index > highest) highest = index;
      }
      if (stop) break;
    }
    previous = c.p[-1];
  }
  result.highest = static_cast<int>(highest);
  return result;
}

int ReadIntelHex(std::FILE* file, int fillMode, long long loadStart) {
  ApplyFillMode(fillMode);
  std::vector<char> text;
  // One read of the whole rest of the file where its size is known.
  const long here = std::ftell(file);
  if (here >= 0 && std::fseek(file, 0, SEEK_END) == 0) {
    const long size = std::ftell(file);
    std::fseek(file, here, SEEK_SET);
    if (size > here) text.reserve(static_cast<std::size_t>(size - here));
  }
  char chunk[1 << 16];
  std::size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) text.insert(text.end(), chunk, chunk + got);
  const HexReadResult r = ParseIntelHex(text.data(), text.size(), loadStart);
  if (r.status == HexReadStatus::BadFormat) platform::Dialogs().MessageBoxFlags("", "Bad format!", platform::MB_OK);
  if (r.status == HexReadStatus::TooBig) platform::Dialogs().MessageBoxFlags("", "too big file!", platform::MB_OK);
  return r.highest;
}

std::string FormatIntelHex(const unsigned char* data, int lastIndex) {
  std::string out;
  if (lastIndex >= 0) {
    const long long records = (static_cast<long long>(lastIndex) + 32) / 32;
    out.resize(static_cast<std::size_t>(records * 77 + (lastIndex / 0x10000 + 1) * 17));
  }
  char* w = out.data();
  for (long long i = 0; i <= lastIndex; i += 32) {
    const unsigned n = lastIndex - i + 1 < 32 ? static_cast<unsigned>(lastIndex - i + 1) : 32u;
    if (i % 0x10000 == 0 && i > 0xFFFF) {
      const unsigned seg = static_cast<unsigned>(i / 65536);
      const unsigned hi = (seg >> 8) & 0xFF, lo = seg & 0xFF;
      const char head[] = ":02000004";
      for (char ch : std::string_view(head)) *w++ = ch;
      PutHex2(w, hi);
      PutHex2(w, lo);
      PutHex2(w, (0x100 - ((0x02 + 0x04 + hi + lo) & 0xFF)) & 0xFF);
      *w++ = '\r';
      *w++ = '\n';
    }
    const unsigned ah = static_cast<unsigned>((i >> 8) & 0xFF), al = static_cast<unsigned>(i & 0xFF);
    unsigned sum = n + ah + al;
    *w++ = ':';
    PutHex2(w, n);
    PutHex2(w, ah);
    PutHex2(w, al);
    *w++ = '0';
    *w++ = '0';
    const unsigned char* d = data + i;
    for (unsigned k = 0; k < n; ++k) {
      sum += d[k];
      PutHex2(w, d[k]);
    }
    PutHex2(w, (0x100 - (sum & 0xFF)) & 0xFF);
    *w++ = '\r';
    *w++ = '\n';
  }
  out.resize(static_cast<std::size_t>(w - out.data()));
  out += ":00000001FF";
  return out;
}

bool WriteIntelHex(std::FILE* file, const unsigned char* data, int lastIndex) {
  const std::string text = FormatIntelHex(data, lastIndex);
  return std::fwrite(text.data(), 1, text.size(), file) == text.size();
}
