// Converts between binary and Intel HEX files through DataBuffer with the
// program's own loaders and savers, as one process: timed from outside beside
// `objcopy` doing the same conversion, the figures compare like with like.
//
//   HexFileTool hex2bin IN.hex OUT.bin   load the HEX file, save the loaded range as binary
//   HexFileTool bin2hex IN.bin OUT.hex   load the binary file, save it as Intel HEX
//   HexFileTool loadhex IN.hex           only load the HEX file into the buffer
//
// It links only the file code (see CMakeLists.txt). For example, with hyperfine:
//   hyperfine 'build/HexFileTool bin2hex image.bin a.hex' 'objcopy -I binary -O ihex image.bin b.hex'
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "buffer/BinFile.h"
#include "buffer/DataBuffer.h"
#include "buffer/IntelHex.h"
#include "platform/Dialogs.h"

namespace {

// Messages go to the standard error; nobody is there to answer.
class ConsoleDialogs : public platform::DialogService {
 public:
  void MessageBox(const std::string&, const std::string& text) override { Say(text); }
  int MessageBoxFlags(const std::string&, const std::string& text, unsigned) override {
    Say(text);
    return platform::IDOK;
  }
  int MessageDlg(const std::string& text, platform::DlgType, unsigned) override {
    Say(text);
    return platform::mrCancel;
  }
  std::optional<std::string> OpenFile(const platform::FileDialogRequest&) override { return std::nullopt; }
  std::optional<std::string> SaveFile(const platform::FileDialogRequest&) override { return std::nullopt; }
  [[noreturn]] void EndProgram(int status) override { std::exit(status); }

 private:
  static void Say(const std::string& text) { std::fprintf(stderr, "%s\n", text.c_str()); }
};

ConsoleDialogs console;

int Usage() {
  std::fprintf(stderr, "usage: HexFileTool hex2bin IN.hex OUT.bin | bin2hex IN.bin OUT.hex | loadhex IN.hex\n");
  return 2;
}

// The loaded range, or nullopt when nothing was loaded.
std::optional<int> LoadHex(const std::string& path) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!in) {
    std::fprintf(stderr, "Can not open file:\n%s\n", path.c_str());
    return std::nullopt;
  }
  const HexReadResult r = ReadIntelHex(in.get(), 0, 0);
  if (!r.loaded) return std::nullopt;
  return r.highest;
}

}  // namespace

// The tool links none of the windows: the console stands in for the dialog
// service.
namespace platform {
DialogService& Dialogs() { return console; }
}  // namespace platform

int main(int argc, char** argv) {
  if (argc < 3) return Usage();
  const std::string mode = argv[1];
  if (mode == "loadhex" && argc == 3) return LoadHex(argv[2]) ? 0 : 1;
  if (argc != 4) return Usage();
  if (mode == "hex2bin") {
    const auto last = LoadHex(argv[2]);
    if (!last) return 1;
    return SaveBinImage(argv[3], 0, *last) == SaveResult::Written ? 0 : 1;
  }
  if (mode == "bin2hex") {
    const BinLoadResult r = LoadBinImage(argv[2], 0, 0, 0, 0);
    if (!r.opened || r.stored == 0) return 1;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> out(std::fopen(argv[3], "wb"), &std::fclose);
    if (!out) return 1;
    const bool written = WriteIntelHex(out.get(), DataBuffer, static_cast<int>(r.stored - 1));
    return written && std::fclose(out.release()) == 0 ? 0 : 1;
  }
  return Usage();
}
