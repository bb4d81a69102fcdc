/*
 * Tests the Setting1 window: its starting fields, how StampSerial writes a serial number and a
 * date text into DataBuffer, and when it refuses to write anything. The fixture fixes the time
 * zone and locale and creates the production windows, so the fake clock's start reads as
 * "14/11/2023 22:13:20". Table cases set fields through a setup function, fill the target bytes
 * with 0xAA, call StampSerial, and compare the bytes, the Data field and the dialog texts. Further
 * tests cover locale date formats, the timer, the OK button, modal opening and StrToInt parsing.
 */
#include <QCheckBox>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <cstdlib>
#include <ctime>
#include <functional>

#include "buffer/DataBuffer.h"
#include "support/Fixture.h"
#include "support/ModalScript.h"
#include "tools/Counter.h"
#include "tools/Setting1.h"
#include "support/ParamName.h"

namespace {

using Bytes = std::vector<int>;

// Copies count bytes from address on so a whole range compares in one EXPECT_EQ. The caller must
// keep address + count inside DataBuffer, because nothing here checks it.
Bytes At(int address, int count) {
  Bytes out;
  for (int i = 0; i < count; ++i) out.push_back(DataBuffer[address + i]);
  return out;
}

class Setting1Test : public test::BurnixTest {
 protected:
  void SetUp() override {
    BurnixTest::SetUp();
    // UTC and a fixed UK locale make a given wall time always format as dd/MM/yyyy HH:mm:ss. They
    // are set before CreateProductionWindows so the time the new window shows follows them too.
    setenv("TZ", "UTC", 1);
    tzset();
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    CreateProductionWindows();
    // Setting1 is the window CreateProductionWindows made; s is only a shorter handle to it.
    s = Setting1;
  }
  TSetting1* s = nullptr;
};

TEST_F(Setting1Test, StartsWithTheDefaults) {
  EXPECT_EQ(s->windowTitle().toStdString(), "Setting1");
  ASSERT_EQ(s->PageControl1->count(), 3);
  EXPECT_EQ(s->PageControl1->tabText(0).toStdString(), "Increment");
  EXPECT_EQ(s->PageControl1->tabText(1).toStdString(), "Date");
  EXPECT_EQ(s->PageControl1->tabText(2).toStdString(), "Other");
  EXPECT_FALSE(s->CheckBox1->isChecked());
  // The stamp cases bear out these fields: Edit1 is the serial address in hex, Edit5 the length in
  // bytes, Edit2 the data, Edit6 the step, CheckBox6 low byte first, and Edit4 the date address.
  EXPECT_EQ(s->Edit1->text().toStdString(), "0fff");
  EXPECT_EQ(s->Edit5->text().toStdString(), "2");
  EXPECT_EQ(s->Edit2->text().toStdString(), "0");
  EXPECT_EQ(s->Edit6->text().toStdString(), "1");
  EXPECT_TRUE(s->CheckBox6->isChecked());
  EXPECT_FALSE(s->CheckBox2->isChecked());
  EXPECT_EQ(s->Edit4->text().toStdString(), "0fe0");
  EXPECT_EQ(s->Edit3->text().toStdString(), "14/11/2023 22:13:20");  // the fake clock's start
  EXPECT_FALSE(s->CheckBox3->isChecked());
  EXPECT_EQ(s->CheckBox3->text().toStdString(), "Auto run");
  EXPECT_TRUE(s->CheckBox4->isChecked());
  EXPECT_EQ(s->CheckBox4->text().toStdString(), "Detect pin status");
  EXPECT_TRUE(s->CheckBox5->isChecked());
  EXPECT_EQ(s->RadioGroup1->ItemIndex(), TSetting1::FormatHex);
  EXPECT_TRUE(s->Timer1->isActive());
  EXPECT_EQ(s->Timer1->interval(), 1000);
}

// --- serial stamps --------------------------------------------------------------

struct StampCase {
  const char* what;
  std::function<void(TSetting1&)> setup;
  // Passed to StampSerial; 0 writes the current data unchanged, and 1 adds one step first.
  int advance;
  int address;
  Bytes bytes;
  const char* data;  // "Data" afterwards
  // Dialog texts expected, in order; empty when nothing is shown.
  std::vector<std::string> texts;
};
std::ostream& operator<<(std::ostream& os, const StampCase& c) { return os << c.what; }

class StampTest : public Setting1Test, public ::testing::WithParamInterface<StampCase> {};

TEST_P(StampTest, WritesTheSerial) {
  const auto& c = GetParam();
  s->CheckBox1->setChecked(true);
  c.setup(*s);
  // Two guard bytes past the expected length are set to 0xAA so that an overlong write would show
  // up in the check below.
  std::memset(DataBuffer + c.address, 0xAA, c.bytes.size() + 2);
  s->StampSerial(c.advance);
  EXPECT_EQ(At(c.address, static_cast<int>(c.bytes.size())), c.bytes);
  EXPECT_EQ(DataBuffer[c.address + c.bytes.size()], 0xAA);  // nothing beyond the length
  EXPECT_EQ(s->Edit2->text().toStdString(), c.data);
  EXPECT_EQ(dialogs.Texts(), c.texts);
}

// Worked example: "hex data" reads "1f", adds the step of 1 and writes 0x20 low byte first, and
// Data then shows "20". The value written is the one after the increment.
INSTANTIATE_TEST_SUITE_P(
    Table, StampTest,
    ::testing::Values(
        StampCase{"OK with the defaults", [](TSetting1&) {}, 0, 0xFFF, {0x00, 0x00}, "0", {}},
        StampCase{"good chip", [](TSetting1&) {}, 1, 0xFFF, {0x01, 0x00}, "1", {}},
        StampCase{"high byte first", [](TSetting1& w) { w.CheckBox6->setChecked(false); }, 1, 0xFFF, {0x00, 0x01},
                  "1", {}},
        StampCase{"hex data", [](TSetting1& w) { w.Edit2->setText("1f"); }, 1, 0xFFF, {0x20, 0x00}, "20", {}},
        StampCase{"binary reads and writes decimal",
                  [](TSetting1& w) {
                    // In binary format the address and data fields are read as decimal, so 19 + 1
                    // = 20 is written as 0x14 and shown as "20".
                    w.RadioGroup1->SetItemIndex(TSetting1::FormatBinary);
                    w.Edit1->setText("4095");
                    w.Edit2->setText("19");
                  },
                  1, 0xFFF, {0x14, 0x00}, "20", {}},
        StampCase{"float reads decimal too",
                  [](TSetting1& w) {
                    w.RadioGroup1->SetItemIndex(TSetting1::FormatFloat);
                    // Decimal 16, not hex, so the bytes land at address 16.
                    w.Edit1->setText("16");
                    w.Edit2->setText("255");
                  },
                  1, 16, {0x00, 0x01}, "256", {}},
        StampCase{"length 5",
                  [](TSetting1& w) {
                    w.Edit5->setText("5");
                    // With five bytes, low byte first, the four bytes of 0x12345678 come first and
                    // the fifth byte is 0 from the sign.
                    w.Edit2->setText("12345678");
                  },
                  0, 0xFFF, {0x78, 0x56, 0x34, 0x12, 0x00}, "12345678", {}},
        StampCase{"length 5 high byte first",
                  [](TSetting1& w) {
                    w.Edit5->setText("5");
                    w.Edit2->setText("12345678");
                    w.CheckBox6->setChecked(false);
                  },
                  0, 0xFFF, {0x00, 0x12, 0x34, 0x56, 0x78}, "12345678", {}},
        StampCase{"negative serial fills with the sign",
                  [](TSetting1& w) {
                    w.Edit5->setText("6");
                    // fffffffe is -2 as a 32-bit int; adding 1 gives -1, so all six bytes fill
                    // with 0xFF.
                    w.Edit2->setText("fffffffe");
                  },
                  1, 0xFFF, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, "ffffffff", {}},
        StampCase{"serial wraps like a 32-bit int",
                  [](TSetting1& w) {
                    w.Edit5->setText("5");
                    // 0x7FFFFFFF + 1 wraps to 0x80000000, which is negative, so the fifth byte is
                    // the 0xFF sign fill.
                    w.Edit2->setText("7fffffff");
                  },
                  1, 0xFFF, {0x00, 0x00, 0x00, 0x80, 0xFF}, "80000000", {}},
        StampCase{"step of 10", [](TSetting1& w) { w.Edit6->setText("10"); }, 1, 0xFFF, {0x0A, 0x00}, "a", {}},
        StampCase{"address 0 warns and writes",
                  [](TSetting1& w) { w.Edit1->setText("0"); }, 1, 0, {0x01, 0x00}, "1", {"Address=0000?"}},
        StampCase{"last bytes of the buffer", [](TSetting1& w) { w.Edit1->setText("7ffffe"); }, 0, 0x7FFFFE,
                  {0x00, 0x00}, "0", {}},
        StampCase{"length 0 writes nothing", [](TSetting1& w) { w.Edit5->setText("0"); }, 1, 0xFFF, {}, "1", {}}), test::ParamName());

// A stamp that would not fit or does not parse writes nothing and keeps the serial.
struct RefusedCase {
  const char* what;
  std::function<void(TSetting1&)> setup;
  std::vector<std::string> texts;
};
std::ostream& operator<<(std::ostream& os, const RefusedCase& c) { return os << c.what; }

class StampRefusedTest : public Setting1Test, public ::testing::WithParamInterface<RefusedCase> {};

// Serial and date are both enabled, so a refused stamp must hold back both parts.
TEST_P(StampRefusedTest, WritesNothing) {
  const auto& c = GetParam();
  s->CheckBox1->setChecked(true);
  s->CheckBox2->setChecked(true);
  c.setup(*s);
  const QString before = s->Edit2->text();
  const QString timeBefore = s->Edit3->text();
  // Moving the clock on 60 s means any date write would change Edit3, which the test expects to
  // stay as it was.
  clock.Advance(60000);
  // The whole buffer is filled and scanned, so a write anywhere counts as a failure; the scan
  // stops at the first written byte to report just one.
  std::memset(DataBuffer, 0xAA, DataBufferSize);
  s->StampSerial(1);
  EXPECT_EQ(dialogs.Texts(), c.texts);
  EXPECT_EQ(s->Edit2->text(), before);
  EXPECT_EQ(s->Edit3->text(), timeBefore);
  for (int i = 0; i < DataBufferSize; ++i)
    if (DataBuffer[i] != 0xAA) {
      ADD_FAILURE() << "byte " << std::hex << i << " written";
      break;
    }
}

// The bounds come from the cases: two bytes fit at 0x7FFFFE, but four bytes at 0x7FFFFF do not,
// and a 16-byte date at 0x7FFFF8 runs past the end. An address above 32 bits is refused instead of
// being cut down to 0xFFF. A bad date alone also stops the serial from being written.
INSTANTIATE_TEST_SUITE_P(
    Table, StampRefusedTest,
    ::testing::Values(
        RefusedCase{"length not a number", [](TSetting1& w) { w.Edit5->setText("abc"); },
                    {"'abc' is not a valid integer value"}},
        RefusedCase{"increment not a number", [](TSetting1& w) { w.Edit6->setText("1.5"); },
                    {"'1.5' is not a valid integer value"}},
        RefusedCase{"empty length", [](TSetting1& w) { w.Edit5->setText(""); }, {"'' is not a valid integer value"}},
        RefusedCase{"data not a number", [](TSetting1& w) { w.Edit2->setText("zz"); },
                    {"'zz' is not a valid integer value"}},
        RefusedCase{"negative length", [](TSetting1& w) { w.Edit5->setText("-1"); },
                    {"Serial number at 0fff (-1 bytes) lies outside the data buffer!"}},
        RefusedCase{"serial past the end",
                    [](TSetting1& w) {
                      w.Edit1->setText("7fffff");
                      w.Edit5->setText("4");
                    },
                    {"Serial number at 7fffff (4 bytes) lies outside the data buffer!"}},
        RefusedCase{"huge length", [](TSetting1& w) { w.Edit5->setText("2147483647"); },
                    {"Serial number at 0fff (2147483647 bytes) lies outside the data buffer!"}},
        RefusedCase{"negative address", [](TSetting1& w) { w.Edit1->setText("-10"); },
                    {"Serial number at -10 (2 bytes) lies outside the data buffer!"}},
        RefusedCase{"address beyond 32 bits", [](TSetting1& w) { w.Edit1->setText("100000fff"); },
                    {"Serial number at 100000fff (2 bytes) lies outside the data buffer!"}},
        RefusedCase{"date past the end", [](TSetting1& w) { w.Edit4->setText("7ffff8"); },
                    {"Date at 7ffff8 lies outside the data buffer!"}}), test::ParamName());

// --- date stamps ------------------------------------------------------------------

TEST_F(Setting1Test, DateTextIsCutToSixteenBytesWithoutTerminator) {
  // The 19-character text is cut to 16 bytes with no terminator; byte 16 keeps its 0xAA.
  s->CheckBox2->setChecked(true);
  std::memset(DataBuffer + 0xFE0, 0xAA, 20);
  clock.wall = 1700000000;  // 14/11/2023 22:13:20: 19 characters
  s->StampSerial(1);
  EXPECT_EQ(s->Edit3->text().toStdString(), "14/11/2023 22:13:20");
  EXPECT_EQ(std::string(reinterpret_cast<char*>(DataBuffer + 0xFE0), 16), "14/11/2023 22:13");
  EXPECT_EQ(DataBuffer[0xFE0 + 16], 0xAA);
  EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(Setting1Test, ShortDateTextIsPaddedWithZeros) {
  s->CheckBox2->setChecked(true);
  s->Edit4->setText("100");
  std::memset(DataBuffer + 0x100, 0xAA, 20);
  // 1700000000 - 80000 s (22:13:20) is midnight, where the formatted text has no time part.
  clock.wall = 1699920000;  // midnight: the date alone, 10 characters
  // CheckBox1 is still off, so only the date is written and the advance has no effect.
  s->StampSerial(0);
  EXPECT_EQ(s->Edit3->text().toStdString(), "14/11/2023");
  // The 10 characters are padded with six zero bytes to fill the 16-byte field.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(DataBuffer + 0x100), 16), std::string("14/11/2023\0\0\0\0\0\0", 16));
  EXPECT_EQ(DataBuffer[0x110], 0xAA);
}

// The stamp keeps 16 characters: the whole date and the hours and minutes
// must be among them in every locale.
struct DateCase {
  QLocale locale;
  const char* text;
};
class DateTextTest : public Setting1Test, public ::testing::WithParamInterface<DateCase> {};

TEST_P(DateTextTest, KeepsDateHoursAndMinutesInSixteenCharacters) {
  QLocale::setDefault(GetParam().locale);
  // Checks the locale's format first, so a failure separates formatting from truncation.
  const std::string text = DateTimeToStr(1700000000).toStdString();
  EXPECT_EQ(text, GetParam().text);
  s->CheckBox2->setChecked(true);
  clock.wall = 1700000000;
  s->StampSerial(0);
  const std::string stamp(reinterpret_cast<char*>(DataBuffer + 0xFE0), 16);
  EXPECT_EQ(stamp, text.substr(0, 16));
  // The 16-byte cut must keep hours and minutes, whatever the length of the date part.
  EXPECT_NE(stamp.find("22:13"), std::string::npos) << stamp;
}

INSTANTIATE_TEST_SUITE_P(
    Locales, DateTextTest,
    ::testing::Values(DateCase{QLocale(QLocale::German, QLocale::Germany), "14.11.23 22:13:20"},
                      DateCase{QLocale(QLocale::Chinese, QLocale::China), "2023/11/14 22:13:20"},
                      DateCase{QLocale(QLocale::English, QLocale::UnitedKingdom), "14/11/2023 22:13:20"},
                      // 12-hour clock: an AM/PM after the seconds would be cut off
                      DateCase{QLocale(QLocale::English, QLocale::UnitedStates), "11/14/23 22:13:20"},
                      // month names make the date too long for the stamp
                      DateCase{QLocale::c(), "2023-11-14 22:13:20"}));

TEST_F(Setting1Test, SerialAndDateTogether) {
  s->CheckBox1->setChecked(true);
  s->CheckBox2->setChecked(true);
  int refreshed = 0;
  // RefreshBuffer is a hook the stamp calls; with both parts enabled it is expected to run twice.
  s->RefreshBuffer = [&] { ++refreshed; };
  s->StampSerial(1);
  EXPECT_EQ(At(0xFFF, 2), (Bytes{1, 0}));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(DataBuffer + 0xFE0), 16), "14/11/2023 22:13");
  EXPECT_EQ(refreshed, 2);
}

TEST_F(Setting1Test, TimerShowsTheCurrentTime) {
  // 5000 ms after the start, Timer1Timer shows 22:13:25 in Edit3.
  clock.Advance(5000);
  s->Timer1Timer();
  EXPECT_EQ(s->Edit3->text().toStdString(), "14/11/2023 22:13:25");
}

TEST_F(Setting1Test, OkStampsWithoutAdvancingAndCloses) {
  s->CheckBox1->setChecked(true);
  s->Edit2->setText("41");
  s->show();
  // OK stamps with advance 0: 0x41 is written as it is and Edit2 is not stepped.
  s->Button1->click();
  EXPECT_EQ(At(0xFFF, 2), (Bytes{0x41, 0x00}));
  EXPECT_EQ(s->Edit2->text().toStdString(), "41");
  EXPECT_FALSE(s->isVisible());
  // Hiding stops the one-second timer, and showing the window again starts it.
  EXPECT_FALSE(s->Timer1->isActive());
  // Shown again, it keeps the time running.
  s->show();
  EXPECT_TRUE(s->Timer1->isActive());
}

TEST_F(Setting1Test, OpensModallyOnTheAskedPage) {
  int page = -1;
  // ModalScript runs the lambda on the dialog once it opens modally; the click on OK ends the
  // modal run.
  test::ModalScript script({[&](QDialog* w) {
    EXPECT_EQ(w, Setting1);
    page = Setting1->PageControl1->currentIndex();
    Setting1->CheckBox3->setChecked(true);
    Setting1->Button1->click();
  }});
  // ShowPage selects the asked tab before it opens the window modally.
  Setting1->ShowPage(TSetting1::PageOther);
  EXPECT_EQ(script.shown, 1);
  EXPECT_EQ(page, TSetting1::PageOther);
  EXPECT_FALSE(Setting1->isVisible());
  EXPECT_TRUE(Setting1->CheckBox3->isChecked());  // kept for the session
}

struct IntCase {
  const char* text;
  std::optional<int> value;
};

// StrToInt accepts leading blanks, a sign, and "$" or "0x" hex. Hex wraps to 32 bits ($FFFFFFFF
// gives -1), while decimal 2147483648 overflows and yields no value. Trailing blanks, fractions,
// an empty string and a bare sign give no value.
TEST(StrToIntTest, ReadsLikeTheClassLibrary) {
  for (const IntCase& c : {IntCase{"12", 12}, IntCase{" 12", 12}, IntCase{"-3", -3}, IntCase{"+4", 4},
                           IntCase{"$1F", 31}, IntCase{"0x10", 16}, IntCase{"$FFFFFFFF", -1},
                           IntCase{"2147483647", 2147483647}, IntCase{"2147483648", std::nullopt},
                           IntCase{"12 ", std::nullopt}, IntCase{"1.5", std::nullopt}, IntCase{"", std::nullopt},
                           IntCase{"-", std::nullopt}, IntCase{"abc", std::nullopt}}) {
    EXPECT_EQ(StrToInt(c.text), c.value) << "'" << c.text << "'";
  }
}

}  // namespace
