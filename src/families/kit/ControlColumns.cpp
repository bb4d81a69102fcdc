/*
 * Builds vertical columns of widgets. ButtonColumn creates its own margin-free container for push
 * buttons, and CheckColumn lays check boxes into a group box it is given; each Add appends one
 * control below the last.
 */
#include "families/kit/ControlColumns.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>
#include <QVBoxLayout>

ButtonColumn::ButtonColumn(QWidget* parent) : Widget(new QWidget(parent)), Layout(new QVBoxLayout(Widget)) {
  Layout->setContentsMargins(0, 0, 0, 0);
}

QPushButton* ButtonColumn::Add(const char* text) {
  auto* b = new QPushButton(text, Widget);
  Layout->addWidget(b);
  return b;
}

CheckColumn::CheckColumn(QGroupBox* group) : Layout(new QVBoxLayout(group)), group_(group) {}

QCheckBox* CheckColumn::Add(const char* text, bool ticked) {
  auto* b = new QCheckBox(text, group_);
  b->setChecked(ticked);
  Layout->addWidget(b);
  return b;
}
