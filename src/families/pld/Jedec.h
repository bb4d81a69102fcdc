#pragma once
// JEDEC fuse-map files (the standard transfer format of programmable logic):
// reading them into a fuse list and writing one. Plain code over text and
// bytes, so that it is tested and reused without a window.
//
// A file is a run of fields, each ended by '*'. The text up to the first '*'
// (after the STX character 0x02 when there is one) is the design
// text, free form. Each later field opens with its letter: L (fuse
// list: "L<decimal index> " then '0'/'1' fuses, blanks and line ends
// anywhere), QF (fuse count), F (state of the fuses no L field lists), C (fuse
// checksum, four hex digits), N (note), G, V, QP, QV and others, which carry
// no fuses. An ETX character 0x03 ends the fields; four hex digits after it
// are the transmission checksum.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace jedec {

// The fuse checksum of the standard: fuses[0..count) packed eight to a byte,
// the lowest fuse in bit 0 (a last partial byte padded with 0), the bytes
// summed modulo 65536. A fuse is bit 0 of its byte, so '0'/'1' count as 0/1.
std::uint16_t FuseChecksum(const unsigned char* fuses, long count);

// The transmission checksum: the bytes from STX to ETX, both included,
// summed modulo 65536.
std::uint16_t TransmissionChecksum(std::string_view framed);

struct ReadResult {
  std::string design;     // the design text (up to the first '*')
  long declaredCount = -1;  // QF, or -1
  bool declaredTooLarge = false;  // a QF beyond maxFuses (not taken as declaredCount)
  int defaultFuse = -1;     // F field: 0 or 1, or -1
  // Per fuse index: -1 where no L field put a fuse, else 0 or 1.
  std::vector<signed char> fuses;
  long listed = 0;          // fuses the L fields held
  int fuseLists = 0;        // L fields with a usable start index
  int badFields = 0;        // L fields with no usable index, or characters other than fuses
  bool hasChecksum = false;
  std::uint16_t checksum = 0;  // the C field's value
  bool framed = false;         // STX ... ETX
  bool hasTransmission = false;
  std::uint16_t transmission = 0;          // the value after ETX
  std::uint16_t transmissionComputed = 0;  // the sum over STX..ETX

  // Fuses the map spans: QF when given, else the highest listed index + 1.
  long Extent() const;
  // The state of fuse n as the buffer holds it after a read that pre-filled
  // unlisted fuses with `fill` ('0' or '1'), unless the file's F field says otherwise.
  char FuseChar(long n, char fill = '0') const;
  // The checksum of fuses [0, Extent()) as FuseChar gives them.
  std::uint16_t ComputedChecksum(char fill = '0') const;
  // A C field is present and differs from the fuses.
  bool ChecksumMismatch(char fill = '0') const { return hasChecksum && checksum != ComputedChecksum(fill); }
};

// Reads the text of a file. Fuse indexes at or above maxFuses are dropped;
// a QF above it sets declaredTooLarge instead of declaredCount.
ReadResult Read(std::string_view text, long maxFuses);

struct WriteRequest {
  const unsigned char* fuses = nullptr;  // fuse n is bit 0 of fuses[n]
  long count = 0;                        // fuses 0..count-1 are written
  int lineWidth = 32;                    // fuses per line of the fuse list
  std::string device;                    // device line, or empty for none
  std::string design = "Burnix fuse map";  // design text; '*' is appended
};

// The file text: STX, the device line, the design text, QF, the fuse list of
// every fuse from L0000 on (lineWidth to a line), the fuse checksum, ETX and
// the transmission checksum. Line ends are CR LF.
std::string Write(const WriteRequest& request);

// The standard fuse count of a device with this fuse-map geometry (fuses a
// row, product terms), or 0 when the geometry is not one of the GAL16V8
// (2194), GAL20V8 (2706) or 22V10 (5892) maps.
long StandardFuseCount(int width, int rows);
// The device line written for a geometry ("GAL16V8", "GAL20V8", "GAL22V10"),
// or empty when the geometry names no such device.
std::string DeviceLine(int width, int rows);
// The geometry whose standard fuse count is count; false when none is.
bool GeometryForCount(long count, int& width, int& rows);

}  // namespace jedec
