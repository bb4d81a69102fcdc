#pragma once
// The parallel layer of the PIC16C5x windows: the chip takes a whole 12-bit
// word on its port pins (registers 0x10 and 0x11) and is stepped by control
// lines 1 to 4 of register 0x12; the program image, the configuration word,
// the user ID, the configuration controls and the ".CON" file are those of
// the 12-bit serial windows. TP16c54x and TP16c57x state their table, their
// bitstream and the few waits they do differently.
#include "families/pic/PicFrame.h"

class TPic16c5xFrame : public TPicTableFrame<4> {
  Q_OBJECT
 public:
  explicit TPic16c5xFrame(QWidget* parent = nullptr);

  void StartSession() override;
  // Contact check, then the supplies and the read-line state; false (nothing
  // powered) when the contact check failed.
  bool EnterChecked();
  // VPP framed by line 4.
  void ApplyVpp();
  void ReadWordPulse();
  void ProgramWordPulse(int word);
  void ProgramWordLong(int word);
  void ProgramWord(int word) override { ProgramWordPulse(word); }

  void ReadToFileClick() override;
  void BlankClick() override;
  void WriteClick() override;
  void VerifyClick() override;
  void RdConfigClick() override;
  void WtConfigClick() override;

 protected:
  // n ReadWordPulse, then the reply's 2n bytes into dest.
  bool ReadPulses(int n, unsigned char* dest);
  void Advance(int words);
  void ProgramWithWait(int word, bool longWait);
  int BuildConfigWord() const override;
  void ShowConfigWord(int word) override;
  void AfterBitstreamReload() override;
  void OptionsFromFile(const std::string& bytes) override;
  std::string OptionsToFile() const override;

  // What the two windows state.
  const char* Bitstream = "";
  int ProgramPulseWaits = 2;     // 100 us waits of a program word
  bool WaitAfterProgramVpp = true;  // a 10 ms wait after VPP before Program's first word
  bool WaitBeforeReadCheck = false; // a 10 ms wait before Read's supply check
  bool StartSelectsGnd = false;
  int VccLevel = 4400;
};
