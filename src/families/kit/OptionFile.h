#pragma once
// Option files kept beside the buffer's file: the buffer file's name with its
// extension replaced (".CON", ".fee", ".c48", ".EMC", ".MDT"). A window states
// its extension and one codec; TFamilyWindow reads the file at construction
// (LoadOptionFile) and writes it at close (SaveOptionFile).
//
// The files were written by a Windows program in text mode, so reading
// treats CR LF as LF and Ctrl-Z as the end of the file; writing writes LF.
// The two-byte words are the exception: any byte may be a word's, so their
// writer writes a 0x0A as CR LF and a Ctrl-Z is a byte of the word. A window
// therefore reads its file with ReadText(path, false), and the text codecs
// (CharacterForm, DecodeNamed) end the text at a Ctrl-Z themselves.
#include <optional>
#include <string>
#include <vector>

namespace optfile {

// "dir/name.bin" + ".CON" -> "dir/name.CON"; a name without extension gets it appended.
std::string PathBeside(const std::string& bufferFile, const std::string& extension);
// The file's bytes as text mode reads them (Ctrl-Z ending them unless
// ctrlZEnds is false); nothing when it cannot be opened or read (a folder of
// that name), as for a missing file.
std::optional<std::string> ReadText(const std::string& path, bool ctrlZEnds = true);
bool WriteText(const std::string& path, const std::string& bytes);

// Character form: one character per field, in order. A box is '1' or '0', a
// choice '0' + its index; text fields are written (padded with blanks to
// their width) and not read back. Decode reads the leading fields that the
// file holds; a box is ticked unless its character is '0'.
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

// Two-byte words: each word high byte first. A byte the file lacks reads as
// end of file (0xFF): an empty file gives 0xFFFF. Every word reads back as
// it was written, 0x0D0A and 0x3F1A included.
std::string EncodeWords(const std::vector<unsigned>& words);
std::vector<unsigned> DecodeWords(const std::string& bytes, int count);

// A name line and raw bytes: the writing window's form name, a line end, then
// the bytes. Decode gives the bytes only when the name line (up to 499
// characters, its line end removed) equals the name: at most count bytes,
// fewer when the file is cut short (the caller keeps what is not there).
std::string EncodeNamed(const std::string& name, const std::vector<unsigned char>& bytes);
std::optional<std::vector<unsigned char>> DecodeNamed(const std::string& fileBytes, const std::string& name, int count);

}  // namespace optfile
