#pragma once
// Columns of controls as the single family windows lay them out: push
// buttons top to bottom in a widget of their own, and the Run boxes top to
// bottom in their group box.
class QCheckBox;
class QGroupBox;
class QPushButton;
class QVBoxLayout;
class QWidget;

class ButtonColumn {
 public:
  explicit ButtonColumn(QWidget* parent);
  QPushButton* Add(const char* text);
  QWidget* Widget = nullptr;
  QVBoxLayout* Layout = nullptr;
};

class CheckColumn {
 public:
  explicit CheckColumn(QGroupBox* group);
  QCheckBox* Add(const char* text, bool ticked);
  QVBoxLayout* Layout = nullptr;

 private:
  QGroupBox* group_;
};
