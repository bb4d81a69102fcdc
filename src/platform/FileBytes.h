#pragma once
// A whole file's bytes, for the readers of small files the user keeps
// (option files, JEDEC maps). Whatever stands at the path, a folder or a file
// that cannot be read to its end included, the answer is its bytes or nothing:
// a file the user keeps never ends the program.
#include <optional>
#include <string>

namespace platform {

// The bytes of the file; nothing when it cannot be opened or read, or when
// it holds more than maxBytes (the caller need not hold what it would refuse).
std::optional<std::string> ReadFileBytes(const std::string& path, std::size_t maxBytes = std::string::npos);

}  // namespace platform
