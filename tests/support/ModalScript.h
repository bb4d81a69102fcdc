#pragma once
// Answers modal windows the way a user would: each time a modal window opens,
// the next step of the script acts on it (clicks a button, presses Esc...).
// A window that opens with no step left is failed and closed.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <deque>
#include <functional>

namespace test {

class ModalScript {
 public:
  using Step = std::function<void(QWidget*)>;
  explicit ModalScript(std::deque<Step> steps) : steps_(std::move(steps)) {
    timer_.setInterval(1);
    QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
    timer_.start();
  }
  int shown = 0;
  bool Done() const { return steps_.empty(); }

 private:
  void Poll() {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || modal == handled_) return;
    handled_ = modal;
    ++shown;
    if (steps_.empty()) {
      ADD_FAILURE() << "an unexpected modal window opened";
      modal->close();
      return;
    }
    Step step = std::move(steps_.front());
    steps_.pop_front();
    step(modal);
    // The same window may open again (a loop): accept it anew once it closed.
    if (!modal->isVisible()) handled_ = nullptr;
  }

  std::deque<Step> steps_;
  QTimer timer_;
  QWidget* handled_ = nullptr;
};

}  // namespace test
