#pragma once
// Binding between fuse, lock and configuration controls and the bits of a
// word. A window lists its controls once with their bits; the binding builds
// the word from the controls and shows a word in them:
//   ConfigBinding cfg;
//   cfg.AddBox(CheckBox1, 0x0004, ConfigBinding::TickedIsZero);   // a programmed bit reads 0
//   cfg.AddField(RadioGroup1, 0x0003, {0, 1, 2, 3});               // a multi-bit field
//   cfg.SetCaptions(names);                                         // captions from a table row
//   ConfigWord = cfg.Word(ConfigWord);
//   cfg.Show(word);
// A hidden or disabled control never sets a bit: its bits take their safe
// value. While Show runs, Showing() is true, so change handlers that rebuild
// the word from the controls leave it alone.
#include <functional>
#include <vector>

class QCheckBox;
class QComboBox;
class QWidget;
class TRadioGroup;

class ConfigBinding {
 public:
  enum Polarity { TickedIsOne, TickedIsZero };

  // A box for the bits of mask (usually one). safeTicked: how a hidden or
  // disabled box counts (its safe state, e.g. a lock bit not programmed).
  void AddBox(QCheckBox* box, unsigned mask, Polarity polarity, bool safeTicked = false);
  // A multi-bit field: item i of the control stands for values[i] (within
  // mask). A hidden or disabled control, or no item chosen, gives safeValue.
  void AddField(TRadioGroup* group, unsigned mask, std::vector<unsigned> values, unsigned safeValue = 0);
  void AddField(QComboBox* combo, unsigned mask, std::vector<unsigned> values, unsigned safeValue = 0);

  // Captions of the boxes in the order added; a null or empty caption hides
  // the box (it then counts at its safe state).
  void SetCaptions(const std::vector<const char*>& captions);

  // The word with the bound bits taken from the controls; other bits of base kept.
  unsigned Word(unsigned base = 0) const;
  // Shows the bound bits of word in the controls (under the guard).
  void Show(unsigned word);
  bool Showing() const { return showing_ > 0; }
  // Calls changed when the user changes a bound control (not while showing).
  void OnUserChange(QWidget* context, std::function<void()> changed);

 private:
  struct Binding {
    QCheckBox* box = nullptr;
    TRadioGroup* group = nullptr;
    QComboBox* combo = nullptr;
    unsigned mask = 0;
    Polarity polarity = TickedIsOne;
    bool safeTicked = false;
    std::vector<unsigned> values;
    unsigned safeValue = 0;
  };
  void AddField(Binding b, unsigned mask, std::vector<unsigned> values, unsigned safeValue);
  bool Usable(const QWidget* w) const;
  std::vector<Binding> bindings_;
  int showing_ = 0;
};
