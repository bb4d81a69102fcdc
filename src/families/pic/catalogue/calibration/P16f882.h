#pragma once
// TP16f882n: catalogue-driven 16F88x parts, whose configuration area holds
// word 1 at 0x2007, word 2 at 0x2008 and the factory calibration at 0x2009,
// all three edited as bits in a grid.
#include <array>

#include "families/pic/catalogue/calibration/PicCalibration.h"

class QTableWidget;

class TP16f882n : public TPicCalibrationFrame {
  Q_OBJECT
 public:
  explicit TP16f882n(QWidget* parent = nullptr);
  ~TP16f882n() override;

  QTableWidget* StringGrid1 = nullptr;
  QLineEdit* ConfigMsg = nullptr;
  // The words for 0x2007, 0x2008 and 0x2009 as the grid shows them.
  std::array<int, 3> ConfigWords = {0, 0, 0};

  void StartSession() override;

  // The grid from ConfigWords, and ConfigWords from the grid.
  void ConfigWordsToGrid();
  void GridToConfigWords();

 public slots:
  void RdConfigClick() override;
  void WtConfigClick() override;
  void StringGrid1Click(int row, int column);

 protected:
  // The word 0x2007 as last read is what the option file keeps; the grid
  // is not made from it.
  void ShowConfigWord(int) override {}
  int BuildConfigWord() const override { return ConfigWord; }
  void OptionsFromFile(const std::string& bytes) override;

 private:
  // The caption of a bit cell in the chosen set.
  const char* Caption(int row, int column) const;
  int captionSet_ = 0;
  // Whether ConfigWords[2] holds the chip's calibration (read since the start).
  bool calibrationRead_ = false;
};

extern TP16f882n* P16f882n;
