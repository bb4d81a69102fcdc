#pragma once
// TAutoPro1: the auto-run chip-swap wait. It polls the socket contacts every
// 500 ms and closes by itself once the chip just worked has been taken out
// and the next one sits correctly, or when the user presses Exit.
#include <QDialog>
#include <cstdint>

class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

class TAutoPro1 : public QDialog {
  Q_OBJECT

 public:
  enum { WaitRemoval = 0, WaitNextChip = 1, Done = 2 };
  static constexpr int NormalHeight = 148;
  static constexpr int PinStatusHeight = 200;

  explicit TAutoPro1(QWidget* owner = nullptr);

  QLineEdit* Edit1 = nullptr;    // message line
  QLabel* Label2 = nullptr;      // "Pin status": below the normal height
  QPushButton* Button1 = nullptr;  // "Exit"
  QTimer* Timer1 = nullptr;      // 500 ms, off until started

  // The contact-check arguments handed over by the wait.
  int GndPin = 0;
  int Arg2 = 0;
  int Arg3 = 0;
  std::uint32_t MaskLo = 0;
  std::uint32_t MaskHi = 0;

  int Result = 0;  // 1 = the next chip is in place, 0 = Exit
  int State = WaitRemoval;

  void StartAutoPro(int gndPin, int arg2, int arg3, std::uint32_t maskLo, std::uint32_t maskHi);
  // Shows the dialog modally and returns Result.
  int ShowModal();

 public slots:
  void Timer1Timer();
  void Button1Click();

 protected:
  // Every way out (Exit, Esc, the close box, the next chip) stops the polls.
  void done(int r) override;
  void reject() override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void StopPolling();
  void SetHeight(int height);
  bool running_ = false;
  bool polling_ = false;  // a poll is talking to the programmer
};

extern TAutoPro1* AutoPro1;
