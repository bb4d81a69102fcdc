#pragma once
// The AVR windows that write flash and EEPROM page by page (ATmega, ATtiny2313):
// the words of a page go into the chip's page buffer one by one, each latched
// by a PAGEL pulse, and one WR pulse writes the page. Beside the classic lines
// the bitstream carries PAGEL (line 9) and BS2 (line 10, which picks the
// extended fuse); a chip that shares pins takes PAGEL on BS1's line and BS2 on
// XA1's. Fuse, lock and extended-fuse bytes are groups of boxes (ticked = a
// programmed bit, 0), the RC calibration byte is read for the frequency chosen
// in ComboBox1 and stored at the buffer address typed in Edit1.
#include <array>
#include <cstdint>
#include <initializer_list>

#include "families/avr/lines/AvrLines.h"
#include "protocol/CommandBytes.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;

// Texts of the page windows beyond the frame's.
struct AvrPageTexts {
  // Fuse read: low, high, lock; or with an extended byte low, high, extended, lock.
  const char* fuseRead = "Fuse low=%02x,  Fuse Hi=%02x,  Lock=%02x";
  const char* fuseWritten = "Fuse OK!";
  const char* lockStart = "Fuse...";
  const char* lockWritten = "OK!";
  const char* lockDone = "OK";  // nullptr: the step leaves lockWritten
  const char* readRc = "Read RC...";
  const char* calibration = "Calibration(%s): %02x";  // the frequency text, the byte
  const char* calibrationZero = "Can't be 0000";
};

class TAvrPageFrame : public TAvrLineFrame {
  Q_OBJECT
 public:
  explicit TAvrPageFrame(QWidget* parent = nullptr);

  // --- published components (CheckBox1..6 are the frame's) ---------------------------
  QCheckBox* CheckBox7 = nullptr;
  QCheckBox* CheckBox8 = nullptr;
  QCheckBox* CheckBox9 = nullptr;
  QCheckBox* CheckBox10 = nullptr;
  QCheckBox* CheckBox11 = nullptr;
  QCheckBox* CheckBox12 = nullptr;
  QCheckBox* CheckBox13 = nullptr;
  QCheckBox* CheckBox14 = nullptr;
  QCheckBox* CheckBox15 = nullptr;
  QCheckBox* CheckBox16 = nullptr;
  QCheckBox* CheckBox17 = nullptr;
  QCheckBox* CheckBox18 = nullptr;
  QCheckBox* CheckBox19 = nullptr;
  QCheckBox* CheckBox20 = nullptr;
  QCheckBox* CheckBox21 = nullptr;
  QCheckBox* CheckBox22 = nullptr;
  QCheckBox* CheckBox23 = nullptr;
  QCheckBox* CheckBox24 = nullptr;
  QCheckBox* CheckBox25 = nullptr;
  QCheckBox* CheckBox26 = nullptr;
  QCheckBox* CheckBox27 = nullptr;
  QGroupBox* GroupBox3 = nullptr;  // the lock boxes
  QGroupBox* GroupBox4 = nullptr;  // the extended-fuse boxes (windows with a third fuse byte)
  QLabel* Label2 = nullptr;
  QComboBox* ComboBox1 = nullptr;  // the calibration frequency
  QCheckBox* CheckBoxCalibrate = nullptr;

  // CheckBox1 .. CheckBox27 by number; nullptr outside.
  QCheckBox* Box(int n) const;
  // The byte of `count` boxes from box `first` (bit i: box first + i): a
  // ticked box is a programmed bit, 0; an unticked box 1; bits without a box 0.
  std::uint8_t BoxByte(int first, int count) const;
  // Ticks the boxes where the bits of value are 0.
  void ShowBoxByte(int first, int count, std::uint8_t value);

  // The bytes the last fuse read gave.
  std::uint8_t FuseLow = 0xFF, FuseHigh = 0xFF, FuseExt = 0xFF, LockBits = 0xFF;

  AvrPageTexts PageTexts;

  // --- the page-mode level -------------------------------------------------------------------
  void WrPulse();
  // Latches the loaded word (or EEPROM byte) into the page buffer.
  void PagelPulse();
  int EnterProgramMode() override;
  void ReadSignatureByte(int index) override;
  // Low and high (and extended) fuse bytes, one entry for all.
  virtual void WriteFuses(std::uint8_t low, std::uint8_t high, std::uint8_t extended);
  // The calibration byte's index for the frequency text; -1: the chip has no
  // byte for it.
  virtual int CalibrationIndex(const QString& text) const;

  std::vector<FormatText> FormatTexts() const override;

 public slots:
  void WtFuseClick() override;
  void SecrityClick() override;
  void ReadFuseClick() override;
  void RdCalibrateClick() override;

 protected:
  // --- knobs ----------------------------------------------------------------------------------
  // The line that carries PAGEL and the one that carries BS2.
  int PagelLine = AvrBits::LinePagel;
  int Bs2Line = AvrBits::LineBs2;
  // GND and VCC go on twice at the entry (once in the ATmega161 window).
  int SupplyPairs = 2;
  // The entry clocks XTAL1 with RESET low and sets PAGEL and BS2 low.
  bool ClockedEntry = true;
  // The fuse write raises WR after a 100 ms wait first, and again before the
  // first pulse (a chip whose entry leaves WR low until then).
  bool WrHighBeforeFuses = false;
  // Fuse bytes beside the lock byte: 2 (low, high) or 3 (and extended).
  int FuseByteCount = 2;
  // The frequencies ComboBox1 offers, their index in the chip's calibration row.
  std::vector<std::pair<const char*, int>> Frequencies{{"1MH", 0}, {"2MH", 1}, {"4MH", 2}, {"8MH", 3}};

  // Caption sets: the 16 fuse boxes (low, then high), the 8 lock boxes and the
  // 3 extended-fuse boxes.
  void SetFuseCaptions(const std::array<const char*, 16>& captions);
  void SetLockCaptions(const std::array<const char*, 8>& captions);
  void SetExtendedCaptions(const std::array<const char*, 3>& captions);
  // The frequencies ComboBox1 lists (with the index of each one's calibration
  // byte) and the text it starts with.
  void OfferFrequencies(std::vector<std::pair<const char*, int>> items, const char* text);
  // The form of the ATmega48 and ATtiny2313 windows: no address edit, the
  // short captions, the texts they share.
  void UseShortForm();
  // Shows the extended-fuse group (the windows with three fuse bytes).
  void WithExtendedFuse(const char* title);

  // The fuse read's samples: the lines BS1 and BS2, and the byte each gives
  // (0 low, 1 high, 2 extended, 3 lock); the first is taken with both low.
  struct FuseSample {
    bool bs1, bs2;
    int slot;
  };
  virtual std::vector<FuseSample> FuseSamples() const;
  virtual QString FuseReadMessage() const;
  // The arguments FuseReadMessage hands the text (nullptr: one a fuse byte and the lock).
  const char* FuseReadArgs = nullptr;
  // Ticks the boxes from the bytes read.
  virtual void ShowFuseRead();
  // The 1 ms waits after a flash page's WR.
  virtual int FlashPageWaits() const { return 10; }
  // What a lock write refuses before it runs (false: refused, reported).
  virtual bool LockAllowed(std::uint8_t /*lock*/) { return true; }

  void ProgramFlash() override;
  void WriteEeprom() override;
  RunTable RunItems() override;

 private:
  std::array<QCheckBox*, 28> boxes_{};
};
