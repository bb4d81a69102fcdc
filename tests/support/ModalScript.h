#pragma once
// Plays the user on modal dialogs: each time the program shows one, the next
// step of the script acts on it (clicks a button, presses Esc...). A dialog
// shown with no step left fails the test and is rejected.
#include <gtest/gtest.h>

#include <QDialog>
#include <deque>
#include <functional>

#include "platform/Modal.h"

namespace test {

class ModalScript {
 public:
  using Step = std::function<void(QDialog*)>;
  explicit ModalScript(std::deque<Step> steps) : steps_(std::move(steps)) {
    platform::SetModalHandler([this](QDialog& d) {
      ++shown;
      if (steps_.empty()) {
        ADD_FAILURE() << "an unexpected modal dialog was shown";
        return int(QDialog::Rejected);
      }
      Step step = std::move(steps_.front());
      steps_.pop_front();
      step(&d);
      return d.result();
    });
  }
  int shown = 0;
  bool Done() const { return steps_.empty(); }

 private:
  std::deque<Step> steps_;
};

}  // namespace test
