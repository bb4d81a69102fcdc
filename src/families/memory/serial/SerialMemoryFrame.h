#pragma once
// The frame of the serial-memory windows (Microwire, SPI, three-wire, I2C,
// X5045): the same buttons, Run group, address display ("%04x"), start method
// and shape of every chip operation, and the two ways of reaching the chip:
//
//  - socket-pin bit-bang: one pin command per edge of chip select, clock and
//    data; each bit read back is one sample command (0x01 reporting in bit 0,
//    0x03 and bit 1 on the model 617) whose byte comes in the next reply.
//    PinBus names the four lines; ShiftOut, ClockAndSample and TakeSamples
//    work them;
//  - the bitstream's serial engine: 0x38 b shifts b out, 0x39 shifts one byte
//    into the reply, engine line 4 is chip select (SetReg12 low, SetReg12Flag
//    high), 0x4A 8 / 0x4B 8 set the engine up. EngineReadBlocks reads a whole
//    chip 64 bytes (64 x 0x39) per reply.
//
// A window states its table (DeviceTable), texts (SerialTexts), pins, Run
// table, the supplies of its start and EnterProgramMode; its handlers open
// an Operation and call BeginOperation, which runs the window's
// EnterProgramMode and the supply-current check in the order the window's
// operation wants. On every way out the kit's Operation switches the supplies
// off, so a failed operation never leaves a powered chip in the socket.
//
// Buffer layouts: byte organisations keep chip byte a at DataBuffer[a];
// 16-bit organisations keep word w as its low byte at 2w and its high byte
// at 2w + 1 (BufferWord / StoreBufferWord).
#include <cstdint>
#include <functional>
#include <vector>

#include "families/kit/FamilyWindow.h"

class QGroupBox;
class QHBoxLayout;
class QVBoxLayout;

// Texts a window shows in the frame's operations.
struct SerialTexts {
  const char* readStart = "Read...";
  const char* readDone = "OK";
  const char* verifyStart = "Verify...";
  const char* verifyDone = "OK!";
  const char* verifyError = "Error!";
  const char* programStart = "Programming...";
  const char* programDone = "OK";
  const char* eraseStart = "Erase...";
  const char* eraseDone = "OK";
  const char* blankStart = "Blank...";
  const char* blankDone = "OK";
  const char* blankError = "Not blank chip!";
  const char* runDone = "OK";
  // Shown in a box when Program or Verify finds no buffer window.
  const char* noBufferForWrite = "必须打开文件才能执行写操作！";
  const char* noBufferForVerify = "必须打开文件才能执行操作！";
};

// The four signal lines of a bit-banged chip (socket pins).
struct PinBus {
  int cs = 0;    // chip select
  int sk = 0;    // clock
  int di = 0;    // the chip's data input
  int dout = 0;  // the chip's data output, sampled
  std::uint8_t sampleOp = 0x01;  // the sample command of the model
  int sampleBit = 0;             // the bit of the sample byte that holds the level
};

class TSerialMemoryFrame : public TFamilyWindow {
  Q_OBJECT
 public:
  explicit TSerialMemoryFrame(QWidget* parent = nullptr);

  // --- published components ----------------------------------------------------
  QPushButton* Read1 = nullptr;   // "Read"
  QPushButton* Write = nullptr;   // "Program" / "Programe" / "Write"
  QPushButton* Verify = nullptr;  // "Verify"
  QPushButton* Erase = nullptr;   // "Erase" (hidden where the chip has none)
  QPushButton* Blank = nullptr;   // "Blank" (hidden where the chip has none)
  QGroupBox* RunGroup = nullptr;  // the Run group (each window names it and its boxes)
  QPushButton* Button1 = nullptr;  // "Run"

  // Brings the socket into the chip's idle state and powers it; false ends
  // the operation without a further message (a refused contact check).
  virtual bool EnterProgramMode() = 0;

  // Starts the window on the selected device (see StartOptions).
  void StartSession() override;
  virtual void InitDeviceTable() = 0;

  // The operation's texts, as the window states them.
  SerialTexts Texts;
  // The frame's texts take no arguments: none may hold a conversion.
  std::vector<FormatText> FormatTexts() const override;

 public slots:
  virtual void ReadRom() = 0;
  virtual void VerifyClick() = 0;
  virtual void WriteClick() = 0;
  virtual void EraseClick() {}
  virtual void BlankClick() {}
  // Run: the window's RunItems.
  void Button1Click();

 protected:
  // --- the start -------------------------------------------------------------
  struct StartOptions {
    // Engine set-up (0x4A 8, 0x4B 8): before the table (SPI, three-wire) or
    // after the bitstream (I2C).
    enum class Engine { None, First, AfterBitstream } engine = Engine::None;
    // VCC (VccLevel) before the bitstream, or with VPP 0 at the end.
    enum class Supplies { BeforeBitstream, AtEnd } supplies = Supplies::BeforeBitstream;
    // Message after the bitstream (empty: none).
    QString connectedText = "OK ";
    // Edit7 := SelectedDeviceName; else the row name without its number stays.
    bool showDeviceName = true;
  } Start;
  // Reads the window's device parameters into its fields (VccLevel, sizes,
  // delays); false refuses the start (the validators have said why).
  virtual bool StartParameters() { return true; }
  // The name the table gives the chosen row ("1: 93c46    128x8").
  virtual QString RowName() const = 0;
  // The inclusive last buffer offset of the chosen device's layout.
  virtual long long BufferLast() const = 0;
  // After the start's supplies (the engine windows ground the row's pin here).
  virtual void AfterStartSupplies() {}
  // Right after the start loaded the bitstream (a placement picture).
  virtual void AfterBitstreamLoaded() {}
  // The supplies at the end of a start (Supplies::AtEnd): VPP 0, VCC.
  virtual void StartSupplies();
  void AfterBitstreamReload() override;
  int VccLevel = 5000;

  // --- the shape of an operation ----------------------------------------------
  enum class MessageAt { First, AfterPowerUp };
  // The operation's opening: text (before or after power-up), program mode,
  // current check. False ends the handler (it has reported).
  bool BeginOperation(Operation& op, const QString& text, MessageAt at = MessageAt::First);
  // The end of every operation: VCC off its pin (and whatever else the
  // window's stream takes off there).
  virtual void PowerDown();
  // A verify or blank check that found a difference: the text, the failing
  // address in the progress (at >= 0), OpAbort := 1 (Run stops: nothing is
  // programmed over a chip that is not blank), VCC off.
  void CheckFailed(const char* text, long long at = -1);
  // A verify that passed: OpAbort := 0, the progress at its end, VCC off, the text.
  void VerifyPassed(Operation& op);
  // Program and Verify need the buffer window: false (and the box) without one.
  bool HaveBufferWindow(const char* text);
  // A read ends by showing the buffer and bringing the window in front again.
  void ShowReadResult();
  // The window's Run.
  virtual RunTable RunItems() = 0;

  // --- socket-pin bit-bang ------------------------------------------------------
  // The n low bits of value, most significant first: per bit DI high or low,
  // then SK high and low. Queued.
  void ShiftOut(const PinBus& bus, unsigned value, int n);
  // n clock pulses, each followed by a sample command. Queued.
  void ClockAndSample(const PinBus& bus, int n);
  // Sends what is queued with the reply request and assembles n sampled bits
  // (the first the most significant).
  unsigned TakeSamples(const PinBus& bus, int n);

  // --- the serial engine ----------------------------------------------------------
  static constexpr int EngineChipSelectLine = 4;
  static void EngineSetup();
  static void EngineSelect();    // line 4 low
  static void EngineDeselect();  // line 4 high
  static void EngineOut(std::uint8_t b);
  static void EngineIn(int count = 1);
  // Reads size bytes from the stream the chip sends (after the read opcode
  // and address), 64 per reply (64 x 0x39, then repliesPerBlock reply
  // requests, the last one used: the engine sends its reply image again on a
  // bare request). ShowProgress per block; shape turns the bytes of a block
  // as received into buffer order. Store: into DataBuffer from 0. Compare:
  // with DataBuffer. Blank: with 0xFF. A difference gives its offset in
  // mismatchAt and false; a short reply fails the operation (mismatchAt -1).
  enum class BlockUse { Store, Compare, Blank };
  struct EngineBlocks {
    long long size = 0;
    BlockUse use = BlockUse::Store;
    int repliesPerBlock = 1;
    std::function<void(unsigned char*, int)> shape = nullptr;
  };
  bool EngineReadBlocks(const EngineBlocks& blocks, long long* mismatchAt = nullptr);

  // --- buffer layouts -------------------------------------------------------------
  static unsigned BufferWord(long long offset, bool wide);
  static void StoreBufferWord(long long offset, unsigned value, bool wide);

  long long ProgressMax() const override;

  // A ticked box of the Run group, above Run.
  QCheckBox* AddRunBox(const QString& text);
  // A group box of the window's own (status bits, supply) in the right column.
  QGroupBox* AddSideGroup(const QString& title);

  // Layout: buttons on the left, the Run group beside them, the window's own
  // groups (SideLayout) on the right; extra buttons go into ExtraRow.
  QWidget* ExtraRow = nullptr;
  QHBoxLayout* ExtraLayout = nullptr;
  QVBoxLayout* SideLayout = nullptr;
};
