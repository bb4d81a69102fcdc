/*
 * Holds the shared selection state and reads numbers out of the fixed-size DeviceParams text.
 * SetDeviceParams writes that text, and ParamsView keeps every read inside the array. AtolView
 * parses the digits. DevParam and DevParamText find a key and return the number after it, DevParam
 * as a clamped int and DevParamText as the entry writes it.
 */
#include "devicelist/Selection.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>

int SelectedDeviceIndex = 0;
std::string SelectedDeviceName;
std::uint8_t ExpectedIdBytes[4] = {};
std::uint8_t ReadIdBytes[4] = {};
char DeviceParams[DeviceParamsSize] = "P89C51 1";
std::string DeviceTitle;
std::string FamilyKey;

void SetDeviceParams(const std::string& text) {
  // Clearing the whole array first keeps its tail zero. A shorter text then never leaves bytes of
  // an earlier one behind, and the last byte is always NUL.
  std::memset(DeviceParams, 0, sizeof DeviceParams);
  const std::size_t n = std::min(text.size(), sizeof DeviceParams - 1);
  std::memcpy(DeviceParams, text.data(), n);
}

std::string_view ParamsView(const char* text) { return std::string_view(text, strnlen(text, DeviceParamsSize)); }

int AtolView(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  long long v = 0;
  while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) {
    v = v * 10 + (s[i++] - '0');
    // The cap at INT_MAX+1 keeps v from overflowing on long digit runs, while "-2147483648" still
    // reaches INT_MIN exactly. For example, "99999999999" stops at 2147483648 and is clamped to
    // 2147483647.
    if (v > static_cast<long long>(INT_MAX) + 1) v = static_cast<long long>(INT_MAX) + 1;
  }
  if (negative) v = -v;
  if (v > INT_MAX) v = INT_MAX;
  if (v < INT_MIN) v = INT_MIN;
  return static_cast<int>(v);
}

int DevParam(const char* key) {
  const std::string_view s = ParamsView(DeviceParams);
  const std::string_view k = key ? std::string_view(key) : std::string_view();
  // find takes the first match anywhere, so a key also matches inside a longer key that ends with
  // it. An empty or null key matches at 0 and reads the text's leading number.
  const std::size_t at = s.find(k);
  if (at == std::string_view::npos) return 0;
  return AtolView(s.substr(at + k.size()));
}

std::string DevParamText(const char* key) {
  const std::string_view s = ParamsView(DeviceParams);
  const std::string_view k = key ? std::string_view(key) : std::string_view();
  std::size_t at = s.find(k);
  if (at == std::string_view::npos) return {};
  at += k.size();
  while (at < s.size() && std::isspace(static_cast<unsigned char>(s[at]))) ++at;
  std::size_t end = at;
  if (end < s.size() && (s[end] == '+' || s[end] == '-')) ++end;
  const std::size_t digits = end;
  while (end < s.size() && std::isdigit(static_cast<unsigned char>(s[end]))) ++end;
  // A bare sign with no digit after it gives an empty result, not "+" or "-".
  return end == digits ? std::string() : std::string(s.substr(at, end - at));
}

void ResetSelectionGlobals() {
  SelectedDeviceIndex = 0;
  SelectedDeviceName.clear();
  std::memset(ExpectedIdBytes, 0, sizeof ExpectedIdBytes);
  std::memset(ReadIdBytes, 0, sizeof ReadIdBytes);
  SetDeviceParams("P89C51 1");
  DeviceTitle.clear();
  FamilyKey.clear();
}
