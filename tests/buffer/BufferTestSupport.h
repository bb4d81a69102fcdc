#pragma once
// Helpers for the buffer-window tests: a main window with its buffer window,
// the caret placed on a view column, and the fill dialog answered by script.
#include <QTextCursor>
#include <QTextEdit>
#include <string>

#include "app/MainForm.h"
#include "buffer/FileWin.h"
#include "buffer/InputDlg.h"
#include "platform/Modal.h"
#include "support/Fixture.h"

namespace test {

class BufferWindowTest : public BurnixTest {
 protected:
  void SetUp() override {
    BurnixTest::SetUp();
    new TMainForm;
    MainForm->FileNew();
    ASSERT_NE(FileWin, nullptr);
  }

  static void Caret(int line, int column) {
    QTextCursor c = FileWin->RichEdit1->textCursor();
    c.setPosition(line * (LineChars + 1) + column);
    FileWin->RichEdit1->setTextCursor(c);
  }
  static QString Line(int line) { return FileWin->PageText().split('\n').value(line); }
  static QColor ColorAt(int line, int column) {
    QTextCursor c(FileWin->RichEdit1->document());
    c.setPosition(line * (LineChars + 1) + column + 1);  // format of the character before
    return c.charFormat().foreground().color();
  }

  // The next fill dialog: the texts typed into the enabled edits, then Yes or No.
  // An empty text leaves that edit as it is.
  void AnswerFill(const std::string& start, const std::string& end, const std::string& value, bool yes = true) {
    platform::SetModalHandler([=, this](QDialog& d) {
      auto& dlg = dynamic_cast<TInputHexDlg&>(d);
      enabled = {dlg.Edit1->isEnabled(), dlg.Edit2->isEnabled(), dlg.Edit3->isEnabled()};
      if (!start.empty()) dlg.Edit1->setText(QString::fromStdString(start));
      if (!end.empty()) dlg.Edit2->setText(QString::fromStdString(end));
      if (!value.empty()) dlg.Edit3->setText(QString::fromStdString(value));
      if (yes) dlg.OKBtnClick();
      else dlg.CancelBtnClick();
      return dlg.result();
    });
  }
  std::array<bool, 3> enabled{};
};

}  // namespace test
