#pragma once
// The shared selection: what the chosen device-list entry tells the family
// windows. Written by the device-selection dialog and the family dispatcher,
// read by every family window when it starts.
#include <cstdint>
#include <string>
#include <string_view>

constexpr int DeviceParamsSize = 500;

// Row of the chosen device in its family window's device table (0 = placeholder).
extern int SelectedDeviceIndex;
// Device name (list text) of the last chosen device.
extern std::string SelectedDeviceName;
// ID bytes the entry expects; all 0 when the entry gives none.
extern std::uint8_t ExpectedIdBytes[4];
// ID bytes read from the chip by the family windows.
extern std::uint8_t ReadIdBytes[4];
// Parameter text of the chosen entry: family key, blank, row, then "#id,id,id,id"
// and key=value parameters; NUL-terminated.
extern char DeviceParams[DeviceParamsSize];
// Manufacturer + ": " + device name of the chosen entry.
extern std::string DeviceTitle;
// Text of DeviceParams before its first blank, set by the dispatcher.
extern std::string FamilyKey;

// Copies text into DeviceParams, cut to fit, the rest of the array cleared.
void SetDeviceParams(const std::string& text);

// Decimal value after the first occurrence of key (with its '=', e.g. "upr=")
// in DeviceParams; 0 when absent. Family windows read their parameters here.
int DevParam(const char* key);
// The number after key as the entry writes it (its sign and digits, blanks
// before it left out), for messages: DevParam clamps a number too large for
// an int, and a message would show that other number. Empty when the key is
// absent or no digit follows it.
std::string DevParamText(const char* key);

// DeviceParams (or a copy of it) as text, never beyond the array even when
// something left it unterminated.
std::string_view ParamsView(const char* text);
// Reads a decimal number the way atol does (leading white space, optional sign,
// digits up to the first other character), within the view; clamped to int.
int AtolView(std::string_view s);

// Start values, for tests.
void ResetSelectionGlobals();
