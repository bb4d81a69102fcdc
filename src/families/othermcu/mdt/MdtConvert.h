#pragma once
// The MDT windows program ".BIN" images only: an Intel HEX or ".OBJ" buffer
// file is first turned into one by the two converters beside the program,
// "HEX8MOBJ.exe" (HEX to object file) and "CP2MDT.exe" (object file to image).
// What both groups of MDT windows share of that flow lives here; each window
// states its questions and texts.
//
// The converters are started by path with one argument per path (never
// through a shell), so blanks and shell characters in a file name are only
// characters. A file a converter is to write is moved aside first and put
// back when no new one appears, so a failed conversion loses nothing and a
// stale file of an earlier run is never taken for a new one.
#include <QString>
#include <string>

namespace mdt {

inline constexpr const char* kHexToObj = "HEX8MOBJ.exe";
inline constexpr const char* kObjToBin = "CP2MDT.exe";

// The path with its extension (from the last '.' after the last '/') replaced.
std::string WithExtension(const std::string& path, const char* extension);
// The path without its extension.
std::string WithoutExtension(const std::string& path);
// The extension of the path, upper-cased (".HEX"); empty when it has none.
QString UpperExtension(const std::string& path);

// Runs HEX8MOBJ on the buffer file `hexPath`: true when it ended well and
// wrote the ".OBJ" file beside it. A converter that cannot be started is
// named in a box.
bool RunHexToObj(const std::string& hexPath);
// Runs CP2MDT from the ".OBJ" file beside `filePath` to the ".BIN" file
// beside it: true when it ended well and wrote the ".BIN" file.
bool RunObjToBin(const std::string& filePath);

// Loads the image file at buffer 0 over a buffer of 0xFF (the layout the
// converter writes, whatever the file-format dialog's start and fill say),
// captions the buffer window with it and shows it from 0. A file that cannot
// be opened gives the shell's "Can not open file:\n" box and changes nothing.
bool LoadImageAtZero(const std::string& path);

// The text of the box for a converter that could not be started.
std::string CanNotStartText(const std::string& converterPath);

}  // namespace mdt
