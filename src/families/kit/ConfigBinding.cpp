/*
 * Keeps a list of bindings, each tying one check box, radio group or combo box to a mask of bits,
 * and converts between a word and those controls in both directions. Word folds the bindings into
 * a base word in the order they were added. Show sets every control from a word while a depth
 * counter is raised. The handler installed by OnUserChange checks that counter, so changes made by
 * Show never reach the user callback.
 */
#include "families/kit/ConfigBinding.h"

#include <QCheckBox>
#include <QComboBox>

#include "devicelist/RadioGroup.h"

void ConfigBinding::AddBox(QCheckBox* box, unsigned mask, Polarity polarity, bool safeTicked) {
  Binding b;
  b.box = box;
  b.mask = mask;
  b.polarity = polarity;
  b.safeTicked = safeTicked;
  bindings_.push_back(b);
}

void ConfigBinding::AddField(TRadioGroup* group, unsigned mask, std::vector<unsigned> values, unsigned safeValue) {
  Binding b;
  b.group = group;
  AddField(b, mask, std::move(values), safeValue);
}

void ConfigBinding::AddField(QComboBox* combo, unsigned mask, std::vector<unsigned> values, unsigned safeValue) {
  Binding b;
  b.combo = combo;
  AddField(b, mask, std::move(values), safeValue);
}

void ConfigBinding::AddField(Binding b, unsigned mask, std::vector<unsigned> values, unsigned safeValue) {
  b.mask = mask;
  b.values = std::move(values);
  b.safeValue = safeValue;
  bindings_.push_back(std::move(b));
}

void ConfigBinding::SetCaptions(const std::vector<const char*>& captions) {
  std::size_t i = 0;
  for (Binding& b : bindings_) {
    if (!b.box) continue;
    // Only boxes take captions, and fields are skipped in the count; a box past the end of the
    // table gets a null caption and is hidden.
    const char* caption = i < captions.size() ? captions[i] : nullptr;
    ++i;
    const bool shown = caption && *caption;
    b.box->setText(shown ? QString::fromUtf8(caption) : QString());
    b.box->setVisible(shown);
  }
}

bool ConfigBinding::Usable(const QWidget* w) const {
  // A box hidden by its caption table or disabled for the row is not the user's choice.
  return w->isEnabled() && !w->isHidden();
}

unsigned ConfigBinding::Word(unsigned base) const {
  unsigned word = base;
  for (const Binding& b : bindings_) {
    unsigned bits = 0;
    if (b.box) {
      const bool ticked = Usable(b.box) ? b.box->isChecked() : b.safeTicked;
      // All mask bits are set when the tick state matches the polarity: an unticked TickedIsZero
      // box gives the mask, and a ticked one gives 0.
      bits = (ticked == (b.polarity == TickedIsOne)) ? b.mask : 0;
    } else {
      const QWidget* w = b.group ? static_cast<const QWidget*>(b.group) : static_cast<const QWidget*>(b.combo);
      const int index = b.group ? b.group->ItemIndex() : b.combo->currentIndex();
      // An unusable control, or an index out of range (including -1 for no item), gives safeValue.
      bits = Usable(w) && index >= 0 && index < static_cast<int>(b.values.size()) ? b.values[static_cast<std::size_t>(index)]
                                                                                  : b.safeValue;
    }
    // Only mask bits change: with base 0xFF, mask 0x03 and bits 0x01 the word becomes 0xFD.
    word = (word & ~b.mask) | (bits & b.mask);
  }
  return word;
}

void ConfigBinding::Show(unsigned word) {
  ++showing_;
  for (const Binding& b : bindings_) {
    const unsigned bits = word & b.mask;
    if (b.box) {
      // A box with a multi-bit mask counts as set only when every bit of its mask is set in the
      // word.
      const bool set = bits == b.mask;
      b.box->setChecked(b.polarity == TickedIsOne ? set : !set);
      continue;
    }
    int index = -1;
    // The first value whose masked bits match is chosen; when none matches, -1 is passed to the
    // control.
    for (std::size_t i = 0; i < b.values.size(); ++i)
      if ((b.values[i] & b.mask) == bits) {
        index = static_cast<int>(i);
        break;
      }
    if (b.group) b.group->SetItemIndex(index);
    if (b.combo) b.combo->setCurrentIndex(index);
  }
  --showing_;
}

void ConfigBinding::OnUserChange(QWidget* context, std::function<void()> changed) {
  auto call = [this, changed] {
    // The lambda captures this, so the connections must not outlive the binding; they end when
    // context is destroyed.
    if (!Showing() && changed) changed();
  };
  for (const Binding& b : bindings_) {
    if (b.box) QObject::connect(b.box, &QCheckBox::toggled, context, call);
    if (b.group) QObject::connect(b.group, &TRadioGroup::Click, context, call);
    if (b.combo) QObject::connect(b.combo, &QComboBox::currentIndexChanged, context, call);
  }
}
