#pragma once
// TPic30fx: the dsPIC30F parts over serial execution (Pic30Six.h). Program
// memory as four image bytes an instruction (bits 7-0, 15-8, 23-16, pad) from
// buffer index 0, the data EEPROM image right after it, the seven
// configuration words in a grid that names every bit, the device ID, the
// programming-executive check, and configuration and EEPROM data taken from
// the buffer's HEX file.
#include <array>
#include <string>

#include "families/pic/catalogue/PicCatalogue.h"

class QLabel;
class QTableWidget;

// Captions of the configuration bits by "cfg=" row: entry 16 x i + j names
// bit 15 - j of configuration word i; "-" is a bit without a name.
using Pic30CaptionRow = std::array<const char*, 112>;
extern const std::array<Pic30CaptionRow, 10> Pic30ConfigBitNames;

class TPic30fx : public TPicCatalogueFrame {
  Q_OBJECT
 public:
  explicit TPic30fx(QWidget* parent = nullptr);
  ~TPic30fx() override;

  void StartSession() override;

  QTableWidget* StringGrid1 = nullptr;
  QLabel* ConfigMsg = nullptr;
  QCheckBox* speed = nullptr;  // "Quick verify"
  QPushButton* ID = nullptr;
  QPushButton* Isp = nullptr;
  QPushButton* ReadCfgFromFile = nullptr;
  QPushButton* ReadEEFromFile = nullptr;

  // Configuration words 0-6 in bytes 0-13: low byte first after a read,
  // high byte first after GridToConfig (the order WriteConfigWords takes).
  std::array<unsigned char, 64> ConfigBytes{};
  int EeImageBase = 0;
  int ConfigNameRow = 0;

  void InitDeviceTable() override;
  void ProgramWord(int) override {}
  void EnterProgramMode() override;
  // 1 proceed, 0 stop.
  int CheckSignature();
  void ConfigToGrid();
  void GridToConfig();
  // The bytes of the buffer's HEX file at [start, start + count) into
  // destination; the number stored.
  int ReadHexRange(int start, int count, unsigned char* destination);
  // Queues the seven configuration words, with power-up and release.
  void WriteConfigWords(const unsigned char* bytes);
  int EeBytes() const { return Row().EeLast + 1; }

 public slots:
  void ReadToFileClick() override;
  void BlankClick() override;
  void WriteClick() override;
  void VerifyClick() override;
  void EraseClick() override;
  void RdConfigClick() override;
  void WtConfigClick() override;
  void RdDataClick() override;
  void WrDataClick() override;
  void IDClick();
  void IspClick();
  void ReadCfgFromFileClick();
  void ReadEEFromFileClick();
  void StringGrid1Click(int row, int column);

 protected:
  bool Guard(PicOp op) override;
  int BuildConfigWord() const override { return 0; }
  void ShowConfigWord(int) override {}
  const char* OptionFileExtension() const override { return ".c48"; }
  void OptionsFromFile(const std::string&) override {}  // written, never read
  std::string OptionsToFile() const override;

 private:
  void ReleaseChip();
  // The device-ID read into ReadIdBytes with its message; false after a short reply.
  bool ReadDeviceId();
  // Blank (expected nullptr) or Verify over program memory.
  void CheckCode(bool verify);
  // Sixteen instructions at W6 into 64 image bytes; false after a short reply.
  bool ReadPass(unsigned char* image);
  QString ConfigText() const;
  // The buffer window at the EEPROM image.
  void ShowEepromImage();
  const char* Caption(int row, int column) const;
};

extern TPic30fx* Pic30fx;
