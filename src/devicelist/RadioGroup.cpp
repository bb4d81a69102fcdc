/*
 * Builds a titled column of radio buttons whose button ids equal their positions, so the group's
 * checked id is also the item index. User clicks are passed on as Click. Checks made through
 * SetItemIndex raise nothing, because QButtonGroup::idClicked fires only on clicks.
 */
#include "devicelist/RadioGroup.h"

#include <QButtonGroup>
#include <QRadioButton>
#include <QVBoxLayout>

TRadioGroup::TRadioGroup(const QString& title, int itemCount, QWidget* parent)
    : QGroupBox(title, parent), group_(new QButtonGroup(this)) {
  auto* layout = new QVBoxLayout(this);
  for (int i = 0; i < itemCount; ++i) {
    auto* b = new QRadioButton(this);
    // Using id i lets checkedId() return the row directly. With nothing checked it returns -1.
    group_->addButton(b, i);
    layout->addWidget(b);
    buttons_.push_back(b);
  }
  connect(group_, &QButtonGroup::idClicked, this, [this](int) { emit Click(); });
}

int TRadioGroup::ItemIndex() const { return group_->checkedId(); }

void TRadioGroup::SetItemIndex(int index) {
  if (index >= 0 && index < ItemCount()) {
    buttons_[static_cast<std::size_t>(index)]->setChecked(true);
  } else if (QAbstractButton* b = group_->checkedButton()) {
    // An exclusive group will not uncheck its only checked button, so exclusivity is lifted just
    // for this uncheck and then restored.
    group_->setExclusive(false);
    b->setChecked(false);
    group_->setExclusive(true);
  }
}

QString TRadioGroup::Item(int index) const {
  return index >= 0 && index < ItemCount() ? buttons_[static_cast<std::size_t>(index)]->text() : QString();
}

void TRadioGroup::SetItem(int index, const QString& text) {
  if (index >= 0 && index < ItemCount()) buttons_[static_cast<std::size_t>(index)]->setText(text);
}
