#pragma once
// Validated device parameters. A device-list entry's parameters ("vcc=",
// "len=", "mem=", "pag=", "dly=", "upr=", "pkg=" ...) set levels, sizes,
// table indexes, timings and modes; a value the window cannot use is refused
// with a message that names the key, never taken as 0 mV, a loop without end
// or a mode the window does not have.
//
// The checks are pure functions of the value (testable without a window);
// TFamilyWindow-derived windows call the Param* helpers of ParamReader, which
// read the parameter of the chosen entry, show the refusal in the window's
// message edit and refuse the start:
//   ParamReader p(*this);
//   if (!p.Level("vcc=", 5000, 1800, 6500, vcc) || !p.Mode("upr=", 0, {0, 1, 2, 3}, mode)) return;
#include <QString>
#include <functional>
#include <initializer_list>
#include <optional>
#include <vector>

namespace param {

// The highest level the programmer can be given: a level goes out in tenths
// of a volt in one byte, and a higher one would wrap round to another
// (33004 mV would be sent as 22.8 V).
constexpr int HighestLevelMv = 25500;

// A parameter's value as the window takes it, and its text as a refusal
// shows it: the entry's own text where the value came from the entry (a
// number too large for an int is taken as INT_MAX and refused, and the user
// sees the number the list holds), else the value.
struct Given {
  Given(long long v) : value(v), text(QString::number(v)) {}
  Given(long long v, QString written) : value(v), text(std::move(written)) {}
  long long value;
  QString text;
};

// Each returns the refusal text, or nothing when the value is good. `given`
// is the parameter as read (0 = absent); the caller substitutes the default.
// A level (mV) or a timing in [low, high].
std::optional<QString> CheckRange(const char* key, const Given& given, long long low, long long high);
// A size in bytes: not 0 and [offset, offset + size) inside DataBuffer.
std::optional<QString> CheckSize(const char* key, const Given& given, long long bufferOffset);
// A page size: a non-zero power of two, at most maxPage.
std::optional<QString> CheckPageSize(const char* key, const Given& given, long long maxPage);
// A table index: 0 <= given < sizes.size() and sizes[given] != 0.
std::optional<QString> CheckTableIndex(const char* key, const Given& given, const std::vector<long long>& sizes);
// A mode selector: one of the values the window knows.
std::optional<QString> CheckMode(const char* key, const Given& given, std::initializer_list<long long> known);
// A level the window takes by a rule of its own: at most HighestLevelMv.
std::optional<QString> CheckLevelByte(const char* key, const Given& given);

}  // namespace param

class TFamilyWindow;

// Reads and checks the chosen entry's parameters for a window's start. Each
// returns false after showing the refusal; the window then ends its start.
class ParamReader {
 public:
  explicit ParamReader(TFamilyWindow& window);
  // For tests and windows that read parameters from elsewhere (the PIC catalogue).
  ParamReader(TFamilyWindow& window, std::function<int(const char*)> lookup);

  // Absent or 0: defaultValue. Then in [low, high].
  bool Level(const char* key, int defaultValue, int low, int high, int& value);
  // A level the window judges by a rule of its own (below a floor it takes
  // its default): the value as given (absent: 0), refused only when the
  // programmer's level byte cannot hold it.
  bool RawLevel(const char* key, int& value);
  bool Timing(const char* key, int defaultValue, int low, int high, int& value);
  // Absent or 0: defaultValue (0 = the size is required). Must fit DataBuffer at bufferOffset.
  bool Size(const char* key, int defaultValue, long long bufferOffset, int& value);
  bool PageSize(const char* key, int defaultValue, int maxPage, int& value);
  // Absent reads as 0, which is an index like any other.
  bool TableIndex(const char* key, const std::vector<long long>& sizes, int& value);
  // Absent reads as 0, which must itself be a known mode when the window allows absence.
  bool Mode(const char* key, std::initializer_list<long long> known, int& value);

 private:
  bool Refuse(const std::optional<QString>& text);
  // The value the lookup gave for key, with the entry's text of it when it is the entry's.
  param::Given Written(const char* key, int value) const;
  // The default when the entry gives 0 (absent), else Written.
  param::Given OrDefault(const char* key, int value, int defaultValue) const;
  TFamilyWindow& window_;
  std::function<int(const char*)> lookup_;
};
