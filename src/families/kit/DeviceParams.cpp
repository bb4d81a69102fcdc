/*
 * Validates device-list parameters. Each param check returns either a refusal text naming the key
 * and the value as written, or nothing. ParamReader reads a raw value through its lookup (DevParam
 * by default) and substitutes the default for 0 where the method allows it. It then runs one
 * check; on a refusal it makes the window refuse its start and returns false, and otherwise it
 * writes the output value.
 */
#include "families/kit/DeviceParams.h"

#include "buffer/DataBuffer.h"
#include "devicelist/Selection.h"
#include "families/kit/FamilyWindow.h"

namespace param {

std::optional<QString> CheckRange(const char* key, const Given& given, long long low, long long high) {
  if (given.value >= low && given.value <= high) return std::nullopt;
  return QString("%1%2 out of range (%3 to %4)!").arg(key).arg(given.text).arg(low).arg(high);
}

std::optional<QString> CheckSize(const char* key, const Given& given, long long bufferOffset) {
  // Zero or negative sizes are refused before the buffer check, so a required size (default 0)
  // that the entry leaves out fails here.
  if (given.value <= 0) return QString("%1%2: no size given!").arg(key).arg(given.text);
  if (!InDataBuffer(bufferOffset, given.value))
    return QString("%1%2 does not fit the data buffer!").arg(key).arg(given.text);
  return std::nullopt;
}

std::optional<QString> CheckPageSize(const char* key, const Given& given, long long maxPage) {
  const long long v = given.value;
  // v & (v - 1) clears the lowest set bit and is 0 only for powers of two: 64 & 63 is 0, while 96
  // & 95 is 64, so 96 is refused.
  if (v <= 0 || (v & (v - 1)) != 0 || v > maxPage)
    return QString("%1%2 is no page size (a power of two up to %3)!").arg(key).arg(given.text).arg(maxPage);
  return std::nullopt;
}

std::optional<QString> CheckTableIndex(const char* key, const Given& given, const std::vector<long long>& sizes) {
  const long long v = given.value;
  // An index that names a zero slot is refused just like one past the end: with sizes {0, 512}, 0
  // is refused and 1 is accepted.
  if (v >= 0 && v < static_cast<long long>(sizes.size()) && sizes[static_cast<std::size_t>(v)] != 0)
    return std::nullopt;
  return QString("%1%2 names no size of this window!").arg(key).arg(given.text);
}

std::optional<QString> CheckMode(const char* key, const Given& given, std::initializer_list<long long> known) {
  for (long long k : known)
    if (k == given.value) return std::nullopt;
  return QString("%1%2 is no mode of this window!").arg(key).arg(given.text);
}

std::optional<QString> CheckLevelByte(const char* key, const Given& given) {
  // Only an upper bound is checked here.
  if (given.value <= HighestLevelMv) return std::nullopt;
  return QString("%1%2 is above the highest level the programmer takes (%3 mV)!")
      .arg(key)
      .arg(given.text)
      .arg(HighestLevelMv);
}

}  // namespace param

// The default lookup reads the chosen entry's parameter through DevParam.
ParamReader::ParamReader(TFamilyWindow& window) : ParamReader(window, [](const char* key) { return DevParam(key); }) {}

ParamReader::ParamReader(TFamilyWindow& window, std::function<int(const char*)> lookup)
    : window_(window), lookup_(std::move(lookup)) {}

// True when there is no refusal text, meaning the caller may go on.
bool ParamReader::Refuse(const std::optional<QString>& text) {
  if (!text) return true;
  window_.RefuseStart(*text);
  return false;
}

param::Given ParamReader::Written(const char* key, int value) const {
  // The entry's text is attached only when the value matches the entry's own, so a value from
  // another lookup shows its number; an empty text also falls back to the number.
  if (value == DevParam(key)) {
    const std::string text = DevParamText(key);
    if (!text.empty()) return {value, QString::fromStdString(text)};
  }
  return {value};
}

param::Given ParamReader::OrDefault(const char* key, int value, int defaultValue) const {
  // Zero stands for absent, so an entry that writes 0 explicitly also gets the default.
  return value == 0 ? param::Given(defaultValue) : Written(key, value);
}

bool ParamReader::Level(const char* key, int defaultValue, int low, int high, int& value) {
  const param::Given v = OrDefault(key, lookup_(key), defaultValue);
  if (!Refuse(param::CheckRange(key, v, low, high))) return false;
  // On a refusal value is left untouched; the cast cannot lose anything once the value lies within
  // the int bounds low and high.
  value = static_cast<int>(v.value);
  return true;
}

bool ParamReader::RawLevel(const char* key, int& value) {
  const param::Given v = Written(key, lookup_(key));
  if (!Refuse(param::CheckLevelByte(key, v))) return false;
  value = static_cast<int>(v.value);
  return true;
}

bool ParamReader::Timing(const char* key, int defaultValue, int low, int high, int& value) {
  // Timing follows Level's rule: the default for 0, then an inclusive range check.
  return Level(key, defaultValue, low, high, value);
}

bool ParamReader::Size(const char* key, int defaultValue, long long bufferOffset, int& value) {
  const param::Given v = OrDefault(key, lookup_(key), defaultValue);
  if (!Refuse(param::CheckSize(key, v, bufferOffset))) return false;
  value = static_cast<int>(v.value);
  return true;
}

bool ParamReader::PageSize(const char* key, int defaultValue, int maxPage, int& value) {
  const param::Given v = OrDefault(key, lookup_(key), defaultValue);
  if (!Refuse(param::CheckPageSize(key, v, maxPage))) return false;
  value = static_cast<int>(v.value);
  return true;
}

bool ParamReader::TableIndex(const char* key, const std::vector<long long>& sizes, int& value) {
  const param::Given v = Written(key, lookup_(key));
  if (!Refuse(param::CheckTableIndex(key, v, sizes))) return false;
  value = static_cast<int>(v.value);
  return true;
}

bool ParamReader::Mode(const char* key, std::initializer_list<long long> known, int& value) {
  const param::Given v = Written(key, lookup_(key));
  if (!Refuse(param::CheckMode(key, v, known))) return false;
  value = static_cast<int>(v.value);
  return true;
}
