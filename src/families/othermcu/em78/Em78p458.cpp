#include "families/othermcu/em78/Em78p458.h"

#include <QLineEdit>
#include <QTableWidget>

#include "families/kit/OptionFile.h"
#include "link/Ep3.h"
#include "link/UsbCmd.h"

BURNIX_FAMILY_WINDOW("EMC78P458", TEm78p458x)

const char* const Em78p458BitNames[32] = {
    "ID0", "ID1", "ID2",   "ID3",   "ID4",   "ID5",   "HLP",   "RCT",   "HLF", "PTB(加密)", "CLKS",
    "ENWDTB", "MS", "-",   "-",     "-",     "-",     "-",     "-",     "-",   "-",         "VOF10",
    "VOF11", "VOF12", "SIGN1", "VOF20", "VOF21", "VOF22", "SIGN2", "-",  "-",   "-"};

namespace {
namespace em78p458 {
// The 458/459 rows cover 4K words whatever their names say.
const std::array<Em78Row, 3> kRows = {{
    {"Exit", 0, 0, 0, 0},
    {"1:EM78P458 (1Kx13)", 22, 26, 15, 8191, 0x027E4000, 0},
    {"2:EM78P459 (1Kx13)", 22, 26, 15, 8191, 0x027E4000, 0},
}};
}  // namespace em78p458

// The same name tags the window object and its record in the option file.
constexpr const char* kFormName = "Em78p458x";
constexpr int kGridBytes = 32;
}  // namespace

TEm78p458x::TEm78p458x(QWidget* parent)
    : TEm78GridFrame(std::vector<const char*>(std::begin(Em78p458BitNames), std::end(Em78p458BitNames)), parent) {
  setWindowTitle("EMC78P458");
  setObjectName(kFormName);
  Texts.configNotBlank = "Error of config!";
  Texts.codeNotBlank = "Error of code!";
  Texts.verifyError = "Verify error!";
  Texts.runDone = "Achieved";
  RunOpener = PassOpener::WaitAfterGoodPass;
  // Each good chip counts (and gets its serial stamp) when its pass ends.
  RunCount = CountRule::EachGoodPass;
  VccLevel = 4400;
  InitDeviceTable();
  LoadOptions();
}

void TEm78p458x::InitDeviceTable() { Devices.Fill(em78p458::kRows); }

void TEm78p458x::StartSession() {
  InitDeviceTable();
  StartOn("em78p458.bit", nullptr);
}

int TEm78p458x::SettlingWaits(int programmerModel) {
  // Model 3800 gets 15 waits and models 3900 and above get 10; every other model gets none, so
  // 3850 gives 0.
  if (programmerModel == 3800) return 15;
  return programmerModel >= 3900 ? 10 : 0;
}

void TEm78p458x::EnterProgramMode(bool configArea) {
  // Ground goes to pin 0 first, and the row's own VCC and ground pins are selected only after the
  // line sequence.
  Ep3->SelectGndPin(0);
  Ep3->Pause10ms();
  SetReg1D(4);
  SetReg1DFlag(3);
  SetReg1DFlag(5);
  for (int n : {6, 2, 1, 2, 6}) SetReg1D(n);
  Ep3->SelectVccPin(Row().VccPin);
  Ep3->SelectGndPin(Row().GndPin);
  if (configArea)
    SetReg1DFlag(1);
  else
    SetReg1D(1);
  for (int k = SettlingWaits(Ep3->ProgrammerModel); k > 0; --k) Ep3->Pause1ms();
  Ep3->SelectVppPin(Row().VppPin);
  for (int k = 0; k < 10; ++k) Ep3->Pause1ms();
  NextAddress();
  SetReg1D(1);
  SetReg1D(5);
  UsbFlush();
}

void TEm78p458x::ShowBuiltWord() {
  // The low 16 bits are shown as R1 and the high 16 as R2; for example, 0x00021FF0 shows R1 =
  // 1ff0, R2 = 0002.
  const auto word = static_cast<unsigned>(ConfigWord);
  SetMessage(QString::asprintf("R1 = %04x,  R2 = %04x", word & 0xFFFF, (word >> 16) & 0xFFFF));
}

void TEm78p458x::RdConfigClick() {
  Operation op(*this);
  if (!op || !ContactCheck()) return;
  SetMessage("Read config...");
  int words[2] = {};
  if (!ReadConfigWords(2, words)) return;
  op.Done(QString::asprintf("R1=%04x   R2=%04x ", words[0], words[1]));
}

void TEm78p458x::WtConfigClick() {
  Operation op(*this);
  if (!op || !ContactCheck()) return;
  BuildConfigWord();
  const auto word = static_cast<unsigned>(ConfigWord);
  // R1 is written first, then R2, as two separate words.
  WriteConfigWords({static_cast<int>(word & 0xFFFF), static_cast<int>(word >> 16)});
  // Done shows whatever message WriteConfigWords left on the message line.
  op.Done(Msg->text());
}

// A file cut short sets the rows it holds; the others keep their value rather
// than read as 0. A name line without its end holds no grid.
void TEm78p458x::OptionsFromFile(const std::string& bytes) {
  const auto values = optfile::DecodeNamed(bytes, kFormName, kGridBytes);
  if (!values) return;
  // Only the rows the decoded file holds are set, each in column 1 of the grid.
  for (std::size_t r = 0; r < values->size(); ++r)
    StringGrid1->item(static_cast<int>(r), 1)->setText(QString::number((*values)[r]));
}

std::string TEm78p458x::OptionsToFile() const {
  std::vector<unsigned char> values;
  for (int r = 0; r < kGridBytes; ++r)
    values.push_back(static_cast<unsigned char>(StringGrid1->item(r, 1)->text().toInt() & 0xFF));
  return optfile::EncodeNamed(kFormName, values);
}

std::vector<FormatText> TEm78p458x::FormatTexts() const {
  auto texts = TEm78GridFrame::FormatTexts();
  // Both added formats take two integer arguments, matching the two asprintf texts above.
  texts.push_back({"grid word", "R1 = %04x,  R2 = %04x", "ii"});
  texts.push_back({"read config", "R1=%04x   R2=%04x ", "ii"});
  return texts;
}
