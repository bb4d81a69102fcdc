#pragma once
// TSetting1: the production settings. Serial-number and date stamping into
// the data buffer after each good chip, and the switches the programmer link
// reads ("Auto run", "Detect pin status"). Nothing here is saved: every start
// begins with the defaults.
#include <QDialog>
#include <QGroupBox>
#include <ctime>
#include <functional>
#include <optional>
#include <vector>

class QCheckBox;
class QLineEdit;
class QRadioButton;
class QTabWidget;
class QTimer;

// The "Format" choice: a titled group of radio buttons addressed by index.
class TSettingFormatGroup : public QGroupBox {
  Q_OBJECT
 public:
  TSettingFormatGroup(const QString& title, const QStringList& items, QWidget* parent = nullptr);
  int ItemIndex() const;
  void SetItemIndex(int index);
  std::vector<QRadioButton*> Buttons;
};

class TSetting1 : public QDialog {
  Q_OBJECT

 public:
  enum Format { FormatHex = 0, FormatBinary = 1, FormatFloat = 2 };
  enum Page { PageIncrement = 0, PageDate = 1, PageOther = 2 };

  explicit TSetting1(QWidget* owner = nullptr);

  QTabWidget* PageControl1 = nullptr;  // pages "Increment", "Date", "Other"
  // Increment
  QCheckBox* CheckBox1 = nullptr;  // "Enable"
  QLineEdit* Edit1 = nullptr;      // "Star addr"
  QLineEdit* Edit5 = nullptr;      // "Length" (decimal)
  QLineEdit* Edit2 = nullptr;      // "Data": serial for the next chip
  QLineEdit* Edit6 = nullptr;      // "increment" (decimal)
  QCheckBox* CheckBox6 = nullptr;  // "From Low addr"
  // Date
  QCheckBox* CheckBox2 = nullptr;  // "Enable date"
  QLineEdit* Edit4 = nullptr;      // "Star addr" of the 16-character date text
  QLineEdit* Edit3 = nullptr;      // "Time"
  // Other
  QCheckBox* CheckBox3 = nullptr;  // "Auto run"
  QCheckBox* CheckBox4 = nullptr;  // "Detect pin status"
  QCheckBox* CheckBox5 = nullptr;  // "Test current" (nothing reads it)
  // Window
  TSettingFormatGroup* RadioGroup1 = nullptr;  // "Format": "Hex", "Binary", "Float"
  QPushButton* Button1 = nullptr;              // "OK"
  QTimer* Timer1 = nullptr;                    // 1000 ms, refreshes Edit3

  // Called after a stamp changed the buffer, so that the buffer window shows
  // it (the buffer window's ShowBuffer unless replaced).
  std::function<void()> RefreshBuffer;

  // Stamps serial and date as enabled; with advance set the serial is first
  // advanced by the increment. A value that does not parse, or a stamp that
  // would not fit in the data buffer, is refused with a message and nothing
  // is written.
  void StampSerial(int advance);
  // An address or data edit, read as hexadecimal ("Hex") or decimal like the
  // runtime's scanf (leading number, rest ignored); nullopt when the text
  // holds no number. Wide, so that an address far outside the buffer stays so.
  std::optional<long long> ParseSettingValue(const QString& text) const;
  // Opens the window modally on one of its pages (the main menu's settings items).
  void ShowPage(int page);

 public slots:
  void Button1Click();
  void Timer1Timer();

 protected:
  void paintEvent(QPaintEvent* event) override;  // starts Timer1
  void showEvent(QShowEvent* event) override;    // starts Timer1
  void done(int r) override;                     // stops Timer1 on every way out
};

extern TSetting1* Setting1;

// The class library's date-and-time text of a moment: date and time in the
// locale's short-date and long-time formats, the date alone at midnight.
QString DateTimeToStr(std::time_t moment);
// The class library's decimal conversion: optional blanks and sign, digits
// (or $/0x hex); nullopt for anything else.
std::optional<int> StrToInt(const QString& text);
// "'x' is not a valid integer value"
QString InvalidIntegerText(const QString& text);
