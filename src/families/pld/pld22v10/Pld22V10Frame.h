#pragma once
// What the 22V10 and 22CV10 windows share beyond the PLD frame: the 22V10
// fuse map (44 chip rows of 132 product terms, the 20 macrocell fuses
// 5808-5827, the UES 5828-5891 in chip row 44, the security bit in row 61),
// Program's order, the row-by-row judgement of Blank, Verify and the
// security read-back, and Run. A window gives its chip protocol and texts.
// These handlers, and the 22V10's Read and Erase, check the socket's
// contacts with the row's mask before they work the chip; the 22CV10 rows
// carry no mask, so that window makes no contact check (the check passes at
// once and sends nothing).
#include <functional>

#include "families/pld/PldFrame.h"

class TPld22V10Frame : public TPldFrame {
  Q_OBJECT
 public:
  // Run starts with Erase, Program and Verify ticked.
  explicit TPld22V10Frame(QWidget* parent = nullptr);

  static constexpr int ArrayRows = 44;
  static constexpr int TermBits = 132;
  static constexpr int MacrocellFuses = 20;
  static constexpr int UesRow = 44;
  static constexpr int UesFuses = 64;
  static constexpr int SecurityRow = 61;
  // Bits the security read-back checks in each row.
  static constexpr int SecurityCheckBits = 44;

  int FirstUesFuse() const { return Base() + MacrocellFuses; }

  // Selects the row, loads the window's bitstream when it has one of its
  // own, sets the supplies and shows the map in the row's geometry.
  void StartSession() override;

  // The window's chip protocol.
  virtual void EnterProgramMode() = 0;
  virtual void WriteRow(int row, int count) = 0;
  virtual void WriteMacrocellConfig() = 0;

 public slots:
  void BlankClick() override;
  void WriteClick() override;
  void VerifyClick() override;
  void SecrityClick() override;
  void Button1Click() override;

 protected:
  // Program and Verify have no map to work from without the fuse window:
  // the text in a box, OpAbort := 1, false.
  bool RequireFuseWindow(const QString& text);

  // Where a chip row first differs from what is expected of it.
  struct RowFault {
    int row = -1;
    int bit = -1;
    explicit operator bool() const { return row >= 0; }
  };
  // Chip rows 0 .. Width() - 1 in turn (readRow leaves the row's product
  // terms in RowBuffer), with the progress of each row when asked: the first
  // of the first `bits` characters that differs from expected(row, bit). A
  // readRow that fails ends the walk with no fault and readFailed set.
  RowFault FirstRowFault(int bits, bool progress, const std::function<bool(int row)>& readRow,
                         const std::function<char(int row, int bit)>& expected, bool& readFailed);
  // A failing bit i of row r shows i x 132 + r in the progress bar.
  void ShowRowFault(const RowFault& fault) { ShowProgress(static_cast<long long>(fault.bit) * Terms() + fault.row); }

  struct Texts22V10 {
    const char* noMap;         // Program and Verify without a fuse window
    const char* runNoMap;      // Run with Program ticked and no fuse window
    const char* programming;
    const char* blankError;
    const char* blankOk;
    const char* securityFailed;
    const char* securityOk;
    const char* runDone;
  };
  virtual const Texts22V10& Texts() const = 0;

  long long ProgressMax() const override { return static_cast<long long>(Terms()) * Width(); }
  // Ground, VCC level, the row's VPP level: at the start and after the kit
  // loaded the window's bitstream again.
  void AfterBitstreamReload() override;
  // Whether the start loads OwnBitstream (the 22CV10 loads none).
  virtual bool LoadsBitstreamAtStart() const = 0;

  // Chip rows 0-43 as the window reads them, judged in row order: the first
  // of the first `bits` bits of a row that is not expected(row, bit);
  // readFailed when a read did not come back (it has failed the operation).
  virtual RowFault JudgeRows(int bits, bool progress, const std::function<char(int row, int bit)>& expected,
                             bool& readFailed) = 0;
  // Between the macrocell write and row 44.
  virtual void BeforeUesRow() {}
  // Verify's comparison after the array: false when the chip differs; a read
  // that did not come back sets readFailed.
  virtual bool VerifyAfterArray(bool& /*readFailed*/) { return true; }
};
