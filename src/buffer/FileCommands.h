#pragma once
// The main window's file commands (Load, Save, the loaders and savers of each
// format, the reload of the last file at start-up). They reach the buffer
// windows only through FileCommandHost, which the main window implements.
#include <string>

class FileCommandHost {
 public:
  // The main window's file fields, which the commands read and change.
  FileCommandHost(std::string& fileName, long long& loadStartAddress, long long& loadedLastIndex)
      : FileName(fileName), LoadStartAddress(loadStartAddress), LoadedLastIndex(loadedLastIndex) {}
  virtual ~FileCommandHost() = default;

  // The current file: "noname.bin" for a new buffer; the hex window's caption.
  std::string& FileName;
  // Buffer offset of a load, from the file-format dialog's start address.
  long long& LoadStartAddress;
  // The last buffer index filled by the last binary or Intel HEX load.
  long long& LoadedLastIndex;

  virtual bool HexWindowOpen() const = 0;
  virtual bool FuseMapWindowOpen() const = 0;
  virtual bool LargeJedWindowOpen() const = 0;
  // LastAddress of the hex buffer window (only asked while it is open).
  virtual int HexLastAddress() const = 0;
  virtual void SetHexLastAddress(long long last) = 0;
  // Closes the buffer windows of the other kinds, creates the hex buffer
  // window when there is none, and gives it the caption.
  virtual void EnsureHexWindow(const std::string& caption) = 0;
  // Shows the hex buffer window from index 0 and redraws it.
  virtual void ShowHexFromStart() = 0;

  // JEDEC fuse maps live in the PLD buffer windows. Each returns NoWindow
  // when this build has no such window, and Failed when the file was not
  // loaded (the window has said why, and nothing changed) or not written.
  enum class Jed { Done, Failed, NoWindow };
  virtual Jed OpenJedInFuseMap(const std::string& path) = 0;
  virtual Jed OpenJedInLargeText(const std::string& path) = 0;
  virtual Jed SaveJedFromFuseMap(const std::string& path) = 0;
  virtual Jed SaveJedFromLargeText(const std::string& path) = 0;
};

// What is shown when a JEDEC file is chosen while no PLD buffer window exists
// in this build.
extern const char* const JedNotAvailableText;
// "too big file!": a load that does not fit the buffer.
extern const char* const TooBigText;
// Before the file name: a binary file with no byte in it.
extern const std::string EmptyFileText;
// Before the file name: a save whose bytes did not all reach the file.
extern const std::string CanNotWriteText;

// The commands; the format dialog is the global FileFormat.
void LoadFileClick(FileCommandHost& host);
void SaveBufClick(FileCommandHost& host);
// Each loader returns false when it loaded nothing: it has said why (the file
// cannot be opened, holds nothing or does not fit), and the buffer, the
// window, its caption and LastAddress are as they were.
bool LoadHexFile(FileCommandHost& host);
void SaveHexFile(FileCommandHost& host);
bool LoadBinFile(FileCommandHost& host, int mask, int match);
void SaveBinFile(FileCommandHost& host);
bool LoadJedFile(FileCommandHost& host);
// Start-up: loads FileName again by its extension (".JED", ".HEX", ".BIN",
// any letter case) when the file still exists.
void ReloadLastFile(FileCommandHost& host);

void ResetFileFormatGlobals();
