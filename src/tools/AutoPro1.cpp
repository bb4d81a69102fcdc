/*
 * Polls the socket contacts through Ep3 on a 500 ms timer in two phases. WaitRemoval lasts until
 * CheckPinContact returns 0. WaitNextChip lasts until it returns 1, which sets Result to 1 and
 * closes the dialog. StartAutoPro must precede ShowModal, which returns Result when the modal loop
 * ends. Every other way out leaves Result at 0 and stops the timer.
 */
#include "tools/AutoPro1.h"
#include "protocol/CommandBytes.h"

#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "link/Ep3.h"
#include "link/UsbCmd.h"
#include "platform/Modal.h"

// Created lazily by the production code and reused for every wait.
TAutoPro1* AutoPro1 = nullptr;

TAutoPro1::TAutoPro1(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint) {
  SetHeight(NormalHeight);
  Edit1 = new QLineEdit(this);
  Edit1->setReadOnly(true);
  Edit1->setGeometry(16, 20, 268, 26);
  Button1 = new QPushButton("Exit", this);
  Button1->setGeometry(105, 72, 90, 30);
  Label2 = new QLabel("Pin status", this);
  Label2->setGeometry(16, 156, 268, 24);
  Timer1 = new QTimer(this);
  Timer1->setInterval(500);
  connect(Timer1, &QTimer::timeout, this, &TAutoPro1::Timer1Timer);
  connect(Button1, &QPushButton::clicked, this, &TAutoPro1::Button1Click);
}

void TAutoPro1::SetHeight(int height) { setFixedSize(300, height); }

void TAutoPro1::StartAutoPro(int gndPin, int arg2, int arg3, std::uint32_t maskLo, std::uint32_t maskHi) {
  Edit1->clear();
  GndPin = gndPin;
  Arg2 = arg2;
  Arg3 = arg3;
  MaskLo = maskLo;
  MaskHi = maskHi;
  Result = 0;
  // Each wait begins by waiting for the finished chip to come out, whatever the previous wait
  // ended on.
  State = WaitRemoval;
  // A wait that ended on a bent pin left the dialog enlarged: start small.
  SetHeight(NormalHeight);
  running_ = true;
  Timer1->start();
}

int TAutoPro1::ShowModal() {
  platform::ShowModal(*this);
  return Result;
}

void TAutoPro1::Timer1Timer() {
  // A poll that arrives while the previous one still talks to the programmer,
  // or after the wait has ended, is dropped.
  if (polling_ || !running_ || !Ep3) return;
  polling_ = true;
  // The halves rejoin into one mask: MaskHi 1 and MaskLo 2 give 0x100000002.
  const std::uint64_t mask = (std::uint64_t{MaskHi} << 32) | MaskLo;
  if (State == WaitRemoval) {
    Edit1->setText("OK,Remove this chip");
    Edit1->repaint();
    TEp3::Pause100ms();
    UsbFlush();
    // Only a return of 0 moves on to WaitNextChip; the next tick then checks for the new chip.
    if (Ep3->CheckPinContact(GndPin, Arg2, Arg3, mask) == 0) State = WaitNextChip;
    polling_ = false;
    return;
  }
  if (State == WaitNextChip) Edit1->setText("Place next chip...");
  Edit1->repaint();
  TEp3::Pause100ms();
  UsbFlush();
  const int r = Ep3->CheckPinContact(GndPin, Arg2, Arg3, mask);
  polling_ = false;
  if (r == 1) {
    Result = 1;
    State = Done;
    StopPolling();
    close();
  } else if (r == 0 && Ep3->NoChipFlag == 0) {
    // A 0 with NoChipFlag clear enlarges the dialog so Label2 shows BadPinCount; with the flag set
    // it shrinks back, and any other return changes nothing.
    SetHeight(PinStatusHeight);
    Label2->setText(QString::asprintf("There are %d pins no connected!", Ep3->BadPinCount));
  } else if (r == 0) {
    SetHeight(NormalHeight);
  }
}

void TAutoPro1::Button1Click() {
  StopPolling();
  Result = 0;
  close();
}

void TAutoPro1::StopPolling() {
  Timer1->stop();
  running_ = false;
}

void TAutoPro1::done(int r) {
  StopPolling();
  QDialog::done(r);
}

void TAutoPro1::reject() {
  // Result stays 1 only when the next chip closed the dialog; Esc or the close box otherwise
  // yields 0.
  if (State != Done) Result = 0;
  QDialog::reject();
}

void TAutoPro1::closeEvent(QCloseEvent* event) {
  if (State != Done) Result = 0;
  StopPolling();
  QDialog::closeEvent(event);
}
