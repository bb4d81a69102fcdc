// The option files of the PIC windows as the user keeps them: whatever lies
// beside the buffer file (a folder, a file cut short, any word) never ends the
// program, and what a window writes reads back unchanged.
#include <QCheckBox>
#include <QTableWidget>
#include <filesystem>
#include <functional>
#include <memory>

#include "families/pic/catalogue/calibration/P16f882.h"
#include "families/pic/catalogue/Pic16cxxx.h"
#include "families/pic/catalogue/Pic16f.h"
#include "families/pic/catalogue/Pic16fEe.h"
#include "families/pic/PicWindowSupport.h"
#include "families/pic/P16c84.h"
#include "support/ParamName.h"

namespace {

class PicOptionFileTest : public test::PicWindowTest {};

struct FolderCase {
  const char* name;
  const char* extension;
  std::function<std::unique_ptr<TPicFrame>()> make;
};
std::ostream& operator<<(std::ostream& os, const FolderCase& c) { return os << c.name; }

class OptionFileFolderTest : public PicOptionFileTest, public ::testing::WithParamInterface<FolderCase> {};

// A folder named like the option file reads as no file: the controls keep
// their state, and closing (which cannot write there) goes on quietly.
TEST_P(OptionFileFolderTest, IsAMissingFile) {
  const FolderCase& c = GetParam();
  std::filesystem::create_directories(appDir + "noname" + c.extension);
  std::unique_ptr<TPicFrame> w;
  ASSERT_NO_THROW(w = c.make());
  w->OnClose();
  EXPECT_TRUE(std::filesystem::is_directory(appDir + "noname" + c.extension));
}

INSTANTIATE_TEST_SUITE_P(
    Windows, OptionFileFolderTest,
    ::testing::Values(FolderCase{"P16c8x", ".CON", [] { return std::make_unique<TP16c8x>(); }},
                      FolderCase{"P16fx", ".CON", [] { return std::make_unique<TP16fx>(); }},
                      FolderCase{"P16fEEx", ".fee", [] { return std::make_unique<TP16fEEx>(); }},
                      FolderCase{"P16cxxx1", ".c48", [] { return std::make_unique<TP16cxxx1>(); }},
                      FolderCase{"P16f882n", ".CON", [] { return std::make_unique<TP16f882n>(); }}),
    test::ParamName());

TEST_F(PicOptionFileTest, AFolderKeepsTheControlsAsTheyWere) {
  int withoutFile = 0;
  {
    TP16fx w;
    withoutFile = w.ConfigWord;
  }
  std::filesystem::create_directories(appDir + "noname.CON");
  TP16fx w;
  EXPECT_EQ(w.ConfigWord, withoutFile);
}

// Every word, the bytes a text-mode read changes (CR LF, Ctrl-Z) included,
// comes back from a close and the next window's start.
TEST_F(PicOptionFileTest, EveryTwoByteWordReadsBackAsWritten) {
  for (const unsigned word : {0x0D0Au, 0x3F1Au, 0x1A3Fu, 0x0A0Au, 0x0D0Du, 0x0A0Du, 0x1A1Au, 0x3FFFu, 0x0000u}) {
    {
      TP16fx w;
      w.ConfigWord = static_cast<int>(word);
      w.OnClose();
    }
    TP16fx back;
    EXPECT_EQ(back.ConfigWord, static_cast<int>(word)) << std::hex << word;
    TP16f882n other;
    EXPECT_EQ(other.ConfigWord, static_cast<int>(word)) << std::hex << word;
  }
}

// Files the earlier program wrote in text mode read as it meant them.
TEST_F(PicOptionFileTest, ATextModeFileReadsAsItsWriterMeantIt) {
  struct Case {
    std::string bytes;
    int word;
  };
  // A byte the file does not hold reads as end of file, 0xFF.
  for (const Case& c : {Case{std::string("\x12\x0d\x0a", 3), 0x120A}, Case{std::string("\x0d\x0a\x34", 3), 0x0A34},
                        Case{std::string("\x0d\x0d\x0a", 3), 0x0D0A}, Case{std::string("\x3f", 1), 0x3FFF},
                        Case{std::string(), 0xFFFF}}) {
    WriteFile("noname.fee", c.bytes);
    TP16fEEx w;
    EXPECT_EQ(w.ConfigWord, c.word) << c.word;
  }
}

// A ".c48" cut short sets the rows it reaches and no other: nothing is read
// beyond what the file gave, and the next close writes 0 or 1 for every row.
TEST_F(PicOptionFileTest, AShortC48SetsOnlyTheRowsItHolds) {
  struct Case {
    std::string bytes;
    int rowsSet;
  };
  for (const Case& c : {Case{std::string("P16cxxx1\n\0\0\0", 12), 3}, Case{"P16cxxx1\n", 0},
                        Case{std::string("P16cxxx1\r\n\0", 11), 1}, Case{"P16cxxx1", 0}}) {
    WriteFile("noname.c48", c.bytes);
    {
      TP16cxxx1 w;
      for (int r = 0; r < 16; ++r)
        EXPECT_EQ(w.StringGrid1->item(r, 1)->text().toStdString(), r < c.rowsSet ? "0" : "1") << c.rowsSet << " " << r;
      w.OnClose();
    }
    std::string expected = std::string("P16cxxx1\r\n") + std::string(16, '\1');
    for (int r = 0; r < c.rowsSet; ++r) expected[10 + static_cast<std::size_t>(r)] = '\0';
    EXPECT_EQ(ReadFile(appDir + "noname.c48"), expected);
  }
}

}  // namespace
