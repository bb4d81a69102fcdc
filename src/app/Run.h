#pragma once
// The start-up runner: never shown; its constructor runs the power indication
// and, when the power suffices, the programmer's self-test.
#include <QWidget>
#include <functional>

class TRuning : public QWidget {
  Q_OBJECT
 public:
  // model: the identified programmer model (0 = none).
  explicit TRuning(int model, QWidget* parent = nullptr);
};

extern TRuning* Runing;

// Set by the self-test window: the start-up self-test (it ends the program on
// failure), and closing the self-test window afterwards.
extern std::function<void()> RuningSelfTest;
extern std::function<void()> RuningCloseSelfWin;
