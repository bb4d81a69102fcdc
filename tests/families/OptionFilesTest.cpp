// Every option file of every window, as the user keeps it beside the buffer
// file: what a window writes at its close, the next window reads back
// unchanged, whatever byte stands at whatever place (a LF, a CR, a Ctrl-Z, a
// 0x00, a 0xFF); and a file cut short changes only what it holds, the rest of
// the window's options keep their values, but for the PIC configuration words
// and bytes, whose format reads a byte the file lacks as end of file, 0xFF (a
// byte with no bit programmed). One row per window; the rows name
// the file's form (characters, two-byte words in text or binary mode, a name
// line and bytes) through the values each place of the file may take.
#include <QAbstractButton>
#include <QCheckBox>
#include <QTableWidget>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/MainForm.h"
#include "devicelist/RadioGroup.h"
#include "families/kit/FamilyWindow.h"
#include "families/mcs51/phi87lp/Phi87lp.h"
#include "families/othermcu/em78/Em78p153.h"
#include "families/othermcu/em78/Em78p156e.h"
#include "families/othermcu/em78/Em78p447x.h"
#include "families/othermcu/em78/Em78p451.h"
#include "families/othermcu/em78/Em78p458.h"
#include "families/othermcu/mdt/Mdt2000.h"
#include "families/othermcu/mdt/Mdt2051.h"
#include "families/pic/P16c61.h"
#include "families/pic/P16c84.h"
#include "families/pic/P16f628.h"
#include "families/pic/Pic16f7x.h"
#include "families/pic/Pic16f87x.h"
#include "families/pic/catalogue/Pic16cxxx.h"
#include "families/pic/catalogue/Pic16f.h"
#include "families/pic/catalogue/Pic16f87xa.h"
#include "families/pic/catalogue/Pic16fEe.h"
#include "families/pic/catalogue/calibration/P12f16f6xx.h"
#include "families/pic/catalogue/calibration/P12fx.h"
#include "families/pic/catalogue/calibration/P16f628a.h"
#include "families/pic/catalogue/calibration/P16f630.h"
#include "families/pic/catalogue/calibration/P16f882.h"
#include "families/pic/catalogue/pic17/Pic17c4x.h"
#include "families/pic/catalogue/pic18/Pic18cxxx.h"
#include "families/pic/catalogue/pic18/Pic18f2xxx4xxx.h"
#include "families/pic/catalogue/pic18/Pic18fxx2.h"
#include "families/pic/pic12/P12c508.h"
#include "families/pic/pic12/P12f508.h"
#include "families/pic/pic12/P16c505.h"
#include "families/pic/pic12/P16f5x.h"
#include "families/pic/pic16c5x/P16c54.h"
#include "families/pic/pic16c5x/P16c57.h"
#include "support/Fixture.h"
#include "support/ParamName.h"

namespace {

using Values = std::vector<int>;

// The EM78 word windows show their word in the controls only through
// ShowConfigWord; the test sets the word as a read of the chip would.
template <class Window>
struct Em78Shown : Window {
  void Set(int word) {
    this->ConfigWord = word;
    this->ShowConfigWord();
  }
};

// What each place of a file may hold.
const std::vector<int> kBytes = {0x00, 0x1A, 0x0D, 0xFF, 0x0A};  // any byte: these are the ones text mode and Ctrl-Z touch
const std::vector<int> kBox = {0, 1};
std::vector<int> Choice(int items) {
  std::vector<int> v;
  for (int i = 0; i < items; ++i) v.push_back(i);
  return v;
}

struct Row {
  const char* name;
  const char* extension;
  std::function<std::unique_ptr<TFamilyWindow>()> make;
  // One entry per place of the file the window reads: the values it may
  // take, and the file offset it stands at (after a name line, if any).
  std::vector<std::vector<int>> domains;
  std::vector<int> offsets;
  const char* nameLine;  // the name line of a named file, or nullptr
  std::function<void(TFamilyWindow&, const Values&)> set;
  std::function<Values(TFamilyWindow&)> get;
  // What a place the file does not reach reads as; -1: it keeps its value.
  int missing = -1;
  // Whether the window's grids show what the file holds (not so where a grid
  // shows the chip's words as last read).
  bool gridsShowTheFile = true;
};
std::ostream& operator<<(std::ostream& os, const Row& r) { return os << r.name; }

template <class W>
W& As(TFamilyWindow& w) {
  return dynamic_cast<W&>(w);
}

std::vector<int> Offsets(std::size_t n) {
  std::vector<int> v;
  for (std::size_t i = 0; i < n; ++i) v.push_back(static_cast<int>(i));
  return v;
}

// --- the forms ------------------------------------------------------------------------------

// Character form of the PIC windows: three boxes and the oscillator.
template <class W>
Row PicCharacters(const char* name, int oscItems) {
  return {name,
          ".CON",
          [] { return std::make_unique<W>(); },
          {kBox, kBox, kBox, Choice(oscItems)},
          {0, 1, 2, 3},
          nullptr,
          [](TFamilyWindow& w, const Values& v) {
            auto& p = As<TPicFrame>(w);
            p.CheckBox1->setChecked(v[0]);
            p.CheckBox2->setChecked(v[1]);
            p.CheckBox3->setChecked(v[2]);
            p.RadioGroup1->SetItemIndex(v[3]);
          },
          [](TFamilyWindow& w) {
            auto& p = As<TPicFrame>(w);
            return Values{p.CheckBox1->isChecked(), p.CheckBox2->isChecked(), p.CheckBox3->isChecked(),
                          p.RadioGroup1->ItemIndex()};
          }};
}

// The 16C5x windows keep "Sec", "WTD" (twice: the second is not read back) and the oscillator.
template <class W>
Row Pic16c5xCharacters(const char* name) {
  return {name,
          ".CON",
          [] { return std::make_unique<W>(); },
          {kBox, kBox, Choice(4)},
          {0, 1, 3},
          nullptr,
          [](TFamilyWindow& w, const Values& v) {
            auto& p = As<TPicFrame>(w);
            p.CheckBox1->setChecked(v[0]);
            p.CheckBox2->setChecked(v[1]);
            p.RadioGroup1->SetItemIndex(v[2]);
          },
          [](TFamilyWindow& w) {
            auto& p = As<TPicFrame>(w);
            return Values{p.CheckBox1->isChecked(), p.CheckBox2->isChecked(), p.RadioGroup1->ItemIndex()};
          }};
}

// The ".CON" and ".fee" word of the catalogue windows: two bytes in text mode.
template <class W>
Row PicWord(const char* name, const char* extension) {
  return {name,
          extension,
          [] { return std::make_unique<W>(); },
          {kBytes, kBytes},
          {0, 1},
          nullptr,
          [](TFamilyWindow& w, const Values& v) { As<TPicFrame>(w).ConfigWord = v[0] << 8 | v[1]; },
          [](TFamilyWindow& w) {
            const int word = As<TPicFrame>(w).ConfigWord;
            return Values{(word >> 8) & 0xFF, word & 0xFF};
          },
          0xFF};
}

// The ".EMC" word of the EM78 windows with option controls: two raw bytes.
template <class W>
Row Em78Word(const char* name) {
  return {name,
          ".EMC",
          [] { return std::make_unique<Em78Shown<W>>(); },
          {kBytes, kBytes},
          {0, 1},
          nullptr,
          [](TFamilyWindow& w, const Values& v) { As<Em78Shown<W>>(w).Set(v[0] << 8 | v[1]); },
          [](TFamilyWindow& w) {
            const int word = As<TEm78Frame>(w).ConfigWord;
            return Values{(word >> 8) & 0xFF, word & 0xFF};
          }};
}

// The PIC18 windows' ".c48": the name line and the 16 configuration bytes.
template <class W>
Row Pic18Named(const char* name, const char* formName) {
  return {name,
          ".c48",
          [] { return std::make_unique<W>(); },
          std::vector<std::vector<int>>(16, kBytes),
          Offsets(16),
          formName,
          [](TFamilyWindow& w, const Values& v) {
            for (std::size_t i = 0; i < 16; ++i) As<TPic18Frame>(w).ConfigBytes[i] = static_cast<unsigned char>(v[i]);
          },
          [](TFamilyWindow& w) {
            Values v;
            for (std::size_t i = 0; i < 16; ++i) v.push_back(As<TPic18Frame>(w).ConfigBytes[i]);
            return v;
          },
          0xFF};
}

// A grid of "0"/"1" cells kept as one byte per row after a name line.
Row GridNamed(const char* name, std::function<std::unique_ptr<TFamilyWindow>()> make, int rows, const char* formName,
              std::function<QTableWidget*(TFamilyWindow&)> grid) {
  return {name,
          ".c48",
          std::move(make),
          std::vector<std::vector<int>>(static_cast<std::size_t>(rows), kBox),
          Offsets(static_cast<std::size_t>(rows)),
          formName,
          [grid, rows](TFamilyWindow& w, const Values& v) {
            for (int r = 0; r < rows; ++r) grid(w)->item(r, 1)->setText(v[static_cast<std::size_t>(r)] ? "1" : "0");
          },
          [grid, rows](TFamilyWindow& w) {
            Values v;
            for (int r = 0; r < rows; ++r) v.push_back(grid(w)->item(r, 1)->text() == "1" ? 1 : 0);
            return v;
          }};
}

// The P16F882's grid shows the three configuration words of the chip as last
// read, not the ".CON" word.
Row NoGrid(Row row) {
  row.gridsShowTheFile = false;
  return row;
}

std::vector<Row> Rows() {
  std::vector<Row> rows = {
      PicCharacters<TP16c8x>("P16C84", 4),
      PicCharacters<TP16f87x>("P16F87X", 4),
      PicCharacters<TP16c6x>("P16C61", 4),
      PicCharacters<TP16f7x1>("P16F7X", 4),
      PicCharacters<TP16f628x>("P16F628", 8),
      PicCharacters<TP12c508x>("P12C508", 4),
      PicCharacters<TP12f508x>("P12F508", 4),
      Pic16c5xCharacters<TP16c54x>("P16C54"),
      Pic16c5xCharacters<TP16c57x>("P16C57"),
      {"P16C505",
       ".CON",
       [] { return std::make_unique<TP16c505x>(); },
       std::vector<std::vector<int>>(7, kBox),
       Offsets(7),
       nullptr,
       [](TFamilyWindow& w, const Values& v) {
         auto& p = As<TPicFrame>(w);
         QCheckBox* boxes[7] = {p.CheckBox1, p.CheckBox2, p.CheckBox3, p.CheckBox4, p.CheckBox5, p.CheckBox6, p.CheckBox7};
         for (std::size_t i = 0; i < 7; ++i) boxes[i]->setChecked(v[i]);
       },
       [](TFamilyWindow& w) {
         auto& p = As<TPicFrame>(w);
         return Values{p.CheckBox1->isChecked(), p.CheckBox2->isChecked(), p.CheckBox3->isChecked(),
                       p.CheckBox4->isChecked(), p.CheckBox5->isChecked(), p.CheckBox6->isChecked(),
                       p.CheckBox7->isChecked()};
       }},
      {"MDT2000",
       ".MDT",
       [] { return std::make_unique<TMdt20xx>(); },
       {kBox, kBox, Choice(4), Choice(4)},
       {0, 1, 3, 4},
       nullptr,
       [](TFamilyWindow& w, const Values& v) {
         auto& m = As<TMdt20xx>(w);
         m.CheckBox1->setChecked(v[0]);
         m.CheckBox2->setChecked(v[1]);
         m.RadioGroup1->SetItemIndex(v[2]);
         m.RadioGroup2->SetItemIndex(v[3]);
       },
       [](TFamilyWindow& w) {
         auto& m = As<TMdt20xx>(w);
         return Values{m.CheckBox1->isChecked(), m.CheckBox2->isChecked(), m.RadioGroup1->ItemIndex(),
                       m.RadioGroup2->ItemIndex()};
       }},
      {"MDT2051",
       ".MDT",
       [] { return std::make_unique<TMdt2051x>(); },
       {kBox, kBox, Choice(4)},
       {0, 1, 3},
       nullptr,
       [](TFamilyWindow& w, const Values& v) {
         auto& m = As<TMdt2051x>(w);
         m.CheckBox1->setChecked(v[0]);
         m.CheckBox2->setChecked(v[1]);
         m.RadioGroup1->SetItemIndex(v[2]);
       },
       [](TFamilyWindow& w) {
         auto& m = As<TMdt2051x>(w);
         return Values{m.CheckBox1->isChecked(), m.CheckBox2->isChecked(), m.RadioGroup1->ItemIndex()};
       }},
      PicWord<TP16fx>("PIC16F", ".CON"),
      PicWord<TP16f87xa1>("PIC1687XA", ".CON"),
      PicWord<TP16fEEx>("PIC16FEE", ".fee"),
      NoGrid(PicWord<TP16f882n>("PIC16F882", ".CON")),
      PicWord<TP16f628a1>("P16F628A", ".CON"),
      PicWord<TP16f630x>("PIC16F630", ".CON"),
      PicWord<TP12fxxx>("PIC12F", ".CON"),
      PicWord<TP12f16f6xx1>("PIC12F6XX", ".CON"),
      PicWord<TP16f5x>("PIC16F5X", ".CON"),
      Em78Word<TEm78p156>("EMC78P156E"),
      Em78Word<TEm78p447>("EMC78P447"),
      Em78Word<TEm78p451x>("EMC78P451"),
      {"EMC78P153",
       ".EMC",
       [] { return std::make_unique<TEm78p153x>(); },
       {kBytes, kBytes},
       {0, 1},
       nullptr,
       [](TFamilyWindow& w, const Values& v) {
         // As the user leaves it: the grid clicked, the word built from it.
         auto& e = As<TEm78p153x>(w);
         e.ShowWordInGrid(static_cast<unsigned>(v[0] << 8 | v[1]));
         e.StringGrid1Click(0, 1);
         e.StringGrid1Click(0, 1);
       },
       [](TFamilyWindow& w) {
         auto& e = As<TEm78p153x>(w);
         EXPECT_EQ(static_cast<unsigned>(e.ConfigWord), e.GridWord()) << "the word and the grid it is built from";
         return Values{static_cast<int>(e.GridWord() >> 8) & 0xFF, static_cast<int>(e.GridWord() & 0xFF)};
       }},
      {"PHI87LP",
       ".EMC",
       [] { return std::make_unique<TPhi87lpx>(); },
       {kBytes, kBytes},
       {0, 1},
       nullptr,
       [](TFamilyWindow& w, const Values& v) {
         auto& p = As<TPhi87lpx>(w);
         p.ConfigWord = v[0] << 8 | v[1];
         p.ConfigWordToControls();
       },
       [](TFamilyWindow& w) {
         const int word = As<TPhi87lpx>(w).ConfigWord;
         return Values{(word >> 8) & 0xFF, word & 0xFF};
       }},
      Pic18Named<TP18fxx2>("P18FXX2", "P18fxx2"),
      Pic18Named<TP18f2xxx4xxx>("P18F4XXX", "P18f2xxx4xxx"),
      Pic18Named<TP18cxxx>("P18CXXX", "P18cxxx"),
      {"P17C4X",
       ".c48",
       [] { return std::make_unique<TP17c4x>(); },
       std::vector<std::vector<int>>(8, kBox),
       Offsets(8),
       "P17c4x",
       [](TFamilyWindow& w, const Values& v) {
         auto& p = As<TP17c4x>(w);
         QCheckBox* boxes[8] = {p.CheckBox1, p.CheckBox2, p.CheckBox3, p.CheckBox4,
                                p.CheckBox5, p.CheckBox6, p.CheckBox7, p.CheckBox8};
         for (std::size_t i = 0; i < 8; ++i) boxes[i]->setChecked(v[i]);
       },
       [](TFamilyWindow& w) {
         auto& p = As<TP17c4x>(w);
         return Values{p.CheckBox1->isChecked(), p.CheckBox2->isChecked(), p.CheckBox3->isChecked(),
                       p.CheckBox4->isChecked(), p.CheckBox5->isChecked(), p.CheckBox6->isChecked(),
                       p.CheckBox7->isChecked(), p.CheckBox8->isChecked()};
       }},
      GridNamed(
          "P16CXXX", [] { return std::make_unique<TP16cxxx1>(); }, 16, "P16cxxx1",
          [](TFamilyWindow& w) { return As<TP16cxxx1>(w).StringGrid1; }),
      GridNamed(
          "EMC78P458", [] { return std::make_unique<TEm78p458x>(); }, 32, "Em78p458x",
          [](TFamilyWindow& w) { return As<TEm78p458x>(w).StringGrid1; }),
  };
  return rows;
}

class OptionFilesTest : public test::BurnixTest, public ::testing::WithParamInterface<Row> {
 protected:
  void SetUp() override {
    test::BurnixTest::SetUp();
    ConnectProgrammer(3900);
  }

  // The values with v at place p and, elsewhere, each place's values in turn.
  static Values Pattern(const Row& row, std::size_t p, int v, std::size_t shift) {
    Values values;
    for (std::size_t q = 0; q < row.domains.size(); ++q)
      values.push_back(row.domains[q][(q + shift) % row.domains[q].size()]);
    values[p] = v;
    return values;
  }
};

// Closed with the values set, the window writes its file; the next window
// made (the program started again) reads the same values from it.
TEST_P(OptionFilesTest, WhatAWindowWritesReadsBackUnchanged) {
  const Row& row = GetParam();
  for (std::size_t p = 0; p < row.domains.size(); ++p) {
    for (const int v : row.domains[p]) {
      for (std::size_t shift = 0; shift < 2; ++shift) {
        const Values values = Pattern(row, p, v, shift);
        {
          auto w = row.make();
          row.set(*w, values);
          ASSERT_EQ(row.get(*w), values) << "set at place " << p << " to " << v;
          w->OnClose();
        }
        auto back = row.make();
        ASSERT_EQ(row.get(*back), values) << "place " << p << " holding " << v << "; the file: "
                                           << ::testing::PrintToString(ReadFile(appDir + "noname" + row.extension));
      }
    }
  }
}

// The buffer's file changes to one whose option file is cut short: the
// window, shown again, takes the places that file holds and keeps the others
// (or reads them as end of file, where its format says so).
TEST_P(OptionFilesTest, AShortFileChangesOnlyWhatItHolds) {
  const Row& row = GetParam();
  new TMainForm;
  MainForm->FileName = appDir + "mine.hex";
  // What the file holds (a value other than the window's at every place),
  // written by a window as a close writes it.
  Values held;
  Values kept;
  for (std::size_t q = 0; q < row.domains.size(); ++q) {
    kept.push_back(row.domains[q][0]);
    held.push_back(row.domains[q][1 + q % std::min<std::size_t>(3, row.domains[q].size() - 1)]);
  }
  std::string whole;
  {
    auto writer = row.make();
    row.set(*writer, held);
    writer->OnClose();
    whole = ReadFile(appDir + "mine" + row.extension);
  }
  const std::size_t head = row.nameLine ? std::string(row.nameLine).size() + 2 : 0;  // the name and CR LF
  ASSERT_GE(whole.size(), head + static_cast<std::size_t>(row.offsets.back()) + 1) << ::testing::PrintToString(whole);

  auto w = row.make();
  for (int n = 0; n <= row.offsets.back(); ++n) {
    SCOPED_TRACE(n);
    const std::string name = "short" + std::to_string(n);
    WriteFile(name + row.extension, whole.substr(0, head + static_cast<std::size_t>(n)));
    row.set(*w, kept);
    MainForm->FileName = appDir + name + ".hex";
    w->hide();
    w->show();  // the options follow the buffer's file
    Values expected = kept;
    for (std::size_t q = 0; q < row.offsets.size(); ++q) {
      if (row.offsets[q] < n) expected[q] = held[q];
      else if (row.missing >= 0) expected[q] = row.missing;
    }
    EXPECT_EQ(row.get(*w), expected) << ::testing::PrintToString(whole.substr(0, head + static_cast<std::size_t>(n)));
  }
  w->hide();
}

// What a window's controls show: every check box and radio button, ticked or
// not, and every grid cell, in the order the window holds them.
std::vector<std::string> Shown(const QWidget& w, bool grids) {
  std::vector<std::string> shown;
  for (const QAbstractButton* b : w.findChildren<QAbstractButton*>())
    if (b->isCheckable()) shown.push_back(b->text().toStdString() + (b->isChecked() ? " ticked" : " clear"));
  if (!grids) return shown;
  for (const QTableWidget* t : w.findChildren<QTableWidget*>())
    for (int r = 0; r < t->rowCount(); ++r)
      for (int c = 0; c < t->columnCount(); ++c)
        if (const QTableWidgetItem* item = t->item(r, c)) shown.push_back(item->text().toStdString());
  return shown;
}

// The window opened where its file is missing, empty or cut short (the user
// looks and closes it, with no chip worked): what it writes at the close is
// what its controls showed, so the next opening shows the same controls and
// holds the same options, never a word the controls did not show.
TEST_P(OptionFilesTest, OpenedOnNoWholeFileWritesWhatItShowed) {
  const Row& row = GetParam();
  const std::string path = appDir + "noname" + row.extension;
  // A whole file as a close writes it, with a value other than the form's at
  // every place: each cut of it is a short file.
  std::string whole;
  {
    Values held;
    for (std::size_t q = 0; q < row.domains.size(); ++q)
      held.push_back(row.domains[q][1 + q % std::min<std::size_t>(3, row.domains[q].size() - 1)]);
    auto writer = row.make();
    row.set(*writer, held);
    writer->OnClose();
    whole = ReadFile(path);
  }
  ASSERT_FALSE(whole.empty());
  for (int n = -1; n < static_cast<int>(whole.size()); ++n) {
    SCOPED_TRACE(n < 0 ? std::string("no file") : "a file of " + std::to_string(n) + " bytes");
    std::remove(path.c_str());
    if (n >= 0) WriteFile("noname" + std::string(row.extension), whole.substr(0, static_cast<std::size_t>(n)));
    std::vector<std::string> shown;
    Values held;
    {
      auto w = row.make();
      w->show();
      shown = Shown(*w, row.gridsShowTheFile);
      held = row.get(*w);
      w->OnClose();
      w->hide();
    }
    auto again = row.make();
    EXPECT_EQ(Shown(*again, row.gridsShowTheFile), shown) << "the file it wrote: " << ::testing::PrintToString(ReadFile(path));
    EXPECT_EQ(row.get(*again), held);
  }
}

INSTANTIATE_TEST_SUITE_P(Windows, OptionFilesTest, ::testing::ValuesIn(Rows()), test::ParamName());

}  // namespace
