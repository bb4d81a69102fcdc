// HEX files made by gpasm (tests/fixtures/*.asm) loaded into the buffer and
// programmed through the serial PIC windows.
#include <QLineEdit>
#include <fstream>
#include <sstream>

#include "buffer/IntelHex.h"
#include "families/pic/Pic16f87x.h"
#include "families/pic/PicWindowSupport.h"
#include "families/pic/P16c84.h"
#include "link/LinkGlobals.h"

namespace {

std::string Fixture(const std::string& name) {
  std::ifstream in(std::string(BURNIX_SOURCE_DIR) + "/tests/fixtures/" + name, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class PicHexFileTest : public test::PicWindowTest {
 protected:
  void Load(const std::string& name) {
    std::fill(DataBuffer, DataBuffer + 0x8000, 0xFF);
    const std::string text = Fixture(name);
    ASSERT_FALSE(text.empty()) << name;
    ASSERT_EQ(ParseIntelHex(text.data(), text.size(), 0).status, HexReadStatus::Ok);
  }
};

// gpasm writes program word i at byte 2i, the configuration word at byte
// 0x400E and each data EEPROM byte in the low byte of a word from 0x4200.
TEST_F(PicHexFileTest, Gpasm16F84AFileLaysOutAsTheWindowReadsIt) {
  Load("pic16f84a_blink.hex");
  EXPECT_EQ(Word(0), 0x1683);  // bsf STATUS, RP0
  EXPECT_EQ(Word(3), 0x2805);  // goto loop
  EXPECT_EQ(Word(4), 0x0009);  // retfie
  EXPECT_EQ(Word(6), 0x2805);
  EXPECT_EQ(Word(7), 0xFFFF);  // untouched
  EXPECT_EQ(DataBuffer[0x400E] | DataBuffer[0x400F] << 8, 0x3FF1);
  EXPECT_EQ(DataBuffer[0x4200], 0x12);
  EXPECT_EQ(DataBuffer[0x4202], 0x34);
}

TEST_F(PicHexFileTest, Gpasm16F84AFileProgrammed) {
  TP16c8x w;
  Start(w, "P16C84 6 #05,60,00,00");
  Load("pic16f84a_blink.hex");
  auto chip = Insert(w, "16f84a");
  w.WriteClick();
  w.VerifyClick();
  EXPECT_EQ(w.Msg->text().toStdString(), "OK");
  EXPECT_EQ(chip->program[0], 0x1683);
  EXPECT_EQ(chip->program[6], 0x2805);
  EXPECT_EQ(chip->program[7], 0x3FFF);  // 0xFFFF in the buffer, masked to 14 bits
  EXPECT_EQ(DataBuffer[15], 0x3F);
  // The configuration stays outside the buffer: the file's word is not written.
  EXPECT_EQ(chip->ConfigWord(), 0x3FFF);
}

TEST_F(PicHexFileTest, Gpasm16F877FileProgrammedIntoTheSecondPage) {
  TP16f87x w;
  Start(w, "P16F87X 8 #09,a0,00,00");
  Load("pic16f877_table.hex");
  auto chip = Insert(w, "16f877");
  w.WriteClick();
  EXPECT_EQ(w.Msg->text().toStdString(), "OK");
  EXPECT_EQ(chip->program[0], 0x300A);
  EXPECT_EQ(chip->program[2], 0x2800);
  EXPECT_EQ(chip->program[0x800], 0x34A5);
  EXPECT_EQ(chip->program[0x801], 0x345A);
  EXPECT_EQ(chip->failedCycles, 0);
  w.VerifyClick();
  EXPECT_EQ(w.Msg->text().toStdString(), "OK");
  EXPECT_EQ(OpAbort, 0);
}

}  // namespace
