// The kit's pure parts: the block walker's coverage per block kind, the
// device-parameter checks, the option-file codecs, the configuration binding
// and the registration check.
#include <QCheckBox>
#include <QComboBox>
#include <algorithm>
#include <filesystem>
#include <fstream>

#include "buffer/DataBuffer.h"
#include "devicelist/RadioGroup.h"
#include "families/kit/BlockWalker.h"
#include "families/kit/ConfigBinding.h"
#include "families/kit/DeviceParams.h"
#include "families/kit/FamilyWindow.h"
#include "families/kit/OptionFile.h"
#include "families/memory/parallel/Amd29f040.h"
#include "families/memory/parallel/ParallelWindowSupport.h"
#include "link/LinkGlobals.h"

namespace {

// --- block walker -----------------------------------------------------------------------------

struct WalkCase {
  const char* name;
  MemoryRegion region;
  long long first, last;
  int blockWords;
  int alignWords;
  std::vector<long long> blocks;  // block addresses fetched
  long long covered;              // words handed to the visitor inside the span
};

class WalkerCoverage : public test::TestWindowTest, public ::testing::WithParamInterface<WalkCase> {};

TEST_P(WalkerCoverage, FetchesTheBlocksOfTheSpanAndNoMore) {
  const WalkCase& c = GetParam();
  Start(*w, "TEST 1");
  BlockWalk walk{c.region, c.first, c.last, c.blockWords, c.alignWords};
  std::vector<long long> blocks;
  long long covered = 0;
  walk.before = [&](long long a) { blocks.push_back(a); };
  walk.fetch = [&](unsigned char* dest, int bytes) {
    EXPECT_EQ(bytes, c.blockWords * c.region.wordBytes);
    std::fill(dest, dest + bytes, 0);
    return true;
  };
  walk.visit = [&](long long a, const unsigned char*, int words) {
    for (int i = 0; i < words; ++i) covered += (a + i >= c.first && a + i <= c.last) ? 1 : 0;
    return true;
  };
  struct Walker : test::TTestJedecWindow {
    using TFamilyWindow::WalkBlocks;
  };
  EXPECT_TRUE(static_cast<Walker&>(static_cast<test::TTestJedecWindow&>(*w)).WalkBlocks(walk));
  EXPECT_EQ(blocks, c.blocks);
  EXPECT_EQ(covered, c.covered);
}

MemoryRegion Bytes(long long size) { return MemoryRegion{0, size, 1, 0xFF, 0}; }
MemoryRegion Words14(long long start, long long size, long long offset) { return MemoryRegion{start, size, 2, 0x3FFF, offset}; }

INSTANTIATE_TEST_SUITE_P(
    Kit, WalkerCoverage,
    ::testing::Values(
        // 1 KB 0x27 blocks over a 4 KB chip, span 0x123..0x8ff, Program's 256-byte alignment.
        WalkCase{"Kb1Aligned", Bytes(0x1000), 0x123, 0x8FF, 1024, 256, {0x100, 0x500}, 0x8FF - 0x123 + 1},
        // 1 KB blocks from an unaligned start (Verify).
        WalkCase{"Kb1FromStart", Bytes(0x1000), 0x123, 0x8FF, 1024, 0, {0x123, 0x523}, 0x8FF - 0x123 + 1},
        // 256-byte auto-step replies over a whole 4 KB code area.
        WalkCase{"Reply256", Bytes(0x1000), 0, 0xFFF, 256, 256, {0, 0x100, 0x200, 0x300, 0x400, 0x500, 0x600, 0x700,
                                                                 0x800, 0x900, 0xA00, 0xB00, 0xC00, 0xD00, 0xE00, 0xF00},
                 0x1000},
        // 64-byte sample replies, a span that ends inside the device and the walk never passes it.
        WalkCase{"Sample64", Bytes(0x80), 0, 0xFFFF, 64, 64, {0, 0x40}, 0x80},
        // 32-word replies of 14-bit words in a region that starts at 0x2000 (the configuration area).
        WalkCase{"Words32", Words14(0x2000, 8, 0x4000), 0x2000, 0x2007, 32, 32, {0x2000}, 8},
        // 8 KB blocks: one block, the rest of the region out of the span.
        WalkCase{"Kb8", Bytes(0x10000), 0x2000, 0x2FFF, 8192, 8192, {0x2000}, 0x1000},
        // An empty span fetches nothing.
        WalkCase{"Empty", Bytes(0x1000), 0x200, 0x1FF, 1024, 0, {}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MemoryRegion, WordsSitLowByteFirstAndMasked) {
  const MemoryRegion r = Words14(0x2000, 8, 0x4000);
  r.StoreWord(0x2007, 0xFFFF);
  EXPECT_EQ(DataBuffer[0x400E], 0xFF);
  EXPECT_EQ(DataBuffer[0x400F], 0x3F);
  EXPECT_EQ(r.BufferWord(0x2007), 0x3FFFu);
  const unsigned char reply[4] = {0x34, 0xF2, 0x00, 0x00};
  EXPECT_EQ(r.ReplyWord(reply, 0), 0x3234u);
  EXPECT_EQ(RegionsBufferLast({Bytes(0x4000), r}), 0x400F);
}

// --- device parameters -----------------------------------------------------------------------

struct ParamCase {
  const char* name;
  std::function<std::optional<QString>()> check;
  bool good;
};

class ParamChecks : public ::testing::TestWithParam<ParamCase> {};

TEST_P(ParamChecks, RefuseWhatTheWindowCannotUse) {
  const auto text = GetParam().check();
  EXPECT_EQ(!text.has_value(), GetParam().good) << (text ? text->toStdString() : "accepted");
}

INSTANTIATE_TEST_SUITE_P(
    Kit, ParamChecks,
    ::testing::Values(
        ParamCase{"LevelInRange", [] { return param::CheckRange("vcc=", 3300, 1800, 6500); }, true},
        ParamCase{"LevelBelow", [] { return param::CheckRange("vcc=", 5, 1800, 6500); }, false},
        ParamCase{"SizeFits", [] { return param::CheckSize("len=", 0x8000, 0); }, true},
        ParamCase{"SizeZero", [] { return param::CheckSize("len=", 0, 0); }, false},
        ParamCase{"SizePastBuffer", [] { return param::CheckSize("len=", 0x800000, 0x10); }, false},
        ParamCase{"PagePowerOfTwo", [] { return param::CheckPageSize("pag=", 64, 4096); }, true},
        ParamCase{"PageZero", [] { return param::CheckPageSize("pag=", 0, 4096); }, false},
        ParamCase{"PageNotPowerOfTwo", [] { return param::CheckPageSize("pag=", 48, 4096); }, false},
        ParamCase{"IndexNamesASize", [] { return param::CheckTableIndex("mem=", 2, {0, 0x100000, 0x200000}); }, true},
        ParamCase{"IndexNamesNoSize", [] { return param::CheckTableIndex("mem=", 0, {0, 0x100000}); }, false},
        ParamCase{"IndexBeyond", [] { return param::CheckTableIndex("mem=", 3, {0, 0x100000}); }, false},
        ParamCase{"ModeKnown", [] { return param::CheckMode("upr=", 3, {0, 1, 2, 3}); }, true},
        ParamCase{"ModeUnknown", [] { return param::CheckMode("upr=", 7, {0, 1, 2, 3}); }, false}),
    [](const auto& info) { return std::string(info.param.name); });

class ParamReaderTest : public test::TestWindowTest {};

TEST_F(ParamReaderTest, ARefusalNamesTheKeyAndRefusesTheStart) {
  Start(*w, "TEST 1");
  ASSERT_EQ(w->CurrentRow(), 1);
  ParamReader p(*w, [](const char* key) { return std::string(key) == "upr=" ? 7 : 0; });
  int mode = 0;
  EXPECT_FALSE(p.Mode("upr=", {0, 1, 2, 3}, mode));
  EXPECT_EQ(mode, 0);
  EXPECT_TRUE(w->Message->text().startsWith("upr=7"));
  EXPECT_EQ(w->CurrentRow(), -1);
  int vcc = 0;
  EXPECT_TRUE(p.Level("vcc=", 5000, 1800, 6500, vcc));
  EXPECT_EQ(vcc, 5000);
}

TEST_F(ParamReaderTest, TheTwentyNineFWindowRefusesAnUnknownUnprotectMode) {
  // Mode 7 would send only the unprotect's closing steps and say "OK".
  w.reset();
  auto win = std::make_unique<TAMD29f040x>();
  Choose("AMD29f040 5 upr=7");
  win->StartSession();
  EXPECT_TRUE(win->Message->text().startsWith("upr=7"));
  UsbFlush();
  vp->ClearTrace();
  win->UnProtectChipClick();
  EXPECT_TRUE(vp->transfers.empty());
}

// --- option files --------------------------------------------------------------------------

TEST(OptionFile, IsNamedAfterTheBufferFile) {
  EXPECT_EQ(optfile::PathBeside("/d/prog.hex", ".CON"), "/d/prog.CON");
  EXPECT_EQ(optfile::PathBeside("/d.x/prog", ".CON"), "/d.x/prog.CON");
  EXPECT_EQ(optfile::PathBeside("noname.bin", ".fee"), "noname.fee");
}

TEST(OptionFile, CharacterFormWritesEveryFieldAndReadsTheLeadingOnes) {
  const optfile::CharacterForm form({{optfile::CharacterField::Box},
                                     {optfile::CharacterField::Box},
                                     {optfile::CharacterField::Box},
                                     {optfile::CharacterField::Choice},
                                     {optfile::CharacterField::Text, 4}});
  EXPECT_EQ(form.Encode({1, 0, 1, 2}, {"AB"}), "1012AB  ");
  const auto values = form.Decode("0x13ZZZZ");
  ASSERT_EQ(values.size(), 4u);
  EXPECT_EQ(values[0], 0);
  EXPECT_EQ(values[1], 1);  // anything but '0' ticks
  EXPECT_EQ(values[2], 1);
  EXPECT_EQ(values[3], 3);
  const auto shortFile = form.Decode("1");
  EXPECT_EQ(shortFile[0], 1);
  EXPECT_FALSE(shortFile[1].has_value());  // the box keeps its state
}

TEST(OptionFile, TwoByteWordsHighByteFirstAndAShortFileKeepsWhatItLacks) {
  EXPECT_EQ(optfile::EncodeWords({0x3F72, 0x0A0D}), std::string("\x3F\x72\x0A\x0D", 4));
  EXPECT_EQ(optfile::DecodeWords(std::string("\x3F\x72", 2), {0}), std::vector<unsigned>{0x3F72});
  EXPECT_EQ(optfile::DecodeWords("", {0x1234}), std::vector<unsigned>{0x1234});
  EXPECT_EQ(optfile::DecodeWords("\x12", {0x3456}), std::vector<unsigned>{0x1256});
  EXPECT_EQ(optfile::DecodeWords(std::string("\x12\x34\x56", 3), {0, 0xABCD}), (std::vector<unsigned>{0x1234, 0x56CD}));
}

TEST(OptionFile, ANameLineThenRawBytesOnlyForTheWritingWindow) {
  const std::string file = optfile::EncodeNamed("P16cxxx1", {1, 0, 1});
  EXPECT_EQ(file, std::string("P16cxxx1\n\x01\x00\x01", 12));
  EXPECT_EQ(optfile::DecodeNamed(file, "P16cxxx1", 3), (std::vector<unsigned char>{1, 0, 1}));
  EXPECT_FALSE(optfile::DecodeNamed(file, "P18cxxx", 3).has_value());
}

class OptionFileOnDisk : public test::BurnixTest {};

// A text-mode file on disk: a LF goes down as CR LF and comes back as LF; a
// CR of the bytes' own stays; a Ctrl-Z is a byte like any other.
TEST_F(OptionFileOnDisk, TextModePutsCrBeforeEachLfAndTakesItAway) {
  const std::string path = appDir + "prog.c48";
  const std::string bytes = optfile::EncodeNamed("P16cxxx1", {1, 0x0D, 0x0A, 0x1A, 0x0A, 0x0D});
  ASSERT_TRUE(optfile::Write(path, bytes, optfile::Mode::Text));
  EXPECT_EQ(ReadFile(path), std::string("P16cxxx1\r\n\x01\x0d\x0d\x0a\x1a\x0d\x0a\x0d", 18));
  EXPECT_EQ(optfile::Read(path, optfile::Mode::Text), bytes);
  // What the earlier program wrote in text mode reads as it meant it.
  const auto text = optfile::Read(WriteFile("old.c48", std::string("P16cxxx1\r\n\x01\x0d\x0a\x00", 14)),
                                  optfile::Mode::Text);
  ASSERT_TRUE(text.has_value());
  EXPECT_EQ(optfile::DecodeNamed(*text, "P16cxxx1", 3), (std::vector<unsigned char>{1, 0x0A, 0}));
  EXPECT_FALSE(optfile::Read(appDir + "/missing.CON", optfile::Mode::Text).has_value());
}

TEST_F(OptionFileOnDisk, BinaryModeWritesAndReadsTheBytesAsTheyAre) {
  const std::string path = appDir + "prog.EMC";
  const std::string bytes("\x0A\x3F\x0D\x0A\x1A", 5);
  ASSERT_TRUE(optfile::Write(path, bytes, optfile::Mode::Binary));
  EXPECT_EQ(ReadFile(path), bytes);
  EXPECT_EQ(optfile::Read(path, optfile::Mode::Binary), bytes);
}

// What a writer puts down reads back through a window's read, in either
// mode: every byte of a two-byte word, CR, LF and Ctrl-Z included.
TEST_F(OptionFileOnDisk, EveryWordSurvivesAWriteAndARead) {
  for (const optfile::Mode mode : {optfile::Mode::Text, optfile::Mode::Binary}) {
    for (unsigned word = 0; word <= 0xFFFF; word += 0x0101) {
      for (const unsigned w : {word, word ^ 0x0D0Au, word ^ 0x1A0Du, (word & 0xFF00) | 0x1A, 0x0A00u | (word & 0xFF)}) {
        const std::string path = appDir + "w.CON";
        ASSERT_TRUE(optfile::Write(path, optfile::EncodeWords({w}), mode));
        const auto text = optfile::Read(path, mode);
        ASSERT_TRUE(text.has_value());
        ASSERT_EQ(optfile::DecodeWords(*text, {0}), std::vector<unsigned>{w}) << std::hex << w;
      }
    }
  }
}

// The character form is text and ends at a Ctrl-Z; in a named file the bytes
// after the name line are the window's, a Ctrl-Z among them.
TEST(OptionFile, TheCharacterFormEndsAtCtrlZAndANamedFileKeepsIt) {
  const optfile::CharacterForm form({{optfile::CharacterField::Box}, {optfile::CharacterField::Box}});
  const auto values = form.Decode("0\x1a" "0");
  EXPECT_EQ(values[0], 0);
  EXPECT_FALSE(values[1].has_value());
  EXPECT_EQ(optfile::DecodeNamed(std::string("P\n\1\x1a\1", 5), "P", 3), (std::vector<unsigned char>{1, 0x1A, 1}));
}

// A folder, or a file far too large to be an option file, reads as none.
TEST_F(OptionFileOnDisk, WhatIsNoReadableFileReadsAsNone) {
  std::filesystem::create_directories(appDir + "dir.CON");
  EXPECT_FALSE(optfile::Read(appDir + "dir.CON", optfile::Mode::Text).has_value());
  EXPECT_FALSE(optfile::Read(appDir + "dir.CON", optfile::Mode::Binary).has_value());
  EXPECT_FALSE(optfile::Read(WriteFile("huge.CON", std::string((1 << 20) + 1, '1')), optfile::Mode::Text).has_value());
  EXPECT_FALSE(optfile::Write(appDir + "dir.CON", "1", optfile::Mode::Text));
}

// --- configuration binding --------------------------------------------------------------------

class ConfigBindingTest : public test::BurnixTest {};

TEST_F(ConfigBindingTest, BoxesAndFieldsBuildAndShowTheWord) {
  QWidget owner;
  auto* lockBox = new QCheckBox(&owner);  // ticked = programmed = 0
  auto* wdtBox = new QCheckBox(&owner);   // ticked = 1
  auto* osc = new TRadioGroup("Osc", 4, &owner);
  ConfigBinding cfg;
  cfg.AddBox(lockBox, 0x10, ConfigBinding::TickedIsZero);
  cfg.AddBox(wdtBox, 0x04, ConfigBinding::TickedIsOne);
  cfg.AddField(osc, 0x03, {0, 1, 2, 3}, 3);
  lockBox->setChecked(true);
  wdtBox->setChecked(true);
  osc->SetItemIndex(1);
  EXPECT_EQ(cfg.Word(0xFF00), 0xFF05u);
  cfg.Show(0x12);
  EXPECT_FALSE(lockBox->isChecked());
  EXPECT_FALSE(wdtBox->isChecked());
  EXPECT_EQ(osc->ItemIndex(), 2);
}

TEST_F(ConfigBindingTest, AHiddenOrDisabledControlTakesItsSafeValue) {
  QWidget owner;
  auto* lockBox = new QCheckBox(&owner);
  auto* combo = new QComboBox(&owner);
  combo->addItems({"a", "b"});
  ConfigBinding cfg;
  cfg.AddBox(lockBox, 0x10, ConfigBinding::TickedIsZero, /*safeTicked=*/false);
  cfg.AddField(combo, 0x03, {1, 2}, 3);
  lockBox->setChecked(true);
  combo->setCurrentIndex(0);
  lockBox->setEnabled(false);
  combo->setEnabled(false);
  EXPECT_EQ(cfg.Word(0), 0x13u);  // the lock bit unprogrammed, the field at its safe value
  cfg.SetCaptions({""});
  lockBox->setEnabled(true);
  EXPECT_TRUE(lockBox->isHidden());
  EXPECT_EQ(cfg.Word(0) & 0x10, 0x10u);
}

TEST_F(ConfigBindingTest, ShowingAWordDoesNotRebuildIt) {
  QWidget owner;
  auto* a = new QCheckBox(&owner);
  auto* b = new QCheckBox(&owner);
  ConfigBinding cfg;
  cfg.AddBox(a, 0x01, ConfigBinding::TickedIsOne);
  cfg.AddBox(b, 0x02, ConfigBinding::TickedIsOne);
  int rebuilt = 0;
  cfg.OnUserChange(&owner, [&] { ++rebuilt; });
  cfg.Show(0x03);
  EXPECT_EQ(rebuilt, 0);
  a->setChecked(false);
  EXPECT_EQ(rebuilt, 1);
}

// --- registration -------------------------------------------------------------------------------

TEST(FamilyRegistration, EveryBuiltWindowIsRegisteredUnderItsOwnClass) {
  for (const std::string& error : FamilyRegistrationErrors())
    if (error.find("TNotThe29FWindow") == std::string::npos) ADD_FAILURE() << error;
}

TEST(FamilyRegistration, AWrongPairIsRefusedAndListed) {
  const std::size_t before = FamilyRegistrationErrors().size();
  EXPECT_FALSE(RegisterFamilyWindowClass("AMD29f040", "TNotThe29FWindow", [] { return nullptr; }));
  ASSERT_EQ(FamilyRegistrationErrors().size(), before + 1);
  EXPECT_NE(FamilyRegistrationErrors().back().find("TAMD29f040x"), std::string::npos);
}

}  // namespace
