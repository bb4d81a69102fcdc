#pragma once
// A titled group of radio buttons with one checked item, addressed by index.
#include <QGroupBox>

#include <vector>

class QButtonGroup;
class QRadioButton;

class TRadioGroup : public QGroupBox {
  Q_OBJECT
 public:
  TRadioGroup(const QString& title, int itemCount, QWidget* parent = nullptr);

  int ItemCount() const { return static_cast<int>(buttons_.size()); }
  // Checked item, -1 when none.
  int ItemIndex() const;
  // Checks an item without raising Click; -1 unchecks all.
  void SetItemIndex(int index);
  QString Item(int index) const;
  void SetItem(int index, const QString& text);

 signals:
  // The user checked an item.
  void Click();

 private:
  QButtonGroup* group_;
  std::vector<QRadioButton*> buttons_;
};
