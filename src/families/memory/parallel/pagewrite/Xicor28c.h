#pragma once
// TX28cx1: the window of the Xicor X28C page-write EEPROMs (X28C64B to
// X28C040A). It has no path for data between the chip and the buffer: Read,
// Blank, Program, Verify and Sum say so and touch neither the buffer nor the
// chip. Its software-data-protection switches drive real write cycles.
#include "families/memory/parallel/pagewrite/PageWriteFlashFrame.h"

class TX28cx1 : public TPageWriteFlashFrame {
  Q_OBJECT
 public:
  explicit TX28cx1(QWidget* parent = nullptr);
  ~TX28cx1() override;

  QPushButton* Button2 = nullptr;  // "Sum"
  // The address on ports 1, 3, 0 and 4, as the last SetAddress wrote them.
  int Port0 = 0, Port1 = 0, Port3 = 0, Port4 = 0;

  void StartSession() override;
  void SetAddress(int address) override;
  // One write cycle of d at a (WE# of the row pulsed on its pin).
  void WriteCycle(int address, std::uint8_t data);

  static const char* const NotSupportedText;

 public slots:
  void ReadClick() override { RefuseDataOperation("Read"); }
  void BlankClick() override { RefuseDataOperation("Blank"); }
  void VerifyClick() override { RefuseDataOperation("Verify"); }
  void WriteClick() override { RefuseDataOperation("Program"); }
  void Button2Click() { RefuseDataOperation("Sum"); }
  void UnprotectClick() override;
  void ProtectClick() override;

 protected:
  std::optional<QString> RowRefusal() const override { return std::nullopt; }
  std::vector<FormatText> FormatTexts() const override;

 private:
  void RefuseDataOperation(const char* operation);
  bool SdpStart(Operation& op);
};

extern TX28cx1* X28cx1;
