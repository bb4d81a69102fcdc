/*
 * Builds the production settings dialog and the text conversions it relies on. StampSerial reads
 * the serial, length, increment and date fields and checks that each parses and fits the data
 * buffer. Only then does it write into DataBuffer and call RefreshBuffer. Address and data fields
 * follow the Format choice through ParseSettingValue, while length and increment always go through
 * StrToInt. A one-second timer keeps the Time field current while the window is open.
 */
#include "tools/Setting1.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDateTime>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "buffer/DataBuffer.h"
#include "buffer/FileWin.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/Modal.h"
#include "platform/Scan.h"

TSetting1* Setting1 = nullptr;

// ---------------------------------------------------------------------------
// Number and date texts

namespace {

// Gives the value of one hex digit in either case, or -1 for any other character.
int HexDigit(QChar c) {
  const char ch = c.toLatin1();
  if (ch >= '0' && ch <= '9') return ch - '0';
  if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
  if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
  return -1;
}

// Reads a decimal number the way the runtime's "%d" conversion does: blanks,
// a sign, then digits up to the first other character. Kept wide (saturated
// far beyond any buffer index) so that a huge address is refused, not wrapped.
std::optional<long long> ScanDecimal(const QString& text) {
  // Digits keep being consumed once value reaches 2^48 but no longer add to it, so a long run
  // stays far outside the buffer without overflowing.
  constexpr long long kSaturate = 1LL << 48;
  int i = 0;
  const int n = static_cast<int>(text.size());
  while (i < n && text[i].isSpace()) ++i;
  bool negative = false;
  if (i < n && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  long long value = 0;
  int digits = 0;
  for (; i < n && text[i] >= '0' && text[i] <= '9'; ++i, ++digits)
    if (value < kSaturate) value = value * 10 + (text[i].toLatin1() - '0');
  // Text with no digit after the blanks and sign gives nullopt, while "12abc" reads as 12.
  if (digits == 0) return std::nullopt;
  return negative ? -value : value;
}

}  // namespace

QString InvalidIntegerText(const QString& text) { return "'" + text + "' is not a valid integer value"; }

// Allows only spaces before the sign; the whole rest must then be digits of the chosen base, so
// trailing text makes the conversion fail.
std::optional<int> StrToInt(const QString& text) {
  int i = 0;
  const int n = static_cast<int>(text.size());
  while (i < n && text[i] == ' ') ++i;
  bool negative = false;
  if (i < n && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  int base = 10;
  // "$1F", "x1F" and "0x1F" all read as hex 31; without a prefix the digits are decimal, so "1F"
  // fails.
  if (i < n && text[i] == '$') {
    base = 16;
    ++i;
  } else if (i < n && (text[i] == 'x' || text[i] == 'X')) {
    base = 16;
    ++i;
  } else if (i + 1 < n && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  // Empty or blank text, a lone sign or a lone prefix leaves no digits and fails.
  if (i >= n) return std::nullopt;
  std::int64_t value = 0;
  for (; i < n; ++i) {
    const int d = HexDigit(text[i]);
    if (d < 0 || d >= base) return std::nullopt;
    value = value * base + d;
    // Stops once past 2^32, so the 64-bit accumulator cannot overflow on long input.
    if (value > (std::int64_t{1} << 32)) return std::nullopt;
  }
  if (negative) value = -value;
  // Hex up to 0xFFFFFFFF is taken as a 32-bit pattern, so "$FFFFFFFF" gives -1; decimal must fit a
  // signed int, so "4294967295" fails.
  if (base == 16 && !negative && value <= 0xFFFFFFFFLL) return static_cast<int>(static_cast<std::uint32_t>(value));
  if (value < INT32_MIN || value > INT32_MAX) return std::nullopt;
  return static_cast<int>(value);
}

// The date stamp keeps the first 16 characters of this text: they must hold
// the whole date and the hours and minutes. The system's short date serves
// when it is numeric and at most 10 characters; a longer one or one with
// month names ("14 Nov 2023") gives way to the ISO date. The time is on the
// 24-hour clock, so no cut drops a trailing AM/PM.
QString DateTimeToStr(std::time_t moment) {
  const QDateTime when = QDateTime::fromSecsSinceEpoch(static_cast<qint64>(moment));
  const QLocale locale;
  QString date = locale.toString(when.date(), locale.dateFormat(QLocale::ShortFormat));
  // Only digits and the separators / . - count as numeric.
  const bool numeric = std::all_of(date.begin(), date.end(), [](QChar c) {
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || u == u'/' || u == u'.' || u == u'-';
  });
  // A 10-character numeric date, a space and "HH:mm" fill exactly the 16 stamped characters.
  if (!numeric || date.size() > 10) date = when.date().toString("yyyy-MM-dd");
  // At exactly midnight the date stands alone, so the stamp's remaining bytes are zeros.
  if (when.time() == QTime(0, 0)) return date;
  return date + " " + when.time().toString("HH:mm:ss");
}

// ---------------------------------------------------------------------------
// The window

TSettingFormatGroup::TSettingFormatGroup(const QString& title, const QStringList& items, QWidget* parent)
    : QGroupBox(title, parent) {
  // Each button's id in the group is its index, and the group keeps one choice at a time.
  auto* layout = new QHBoxLayout(this);
  auto* group = new QButtonGroup(this);
  for (int i = 0; i < items.size(); ++i) {
    auto* b = new QRadioButton(items[i], this);
    group->addButton(b, i);
    layout->addWidget(b);
    Buttons.push_back(b);
  }
}

int TSettingFormatGroup::ItemIndex() const {
  for (std::size_t i = 0; i < Buttons.size(); ++i)
    if (Buttons[i]->isChecked()) return static_cast<int>(i);
  // -1 when no button is checked.
  return -1;
}

void TSettingFormatGroup::SetItemIndex(int index) {
  // An index out of range leaves the choice unchanged.
  if (index >= 0 && index < static_cast<int>(Buttons.size())) Buttons[static_cast<std::size_t>(index)]->setChecked(true);
}

TSetting1::TSetting1(QWidget* owner) : QDialog(owner) {
  setWindowTitle("Setting1");
  auto* layout = new QVBoxLayout(this);
  PageControl1 = new QTabWidget(this);
  layout->addWidget(PageControl1);

  auto* increment = new QWidget;
  auto* inc = new QFormLayout(increment);
  CheckBox1 = new QCheckBox("Enable", increment);
  // The serial address defaults to 0fff and the date address to 0fe0, both read as hex while
  // Format stays "Hex".
  Edit1 = new QLineEdit("0fff", increment);
  Edit5 = new QLineEdit("2", increment);
  Edit2 = new QLineEdit("0", increment);
  Edit6 = new QLineEdit("1", increment);
  CheckBox6 = new QCheckBox("From Low addr", increment);
  CheckBox6->setChecked(true);
  inc->addRow(CheckBox1);
  inc->addRow("Star addr", Edit1);
  inc->addRow("Length", Edit5);
  inc->addRow("Data", Edit2);
  inc->addRow("increment", Edit6);
  inc->addRow(CheckBox6);
  PageControl1->addTab(increment, "Increment");

  auto* datePage = new QWidget;
  auto* dt = new QFormLayout(datePage);
  CheckBox2 = new QCheckBox("Enable date", datePage);
  Edit4 = new QLineEdit("0fe0", datePage);
  Edit3 = new QLineEdit(datePage);
  dt->addRow(CheckBox2);
  auto* addrRow = new QHBoxLayout;
  addrRow->addWidget(Edit4);
  addrRow->addWidget(new QLabel("(16 char)", datePage));
  dt->addRow("Star addr", addrRow);
  dt->addRow("Time", Edit3);
  PageControl1->addTab(datePage, "Date");

  auto* other = new QWidget;
  auto* ot = new QVBoxLayout(other);
  CheckBox3 = new QCheckBox("Auto run", other);
  CheckBox4 = new QCheckBox("Detect pin status", other);
  CheckBox4->setChecked(true);
  CheckBox5 = new QCheckBox("Test current", other);
  CheckBox5->setChecked(true);
  ot->addWidget(CheckBox3);
  ot->addWidget(CheckBox4);
  ot->addWidget(CheckBox5);
  ot->addStretch();
  PageControl1->addTab(other, "Other");

  RadioGroup1 = new TSettingFormatGroup("Format", {"Hex", "Binary", "Float"}, this);
  RadioGroup1->SetItemIndex(FormatHex);
  layout->addWidget(RadioGroup1);
  Button1 = new QPushButton("OK", this);
  layout->addWidget(Button1);
  connect(Button1, &QPushButton::clicked, this, &TSetting1::Button1Click);

  // Redraws the buffer window when it exists; callers may replace this hook.
  RefreshBuffer = [] {
    if (FileWin) FileWin->ShowBuffer();
  };
  Edit3->setText(DateTimeToStr(platform::Now()));
  Timer1 = new QTimer(this);
  Timer1->setInterval(1000);
  connect(Timer1, &QTimer::timeout, this, &TSetting1::Timer1Timer);
  Timer1->start();
}

std::optional<long long> TSetting1::ParseSettingValue(const QString& text) const {
  // "Binary" and "Float" both read as decimal; only "Hex" goes through platform::ScanHex.
  if (RadioGroup1->ItemIndex() != FormatHex) return ScanDecimal(text);
  long long value = 0;
  if (!platform::ScanHex(text.toStdString(), value)) return std::nullopt;
  return value;
}

void TSetting1::StampSerial(int advance) {
  const bool serial = CheckBox1->isChecked();
  const bool date = CheckBox2->isChecked();
  long long address = 0, position = 0;
  int value = 0, length = 0, step = 0;

  // Everything is read and checked before anything is written: a refused
  // stamp leaves the buffer and the serial as they were.
  if (serial) {
    const auto a = ParseSettingValue(Edit1->text());
    if (!a) {
      platform::ShowBox(InvalidIntegerText(Edit1->text()).toStdString());
      return;
    }
    address = *a;
    // Address 0 only warns, and the stamp still goes ahead.
    if (address == 0) platform::ShowBox("Address=0000?");
    const auto v = ParseSettingValue(Edit2->text());
    if (!v) {
      platform::ShowBox(InvalidIntegerText(Edit2->text()).toStdString());
      return;
    }
    // Only the low 32 bits are kept, as an unsigned pattern stored in an int.
    value = static_cast<int>(static_cast<std::uint32_t>(*v));  // a 32-bit serial, as typed in hex
    // Length and increment ignore Format: "10" is ten bytes even in Hex mode, and hex needs a $ or
    // 0x prefix.
    const auto len = StrToInt(Edit5->text());
    if (!len) {
      platform::ShowBox(InvalidIntegerText(Edit5->text()).toStdString());
      return;
    }
    length = *len;
    const auto inc = StrToInt(Edit6->text());
    if (!inc) {
      platform::ShowBox(InvalidIntegerText(Edit6->text()).toStdString());
      return;
    }
    step = *inc;
    // The whole serial range must pass InDataBuffer before any byte is written.
    if (!InDataBuffer(address, length)) {
      platform::ShowBox(("Serial number at " + Edit1->text().trimmed() + " (" + QString::number(length) +
                         " bytes) lies outside the data buffer!")
                            .toStdString());
      return;
    }
  }
  if (date) {
    const auto p = ParseSettingValue(Edit4->text());
    if (!p) {
      platform::ShowBox(InvalidIntegerText(Edit4->text()).toStdString());
      return;
    }
    position = *p;
    // The date always takes 16 bytes from position on.
    if (!InDataBuffer(position, 16)) {
      platform::ShowBox(("Date at " + Edit4->text().trimmed() + " lies outside the data buffer!").toStdString());
      return;
    }
  }

  if (serial) {
    // The step is added modulo 2^32, so 0xFFFFFFFF plus 1 gives 0 and a negative increment counts
    // down.
    if (advance) value = static_cast<int>(static_cast<std::uint32_t>(value) + static_cast<std::uint32_t>(step));
    // The new serial goes back in the current format so the next parse reads the same value; hex
    // is lowercase with no prefix.
    Edit2->setText(RadioGroup1->ItemIndex() == FormatHex ? QString::asprintf("%x", static_cast<unsigned>(value))
                                                         : QString::number(value));
    const bool lowFirst = CheckBox6->isChecked();
    // For 0x12345678 and length 4, low-first puts 78 at address and 12 at address+3; unticked
    // reverses the order.
    for (int i = 0; i < length; ++i) {
      // Bytes past the fourth repeat the sign, as an arithmetic shift would.
      const unsigned char byte = i < 4 ? static_cast<unsigned char>(static_cast<std::uint32_t>(value) >> (8 * i))
                                       : (value < 0 ? 0xFF : 0x00);
      DataBuffer[lowFirst ? address + i : address + length - 1 - i] = byte;
    }
    if (RefreshBuffer) RefreshBuffer();
  }
  if (date) {
    // The time is taken afresh at the stamp, not from the last timer tick.
    Edit3->setText(DateTimeToStr(platform::Now()));
    const QByteArray text = Edit3->text().toUtf8();
    // The UTF-8 text is cut or padded with zero bytes to exactly 16.
    for (int i = 0; i < 16; ++i) DataBuffer[position + i] = i < text.size() ? static_cast<unsigned char>(text[i]) : 0;
    if (RefreshBuffer) RefreshBuffer();
  }
}

void TSetting1::ShowPage(int page) {
  PageControl1->setCurrentIndex(page);
  platform::ShowModal(*this);
}

void TSetting1::Button1Click() {
  // OK stamps the current serial without advancing it.
  StampSerial(0);
  Timer1->stop();
  close();
}

void TSetting1::Timer1Timer() { Edit3->setText(DateTimeToStr(platform::Now())); }

void TSetting1::paintEvent(QPaintEvent* event) {
  // Restarts the timer that done stopped whenever the window is drawn or shown again.
  if (!Timer1->isActive()) Timer1->start();
  QDialog::paintEvent(event);
}

void TSetting1::showEvent(QShowEvent* event) {
  if (!Timer1->isActive()) Timer1->start();
  QDialog::showEvent(event);
}

void TSetting1::done(int r) {
  Timer1->stop();
  QDialog::done(r);
}
