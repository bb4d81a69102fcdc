/*
 * Drives the hex buffer window through the BufferWindowTest fixture, which supplies FileWin,
 * MainForm, the shared DataBuffer, scripted dialog answers, a beep counter and caret helpers. The
 * first test shows the start state: every byte 0xFF and last address 0xFFFF. Later tests type
 * digits into the page text, move the caret, and page by keys, toolbar buttons, the start-address
 * edit and the scroll bar. They run fill, range-sum and resize through InputHexDlg, push
 * out-of-range addresses to check clamping, and cover opening, closing and find/replace. The sum
 * shown in Edit2 is updated as bytes change, and most tests check it against a value worked out by
 * hand.
 */
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScrollBar>

#include "buffer/BufferTestSupport.h"
#include "buffer/DataBuffer.h"
#include "support/ParamName.h"

namespace {

using test::BufferWindowTest;

// One untouched line of 0xFF bytes: sixteen "ff " groups (48 chars), then sixteen dots, because
// 0xFF has no printable character.
const QString kFfLine = QString("ff ").repeated(16) + QString(".").repeated(16);

// 0x10000 bytes of 0xFF sum to 0xFF0000, which Edit2 shows in an 8-wide hex field. The caret
// starts on column 9, the first hex digit of byte 0.
TEST_F(BufferWindowTest, NewBufferShowsSixteenLinesOfFfAndTheSumOfSixtyFourKilobytes) {
  const QStringList lines = FileWin->PageText().split('\n');
  ASSERT_EQ(lines.size(), 16);
  // The address is right-aligned hex in six columns followed by ":  ", so columns 0..8 hold the
  // address and the digits start at column 9.
  EXPECT_EQ(lines[0], "     0:  " + kFfLine);
  EXPECT_EQ(lines[1], "    10:  " + kFfLine);
  EXPECT_EQ(lines[15], "    f0:  " + kFfLine);
  // Each line is 9 address columns, 48 hex columns and 16 character columns, 73 in all.
  for (const QString& l : lines) EXPECT_EQ(l.size(), 73);
  EXPECT_EQ(FileWin->Edit2->text(), "  ff0000");
  EXPECT_EQ(FileWin->Sum, 0xff0000u);
  EXPECT_EQ(FileWin->Edit3->text(), "0");
  EXPECT_EQ(FileWin->LastAddress, 0xFFFF);
  EXPECT_EQ(FileWin->windowTitle(), "noname.bin");
  EXPECT_EQ(MainForm->FileName, "noname.bin");
  EXPECT_EQ(FileWin->CaretColumn, 9);
  EXPECT_EQ(FileWin->CaretLine, 0);
}

TEST_F(BufferWindowTest, PageShowsHexAndCharactersOfTheBytes) {
  // The bytes sit on both sides of the printable range. Only 0x21..0x7E show as themselves; 0x20,
  // 0x0A and 0x10 show as dots, as do 0x00, 0x7F, 0x80 and 0xFF.
  const unsigned char bytes[16] = {0x00, 0x20, 0x21, 0x41, 0x7e, 0x7f, 0x80, 0xff,
                                   0x30, 0x31, 0x0a, 0x5a, 0x61, 0x7a, 0x2e, 0x10};
  std::memcpy(DataBuffer + 0x12340, bytes, 16);
  FileWin->SetViewStart(0x12345);  // rounded down to 16
  FileWin->ShowBuffer();
  EXPECT_EQ(FileWin->ViewStart, 0x12340);
  // 0x7F (DEL) shows as the other non-printing bytes, not as a box.
  EXPECT_EQ(Line(0).toStdString(), " 12340:  00 20 21 41 7e 7f 80 ff 30 31 0a 5a 61 7a 2e 10 ..!A~...01.Zaz..");
  EXPECT_EQ(FileWin->Edit3->text(), "12340");
}

// One vertical scroll bar, the one that moves over the whole buffer.
TEST_F(BufferWindowTest, ShowsOneVerticalScrollBar) {
  FileWin->resize(600, 300);
  FileWin->show();
  FileWin->ShowBuffer();
  QApplication::processEvents();
  std::vector<QScrollBar*> shown;
  for (QScrollBar* bar : FileWin->findChildren<QScrollBar*>())
    if (bar->orientation() == Qt::Vertical && bar->isVisibleTo(FileWin)) shown.push_back(bar);
  EXPECT_EQ(shown, std::vector<QScrollBar*>{FileWin->ScrollBar1});
}

// Column 9 is the high digit of byte 0, so 'a' turns 0xFF into 0xAF. The digit shows as 'A' and,
// like byte 0's character at column 57 (9+48), is drawn red. The caret steps to column 10, the low
// digit.
TEST_F(BufferWindowTest, TypingAOverTheFirstDigitStoresAfAndShowsTheAInRed) {
  Caret(0, 9);
  FileWin->RichEdit1KeyPress('a');
  EXPECT_EQ(DataBuffer[0], 0xAF);
  EXPECT_EQ(Line(0).left(12), "     0:  Af ");
  EXPECT_EQ(Line(0)[57], '.');
  EXPECT_EQ(ColorAt(0, 9), QColor(Qt::red));
  EXPECT_EQ(ColorAt(0, 57), QColor(Qt::red));
  EXPECT_NE(ColorAt(0, 10), QColor(Qt::red));
  EXPECT_EQ(FileWin->CaretColumn, 10);
  // The second digit completes the byte; its character shows.
  FileWin->RichEdit1KeyPress('1');
  EXPECT_EQ(DataBuffer[0], 0xA1);
  EXPECT_EQ(Line(0)[57], '.');
  // Column 11 is the blank after byte 0. The key moves to column 12, byte 1, and sets its high
  // digit: 0xFF becomes 0x4F, shown as 'O' at column 58, and the caret ends on column 13.
  FileWin->RichEdit1KeyPress('4');  // on the blank: moves onto byte 1 first
  EXPECT_EQ(DataBuffer[1], 0x4F);
  EXPECT_EQ(Line(0)[58], 'O');
  EXPECT_EQ(FileWin->CaretColumn, 13);
  // The sum changes by each byte's difference: minus two 0xFF, plus 0xA1 and 0x4F.
  EXPECT_EQ(FileWin->Edit2->text(), QString::asprintf("%8x", 0xff0000 - 0xff - 0xff + 0xA1 + 0x4F));
}

TEST_F(BufferWindowTest, TypedKeysAreSeenThroughTheView) {
  FileWin->SetViewStart(0x200);
  FileWin->ShowBuffer();
  Caret(2, 9 + 3 * 5);
  QKeyEvent press(QEvent::KeyPress, Qt::Key_3, Qt::NoModifier, "3");
  QApplication::sendEvent(FileWin->RichEdit1, &press);
  EXPECT_EQ(DataBuffer[0x225], 0x3F);
}

// A caret column and a key that together must change neither the buffer nor the page.
struct NoEffectCase {
  int column;
  char key;
};
std::ostream& operator<<(std::ostream& os, const NoEffectCase& c) { return os << "'" << c.key << "' at column " << c.column; }

class TypingWithoutEffect : public BufferWindowTest, public ::testing::WithParamInterface<NoEffectCase> {};

TEST_P(TypingWithoutEffect, LeavesBufferAndPageAsTheyWere) {
  const QString before = FileWin->PageText();
  Caret(3, GetParam().column);
  FileWin->RichEdit1KeyPress(QChar(GetParam().key));
  EXPECT_EQ(FileWin->PageText(), before);
  for (int i = 0; i < 0x100; ++i) ASSERT_EQ(DataBuffer[i], 0xFF) << i;
}

// Columns 0..8 are the address, 56 is the blank after the last digit pair, and 57..72 are the
// characters, so digits typed there do nothing. Letters 'g', 'x' and a space are not hex, so they
// are ignored even on digit columns 9, 12 and 30.
INSTANTIATE_TEST_SUITE_P(AddressCharacterColumnsAndOtherKeys, TypingWithoutEffect,
                         ::testing::Values(NoEffectCase{0, '1'}, NoEffectCase{5, 'a'}, NoEffectCase{8, 'F'},
                                           NoEffectCase{56, '1'}, NoEffectCase{57, '1'}, NoEffectCase{64, 'b'},
                                           NoEffectCase{72, '0'}, NoEffectCase{9, 'g'}, NoEffectCase{12, ' '},
                                           NoEffectCase{30, 'x'}), test::ParamName());

// In the hex area a column c maps to byte (c-9)/3, so the blank at 11 still belongs to byte 0 and
// 56 to byte 15. Character column 57+i maps to byte i, and the address columns map to the line's
// first byte. Edit1 shows that address with a trailing space. Caret moves must not change the sum.
TEST_F(BufferWindowTest, CursorTracksTheByteUnderIt) {
  FileWin->SetViewStart(0x1000);
  FileWin->ShowBuffer();
  const QString sum = FileWin->Edit2->text();
  struct { int line, column; const char* shown; } cases[] = {
      {0, 9, "1000 "}, {0, 10, "1000 "}, {0, 11, "1000 "}, {0, 12, "1001 "}, {0, 56, "100f "},
      {2, 3, "1020 "}, {2, 57, "1020 "}, {2, 60, "1023 "}, {15, 72, "10ff "}};
  for (const auto& c : cases) {
    Caret(c.line, c.column);
    EXPECT_EQ(FileWin->Edit1->text(), c.shown) << c.line << ":" << c.column;
    EXPECT_EQ(FileWin->Edit2->text(), sum);
  }
}

// LastAddress and view start to set up, the key sent, and the view start expected afterwards.
struct PagingCase {
  int lastAddress;
  int viewStart;
  int key;
  int expected;
};
// Prints the numbers in hex to match the addresses in the cases.
std::ostream& operator<<(std::ostream& os, const PagingCase& c) {
  return os << std::hex << "last " << c.lastAddress << " view " << c.viewStart << " key " << c.key;
}

class Paging : public BufferWindowTest, public ::testing::WithParamInterface<PagingCase> {};

TEST_P(Paging, KeysMoveThePageWithinTheContent) {
  const PagingCase c = GetParam();
  FileWin->SetLastAddress(c.lastAddress);
  FileWin->SetViewStart(c.viewStart);
  FileWin->ShowBuffer();
  QKeyEvent press(QEvent::KeyPress, c.key, Qt::NoModifier);
  QApplication::sendEvent(FileWin->RichEdit1, &press);
  EXPECT_EQ(FileWin->ViewStart, c.expected);
  EXPECT_EQ(FileWin->Edit3->text(), QString::number(c.expected, 16));
}

// PageDown moves 0x100 only while the new start stays below the last address: with last 0x100 it
// stays at 0, with 0x101 it moves. PageUp stops at 0. End goes to (last - 0xFF) rounded down to
// 16, for example 0x1234-0xFF = 0x1135 becomes 0x1130, and 0 when that is negative. For huge last
// addresses End and PageDown stop at MaxViewStart.
INSTANTIATE_TEST_SUITE_P(
    Edges, Paging,
    ::testing::Values(PagingCase{0xFFFF, 0, Qt::Key_PageDown, 0x100}, PagingCase{0xFFFF, 0xFF00, Qt::Key_PageDown, 0xFF00},
                      PagingCase{0x100, 0, Qt::Key_PageDown, 0}, PagingCase{0x101, 0, Qt::Key_PageDown, 0x100},
                      PagingCase{0xFFFF, 0, Qt::Key_PageUp, 0}, PagingCase{0xFFFF, 0x100, Qt::Key_PageUp, 0},
                      PagingCase{0xFFFF, 0x120, Qt::Key_PageUp, 0x20}, PagingCase{0xFFFF, 0x4560, Qt::Key_Home, 0},
                      PagingCase{0xFFFF, 0, Qt::Key_End, 0xFF00}, PagingCase{0x1234, 0, Qt::Key_End, 0x1130},
                      PagingCase{0x10, 0, Qt::Key_End, 0}, PagingCase{0x800001, 0, Qt::Key_End, MaxViewStart},
                      PagingCase{0x800001, MaxViewStart, Qt::Key_PageDown, MaxViewStart}), test::ParamName());

// SpeedButton8 pages forward under the same rule as PageDown, and SpeedButton10 pages back. The
// third back press stays at 0.
TEST_F(BufferWindowTest, MainWindowButtonsPageForwardAndBack) {
  FileWin->SetLastAddress(0x2FF);
  FileWin->ShowBuffer();
  MainForm->SpeedButton8Click();
  EXPECT_EQ(FileWin->ViewStart, 0x100);
  MainForm->SpeedButton8Click();
  EXPECT_EQ(FileWin->ViewStart, 0x200);
  MainForm->SpeedButton8Click();  // 0x300 is not below 0x2FF
  EXPECT_EQ(FileWin->ViewStart, 0x200);
  MainForm->SpeedButton10Click();
  MainForm->SpeedButton10Click();
  MainForm->SpeedButton10Click();
  EXPECT_EQ(FileWin->ViewStart, 0);
  EXPECT_EQ(Line(0).left(9), "     0:  ");
}

// The edit is read as hex and rounded down to 16: 0x1234 becomes 0x1230. Text that is not hex
// leaves the page where it was.
TEST_F(BufferWindowTest, StartAddressEditMovesThePage) {
  FileWin->Edit3->setText("1234");
  FileWin->Edit3Exit();
  EXPECT_EQ(FileWin->ViewStart, 0x1230);
  EXPECT_EQ(Line(0).left(9), "  1230:  ");
  FileWin->Edit3->setText("zz");  // nothing read: the page stays
  FileWin->Edit3Exit();
  EXPECT_EQ(FileWin->ViewStart, 0x1230);
}

// The scroll bar counts pages of 0x100: its maximum is 0x12345 >> 8 = 0x123, and value 0x45 shows
// the page at 0x4500.
TEST_F(BufferWindowTest, ScrollBarFollowsLastAddressAndMovesThePage) {
  FileWin->SetLastAddress(0x12345);
  FileWin->ShowBuffer();
  EXPECT_EQ(FileWin->ScrollBar1->maximum(), 0x123);
  FileWin->ScrollBar1->setValue(0x45);
  EXPECT_EQ(FileWin->ViewStart, 0x4500);
  EXPECT_EQ(Line(0).left(9), "  4500:  ");
  EXPECT_EQ(FileWin->ScrollBar1->value(), 0x45);
}

// While the slider is held, the view start and Edit3 follow at once and Edit3 turns yellow, but
// the page text is redrawn only when the slider is released, when Edit3 turns white again.
TEST_F(BufferWindowTest, DraggingTheScrollBarRedrawsWhenTheDragEnds) {
  FileWin->SetLastAddress(0x12345);
  FileWin->ShowBuffer();
  FileWin->ScrollBar1->setSliderDown(true);
  FileWin->ScrollBar1->setValue(0x5);
  EXPECT_EQ(FileWin->ViewStart, 0x500);
  EXPECT_EQ(FileWin->Edit3->text(), "500");
  EXPECT_EQ(FileWin->Edit3->palette().color(QPalette::Base), QColor(Qt::yellow));
  EXPECT_EQ(Line(0).left(9), "     0:  ");  // not yet redrawn
  FileWin->ScrollBar1->setSliderDown(false);
  EXPECT_EQ(Line(0).left(9), "   500:  ");
  EXPECT_EQ(FileWin->Edit3->palette().color(QPalette::Base), QColor(Qt::white));
}

// AnswerFill scripts the InputHexDlg answers as start, end and value. The array records which of
// its three edits were enabled. Fill covers 0x10..0x1F inclusive, sixteen bytes of 0x55 shown as
// 'U', and the sum loses 16*0xFF and gains 16*0x55.
TEST_F(BufferWindowTest, FillTenToOneFWithFiftyFive) {
  AnswerFill("10", "1F", "55");
  FileWin->FillClick();
  EXPECT_EQ(enabled, (std::array<bool, 3>{true, true, true}));
  EXPECT_EQ(DataBuffer[0x0F], 0xFF);
  for (int i = 0x10; i <= 0x1F; ++i) EXPECT_EQ(DataBuffer[i], 0x55) << i;
  EXPECT_EQ(DataBuffer[0x20], 0xFF);
  EXPECT_EQ(Line(1), "    10:  " + QString("55 ").repeated(16) + QString("U").repeated(16));
  EXPECT_EQ(FileWin->Edit2->text(), QString::asprintf("%8x", 0xff0000 - 16 * 0xff + 16 * 0x55));
}

// The first fill is answered No, and the second has start 0x20 after end 0x1F. Neither may touch
// any of the first megabyte.
TEST_F(BufferWindowTest, FillAnsweredNoOrBackwardsChangesNothing) {
  AnswerFill("10", "1F", "55", false);
  MainForm->MainFillClick();
  AnswerFill("20", "1F", "55");
  MainForm->MainFillClick();
  for (int i = 0; i < 0x100000; ++i) ASSERT_EQ(DataBuffer[i], 0xFF) << i;
}

// Empty answers keep the dialog's previous texts, so the range sum covers 0x10..0x1F just filled:
// 16*0x55 = 0x550. The sum enables start and end but not the value edit.
TEST_F(BufferWindowTest, FillDialogKeepsItsTextsBetweenUses) {
  AnswerFill("10", "1F", "55");
  FileWin->FillClick();
  AnswerFill("", "", "");
  FileWin->Checksumbyanyaddr1Click();
  EXPECT_EQ(enabled, (std::array<bool, 3>{true, true, false}));
  EXPECT_EQ(dialogs.LastText(), "Sum=00000550");
}

// A range of 0..0 sums the single byte 0xFF.
TEST_F(BufferWindowTest, RangeSumOfByteZero) {
  AnswerFill("0", "0", "");
  FileWin->Checksumbyanyaddr1Click();
  EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{"Sum=000000ff"});
}

// Resizing enables only the end edit. It sets LastAddress to 0x1FF, but Edit2 keeps the old sum
// until the next ShowBuffer, which sums 0x200 bytes of 0xFF.
TEST_F(BufferWindowTest, ChangeBufferSizeSetsLastAddressForTheNextRedraw) {
  AnswerFill("", "1ff", "");
  MainForm->N11Click();
  EXPECT_EQ(enabled, (std::array<bool, 3>{false, true, false}));
  EXPECT_EQ(FileWin->LastAddress, 0x1FF);
  EXPECT_EQ(FileWin->Edit2->text(), "  ff0000");  // not redrawn yet
  FileWin->ShowBuffer();
  EXPECT_EQ(FileWin->Edit2->text(), QString::asprintf("%8x", 0x200 * 0xff));
}

// The sum a caret move shows is kept between moves; it must still follow the
// range and the bytes typed since.
TEST_F(BufferWindowTest, ACaretMoveShowsTheSumOfTheRangeAndBytesAsTheyAreNow) {
  Caret(0, 20);
  EXPECT_EQ(FileWin->Edit2->text(), "  ff0000");
  AnswerFill("", "1ff", "");
  MainForm->N11Click();
  Caret(1, 12);
  EXPECT_EQ(FileWin->Edit2->text(), QString::asprintf("%8x", 0x200 * 0xff));
  FileWin->RichEdit1KeyPress('0');
  FileWin->RichEdit1KeyPress('0');
  Caret(3, 30);
  EXPECT_EQ(FileWin->Edit2->text(), QString::asprintf("%8x", 0x1ff * 0xff));
  EXPECT_EQ(FileWin->Sum, 0x1ffu * 0xff);
}

// Whatever is typed, nothing outside DataBuffer is read or written.
TEST_F(BufferWindowTest, HugeAndNegativeAddressesAreHeldInsideTheBuffer) {
  // An end of 0xFFFFFFFF is clamped to 0x800001 and the start 0x7FFFF0 is kept, so 0x7FFFEF just
  // below it keeps 0xFF.
  AnswerFill("7ffff0", "ffffffff", "12");
  FileWin->FillClick();
  EXPECT_EQ(InputHexDlg->EndAddress, 0x800001);
  EXPECT_EQ(DataBuffer[0x7FFFEF], 0xFF);
  EXPECT_EQ(DataBuffer[0x800001], 0x12);

  // A start far past the buffer is clamped to 0x800001, so only that last byte is filled.
  AnswerFill("123456789abc", "fffffffffffffffffffff", "34");
  FileWin->FillClick();
  EXPECT_EQ(InputHexDlg->StartAddress, 0x800001);
  EXPECT_EQ(DataBuffer[0x800001], 0x34);

  // A negative start is clamped to 0, so bytes 0..3 are filled and byte 4 is not.
  AnswerFill("-10", "3", "56");
  FileWin->FillClick();
  EXPECT_EQ(InputHexDlg->StartAddress, 0);
  for (int i = 0; i <= 3; ++i) EXPECT_EQ(DataBuffer[i], 0x56);
  EXPECT_EQ(DataBuffer[4], 0xFF);

  // The expected value adds every byte up to DataBufferSize, the same range the clamped end gives.
  AnswerFill("0", "ffffffff", "");
  FileWin->Checksumbyanyaddr1Click();
  std::uint32_t whole = 0;
  for (int i = 0; i < DataBufferSize; ++i) whole += DataBuffer[i];
  EXPECT_EQ(dialogs.LastText(), QString::asprintf("Sum=%08x", whole).toStdString());

  // MaxAddrClick clamps the typed last address into 0..0x800001, and the next redraw sums the
  // whole buffer.
  AnswerFill("", "fffffffff", "");
  FileWin->MaxAddrClick();
  EXPECT_EQ(FileWin->LastAddress, 0x800001);
  FileWin->ShowBuffer();
  EXPECT_EQ(FileWin->Sum, whole);
  AnswerFill("", "-1", "");
  FileWin->MaxAddrClick();
  EXPECT_EQ(FileWin->LastAddress, 0);

  // SetLastAddress applies the same clamp to 2^40 and to -7.
  FileWin->SetLastAddress(1LL << 40);
  EXPECT_EQ(FileWin->LastAddress, 0x800001);
  FileWin->SetLastAddress(-7);
  EXPECT_EQ(FileWin->LastAddress, 0);
  FileWin->SetLastAddress(0x800001);

  for (const char* typed : {"ffffffff", "800001", "7fffff", "fffffffffffffffff"}) {
    FileWin->Edit3->setText(typed);
    FileWin->Edit3Exit();
    EXPECT_EQ(FileWin->ViewStart, MaxViewStart) << typed;
    EXPECT_EQ(Line(15).left(9), "7ffff0:  ") << typed;
  }
  FileWin->Edit3->setText("-100");
  FileWin->Edit3Exit();
  EXPECT_EQ(FileWin->ViewStart, 0);

  FileWin->ScrollBar1->setValue(FileWin->ScrollBar1->maximum());
  EXPECT_EQ(FileWin->ViewStart, MaxViewStart);
  // Typing on the last line of the last page stays inside the buffer.
  const unsigned char old = DataBuffer[0x7FFFFF];
  // Column 54 is 9+3*15, the high digit of byte 15, so on the last page this is byte 0x7FFFFF.
  // Only its high digit changes.
  Caret(15, 54);
  FileWin->RichEdit1KeyPress('7');
  EXPECT_EQ(FileWin->CursorAddress, 0x7FFFFF);
  EXPECT_EQ(DataBuffer[0x7FFFFF], 0x70 | (old & 0x0F));
}

// FileNew with a window already open reuses it and keeps the data and the last address.
// Newfiloe1Click keeps the same window but refills the buffer with 0xFF, resets the last address
// to 0xFFFF and the name to noname.bin, and redraws.
TEST_F(BufferWindowTest, FileNewKeepsTheDataAndNewResetsIt) {
  DataBuffer[5] = 0x12;
  DataBuffer[0x7FFFFF] = 0x34;
  FileWin->SetLastAddress(0x1234);
  TFileWin* const first = FileWin;
  MainForm->FileNew();
  EXPECT_EQ(FileWin, first);
  EXPECT_EQ(DataBuffer[5], 0x12);
  EXPECT_EQ(FileWin->LastAddress, 0x1234);

  MainForm->FileName = "other.bin";
  MainForm->Newfiloe1Click();
  EXPECT_EQ(FileWin, first);
  EXPECT_EQ(DataBuffer[5], 0xFF);
  EXPECT_EQ(DataBuffer[0x7FFFFF], 0xFF);
  EXPECT_EQ(FileWin->LastAddress, 0xFFFF);
  EXPECT_EQ(MainForm->FileName, "noname.bin");
  EXPECT_EQ(FileWin->Edit2->text(), "  ff0000");
  EXPECT_EQ(Line(0), "     0:  " + kFfLine);
}

// Counts calls of the extra closer registered below, to see that closing windows runs it.
int otherKindsClosed = 0;

// CloseBufferWindows destroys the window and runs the registered closers. FileNew with no window
// runs them again before making a fresh window over a buffer of 0xFF.
TEST_F(BufferWindowTest, CloseBufferWindowsDestroysItAndFileNewMakesAFreshOne) {
  otherKindsClosed = 0;
  AddBufferWindowCloser([] { ++otherKindsClosed; });
  DataBuffer[5] = 0x12;
  CloseBufferWindows();
  EXPECT_EQ(FileWin, nullptr);
  EXPECT_EQ(otherKindsClosed, 1);
  EXPECT_TRUE(MainForm->ClientArea->subWindowList().isEmpty());
  MainForm->FileNew();
  ASSERT_NE(FileWin, nullptr);
  EXPECT_EQ(DataBuffer[5], 0xFF);
  EXPECT_EQ(MainForm->ClientArea->subWindowList().size(), 1);
  EXPECT_EQ(otherKindsClosed, 2);
}

// Closing the MDI frame only minimises it; FileWin stays set, and FileWin1Click brings the frame
// back.
TEST_F(BufferWindowTest, CloseBoxOnlyPutsTheWindowAside) {
  auto* frame = qobject_cast<QMdiSubWindow*>(FileWin->parentWidget());
  ASSERT_NE(frame, nullptr);
  frame->close();
  ASSERT_NE(FileWin, nullptr);
  EXPECT_TRUE(frame->isMinimized());
  MainForm->FileWin1Click();
  EXPECT_FALSE(frame->isMinimized());
}

// With FileWin null, each main-window forwarder must return without opening a dialog or creating a
// window.
TEST_F(BufferWindowTest, WithoutABufferWindowTheMainWindowForwardersDoNothing) {
  CloseBufferWindows();
  MainForm->MainFillClick();  // no dialog: the fixture fails any unscripted one
  MainForm->N11Click();
  MainForm->SpeedButton8Click();
  MainForm->SpeedButton10Click();
  EXPECT_EQ(FileWin, nullptr);
}

// --- find and replace in the page -------------------------------------------------

TEST_F(BufferWindowTest, FindSelectsTheNextMatchAndSaysWhenThereIsNone) {
  DataBuffer[0x21] = 0x12;
  DataBuffer[0x22] = 0x34;
  FileWin->ShowBuffer();
  MainForm->FindDialog1->FindEdit->setText("12 34");
  MainForm->OnFind();
  QTextCursor c = FileWin->RichEdit1->textCursor();
  EXPECT_EQ(c.selectedText(), "12 34");
  EXPECT_EQ(c.selectionStart(), 2 * 74 + 9 + 3);
  // Finding again past the only match shows the message, puts the cursor back to 0 and beeps once.
  MainForm->S2Click();  // no second match
  EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{"Can't find!"});
  EXPECT_EQ(FileWin->RichEdit1->textCursor().position(), 0);
  EXPECT_EQ(clock.beeps, 1);

  // The page shows lowercase digits, so "FF" matches nothing.
  MainForm->FindDialog1->FindEdit->setText("FF");  // letter case counts
  MainForm->OnFind();
  EXPECT_EQ(dialogs.LastText(), "Can't find!");
}

TEST_F(BufferWindowTest, ReplaceFindLeavesTheCursorWhenNothingIsFound) {
  Caret(4, 30);
  MainForm->ReplaceDialog1->FindEdit->setText("zz");
  MainForm->OnRePlaceFind();
  EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{"Can not find!"});
  EXPECT_EQ(FileWin->CaretLine, 4);
  EXPECT_EQ(FileWin->CaretColumn, 30);
  EXPECT_EQ(clock.beeps, 1);
}

// Each find steps to the next "ff" pair, so the second one is on byte 1. Replace writes "12" there
// and shows no message, and byte 0 keeps 0xFF.
TEST_F(BufferWindowTest, ReplaceStoresTheTwoDigitsAtTheCursorByte) {
  MainForm->ReplaceDialog1->FindEdit->setText("ff");
  MainForm->ReplaceDialog1->ReplaceEdit->setText("12");
  MainForm->OnRePlaceFind();
  MainForm->OnRePlaceFind();  // second byte of the page
  MainForm->OnRePlace();
  EXPECT_TRUE(dialogs.Texts().empty());
  EXPECT_EQ(DataBuffer[0], 0xFF);
  EXPECT_EQ(DataBuffer[1], 0x12);
  EXPECT_EQ(Line(0).mid(9, 6), "ff 12 ");
}

// Replace text, caret column and the single message that must appear with nothing changed.
struct ReplaceRefusal {
  const char* with;
  int column;
  const char* message;
};
std::ostream& operator<<(std::ostream& os, const ReplaceRefusal& r) { return os << "'" << r.with << "' at " << r.column; }

class ReplaceRefused : public BufferWindowTest, public ::testing::WithParamInterface<ReplaceRefusal> {};

TEST_P(ReplaceRefused, ShowsItsMessageAndLeavesTheBuffer) {
  Caret(0, GetParam().column);
  MainForm->ReplaceDialog1->ReplaceEdit->setText(GetParam().with);
  const QString before = FileWin->PageText();
  MainForm->OnRePlace();
  EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{GetParam().message});
  EXPECT_EQ(FileWin->PageText(), before);
  for (int i = 0; i < 0x100; ++i) ASSERT_EQ(DataBuffer[i], 0xFF);
}

// Text of any length but two is refused for length at column 11. With two characters, caret
// columns 9, 3 and 57 are refused, and so is text that is not two hex digits such as "zz" or "-1".
INSTANTIATE_TEST_SUITE_P(Cases, ReplaceRefused,
                         ::testing::Values(ReplaceRefusal{"1", 11, "Must be 2 char"},
                                           ReplaceRefusal{"123", 11, "Must be 2 char"},
                                           ReplaceRefusal{"", 11, "Must be 2 char"},
                                           ReplaceRefusal{"12", 9, "Can not replace!"},
                                           ReplaceRefusal{"12", 3, "Can not replace!"},
                                           ReplaceRefusal{"12", 57, "Can not replace!"},
                                           ReplaceRefusal{"zz", 11, "Can not replace!"},
                                           ReplaceRefusal{"-1", 11, "Can not replace!"}), test::ParamName());

// --- the shared helpers --------------------------------------------------------------

TEST(BufferSum, HeldInsideTheBuffer) {
  // BufferSum takes data, size, and an inclusive first and last. Both ends are held to 0..size-1,
  // and a range that runs backwards sums to 0.
  std::vector<unsigned char> data(100, 1);
  EXPECT_EQ(BufferSum(data.data(), 100, 0, 99), 100u);
  EXPECT_EQ(BufferSum(data.data(), 100, -50, 1000), 100u);
  EXPECT_EQ(BufferSum(data.data(), 100, 10, 9), 0u);
  EXPECT_EQ(BufferSum(data.data(), 100, 99, 99), 1u);
}

}  // namespace

namespace {

TEST(BufferSum, MatchesBytewiseAdditionAtEveryAlignmentAndLength) {
  std::vector<unsigned char> data(5000);
  // Bytes vary with the index, so a sum that skips or doubles bytes at a block edge differs from
  // the byte-by-byte total.
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<unsigned char>(255 - (i * 31) % 7);
  for (long long first : {0, 1, 3, 7, 8, 9}) {
    // Starts on and just off 8-byte boundaries, paired with ends near 8 and 1024-byte edges, test
    // every way a range can start and end.
    for (long long last : {first, first + 6, first + 7, first + 8, 1030LL, 1031LL, 2055LL, 4999LL}) {
      std::uint32_t expected = 0;
      for (long long i = first; i <= last; ++i) expected += data[i];
      EXPECT_EQ(BufferSum(data.data(), 5000, first, last), expected) << first << ".." << last;
    }
  }
  // 0x800002 bytes of 0xFF sum to 0x7F8001FE, which still fits in 32 bits.
  std::vector<unsigned char> ff(0x800002, 0xFF);
  EXPECT_EQ(BufferSum(ff.data(), 0x800002, 0, 0x800001), 0x800002u * 0xFFu);
}

}  // namespace
