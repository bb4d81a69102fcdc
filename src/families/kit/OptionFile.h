#pragma once
// Option files kept beside the buffer's file: the buffer file's name with its
// extension replaced (".CON", ".fee", ".c48", ".EMC", ".MDT"). A window states
// its extension, the mode its file is opened in and one codec; TFamilyWindow
// reads the file at construction (LoadOptionFile) and writes it at close
// (SaveOptionFile).
//
// Two rules hold for every file: what a window writes reads back unchanged,
// whatever the bytes (a LF, a CR, a Ctrl-Z, a 0x00 or a 0xFF anywhere); and a
// file cut short changes only what it holds. Where a format reads a byte the
// file lacks as end of file (the PIC configuration words and bytes), that is
// 0xFF, a byte with no bit programmed; every other place keeps its value.
#include <optional>
#include <string>
#include <vector>

namespace optfile {

// "dir/name.bin" + ".CON" -> "dir/name.CON"; a name without extension gets it appended.
std::string PathBeside(const std::string& bufferFile, const std::string& extension);

// How a window opens its file. Text mode is that of a Windows program: a LF
// goes to the disk as CR LF and a CR LF comes back as LF, so a file written
// there reads the same here. Binary: the bytes are the file's.
enum class Mode { Text, Binary };

// The bytes as the window reads them; nothing when the file cannot be opened
// or read (a folder of that name, a file far too large), as for a missing one.
// A Ctrl-Z is one of the bytes: a window writes it as any other, and a read
// that ended the file there would lose it and what follows.
std::optional<std::string> Read(const std::string& path, Mode mode);
bool Write(const std::string& path, const std::string& bytes, Mode mode);

// Character form: one character per field, in order. A box is '1' or '0', a
// choice '0' + its index; text fields are written (padded with blanks to
// their width) and not read back. Decode reads the leading fields that the
// file holds, up to a Ctrl-Z that ends a text; a box is ticked unless its
// character is '0'.
struct CharacterField {
  enum Kind { Box, Choice, Text } kind = Box;
  int width = 1;  // characters (Text only)
};
class CharacterForm {
 public:
  explicit CharacterForm(std::vector<CharacterField> fields) : fields_(std::move(fields)) {}
  // values: one per field (box 0/1, choice index); texts: one per Text field.
  std::string Encode(const std::vector<int>& values, const std::vector<std::string>& texts) const;
  // The values of the Box and Choice fields read (a field the file does not
  // reach is absent from the result, so the control keeps its state).
  std::vector<std::optional<int>> Decode(const std::string& bytes) const;

 private:
  std::vector<CharacterField> fields_;
};

// Two-byte words, each high byte first. A byte the file does not hold keeps
// its value in `current` (an empty file changes no word); a window whose
// format reads it as end of file passes 0xFFFF words.
std::string EncodeWords(const std::vector<unsigned>& words);
std::vector<unsigned> DecodeWords(const std::string& bytes, std::vector<unsigned> current);

// A name line and raw bytes: the writing window's form name, a line end, then
// the bytes. Decode gives the bytes only when the name line (up to 499
// characters, its line end removed) equals the name: at most count bytes,
// fewer when the file is cut short (the caller keeps what is not there).
std::string EncodeNamed(const std::string& name, const std::vector<unsigned char>& bytes);
std::optional<std::vector<unsigned char>> DecodeNamed(const std::string& fileBytes, const std::string& name, int count);

}  // namespace optfile
