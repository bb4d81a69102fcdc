#pragma once
// TP16cxxx1: catalogue-driven 14-bit OTP parts (16C6x/7x/71x/55x), the
// configuration word as sixteen bits in a grid kept in the ".c48" file.
#include "families/pic/catalogue/PicCatalogue.h"

class QTableWidget;

class TP16cxxx1 : public TPicCatalogueFrame {
  Q_OBJECT
 public:
  explicit TP16cxxx1(QWidget* parent = nullptr);
  ~TP16cxxx1() override;

  QTableWidget* StringGrid1 = nullptr;
  // The window's own contact mask, set by the package.
  std::uint64_t PackageMask = 0;

  void StartSession() override;
  void InitDeviceTable() override;
  void ProgramWord(int word) override;

 public slots:
  void RdConfigClick() override;
  void StringGrid1Click(int row, int column);

 protected:
  // The guard is the contact check alone.
  bool Guard(PicOp op) override;
  bool RunPrelude() override;
  std::uint64_t ContactMask() const override { return PackageMask; }
  int BuildConfigWord() const override;
  void ShowConfigWord(int) override {}
  const char* OptionFileExtension() const override { return ".c48"; }
  void OptionsFromFile(const std::string& bytes) override;
  std::string OptionsToFile() const override;
};

extern TP16cxxx1* P16cxxx1;
