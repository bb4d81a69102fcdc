#include "buffer/IntelHex.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "buffer/BinFile.h"
#include "buffer/DataBuffer.h"
#include "platform/Dialogs.h"

namespace {

// --- characters ----------------------------------------------------------------

constexpr unsigned char kNoDigit = 0x10;

constexpr std::array<unsigned char, 256> MakeDigitTable() {
  std::array<unsigned char, 256> t{};
  for (int c = 0; c < 256; ++c) {
    if (c >= '0' && c <= '9')
      t[c] = static_cast<unsigned char>(c - '0');
    else if (c >= 'A' && c <= 'F')
      t[c] = static_cast<unsigned char>(c - 'A' + 10);
    else if (c >= 'a' && c <= 'f')
      t[c] = static_cast<unsigned char>(c - 'a' + 10);
    else
      t[c] = kNoDigit;
  }
  return t;
}
constexpr auto kDigit = MakeDigitTable();

// Blanks a line may carry around its text: blank, tab, form and line
// tabulation, and the Ctrl-Z with which old DOS tools closed their text files.
constexpr bool IsBlank(unsigned char c) { return c == ' ' || c == '\t' || c == '\f' || c == '\v' || c == 0x1A; }

// Characters that continue a line: printable ones and blanks. A line end
// (CR, LF or CR LF) closes it; any other control character means the file is
// no text at all.
constexpr std::array<bool, 256> MakeLineTable() {
  std::array<bool, 256> t{};
  for (int c = 0; c < 256; ++c) t[c] = c >= 0x20 || IsBlank(static_cast<unsigned char>(c));
  return t;
}
constexpr auto kInLine = MakeLineTable();

// A record is at most 1 + 2 * (255 + 5) characters; room for blanks after it.
constexpr std::size_t kMaxLine = 4096;

// --- where the text comes from -------------------------------------------------

class HexSource {
 public:
  virtual ~HexSource() = default;
  // The next piece of text; false at its end.
  virtual bool Next(const char*& data, std::size_t& size) = 0;
};

class MemorySource : public HexSource {
 public:
  MemorySource(const char* text, std::size_t size) : text_(text), size_(size) {}
  bool Next(const char*& data, std::size_t& size) override {
    if (done_ || size_ == 0) return false;
    done_ = true;
    data = text_;
    size = size_;
    return true;
  }

 private:
  const char* text_;
  std::size_t size_;
  bool done_ = false;
};

class FileSource : public HexSource {
 public:
  explicit FileSource(std::FILE* file) : file_(file) {}
  bool Next(const char*& data, std::size_t& size) override {
    const std::size_t got = std::fread(buffer_.data(), 1, buffer_.size(), file_);
    if (got == 0) return false;
    data = buffer_.data();
    size = got;
    return true;
  }

 private:
  std::FILE* file_;
  std::vector<char> buffer_ = std::vector<char>(1 << 18);
};

// --- one pass over the text ----------------------------------------------------

struct PassResult {
  HexReadStatus status = HexReadStatus::Ok;
  long long line = 0;
  long long highest = -1;  // highest index of a data byte, -1 for none
  long long leftOut = 0;   // data bytes outside the buffer
  long long outsideLine = 0;  // the first line that held one
};

class HexPass {
 public:
  // With store false the pass only checks; with store true it also stores
  // the data, applying the fill mode before the first byte.
  HexPass(long long loadStart, bool store, int fillMode) : loadStart_(loadStart), store_(store), fill_(fillMode) {}

  PassResult Run(HexSource& src) {
    std::string carry;  // a line that runs on from one piece into the next
    bool carrying = false, overflow = false, afterCr = false;
    const char* data;
    std::size_t size;
    while (src.Next(data, size)) {
      const auto* p = reinterpret_cast<const unsigned char*>(data);
      const auto* end = p + size;
      while (p < end) {
        if (afterCr) {
          afterCr = false;
          if (*p == '\n') {
            ++p;
            continue;
          }
        }
        const unsigned char* q = p;
        while (q < end && kInLine[*q]) ++q;
        const std::size_t n = static_cast<std::size_t>(q - p);
        if (q == end) {
          Keep(carry, overflow, p, n);
          carrying = true;
          break;
        }
        if (*q != '\n' && *q != '\r') return Stop(HexReadStatus::BadFormat);
        Step step;
        if (carrying) {
          Keep(carry, overflow, p, n);
          step = Line(reinterpret_cast<const unsigned char*>(carry.data()), carry.size(), overflow);
          carry.clear();
          carrying = overflow = false;
        } else {
          step = Line(p, n, false);
        }
        if (step != Step::Go) return Finish(step);
        ++line_;
        afterCr = *q == '\r';
        p = q + 1;
      }
    }
    if (carrying) {
      const Step step = Line(reinterpret_cast<const unsigned char*>(carry.data()), carry.size(), overflow);
      if (step != Step::Go) return Finish(step);
    }
    return Finish(Step::End);
  }

 private:
  enum class Step { Go, End, Bad };

  static void Keep(std::string& carry, bool& overflow, const unsigned char* p, std::size_t n) {
    const std::size_t room = kMaxLine + 1 - std::min(carry.size(), kMaxLine + 1);
    if (n > room) overflow = true;
    carry.append(reinterpret_cast<const char*>(p), std::min(n, room));
  }

  PassResult Stop(HexReadStatus status) {
    PassResult r;
    r.status = status;
    r.line = line_;
    r.highest = highest_;
    r.leftOut = leftOut_;
    r.outsideLine = outsideLine_;
    return r;
  }

  PassResult Finish(Step step) {
    if (step == Step::Bad) return Stop(HexReadStatus::BadFormat);
    return Stop(HexReadStatus::Ok);
  }

  Step Line(const unsigned char* s, std::size_t n, bool overflow) {
    if (n > kMaxLine) {
      overflow = true;
      n = kMaxLine;
    }
    // Text editors may open the file with a byte order mark.
    if (line_ == 1 && n >= 3 && s[0] == 0xEF && s[1] == 0xBB && s[2] == 0xBF) {
      s += 3;
      n -= 3;
    }
    while (n > 0 && IsBlank(s[n - 1])) --n;
    if (n == 0) return Step::Go;
    if (s[0] == ':' && !overflow) return Record(s + 1, n - 1);
    std::size_t i = 0;
    while (i < n && IsBlank(s[i])) ++i;
    // A record that does not start its line would be lost without a word.
    if (i < n && s[i] == ':') return Step::Bad;
    return Step::Go;
  }

  Step Record(const unsigned char* h, std::size_t digits) {
    if (digits < 10 || digits % 2 != 0 || digits > 2 * 260) return Step::Bad;
    const std::size_t count = digits / 2;
    unsigned char b[260];
    unsigned sum = 0, bad = 0;
    for (std::size_t k = 0; k < count; ++k, h += 2) {
      const unsigned hi = kDigit[h[0]], lo = kDigit[h[1]];
      bad |= hi | lo;
      b[k] = static_cast<unsigned char>((hi << 4) | lo);
      sum += b[k];
    }
    if (bad & kNoDigit) return Step::Bad;
    const unsigned length = b[0];
    if (length + 5u != count) return Step::Bad;  // short records would run into the next line
    if ((sum & 0xFF) != 0) return Step::Bad;
    const unsigned type = b[3];
    const long long offset = b[1] * 256 + b[2];
    switch (type) {
      case 0: {
        if (length == 0) return Step::Go;
        const long long at = loadStart_ + linearBase_ + segmentBase_ + offset;
        // The part of the record that lies inside the buffer.
        const long long first = std::max(at, 0LL);
        const long long last = std::min(at + length - 1, static_cast<long long>(DataBufferLast));
        const long long inside = last >= first ? last - first + 1 : 0;
        if (inside < length) {
          if (leftOut_ == 0) outsideLine_ = line_;
          leftOut_ += length - inside;
        }
        if (inside == 0) return Step::Go;
        if (store_) {
          if (fill_ != 0) {
            ApplyFillMode(fill_);
            fill_ = 0;
          }
          std::memcpy(DataBuffer + first, b + 4 + (first - at), static_cast<std::size_t>(inside));
        }
        if (last > highest_) highest_ = last;
        return Step::Go;
      }
      case 1:
        return Step::End;
      case 2:
      case 4: {
        if (length != 2) return Step::Bad;
        const long long value = b[4] * 256 + b[5];
        // The two bases add up. GNU objcopy writes a type 02 record of 0
        // before its first type 04 record, and adds both itself when it reads.
        if (type == 4)
          linearBase_ = value << 16;
        else
          segmentBase_ = value << 4;
        return Step::Go;
      }
      case 3:
        return Step::Go;  // a start address means nothing to the buffer
      default:
        return Step::Bad;
    }
  }

  long long loadStart_;
  bool store_;
  int fill_;
  long long linearBase_ = 0;
  long long segmentBase_ = 0;
  long long highest_ = -1;
  long long leftOut_ = 0;
  long long outsideLine_ = 0;
  long long line_ = 1;
};

HexReadResult LoadHex(HexSource& src, int fillMode, long long loadStart) {
  // Far outside the buffer every address is too big; keeps the sums in range.
  constexpr long long kFar = 1LL << 40;
  loadStart = std::clamp(loadStart, -kFar, kFar);
  // One pass is enough: a byte is stored only where it lies inside the
  // buffer, and the fill mode only before the first of them, so a text that
  // turns out to hold nothing to load has changed nothing when it is refused.
  const PassResult stored = HexPass(loadStart, true, fillMode).Run(src);
  HexReadResult result;
  result.status = stored.status;
  result.line = stored.line;
  result.leftOut = stored.leftOut;
  result.loaded = stored.highest >= 0;
  result.highest = result.loaded ? static_cast<int>(stored.highest) : 0;
  if (!result.loaded) {
    // A text whose data all lies outside says so first, whatever follows it.
    if (stored.leftOut > 0) {
      result.status = HexReadStatus::TooBig;
      result.line = stored.outsideLine;
    } else if (result.status == HexReadStatus::Ok) {
      result.status = HexReadStatus::NoData;
    }
  }
  return result;
}

// --- writing -------------------------------------------------------------------

constexpr std::array<char, 512> MakePairTable() {
  constexpr char digits[] = "0123456789ABCDEF";
  std::array<char, 512> t{};
  for (int v = 0; v < 256; ++v) {
    t[2 * v] = digits[v >> 4];
    t[2 * v + 1] = digits[v & 15];
  }
  return t;
}
constexpr auto kPair = MakePairTable();

inline char* PutHex2(char* w, unsigned v) {
  std::memcpy(w, &kPair[2 * (v & 0xFF)], 2);
  return w + 2;
}

#ifdef __SSE2__
// Sixteen bytes as 32 upper-case digits, their sum added to sum. The digits
// are most of a saved file's text: made sixteen at a time, saving costs a
// fraction of what it costs byte by byte.
inline char* PutHex16(char* w, const unsigned char* d, unsigned& sum) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d));
  const __m128i low4 = _mm_set1_epi8(0x0F);
  const __m128i hi = _mm_and_si128(_mm_srli_epi16(v, 4), low4);
  const __m128i lo = _mm_and_si128(v, low4);
  const auto digits = [](__m128i x) {
    // '0' + x, and 7 more from 10 on: 'A' to 'F'.
    const __m128i letter = _mm_and_si128(_mm_cmpgt_epi8(x, _mm_set1_epi8(9)), _mm_set1_epi8(7));
    return _mm_add_epi8(_mm_add_epi8(x, _mm_set1_epi8('0')), letter);
  };
  _mm_storeu_si128(reinterpret_cast<__m128i*>(w), digits(_mm_unpacklo_epi8(hi, lo)));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(w + 16), digits(_mm_unpackhi_epi8(hi, lo)));
  const __m128i halves = _mm_sad_epu8(v, _mm_setzero_si128());
  sum += static_cast<unsigned>(_mm_cvtsi128_si32(halves)) + static_cast<unsigned>(_mm_extract_epi16(halves, 4));
  return w + 32;
}
#endif

// Formats the records piece by piece and hands each piece to put; stops
// early when put returns false. Returns whether every piece was taken.
template <class Put>
bool EmitIntelHex(const unsigned char* data, int lastIndex, Put put) {
  constexpr std::size_t kPiece = 1 << 16;
  constexpr std::size_t kLongest = 17 + 77;  // an address record and a full data record
  std::array<char, kPiece> piece;
  char* w = piece.data();
  for (long long i = 0; i <= lastIndex; i += 32) {
    if (static_cast<std::size_t>(w - piece.data()) > kPiece - kLongest) {
      if (!put(piece.data(), static_cast<std::size_t>(w - piece.data()))) return false;
      w = piece.data();
    }
    const unsigned n = lastIndex - i + 1 < 32 ? static_cast<unsigned>(lastIndex - i + 1) : 32u;
    if (i % 0x10000 == 0 && i > 0xFFFF) {
      const unsigned seg = static_cast<unsigned>(i / 65536);
      const unsigned hi = (seg >> 8) & 0xFF, lo = seg & 0xFF;
      std::memcpy(w, ":02000004", 9);
      w = PutHex2(w + 9, hi);
      w = PutHex2(w, lo);
      w = PutHex2(w, 0x100 - ((0x02 + 0x04 + hi + lo) & 0xFF));
      *w++ = '\r';
      *w++ = '\n';
    }
    const unsigned ah = static_cast<unsigned>((i >> 8) & 0xFF), al = static_cast<unsigned>(i & 0xFF);
    unsigned sum = n + ah + al;
    *w++ = ':';
    w = PutHex2(w, n);
    w = PutHex2(w, ah);
    w = PutHex2(w, al);
    *w++ = '0';
    *w++ = '0';
    const unsigned char* d = data + i;
    unsigned k = 0;
#ifdef __SSE2__
    for (; k + 16 <= n; k += 16) w = PutHex16(w, d + k, sum);
#endif
    for (; k < n; ++k) {
      sum += d[k];
      w = PutHex2(w, d[k]);
    }
    w = PutHex2(w, 0x100 - (sum & 0xFF));
    *w++ = '\r';
    *w++ = '\n';
  }
  std::memcpy(w, ":00000001FF", 11);
  w += 11;
  return put(piece.data(), static_cast<std::size_t>(w - piece.data()));
}

}  // namespace

unsigned char HexPairToByte(char high, char low) {
  // Lenient like the loader of old: 'A' and above count from 'A' (lower case
  // from 'a'), everything else from '0'.
  const auto value = [](unsigned char c) -> unsigned {
    if (c >= 'a') return c - 'a' + 10u;
    if (c >= 'A') return c - 'A' + 10u;
    return c - static_cast<unsigned>('0');
  };
  return static_cast<unsigned char>((value(static_cast<unsigned char>(high)) << 4) +
                                    value(static_cast<unsigned char>(low)));
}

HexReadResult ParseIntelHex(const char* text, std::size_t size, long long loadStart, int fillMode) {
  MemorySource src(text, size);
  return LoadHex(src, fillMode, loadStart);
}

std::string HexReadMessage(const HexReadResult& r) {
  std::string text;
  switch (r.status) {
    case HexReadStatus::Ok:
      if (r.leftOut == 0) return text;
      text = "too big file!";
      break;
    case HexReadStatus::BadFormat:
      text = "Bad format!\nLine " + std::to_string(r.line);
      break;
    case HexReadStatus::TooBig:
      text = "too big file!\nLine " + std::to_string(r.line);
      break;
    case HexReadStatus::NoData:
      text = "Bad format!\nNo data record in the file.";
      break;
  }
  if (r.loaded && r.leftOut > 0)
    text += "\n" + std::to_string(r.leftOut) +
            (r.leftOut == 1 ? " byte outside the buffer was not loaded." : " bytes outside the buffer were not loaded.");
  if (!r.loaded) text += "\nNothing was loaded.";
  return text;
}

HexReadResult CheckIntelHex(std::FILE* file, long long loadStart) {
  FileSource src(file);
  const PassResult check = HexPass(std::clamp(loadStart, -(1LL << 40), 1LL << 40), false, 0).Run(src);
  HexReadResult r;
  r.status = check.status;
  r.line = check.line;
  r.leftOut = check.leftOut;
  r.highest = check.highest >= 0 ? static_cast<int>(check.highest) : 0;
  if (check.highest < 0 && r.status == HexReadStatus::Ok)
    r.status = check.leftOut > 0 ? HexReadStatus::TooBig : HexReadStatus::NoData;
  if (r.status == HexReadStatus::TooBig) r.line = check.outsideLine;
  return r;
}

HexReadResult ReadIntelHex(std::FILE* file, int fillMode, long long loadStart) {
  FileSource src(file);
  const HexReadResult r = LoadHex(src, fillMode, loadStart);
  const std::string message = HexReadMessage(r);
  if (!message.empty()) platform::Dialogs().MessageBoxFlags("", message, platform::MB_OK);
  return r;
}

std::string FormatIntelHex(const unsigned char* data, int lastIndex) {
  std::string out;
  if (lastIndex >= 0) out.reserve(static_cast<std::size_t>(lastIndex / 32 + 1) * 77 + (lastIndex / 0x10000 + 1) * 17 + 11);
  EmitIntelHex(data, lastIndex, [&out](const char* p, std::size_t n) {
    out.append(p, n);
    return true;
  });
  return out;
}

bool WriteIntelHex(std::FILE* file, const unsigned char* data, int lastIndex) {
  return EmitIntelHex(data, lastIndex,
                      [file](const char* p, std::size_t n) { return std::fwrite(p, 1, n, file) == n; });
}
