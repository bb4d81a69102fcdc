#pragma once
// The 12-bit layer of the serial PIC windows: a 12-bit program word (the high
// byte masked to its low nibble before Program and Verify), no Load
// Configuration (program mode leaves the counter on the configuration word,
// one Increment reaches word 0, the four ID locations follow the last program
// word), the last program word holding the factory oscillator calibration,
// the configuration word and user ID read and written on that walk, and the
// bulk erase that keeps the calibration word.
//
// The layer stands on a table frame or on the catalogue frame; a window states
// its table, texts, program mode, ProgramWord and the switches below.
#include <functional>

#include "families/pic/catalogue/PicCatalogue.h"
#include "families/pic/PicFrame.h"

template <class Base>
class TPic12Layer : public Base {
 public:
  using Base::Base;
  using PicOp = typename Base::PicOp;

  int CheckSocket() { return this->ContactCheck() ? 1 : 0; }
  // The configuration word (low byte of the reply) and the four ID locations
  // into ConfigWord and UserId, then the controls.
  bool ReadConfigAndId();
  // The controls into ConfigWord and UserId, then the configuration word and
  // the four ID locations (a whole byte each; the chip keeps the low nibble).
  bool WriteConfigAndId();

  void ReadToFileClick() override;
  void BlankClick() override;
  void WriteClick() override;
  void VerifyClick() override;
  void EraseClick() override;
  void RdConfigClick() override;
  void WtConfigClick() override;

 protected:
  // After program mode: the VPP pin where program mode leaves it off, and the
  // serial lines where the window routes them (nothing by default).
  virtual void AfterEntry(PicOp /*op*/) {}
  // Program mode, AfterEntry, then the supply check when asked.
  bool PowerUp12(PicOp op, bool supplyCheck);
  // The flash parts' program mode: 0x34 before the supplies, then GND (where
  // program mode selects it), VCC and VPP.
  void StartThenSupplies();
  // One word: load, begin programming, the window's pulse, end, increment.
  void ProgramWordWith(int word, const std::function<void()>& pulse);
  // What a table window shows once its bitstream is in: the buffer with the
  // code's extent, the row's name as title and model, the bitstream's
  // registers and the default user ID.
  void ShowTableStart();
  // The one-time-programmable parts: 12 V VPP, no supply checks around
  // Blank, Program and Verify, Program only from a buffer window with a flush
  // every 256 words, and the factory calibration word kept.
  void UseOtpSwitches();
  // The flash parts: the calibration word and the one before it left alone
  // by Program and Blank, read bytes masked to the low nibble, a flush after
  // every word, and Run looping over chips without stopping at Erase.
  void UseFlashSwitches();
  // Read and increment, n times, with the window's form; the reply into dest.
  bool ReadWords12(int n, unsigned char* dest);
  // Walks from the configuration word to the word `words` on (Increments).
  void Walk(int words);
  // The chip's calibration word (the reply's two bytes), read on the walk
  // with op's program mode; -1 after a short reply or a supply fault.
  int ReadCalibration(PicOp op, bool supplyCheck);
  // Reads the program words block by block into dest (from word 0, never past
  // CodeLast); afterBlock(a) is asked after each block with its byte address,
  // and false from it ends the read.
  bool ReadCode(unsigned char* dest, const std::function<bool(int)>& afterBlock);
  void MaskImage12(int mask);
  // Words at the end of the image that Blank does not test (the calibration
  // word; the one before it too in the flash windows).
  int BlankSkipsWords = 1;
  // Words at the end that Verify does not compare.
  int VerifySkipsWords = 1;
  // Mask of the high bytes after Read (bits 13-12 of the reply stay with 0x3F).
  int ReadMask = 0x3F;
  // Blank and Verify test each block as it comes (else after the last).
  bool CheckEachBlock = false;
  // Verify masks the image first (else it compares both sides & 0x0F).
  bool VerifyMasksImage = true;
  // OTP parts: Program writes the calibration word only when the chip's is
  // unprogrammed (a windowed part after UV erase); any other value would clear
  // factory bits for good.
  bool KeepsOtpCalibration = false;
  // Erase opens with the contact check and checks the supply before it reads
  // the calibration word, which a badly seated chip reads wrong.
  bool EraseChecksChip = true;
  // The configuration write's end text: a format of ConfigWord ("%02x OK"),
  // or empty for Texts.configDone.
  QString ConfigDoneFormat;
  // The configuration read shows "Config = %04x" in Msg at its end.
  bool ConfigReadShowsWord = true;
};

extern template class TPic12Layer<TPicTableFrame<4>>;
extern template class TPic12Layer<TPicCatalogueFrame>;

// The 12-bit windows with a table of their own (up to three devices). They set
// VPP's level before VCC's, at the start and again after a bitstream reload;
// each level is a control write of its own with its 10 ms settle after it.
class TPic12TableFrame : public TPic12Layer<TPicTableFrame<4>> {
 public:
  using TPic12Layer<TPicTableFrame<4>>::TPic12Layer;

 protected:
  void AfterBitstreamReload() override;
};
