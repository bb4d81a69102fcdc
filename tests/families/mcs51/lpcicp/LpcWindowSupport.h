#pragma once
// What the LPC9xx in-circuit window tests share: the window under test, the
// placement diagrams of its starts counted and clicked away, a start on an
// entry and the message edit's text.
#include <QLineEdit>

#include <memory>
#include <string>

#include "families/mcs51/Mcs51WindowSupport.h"
#include "platform/Modal.h"

namespace test {

template <class Window>
class LpcWindowTest : public Mcs51WindowTest {
 protected:
  void SetUp() override {
    Mcs51WindowTest::SetUp();
    platform::SetModalHandler([this](QDialog&) {
      ++diagrams;
      return 1;
    });
    w = std::make_unique<Window>();
  }
  void TearDown() override {
    platform::SetModalHandler(nullptr);
    w.reset();
    Mcs51WindowTest::TearDown();
  }
  // Starts the window on the entry, sends what the start queued, clears the trace.
  void StartOn(const std::string& params, const std::string& title) {
    Choose(params, title);
    w->StartSession();
    UsbFlush();
    vp->ClearTrace();
  }
  std::string Text() const { return w->Msg->text().toStdString(); }

  std::unique_ptr<Window> w;
  int diagrams = 0;
};

}  // namespace test
