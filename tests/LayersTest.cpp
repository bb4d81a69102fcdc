// The layers hold: an include goes down (families -> app, buffer, devicelist,
// tools -> link -> platform), never up; sideways between the folders of one
// layer only along the edges listed here; the virtual programmer and the
// command vocabulary include nothing of the program.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The folder of a file or an include below the project root: "link",
// "families", "sim", "protocol", or "" for src/main.cpp.
std::string Folder(const std::string& relative) {
  if (relative.rfind("src/", 0) == 0) {
    const std::string rest = relative.substr(4);
    const auto slash = rest.find('/');
    return slash == std::string::npos ? "" : rest.substr(0, slash);
  }
  const auto slash = relative.find('/');
  return slash == std::string::npos ? "" : relative.substr(0, slash);
}

// Higher layers may include lower ones. The entry point (src/main.cpp) is above all.
const std::map<std::string, int> kLayer = {
    {"protocol", 0}, {"sim", 1},        {"platform", 2}, {"link", 3},     {"app", 4},
    {"buffer", 4},   {"devicelist", 4}, {"tools", 4},    {"families", 5}, {"", 6},
};

// Includes between two folders of one layer, each with its reason.
const std::set<std::pair<std::string, std::string>> kSideways = {
    {"app", "buffer"},         // the main window holds the buffer window and the file commands
    {"app", "devicelist"},     // the main window mirrors the selection; start-up builds the dialog
    {"app", "tools"},          // production counters and settings; start-up builds their windows
    {"tools", "buffer"},       // stamping writes serial and date into the buffer
};

struct Include {
  std::string file;  // relative to the project root
  int line;
  std::string target;
};

// The file a line includes, in either form. `src/` and the project root are
// include paths, searched before the system's for both forms, so an
// `#include <app/MainForm.h>` reaches src/app as surely as the quoted form
// does: an angle include counts when it names a file of the project, and
// `<QWidget>` or `<vector>` do not.
std::optional<std::string> IncludedFile(const std::string& text, const fs::path& root) {
  static const std::regex include(R"re(^\s*#\s*include\s*(?:"([^"]+)"|<([^>]+)>))re");
  std::smatch m;
  if (!std::regex_search(text, m, include)) return std::nullopt;
  if (m[1].matched) return m[1].str();
  const std::string target = m[2];
  if (fs::is_regular_file(root / "src" / target) || fs::is_regular_file(root / target)) return target;
  return std::nullopt;
}

std::vector<Include> ProjectIncludes(const fs::path& root) {
  std::vector<Include> out;
  for (const char* top : {"src", "sim", "protocol"}) {
    if (!fs::exists(root / top)) continue;
    for (const auto& entry : fs::recursive_directory_iterator(root / top)) {
      const auto ext = entry.path().extension();
      if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
      std::ifstream in(entry.path());
      std::string text;
      int lineNo = 0;
      while (std::getline(in, text)) {
        ++lineNo;
        if (const auto target = IncludedFile(text, root))
          out.push_back({fs::relative(entry.path(), root).generic_string(), lineNo, *target});
      }
    }
  }
  return out;
}

// The folder an include names: "src/" is on the include path, so "link/Ep3.h"
// is src/link; "sim/..." and "protocol/..." are the project's top folders.
std::string TargetFolder(const std::string& target) {
  const auto slash = target.find('/');
  if (slash == std::string::npos) return "?";
  return target.substr(0, slash);
}

struct LayerCheck {
  std::vector<std::string> faults;  // each names the file, the line and the include
  std::set<std::pair<std::string, std::string>> sidewaysUsed;
};

LayerCheck CheckLayers(const std::vector<Include>& includes) {
  LayerCheck check;
  for (const auto& inc : includes) {
    const std::string from = Folder(inc.file);
    const std::string to = TargetFolder(inc.target);
    const std::string where = inc.file + ":" + std::to_string(inc.line) + ": " + inc.target;
    if (!kLayer.count(from)) {
      check.faults.push_back("a folder outside the layers: " + where);
      continue;
    }
    if (!kLayer.count(to)) {
      check.faults.push_back("an include that names no layer folder: " + where);
      continue;
    }
    if (from == to) continue;
    const int a = kLayer.at(from), b = kLayer.at(to);
    if (b > a) check.faults.push_back("an include goes up a layer: " + where);
    if (a == b) {
      if (!kSideways.count({from, to})) check.faults.push_back("an unlisted sideways include: " + where);
      check.sidewaysUsed.insert({from, to});
    }
  }
  return check;
}

TEST(Layers, NoIncludeGoesUpOrSidewaysUnlisted) {
  const auto includes = ProjectIncludes(BURNIX_SOURCE_DIR);
  ASSERT_FALSE(includes.empty());
  const LayerCheck check = CheckLayers(includes);
  EXPECT_THAT(check.faults, ::testing::IsEmpty());
  // The list stays what the code does: an edge nobody uses any more goes.
  for (const auto& edge : kSideways)
    EXPECT_TRUE(check.sidewaysUsed.count(edge))
        << "no include uses the listed edge " << edge.first << " -> " << edge.second;
}

TEST(Layers, TheVirtualProgrammerAndTheVocabularyStandAlone) {
  for (const auto& inc : ProjectIncludes(BURNIX_SOURCE_DIR)) {
    const std::string from = Folder(inc.file);
    const std::string to = TargetFolder(inc.target);
    const std::string where = inc.file + ":" + std::to_string(inc.line) + ": " + inc.target;
    if (from == "sim") {
      EXPECT_TRUE(to == "sim" || to == "protocol") << where;
    }
    if (from == "protocol") {
      EXPECT_EQ(to, "protocol") << where;
    }
  }
}

// Below families/, a window's folder is the frame it stands on: a file may
// include the kit, its own folder and the folders above it (the frames its
// frame stands on), never a frame built on it or a frame beside it, unless
// the edge is listed with its reason. In sim/, the virtual programmer and the
// registry stand at the top, what every chip needs in core/, and a chip model
// includes those and its own group.
const std::set<std::pair<std::string, std::string>> kFrameEdges = {
    // the 12-bit layer is laid over the catalogue frame too (PIC16F5x, PIC16F50x)
    {"families/pic/pic12", "families/pic/catalogue"},
    // the serial AVR answers through the serial memories' SPI engine chip
    {"sim/avr", "sim/memory"},
};

std::string Dir(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? "" : path.substr(0, slash);
}

// Whether a file in folder `from` may include a header in folder `to`; both
// named from the include root ("families/mcs51/rd2", "sim/core").
bool FrameIncludeAllowed(const std::string& from, const std::string& to) {
  if (from == to || from.rfind(to + "/", 0) == 0) return true;  // own folder or above
  if (kFrameEdges.count({from, to})) return true;
  if (from.rfind("families/", 0) == 0) return to == "families/kit";
  if (from.rfind("sim/", 0) == 0) return to == "sim/core";
  return false;
}

TEST(Layers, AWindowIncludesTheKitAndTheFramesItStandsOn) {
  std::set<std::pair<std::string, std::string>> used;
  for (const auto& inc : ProjectIncludes(BURNIX_SOURCE_DIR)) {
    const bool family = inc.file.rfind("src/families/", 0) == 0;
    const bool model = inc.file.rfind("sim/", 0) == 0 && Dir(inc.file) != "sim";
    if (!family && !model) continue;
    const std::string from = Dir(family ? inc.file.substr(4) : inc.file);
    const std::string to = Dir(inc.target);
    if (TargetFolder(inc.target) != TargetFolder(from + "/")) continue;
    EXPECT_TRUE(FrameIncludeAllowed(from, to))
        << "an include reaches a frame below or beside its own: " << inc.file << ":" << inc.line << ": " << inc.target;
    if (kFrameEdges.count({from, to})) used.insert({from, to});
  }
  for (const auto& edge : kFrameEdges)
    EXPECT_TRUE(used.count(edge)) << "no include uses the listed edge " << edge.first << " -> " << edge.second;
}

// The checks themselves: an upward include and an unlisted sideways one are
// seen, a listed one and a downward one pass.
TEST(Layers, TheRulesSeeWhatTheyForbid) {
  EXPECT_EQ(Folder("src/link/Ep3.cpp"), "link");
  EXPECT_EQ(Folder("src/main.cpp"), "");
  EXPECT_EQ(Folder("sim/core/Board.cpp"), "sim");
  EXPECT_EQ(TargetFolder("families/memory/parallel/Amd29f040.h"), "families");
  EXPECT_GT(kLayer.at("families"), kLayer.at("devicelist"));  // families -> devicelist is down
  EXPECT_LT(kLayer.at("link"), kLayer.at("app"));             // link -> app would be up
  EXPECT_FALSE(kSideways.count({"devicelist", "app"}));
  EXPECT_FALSE(kSideways.count({"tools", "app"}));
  EXPECT_TRUE(FrameIncludeAllowed("families/mcs51/rd2", "families/mcs51"));       // the 8051 frame below
  EXPECT_TRUE(FrameIncludeAllowed("families/pic/pic18", "families/kit"));
  EXPECT_FALSE(FrameIncludeAllowed("families/mcs51", "families/mcs51/rd2"));      // a frame built on it
  EXPECT_FALSE(FrameIncludeAllowed("families/mcs51/rd2", "families/mcs51/sst89")); // a frame beside it
  EXPECT_FALSE(FrameIncludeAllowed("families/kit", "families/memory/parallel"));
  EXPECT_FALSE(FrameIncludeAllowed("families/avr", "families/memory"));
  EXPECT_TRUE(FrameIncludeAllowed("sim/mcs51", "sim/core"));
  EXPECT_TRUE(FrameIncludeAllowed("sim/pic", "sim"));
  EXPECT_FALSE(FrameIncludeAllowed("sim/core", "sim/memory"));
  EXPECT_FALSE(FrameIncludeAllowed("sim/pic", "sim/mcs51"));
}

// The reading itself, on a small tree: both forms are read; an angle include
// counts when it names a file of the project (below src/ or the root), so the
// upward `<app/MainForm.h>` is seen as surely as the quoted form, while system
// and Qt headers and a commented-out include are passed over.
TEST(Layers, AnUpwardIncludeIsSeenInEitherForm) {
  const fs::path root = fs::path(::testing::TempDir()) / ("burnix-layers-" + std::to_string(::getpid()));
  fs::remove_all(root);
  const auto write = [&](const std::string& relative, const std::string& text) {
    fs::create_directories((root / relative).parent_path());
    std::ofstream(root / relative) << text;
  };
  for (const char* header : {"src/app/MainForm.h", "src/app/Startup.h", "src/platform/Clock.h", "src/link/Probe.h",
                             "protocol/Bytes.h"})
    write(header, "");
  write("src/link/Probe.cpp",
        "#include \"link/Probe.h\"\n"
        "#include <app/MainForm.h>\n"
        "#include <vector>\n"
        "#include <QWidget>\n"
        "  #  include   <platform/Clock.h>\n"
        "// #include <app/Startup.h>\n"
        "#include \"app/Startup.h\"\n"
        "#include <protocol/Bytes.h>\n");
  const auto includes = ProjectIncludes(root);
  fs::remove_all(root);
  std::vector<std::string> read;
  for (const auto& inc : includes) read.push_back(inc.file + ":" + std::to_string(inc.line) + ": " + inc.target);
  EXPECT_THAT(read, ::testing::ElementsAre("src/link/Probe.cpp:1: link/Probe.h", "src/link/Probe.cpp:2: app/MainForm.h",
                                           "src/link/Probe.cpp:5: platform/Clock.h",
                                           "src/link/Probe.cpp:7: app/Startup.h",
                                           "src/link/Probe.cpp:8: protocol/Bytes.h"));
  EXPECT_THAT(CheckLayers(includes).faults,
              ::testing::ElementsAre("an include goes up a layer: src/link/Probe.cpp:2: app/MainForm.h",
                                     "an include goes up a layer: src/link/Probe.cpp:7: app/Startup.h"));
}

}  // namespace
