#include "families/kit/DeviceParams.h"

#include "buffer/DataBuffer.h"
#include "devicelist/Selection.h"
#include "families/kit/FamilyWindow.h"

namespace param {

std::optional<QString> CheckRange(const char* key, long long given, long long low, long long high) {
  if (given >= low && given <= high) return std::nullopt;
  return QString("%1%2 out of range (%3 to %4)!").arg(key).arg(given).arg(low).arg(high);
}

std::optional<QString> CheckSize(const char* key, long long given, long long bufferOffset) {
  if (given <= 0) return QString("%1%2: no size given!").arg(key).arg(given);
  if (!InDataBuffer(bufferOffset, given))
    return QString("%1%2 does not fit the data buffer!").arg(key).arg(given);
  return std::nullopt;
}

std::optional<QString> CheckPageSize(const char* key, long long given, long long maxPage) {
  if (given <= 0 || (given & (given - 1)) != 0 || given > maxPage)
    return QString("%1%2 is no page size (a power of two up to %3)!").arg(key).arg(given).arg(maxPage);
  return std::nullopt;
}

std::optional<QString> CheckTableIndex(const char* key, long long given, const std::vector<long long>& sizes) {
  if (given >= 0 && given < static_cast<long long>(sizes.size()) && sizes[static_cast<std::size_t>(given)] != 0)
    return std::nullopt;
  return QString("%1%2 names no size of this window!").arg(key).arg(given);
}

std::optional<QString> CheckMode(const char* key, long long given, std::initializer_list<long long> known) {
  for (long long k : known)
    if (k == given) return std::nullopt;
  return QString("%1%2 is no mode of this window!").arg(key).arg(given);
}

std::optional<QString> CheckLevelByte(const char* key, long long given) {
  if (given <= HighestLevelMv) return std::nullopt;
  return QString("%1%2 is above the highest level the programmer takes (%3 mV)!").arg(key).arg(given).arg(HighestLevelMv);
}

}  // namespace param

ParamReader::ParamReader(TFamilyWindow& window) : ParamReader(window, [](const char* key) { return DevParam(key); }) {}

ParamReader::ParamReader(TFamilyWindow& window, std::function<int(const char*)> lookup)
    : window_(window), lookup_(std::move(lookup)) {}

bool ParamReader::Refuse(const std::optional<QString>& text) {
  if (!text) return true;
  window_.RefuseStart(*text);
  return false;
}

bool ParamReader::Level(const char* key, int defaultValue, int low, int high, int& value) {
  const int given = lookup_(key);
  const int v = given == 0 ? defaultValue : given;
  if (!Refuse(param::CheckRange(key, v, low, high))) return false;
  value = v;
  return true;
}

bool ParamReader::RawLevel(const char* key, int& value) {
  const int given = lookup_(key);
  if (!Refuse(param::CheckLevelByte(key, given))) return false;
  value = given;
  return true;
}

bool ParamReader::Timing(const char* key, int defaultValue, int low, int high, int& value) {
  return Level(key, defaultValue, low, high, value);
}

bool ParamReader::Size(const char* key, int defaultValue, long long bufferOffset, int& value) {
  const int given = lookup_(key);
  const int v = given == 0 ? defaultValue : given;
  if (!Refuse(param::CheckSize(key, v, bufferOffset))) return false;
  value = v;
  return true;
}

bool ParamReader::PageSize(const char* key, int defaultValue, int maxPage, int& value) {
  const int given = lookup_(key);
  const int v = given == 0 ? defaultValue : given;
  if (!Refuse(param::CheckPageSize(key, v, maxPage))) return false;
  value = v;
  return true;
}

bool ParamReader::TableIndex(const char* key, const std::vector<long long>& sizes, int& value) {
  const int given = lookup_(key);
  if (!Refuse(param::CheckTableIndex(key, given, sizes))) return false;
  value = given;
  return true;
}

bool ParamReader::Mode(const char* key, std::initializer_list<long long> known, int& value) {
  const int given = lookup_(key);
  if (!Refuse(param::CheckMode(key, given, known))) return false;
  value = given;
  return true;
}
