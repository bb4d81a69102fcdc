#pragma once
// The programmer self-test and its window: socket, board, supply switches and
// every socket pin, on the models 3400, 3500 and 3900.
#include <QWidget>

class QPlainTextEdit;
class QProgressBar;

class TSelfWin : public QWidget {
  Q_OBJECT

 public:
  explicit TSelfWin(QWidget* owner = nullptr);

  // Runs the self-test on the models 3400, 3500 and 3900 and does nothing on
  // the others. With exitOnFailure set a failure shows its error number and
  // ends the program (status 1); otherwise it only leaves ErrorCode set.
  void RunSelfTest(int exitOnFailure);

  int ErrorCode = 0;    // 0 = no error
  int ErrorDetail = 0;  // usually the failing pin

  QProgressBar* ProgressBar1 = nullptr;  // 0 to 10
  QPlainTextEdit* Memo1 = nullptr;

  // The checks, in the order the test runs them. Each sets ErrorCode and
  // ErrorDetail on a failure; N is the socket's pin count.
  int CheckSocketEmpty(int pins);  // returns OpAbort
  void CheckBoardId();
  void CheckStatusReply();
  void CheckHighVoltagePin();
  void CheckGndPins(const int* gndPins);
  void CheckPinLevels(int pins);
  void CheckVccPins(const int* vccPins);
  void CheckVppPins(const int* vppPins, int pins);

 private:
  void Fail(int code, int detail);
};

extern TSelfWin* SelfWin;

// Self-test pin lists, each ended by 0: the 40-pin socket (3400, 3500) and the
// 48-pin socket (3900).
extern const int SelfTestVppPins40[];
extern const int SelfTestVccPins40[];
extern const int SelfTestGndPins40[];
extern const int SelfTestVppPins48[];
extern const int SelfTestVccPins48[];
extern const int SelfTestGndPins48[];

// "Error!\nNunber： %d": R (0..99) in bits 16-23, the code in bits 8-15 and
// detail + R in bits 0-7.
int SelfTestErrorNumber(int r, int code, int detail);

// Whether the model has the power test's supply table and the self-test.
bool HasSelfTest(int model);

void ResetSelfWinGlobals();
