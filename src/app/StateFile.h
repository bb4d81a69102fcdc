#pragma once
// The state file of a programmer model: the last device, file and buffer size,
// fifteen text lines in AppDir. Coded against plain values; the main window
// gathers them from its windows and hands the restored ones back.
#include <optional>
#include <string>

struct StateFileValues {
  std::string Caption;            // 1 main window caption
  std::string SearchText;         // 2 device-selection search text
  int ClassIndex = 2;             // 3 class index (0 to 6)
  std::string FamilyKey;          // 4
  std::string DeviceTitle;        // 5
  std::string FileName;           // 6
  int SelectedDeviceIndex = 0;    // 7 device row
  std::string Manufacturer;       // 8
  std::string ClassCode;          // 9
  int ChosenManufacturerIndex = 0;  // 10
  int ChosenDeviceIndex = 0;      // 11
  std::string SelectedDeviceName;  // 12
  std::string AdapterLabel;       // 13
  std::string DeviceParams;       // 14
  long long LastAddress = 65536;  // 15 buffer window LastAddress; 65536 without one
};

// What a state file gives back; a value that is missing, or out of its range,
// stays empty and its target keeps what it had.
struct StateFileRead {
  std::optional<int> ClassIndex;
  std::optional<std::string> DeviceTitle;
  std::optional<std::string> FileName;
  std::optional<std::string> Manufacturer;
  std::optional<std::string> ClassCode;  // at most 20 characters
  std::optional<std::string> SelectedDeviceName;
  std::optional<std::string> AdapterLabel;
  std::optional<std::string> DeviceParams;  // at most 499 characters
  std::optional<int> LastAddress;           // 0 to 0x800001
};

// "vela617.cfg" ... "vela3900.cfg"; empty for a model that keeps none
// (0 = no programmer, 5100, 5400).
std::string StateFileName(int model);

// Writes the fifteen lines; false when the model keeps no file or it cannot
// be written (nothing is shown either way).
bool SaveStateFile(const std::string& appDir, int model, const StateFileValues& values);

// Reads the file; nullopt when the model keeps none or it does not exist.
// Text lines hold at most 99 characters (499 for the parameter line): a longer
// line is cut and its rest passed over. A '\r' before the line end is dropped.
std::optional<StateFileRead> LoadStateFile(const std::string& appDir, int model);
