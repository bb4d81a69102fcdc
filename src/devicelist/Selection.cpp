#include "devicelist/Selection.h"

#include <cstring>

int SelectedDeviceIndex = 0;
std::string SelectedDeviceName;
std::uint8_t ExpectedIdBytes[4] = {};
std::uint8_t ReadIdBytes[4] = {};
char DeviceParams[DeviceParamsSize] = "P89C51 1";
std::string DeviceTitle;
std::string FamilyKey;

void SetDeviceParams(const std::string& text) {
  std::memset(DeviceParams, 0, sizeof DeviceParams);
  const std::size_t n = std::min(text.size(), sizeof DeviceParams - 1);
  std::memcpy(DeviceParams, text.data(), n);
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
