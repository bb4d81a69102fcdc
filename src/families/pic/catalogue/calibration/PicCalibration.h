#pragma once
// The frame of the catalogue windows for the small 14-bit flash parts with
// data EEPROM (12F6xx, 16F630/676, 16F62xA, 16F684/688/690): program mode
// with VPP before VCC, the bulk-erase commands, and for the parts delivered
// with a calibration word (the last program word) and band-gap bits (bits
// 12-15 of 0x2007) the care that keeps both: Blank and Verify leave the word
// out, Erase reads both and programs them back, Program leaves the word as
// the chip has it and the configuration write takes bits 12-15 from the chip.
#include "families/pic/catalogue/PicCatalogue.h"

class TPicCalibrationFrame : public TPicCatalogueFrame {
  Q_OBJECT
 public:
  explicit TPicCalibrationFrame(QWidget* parent = nullptr);

  void InitDeviceTable() override;
  void ProgramWord(int word) override;
  void EnterProgramMode() override;

 public slots:
  void EraseClick() override;
  void WtConfigClick() override;

 protected:
  // How Erase goes about it.
  enum class EraseStyle {
    KeepCalibration,  // save both values, erase, program both back
    Plain,            // the modes (bulk erase without EEPROM), nothing kept
    SelfTimed,        // the modes with self-timed bulk erases, no bulk path
  };
  EraseStyle EraseKind = EraseStyle::KeepCalibration;
  // The configuration write keeps bits 12-15 as the chip has them.
  bool ConfigKeepsBandGap = true;
  // Waits after a program word: below 1 counts as this; the speed choice doubles.
  int MinimumWordWaits = 1;
  bool SpeedCounts = true;
  // "Quick Programe" halves the waits (where the window has the box).
  QCheckBox* QuickProgram = nullptr;
  // End Programming after the waits (0: none).
  int EndProgrammingCommand = 0;

  // The texts and rules of the windows whose parts are delivered with a
  // calibration word (TP16f630x and its member TP12fxxx).
  void TakeCareOfCalibration();

  // Erase steps: each a program-mode entry, the bulk erase, its wait(s), power-down.
  bool EraseProgram() override;
  bool EraseData() override;
  bool BulkEraseStep(int command);
  // The 0xF0-form bulk erase of the parts without EEPROM; false after a supply fault.
  bool BulkErase();
  void EeWriteLocation(int value) override;


 private:
  // The program memory, the data memory or both, by the erase-mode group.
  void EraseByMode();
  void EraseKeepingCalibration();
  // Reads the calibration word and the configuration word; false when a read failed.
  bool SaveCalibration(int& calibration, int& config);
  void RestoreCalibration(int calibration, int config);
};
