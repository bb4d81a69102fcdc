#pragma once
// What the windows that reach their chip through the bitstream's serial
// engine share on the serial-memory frame (25xxx SPI EEPROM, 25-series SPI
// flash, 16-bit three-wire EEPROMs): the package row with the chip's size
// from the device list, the start (engine set-up first, ground and supplies
// at the end), the power-up, the engine's block read, verify and blank check,
// the page program, and the status register commands of the SPI chips.
//
// A window states its rows, texts, the parameters it reads, how it addresses
// the chip (SendAddress) and its Run table.
#include <cstdint>
#include <string>

#include "families/kit/DeviceTable.h"
#include "families/memory/serial/SerialMemoryFrame.h"

// One row: a package of the family's chips.
struct EngineRow {
  const char* Name = "";
  int VccPin = 0;
  int GndPin = 0;
  int Size = 0;  // bytes; written from "len=" at every start
  std::uint8_t EraseOpcode = 0;   // chip erase (SPI flash), 0: none
  std::uint8_t IdOpcode = 0;      // identification (SPI flash), 0: none
  std::uint64_t ContactMask = 0;  // bit i-1 = socket pin i; 0: no contact check
  const char* Bitstream = nullptr;  // the row's own bitstream, else the window's
};

// SPI chip commands.
namespace SpiOp {
inline constexpr std::uint8_t WriteStatus = 0x01;
inline constexpr std::uint8_t Write = 0x02;
inline constexpr std::uint8_t Read = 0x03;
inline constexpr std::uint8_t ReadStatus = 0x05;
inline constexpr std::uint8_t WriteEnable = 0x06;
inline constexpr std::uint8_t EnableWriteStatus = 0x50;
inline constexpr std::uint8_t ReadId = 0x90;
inline constexpr std::uint8_t Busy = 0x01;  // status bit: write or erase in progress
}  // namespace SpiOp

class QCheckBox;

class TEngineMemoryFrame : public TSerialMemoryFrame {
  Q_OBJECT
 public:
  explicit TEngineMemoryFrame(QWidget* parent = nullptr);

  QGroupBox* GroupBox2 = nullptr;      // the Run group
  QCheckBox* CheckBoxWrite = nullptr;  // "Programe"
  QCheckBox* CheckBoxVer = nullptr;    // "Verify"

  // The status register controls of the SPI windows (AddStatusControls).
  QPushButton* Button3 = nullptr;  // reads the status
  QPushButton* Button2 = nullptr;  // writes the ticked bits
  QPushButton* Button4 = nullptr;  // "Unprotect": writes 0
  QGroupBox* GroupBox1 = nullptr;  // the bits
  QCheckBox* CheckBox2 = nullptr;  // "BP0"
  QCheckBox* CheckBox3 = nullptr;  // "BP1"
  QCheckBox* CheckBox4 = nullptr;  // "WPEN" (or the window's third bit)

  // The SPI flash windows' controls (AddFlashControls).
  QPushButton* Button5 = nullptr;  // "ID"
  QCheckBox* CheckBox6 = nullptr;  // Run's "Erase"
  QCheckBox* CheckBox7 = nullptr;  // Run's "Blank"

  DeviceTable<EngineRow, 16> Devices;
  const EngineRow& Row() const { return Devices[CurrentRow()]; }
  int Size() const { return Row().Size; }
  bool DeviceRowFilled(int index) const override { return Devices.IsDevice(index); }
  int DeviceRowCount() const override { return Devices.Written(); }
  // The row's package ("DIP8"): the rows name packages, not chips.
  std::string DeviceRowName(int index) const override;

  int WriteDelay = 0;  // "dly=": delay commands 0x1A after a page
  int PageSize = 0;    // "pag=": bytes per write page
  int EraseTime = 0;   // "era=": chip erase time in ms

  // The chip's opcode and the address bits it takes (three bytes unless the
  // window says otherwise). Queued.
  virtual void SendAddress(std::uint8_t opcode, long long address);
  // Contact check of the row, then the idle lines and the power-up.
  bool EnterProgramMode() override;

 public slots:
  // Read and Verify from address 0, Verify with two reply requests per block
  // (the second compared); the blank check with one.
  void ReadRom() override;
  void VerifyClick() override;
  void BlankClick() override;
  void EraseClick() override {}
  void Button3Click();
  void Button2Click();
  void Button4Click();
  virtual void Button5Click() {}

 protected:
  // The parameters the window reads at start, besides "len=" and "vcc=".
  struct ReadsParams {
    bool delay = false;  // "dly="
    bool page = false;   // "pag="
    bool erase = false;  // "era="
  } Reads;
  bool StartParameters() override;
  // Further checks of the size the window can address ("len=").
  virtual bool SizeAddressable(int /*size*/) { return true; }
  void StartSupplies() override;
  QString RowName() const override { return QString::fromUtf8(Row().Name); }
  long long BufferLast() const override { return Size() - 1; }
  long long ProgressMax() const override { return Size(); }
  int ContactGndPin() const override { return Row().GndPin; }
  std::uint64_t ContactMask() const override { return Row().ContactMask; }

  // The power-up after the contact check: engine line 2 low, chip not
  // selected, VCC off, a pause, VCC on the row's pin.
  virtual void PowerUpEngine();
  // Delay commands after VCC is on (the SST parts take one more).
  int PowerUpPauses100ms = 0;

  // The opening of an operation: the text, the contact check and the
  // power-up, then the current check where asked. False ends the handler.
  bool Open(Operation& op, const QString& text, bool currentCheck = true);
  // Program and its like need the buffer window: without one, the box and
  // OpAbort := 1, so Run does not verify what was never written.
  bool NeedBufferWindow();

  // --- the engine sequences ------------------------------------------------------
  // One command of its own between select and deselect.
  void Command(std::uint8_t opcode);
  // The whole chip from address 0 into the buffer.
  void ReadChip(const EngineBlocks& blocks);
  // Verify: compares the chip with the buffer; blank check: with 0xFF. The
  // frame's failure on a difference (a verify leaves the chip selected).
  void CheckChip(const EngineBlocks& blocks, bool verify);
  // The read opcode with address 0 (SendAddress), after select.
  virtual void StartStream() { SendAddress(SpiOp::Read, 0); }
  // Writes the buffer page by page: write enable, the WRITE command with the
  // page's address and bytes, WriteDelay + 2 pauses of 1 ms, a flush.
  void ProgramPages(const QString& start, const QString& done);
  // Reads the status register; -1 after a short reply (reported).
  int StatusByte();
  // Write enable, then WRSR value; the pause that ends it.
  void SendStatus(std::uint8_t value);
  // The status register: read, written from the boxes, cleared.
  void ShowStatus(const QString& start);
  void WriteStatusValue(const QString& start, std::uint8_t value);
  // The chip's four identification bytes after opcode and three zero bytes.
  void ShowId(std::uint8_t opcode);
  // Polls the busy bit, a 100 ms pause between reads, at most `polls` times;
  // false (with the message) when the chip is still busy.
  bool WaitUntilReady(int polls);
  // The status value from the BP0, BP1 and WPEN boxes.
  std::uint8_t StatusFromBoxes() const;

  // The status controls: button captions (unprotect null: none), the group's
  // title and its third box; the pause that ends a status write.
  struct StatusControls {
    const char* read = "Read Sta";
    const char* write = "Pro Status";
    const char* unprotect = "Unprotect";
    const char* title = "Status(Checked=1)";
    const char* third = "WPEN";
  };
  void AddStatusControls(const StatusControls& c);
  bool StatusEndsWith100ms = false;
  // The ID button and Run's Erase and Blank boxes.
  void AddFlashControls();
  // A Run of one pass through the steps, with the window's success text.
  RunTable OnePass(std::vector<RunStep> steps) const;

  // Shown when an erase has not finished in the time allowed.
  const char* EraseTimeoutText = "Erase timeout!";
};
