/*
 * Compiles a line-based text description of ICs into the tester's library bytes. An `ic type pins`
 * line opens a part, and each later `v`, `d` or `loop` line adds a 9-byte vector to that part's
 * record. When the whole text parses, the output has, for each part, its five-digit type, its
 * vector count, a zero byte and its vectors, followed by a closing 'E'. The first error stops the
 * build with `error` set to "line N: " and a reason; `#` starts a comment.
 */
#include "tools/IcLibrarySource.h"

#include <cstdio>
#include <sstream>

namespace test {
namespace {

// Raw vector bit of a socket pin: bit k of (byte 3 << 16 | byte 4 << 8 | byte 5)
// is socket pin 9 + k; the ground pin 20 (bit 11) carries nothing.
int RawBit(int socketPin) { return socketPin - 9; }

// `info` carries the `ic` line number, the type, the pin count and the vector count; `record` is
// the concatenated 9-byte vectors.
struct Part {
  IcSourcePart info;
  std::string record;  // vectors only
};

std::string Fail(int line, const std::string& what) { return "line " + std::to_string(line) + ": " + what; }

}  // namespace

IcLibraryBuild BuildIcLibrary(const std::string& source) {
  IcLibraryBuild out;
  std::vector<Part> parts;
  std::istringstream in(source);
  std::string text;
  int lineNo = 0;
  while (std::getline(in, text)) {
    ++lineNo;
    // Cutting the text at `#` before splitting into words makes comment-only and blank lines yield
    // no word, so they are skipped.
    if (const auto hash = text.find('#'); hash != std::string::npos) text.resize(hash);
    std::istringstream line(text);
    std::string word;
    if (!(line >> word)) continue;
    if (word == "ic") {
      Part p;
      p.info.line = lineNo;
      // The type must fit the five digits written out at the end.
      if (!(line >> p.info.type >> p.info.pins) || p.info.type < 0 || p.info.type > 99999) {
        out.error = Fail(lineNo, "ic needs a type number and a pin count");
        return out;
      }
      const int n = p.info.pins;
      // The pin count must be even and at least 4, and pin 1 and pin n must map onto socket pins 9
      // to 32.
      if (n < 4 || n % 2 || IcSocketPin(n, 1) < 9 || IcSocketPin(n, n) > 32) {
        out.error = Fail(lineNo, "the tester takes DIPs of 4 to 24 pins");
        return out;
      }
      parts.push_back(std::move(p));
      continue;
    }
    if (parts.empty()) {
      out.error = Fail(lineNo, "vector before the first ic");
      return out;
    }
    Part& part = parts.back();
    const int index = part.info.vectors;
    // Every statement yields one zero-filled 9-byte vector.
    std::string v(9, '\0');
    if (word == "loop") {
      long count = -1;
      if (!(line >> count) || count < 0 || count > 0xFFFF) {
        out.error = Fail(lineNo, "loop needs a count of 0 to 65535");
        return out;
      }
      if (index < 2) {
        out.error = Fail(lineNo, "a loop needs two vectors before it");
        return out;
      }
      // A loop vector is marked by 0x40 in byte 0 and holds its count big-endian in bytes 4 and 5:
      // `loop 300` gives 0x01 and 0x2C.
      v[0] = 0x40;
      v[4] = static_cast<char>(count >> 8);
      v[5] = static_cast<char>(count & 0xFF);
    } else if (word == "v" || word == "d") {
      std::string symbols, chunk;
      while (line >> chunk) symbols += chunk;
      const int n = part.info.pins;
      if (static_cast<int>(symbols.size()) != n) {
        out.error = Fail(lineNo, "expected " + std::to_string(n) + " pin symbols, got " + std::to_string(symbols.size()));
        return out;
      }
      unsigned drive = 0, expect = 0;
      for (int p = 1; p <= n; ++p) {
        const char s = symbols[static_cast<std::size_t>(p - 1)];
        // Ground is pin n/2 and supply is pin n: for 14 pins, G must be on pin 7 and V on pin 14.
        // Each of these letters is rejected everywhere else.
        const bool ground = p == n / 2, supply = p == n;
        if ((s == 'G') != ground || (s == 'V') != supply) {
          out.error = Fail(lineNo, "G belongs on pin " + std::to_string(n / 2) + " and V on pin " + std::to_string(n));
          return out;
        }
        // Each symbol sets a drive bit and an expect bit: '0' sets neither, 'L' sets only drive,
        // and '1', 'H', 'Z', 'V' and 'X' set both. 'G' skips the pin and leaves both of its bits
        // 0.
        int d = 0, e = 0;
        switch (s) {
          case '0': break;
          case '1': d = e = 1; break;
          case 'L': d = 1; break;
          case 'H':
          case 'Z':
          case 'V': d = e = 1; break;
          case 'X':
            if (word != "d") {
              out.error = Fail(lineNo, "X (not compared) belongs in drive-only vectors");
              return out;
            }
            d = e = 1;
            break;
          case 'G': continue;
          default: out.error = Fail(lineNo, std::string("unknown pin symbol '") + s + "'"); return out;
        }
        // The IC pin is mapped to its socket pin, then to its bit; for example, socket pin 9 is
        // bit 0.
        const int bit = RawBit(IcSocketPin(n, p));
        drive |= static_cast<unsigned>(d) << bit;
        expect |= static_cast<unsigned>(e) << bit;
      }
      // A drive-only vector has 0x80 in byte 0. Bytes 3 to 5 hold the 24 drive bits and bytes 6 to
      // 8 the expect bits, high byte first.
      v[0] = word == "d" ? static_cast<char>(0x80) : 0;
      v[3] = static_cast<char>(drive >> 16);
      v[4] = static_cast<char>(drive >> 8);
      v[5] = static_cast<char>(drive);
      v[6] = static_cast<char>(expect >> 16);
      v[7] = static_cast<char>(expect >> 8);
      v[8] = static_cast<char>(expect);
      // Only a part's first vector carries the supply flag for the socket pin that gets VCC; other
      // socket pins are refused.
      if (index == 0) {
        // Supply flags: the socket pin that gets VCC.
        switch (IcSocketPin(n, n)) {
          case 27: v[2] = 0x40; break;
          case 28: v[2] = static_cast<char>(0x80); break;
          case 29: v[1] = 0x01; break;
          case 30: v[1] = 0x02; break;
          case 32: v[1] = 0x04; break;
          default: out.error = Fail(lineNo, "no supply flag for this pin count"); return out;
        }
      }
    } else {
      out.error = Fail(lineNo, "unknown statement '" + word + "'");
      return out;
    }
    // The check comes before the append, so a part keeps at most 255 vectors, the most its one
    // count byte can hold.
    if (part.info.vectors == 255) {
      out.error = Fail(lineNo, "an IC holds at most 255 vectors");
      return out;
    }
    part.record += v;
    ++part.info.vectors;
  }
  // An `ic` with no vectors is reported at its own line. Parts before it have already been
  // appended to `bytes` by then.
  for (const Part& p : parts) {
    if (p.info.vectors == 0) {
      out.error = Fail(p.info.line, "ic without vectors");
      return out;
    }
    char type[6];
    // `%05d` zero-pads, so type 7400 becomes "07400"; the sixth byte of `type` only holds the
    // terminating NUL, which is not appended.
    std::snprintf(type, sizeof type, "%05d", p.info.type);
    out.bytes.append(type, 5);
    out.bytes += static_cast<char>(p.info.vectors);
    out.bytes += '\0';
    out.bytes += p.record;
    out.parts.push_back(p.info);
  }
  // A single 'E' closes the library after the last part.
  out.bytes += 'E';
  return out;
}

}  // namespace test
