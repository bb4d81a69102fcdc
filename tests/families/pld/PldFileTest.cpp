// The fuse window and the large JEDEC text window: the view, caret and
// editing, the checksum, and the JEDEC load and save as the main window's
// file commands run them.
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <cstring>
#include <filesystem>

#include "app/MainForm.h"
#include "buffer/DataBuffer.h"
#include "buffer/FileCommands.h"
#include "buffer/FileFormat.h"
#include "buffer/FileWin.h"
#include "buffer/InputDlg.h"
#include "families/pld/Jedec.h"
#include "families/pld/LargePldFile.h"
#include "families/pld/PldFile.h"
#include "platform/Modal.h"
#include "families/pld/PldTestSupport.h"
#include "support/Fixture.h"

namespace {

// Each test opens the main window through the format dialog first, so every case starts from the
// same windows; the helpers below drive the fuse window's text control and the main window's file
// commands.
class PldFileTest : public test::BurnixTest {
 protected:
  void SetUp() override {
    BurnixTest::SetUp();
    test::OpenMainWindowWithFormatDialog();
  }
  // The caret position is the block's start plus the column, so column 0 sits on the "L0000 "
  // label and column 6 on a line's first fuse.
  void Caret(int line, int column) {
    QTextCursor c = PldFileW->RichEdit1->textCursor();
    c.setPosition(PldFileW->RichEdit1->document()->findBlockByNumber(line).position() + column);
    PldFileW->RichEdit1->setTextCursor(c);
  }
  std::string Line(int n) const {
    return PldFileW->RichEdit1->document()->findBlockByNumber(n).text().toStdString();
  }
  // Loads a file through the main window's Load command.
  void Load(const std::string& path) {
    // The path is queued on dialogs.files before the command runs, so the file dialog the command
    // asks for is answered with this path.
    dialogs.files.push_back(path);
    MainForm->LoadFileClick();
  }
  void Save(const std::string& path) {
    dialogs.files.push_back(path);
    MainForm->SaveBufClick();
  }
};

TEST_F(PldFileTest, ViewShowsEveryLineWithItsFuseNumber) {
  TPldFileW& w = OpenPldFileWindow();
  EXPECT_EQ(w.windowTitle().toStdString(), "PLD缓冲区窗口");
  std::memset(DataBuffer, '1', 6000);
  DataBuffer[40] = '0';
  // 0xFE has bit 0 clear, so fuse 41 shows as '0' beside the real '0' of fuse 40, giving "L0040
  // 00".
  DataBuffer[41] = 0xFE;  // bit 0 is what the view shows
  w.FuseWidth = 40;
  w.FuseRows = 64;
  w.ShowFuseMap();
  EXPECT_EQ(w.FuseCount, 70 * 40);
  EXPECT_EQ(w.RichEdit1->document()->blockCount(), 70);
  EXPECT_EQ(Line(0), "L0000 " + std::string(40, '1'));
  EXPECT_EQ(Line(1), "L0040 00" + std::string(38, '1'));
  EXPECT_EQ(Line(69), "L2760 " + std::string(40, '1'));
  EXPECT_EQ(w.CursorFuse, 0);
  EXPECT_EQ(w.Edit1->text(), "0 ");
}

// The default view is 32 fuses wide, so the array is fuses 0-2047: 256 bytes of 0xFF sum to 65280,
// which is 0xFF00.
TEST_F(PldFileTest, ChecksumOfAnAllOnesArrayIsFf00) {
  TPldFileW& w = OpenPldFileWindow();
  std::memset(DataBuffer, '1', 6000);
  w.ShowFuseMap();
  EXPECT_EQ(w.Edit2->text(), "ff00");
  // Only the array counts: the configuration lines after it do not.
  DataBuffer[2048] = '0';
  w.ShowChecksum();
  EXPECT_EQ(w.Edit2->text(), "ff00");
  // Fuse 2047 is bit 7 of byte 255; clearing it takes 0x80 off, and 0xFF00 - 0x80 = 0xFE80.
  DataBuffer[2047] = '0';  // bit 7 of the last byte
  w.ShowChecksum();
  EXPECT_EQ(w.Edit2->text(), "fe80");
}

TEST_F(PldFileTest, CaretNamesTheFuseUnderIt) {
  TPldFileW& w = OpenPldFileWindow();
  std::memset(DataBuffer, '1', 6000);
  w.ShowFuseMap();
  // Lines are 32 fuses wide. Column 37 is the last fuse, because 37 - 6 = 31. A caret in the label
  // (column 2) or just past the last fuse (column 38) both name the line's first fuse, 96.
  struct Case { int line, column, fuse; } cases[] = {
      {0, 6, 0}, {0, 37, 31}, {2, 6, 64}, {2, 10, 68}, {3, 2, 96}, {3, 38, 96}, {69, 37, 69 * 32 + 31}};
  for (const auto& c : cases) {
    Caret(c.line, c.column);
    EXPECT_EQ(w.CursorFuse, c.fuse) << c.line << ":" << c.column;
    EXPECT_EQ(w.Edit1->text().toStdString(), std::to_string(c.fuse) + " ");
  }
}

// A '0' or '1' typed on a fuse column writes that buffer byte and moves the caret one fuse on. The
// same keys on the label, or any other key, change neither the buffer nor the line.
TEST_F(PldFileTest, TypingEditsOnlyFuses) {
  TPldFileW& w = OpenPldFileWindow();
  std::memset(DataBuffer, '1', 6000);
  w.ShowFuseMap();
  Caret(2, 6);
  w.OnKeyPress('0');
  EXPECT_EQ(DataBuffer[64], '0');
  EXPECT_EQ(Line(2).substr(0, 8), "L0064 01");
  EXPECT_EQ(w.CursorFuse, 65);  // the caret moved on
  w.OnKeyPress('0');
  EXPECT_EQ(DataBuffer[65], '0');
  Caret(2, 3);  // the label
  w.OnKeyPress('1');
  w.OnKeyPress('0');
  EXPECT_EQ(Line(2).substr(0, 6), "L0064 ");
  Caret(1, 6);
  w.OnKeyPress('x');
  EXPECT_EQ(DataBuffer[32], '1');
  EXPECT_EQ(Line(1), "L0032 " + std::string(32, '1'));
  // Editing does not sum; a redraw key does.
  EXPECT_EQ(w.Edit2->text(), "ff00");
  // A plain PageDown is left to the text control (false). Shift+PageDown is taken (true): it
  // redraws, sums anew and puts the caret back on fuse 0.
  EXPECT_FALSE(w.OnRichKeyDown(Qt::Key_PageDown));
  EXPECT_TRUE(w.OnRichKeyDown(Qt::Key_PageDown, Qt::ShiftModifier));
  EXPECT_NE(w.Edit2->text(), "ff00");
  EXPECT_EQ(w.CursorFuse, 0);
}

TEST_F(PldFileTest, FillSetsTheFusesItNames) {
  TPldFileW& w = OpenPldFileWindow();
  std::memset(DataBuffer, '1', 6000);
  w.ShowFuseMap();
  // The handler stands in for showing the dialog: it fills start, end and value in hex, presses OK
  // and returns the dialog's result.
  platform::SetModalHandler([](QDialog& d) {
    auto& dlg = dynamic_cast<TInputHexDlg&>(d);
    dlg.Edit1->setText("20");  // fuses 0x20 to 0x3f: line 1
    dlg.Edit2->setText("3f");
    dlg.Edit3->setText("0");
    dlg.OKBtnClick();
    return dlg.result();
  });
  w.FillClick();
  EXPECT_EQ(DataBuffer[0x1F], '1');
  EXPECT_EQ(DataBuffer[0x20], '0');
  EXPECT_EQ(DataBuffer[0x3F], '0');
  EXPECT_EQ(DataBuffer[0x40], '1');
  EXPECT_EQ(Line(1), "L0032 " + std::string(32, '0'));
  // 0x20-0x3F is bytes 4-7 of the array. Each drops from 0xFF to 0, so 0xFF00 - 4 * 0xFF = 0xFB04.
  EXPECT_EQ(w.Edit2->text(), "fb04");  // four bytes of the array now 0
}

// The buffer is filled with '1' first, so a load that kept the stale map would fail the check that
// fuses 0-2239 are all '0' except fuse 5.
TEST_F(PldFileTest, LoadingAJedOpensTheFuseWindowInPlaceOfTheHexWindow) {
  MainForm->FileNew();
  ASSERT_NE(FileWin, nullptr);
  std::memset(DataBuffer, '1', 6000);  // a stale map: the load must not keep it
  const std::string path = WriteFile("map.jed", "GAL16V8*QF2194*L0005 1*C0020*");
  Load(path);
  EXPECT_EQ(FileWin, nullptr);
  ASSERT_NE(PldFileW, nullptr);
  EXPECT_EQ(PldFileW->windowTitle().toStdString(), path);
  EXPECT_TRUE(dialogs.Texts().empty());
  for (int n = 0; n < 2240; ++n) ASSERT_EQ(DataBuffer[n], n == 5 ? '1' : '0') << n;
  EXPECT_EQ(Line(0), "L0000 00000100000000000000000000000000");
  // Fuse 5 alone is bit 5 of byte 0, so the sum is 0x20.
  EXPECT_EQ(PldFileW->Edit2->text(), "0020");
  // A hex load puts the hex window back.
  Load(WriteFile("prog.hex", ":0400100001020304E2\r\n:00000001FF"));
  EXPECT_EQ(PldFileW, nullptr);
  EXPECT_NE(FileWin, nullptr);
}

// Fuses 0-3 set make 0x0F. The file claims 0x0BE6, so one dialog reports both sums, and the fuses
// are still loaded.
TEST_F(PldFileTest, AChecksumThatDoesNotMatchIsShownAndTheFusesStillLoad) {
  Load(WriteFile("bad.jed", "x*QF2194*L0000 1111*C0BE6*"));
  ASSERT_NE(PldFileW, nullptr);
  ASSERT_EQ(dialogs.Texts().size(), 1u);
  EXPECT_EQ(dialogs.Texts()[0], "JEDEC checksum error!\nFile: C0BE6   Fuses: C000F");
  EXPECT_EQ(DataBuffer[3], '1');
}

// The window is set to 32 wide first, so the 40 wide checked after the load can only have come
// from the GAL20V8 file.
TEST_F(PldFileTest, AFileOfAnotherDeviceBringsItsLinesAlong) {
  TPldFileW& w = OpenPldFileWindow();
  w.FuseWidth = 32;
  w.FuseRows = 64;
  Load(WriteFile("g20.jed", "GAL20V8*QF2706*F0*L2705 1*"));
  EXPECT_EQ(PldFileW, &w);
  EXPECT_EQ(w.FuseWidth, 40);
  EXPECT_EQ(w.FuseRows, 64);
  EXPECT_EQ(DataBuffer[2705], '1');
  EXPECT_EQ(Line(67), "L2680 0000000000000000000000000" + std::string("1") + "00000000000000");
}

TEST_F(PldFileTest, SaveWritesAFileThatReadsBackToTheSameFuses) {
  for (const auto& [width, rows, count] : {std::tuple{32, 64, 2194}, std::tuple{40, 64, 2706}, std::tuple{44, 132, 5892}}) {
    SCOPED_TRACE(width);
    TPldFileW& w = OpenPldFileWindow();
    // (n * 7) % 5 < 2 gives a mixed pattern of '1' and '0' running past the largest count of 5892.
    for (int n = 0; n < 6100; ++n) DataBuffer[n] = ((n * 7) % 5 < 2) ? '1' : '0';
    std::vector<unsigned char> before(DataBuffer, DataBuffer + count);
    w.FuseWidth = width;
    w.FuseRows = rows;
    w.ShowFuseMap();
    const std::string path = appDir + "out" + std::to_string(width) + ".jed";
    Save(path);
    const std::string text = ReadFile(path);
    const jedec::ReadResult r = jedec::Read(text, DataBufferSize);
    EXPECT_EQ(r.declaredCount, count);
    EXPECT_EQ(r.checksum, jedec::FuseChecksum(before.data(), count));
    // Overwriting with 'x' means the fuses seen after the reload must come from the saved file,
    // not from the old buffer.
    std::memset(DataBuffer, 'x', 6100);
    Load(path);
    ASSERT_NE(PldFileW, nullptr);
    EXPECT_TRUE(dialogs.Texts().empty());
    for (int n = 0; n < count; ++n) ASSERT_EQ(DataBuffer[n], before[static_cast<std::size_t>(n)]) << n;
  }
}

TEST_F(PldFileTest, SaveWithAnUnknownGeometryWritesEveryLineOfTheWindow) {
  TPldFileW& w = OpenPldFileWindow();
  std::memset(DataBuffer, '0', 7000);
  w.FuseWidth = 44;
  // 140 rows matches none of the three devices. The window shows 146 lines of 44, and the save
  // must declare all 146 * 44 = 6424 fuses.
  w.FuseRows = 140;  // 146 lines: more than 135
  w.ShowFuseMap();
  // The last fuse is set in the buffer after the view is drawn, so the save reads the buffer and
  // not the shown text.
  DataBuffer[w.FuseCount - 1] = '1';
  ASSERT_TRUE(w.SaveJedec(appDir + "big.jed"));
  const jedec::ReadResult r = jedec::Read(ReadFile(appDir + "big.jed"), DataBufferSize);
  EXPECT_EQ(r.declaredCount, 146 * 44);
  EXPECT_EQ(r.FuseChar(146 * 44 - 1), '1');
  EXPECT_FALSE(r.ChecksumMismatch());
}

// The file passes 10240 bytes, so the load opens it in the large text window and not the fuse
// window.
TEST_F(PldFileTest, ALargeFileOpensAsTextAndSavesAsItStands) {
  std::string text = "\x02GAL22V10*\r\nL0000 \r\n";
  for (int i = 0; i < 300; ++i) text += std::string(44, '0') + "\r\n";
  text += "*C0000*\r\n\x03" "0000";
  ASSERT_GT(text.size(), 10240u);
  const std::string path = WriteFile("large.jed", text);
  Load(path);
  ASSERT_NE(LargePldFileW, nullptr);
  EXPECT_EQ(PldFileW, nullptr);
  EXPECT_EQ(LargePldFileW->windowTitle().toStdString(), path);
  // Line 2 holds fuses 0-43, line 5 fuses 132-175.
  QTextCursor c = LargePldFileW->RichEdit1->textCursor();
  c.setPosition(LargePldFileW->RichEdit1->document()->findBlockByNumber(5).position());
  LargePldFileW->RichEdit1->setTextCursor(c);
  // Block 0 is the STX and device line and block 1 is "L0000 ", so block 5 is the fourth fuse
  // line: 3 * 44 = 132.
  EXPECT_EQ(LargePldFileW->Label1->text(), "Line: 5");
  EXPECT_EQ(LargePldFileW->Label2->text(), "LineAddr: 132");
  c.setPosition(0);
  LargePldFileW->RichEdit1->setTextCursor(c);
  EXPECT_EQ(LargePldFileW->Label2->text(), " ");
  Save(appDir + "copy.jed");
  // The save must give back the loaded text byte for byte, STX, ETX and trailing sum included.
  EXPECT_EQ(ReadFile(appDir + "copy.jed"), text);
}

// A file with no fuse list, or one whose QF the buffer cannot hold, is
// refused before any window changes: the hex window, its buffer and the file
// name stay, and the refusal says why.
TEST_F(PldFileTest, AFileWithoutFusesIsRefusedAndChangesNothing) {
  struct Case {
    const char* name;
    std::string text;
    std::string said;  // before the path, or the whole text
    bool withPath;
  };
  // fields.jed has QF, F and C fields but no L field. 8388611 is 0x800003, one above the 0x800002
  // limit the reader tests pass.
  const std::vector<Case> cases = {
      {"empty.jed", "", NoFuseListText, true},
      {"binary.jed", std::string("\x7f" "ELF\x02\x01\x01\0\0\0*\xff\xfe", 13), NoFuseListText, true},
      {"notes.jed", "A plain note.\r\nNo fields at all.\r\n", NoFuseListText, true},
      {"fields.jed", "x*QF2194*F0*C0000*", NoFuseListText, true},
      {"huge.jed", "x*QF1000000000*L0000 1*", std::string(TooBigText) + "\nNothing was loaded.", false},
      {"over.jed", "x*QF8388611*L0000 1*", std::string(TooBigText) + "\nNothing was loaded.", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dialogs.Clear();
    MainForm->FileNew();
    ASSERT_NE(FileWin, nullptr);
    const std::string kept = MainForm->FileName;
    // The 0x5A fill lets the check below show that the refused load left every buffer byte
    // untouched.
    std::memset(DataBuffer, 0x5A, 4096);
    const std::string path = WriteFile(c.name, c.text);
    Load(path);
    EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{c.withPath ? c.said + path : c.said});
    EXPECT_NE(FileWin, nullptr);
    EXPECT_EQ(PldFileW, nullptr);
    EXPECT_EQ(MainForm->FileName, kept);
    for (int n = 0; n < 4096; ++n) ASSERT_EQ(DataBuffer[n], 0x5A) << n;
  }
}

// A map with more fuses than the window's device is saved whole: its QF,
// every fuse and a checksum over them, and no device line of a smaller part.
TEST_F(PldFileTest, SaveWritesEveryFuseTheWindowHolds) {
  struct Case {
    const char* name;
    std::string text;
    long count;
    long lastOne;
  };
  std::string big = "x*QF6432*L0000 ";
  // Every third fuse is '1', so the last one, 6431 (6431 % 3 == 2), is '1'.
  for (int n = 0; n < 6432; ++n) big += (n % 3 == 2) ? '1' : '0';
  big += "*";
  // past16v8 declares 2194 but lists fuse 2200, so the map held and saved runs to 2201 fuses.
  const std::vector<Case> cases = {
      {"map6432.jed", big, 6432, 6431},
      {"past16v8.jed", "GAL16V8*QF2194*L0000 1*L2200 1*", 2201, 2200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dialogs.Clear();
    Load(WriteFile(c.name, c.text));
    ASSERT_NE(PldFileW, nullptr);
    // The buffer after the load is the reference, since the save must write exactly what the
    // window holds.
    std::vector<unsigned char> held(DataBuffer, DataBuffer + c.count);
    const std::string out = appDir + "saved-" + c.name;
    Save(out);
    EXPECT_TRUE(dialogs.Texts().empty());
    const std::string text = ReadFile(out);
    const jedec::ReadResult r = jedec::Read(text, DataBufferSize);
    EXPECT_EQ(r.declaredCount, c.count);
    EXPECT_EQ(r.FuseChar(c.lastOne), held[static_cast<std::size_t>(c.lastOne)]);
    EXPECT_EQ(r.FuseChar(c.lastOne), '1');
    EXPECT_EQ(r.checksum, jedec::FuseChecksum(held.data(), c.count));
    EXPECT_EQ(text.find("GAL16V8"), std::string::npos);
    for (long n = 0; n < c.count; ++n) ASSERT_EQ(r.FuseChar(n), held[static_cast<std::size_t>(n)]) << n;
  }
}

// A save that cannot create its file, or cannot write all of it, says so.
TEST_F(PldFileTest, AFuseMapSaveThatFailsSaysSo) {
  Load(WriteFile("map.jed", "GAL16V8*QF2194*L0005 1*"));
  ASSERT_NE(PldFileW, nullptr);
  // A folder named like a .jed file cannot be created as a file, just as a path under a missing
  // folder cannot.
  std::filesystem::create_directories(appDir + "folder.jed");
  for (const std::string& path : {appDir + "missing/x.jed", appDir + "folder.jed"}) {
    dialogs.Clear();
    Save(path);
    EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{"Can not write file:\n" + path});
  }
  EXPECT_FALSE(PldFileW->SaveJedec("/dev/full"));  // created, but the bytes do not fit
}

// A folder chosen as a JEDEC file reads as one that cannot be opened.
TEST_F(PldFileTest, AFolderIsNoJedecFile) {
  MainForm->FileNew();
  // Loading a folder gives the open-failure text, keeps the hex window, and both loaders called
  // directly return false.
  std::filesystem::create_directories(appDir + "maps.jed");
  Load(appDir + "maps.jed");
  EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{"Can not open file:\n" + appDir + "maps.jed"});
  EXPECT_NE(FileWin, nullptr);
  EXPECT_FALSE(LoadJedIntoFuseWindow(appDir + "maps.jed"));
  EXPECT_FALSE(LoadJedIntoLargeWindow(appDir + "maps.jed"));
  EXPECT_NE(FileWin, nullptr);
}

}  // namespace
