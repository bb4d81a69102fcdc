/*
 * A fake FileCommandHost for the file-command tests. It reports which window is open from the
 * single open field, keeps LastAddress in a plain int, and appends a name for each window action
 * to calls, so a test can compare the whole sequence of actions. Each PLD call returns Done or
 * NoWindow according to pldWindowsBuilt, and subclasses in the tests override single calls to
 * return Failed.
 */
#pragma once
// A stand-in for the main window's buffer windows: records what the file
// commands ask of them.
#include <string>
#include <vector>

#include "buffer/FileCommands.h"

namespace test {

class FakeFileHost : public FileCommandHost {
 public:
  // The base receives name, loadStart and loadedLast; the tests set these fields and read them
  // back as FileName, LoadStartAddress and LoadedLastIndex (loadedLast set to 0x1234 is checked as
  // LoadedLastIndex).
  FakeFileHost() : FileCommandHost(name, loadStart, loadedLast) {}
  std::string name = "noname.bin";
  long long loadStart = 0;
  long long loadedLast = 0;
  // One kind at a time: the fake can have at most one window open.
  enum class Kind { None, Hex, FuseMap, LargeText };
  Kind open = Kind::None;
  // 0xFFFF unless a test sets it; binary-load tests check it stays so.
  int lastAddress = 0xFFFF;
  bool pldWindowsBuilt = false;  // whether the PLD windows "exist" in the build
  std::vector<std::string> calls;
  std::string caption;

  bool HexWindowOpen() const override { return open == Kind::Hex; }
  bool FuseMapWindowOpen() const override { return open == Kind::FuseMap; }
  bool LargeJedWindowOpen() const override { return open == Kind::LargeText; }
  int HexLastAddress() const override { return lastAddress; }
  // Narrows to int and records the value in decimal, so 0x13 shows as "SetLastAddress 19".
  void SetHexLastAddress(long long last) override {
    lastAddress = static_cast<int>(last);
    calls.push_back("SetLastAddress " + std::to_string(last));
  }
  void EnsureHexWindow(const std::string& c) override {
    open = Kind::Hex;
    caption = c;
    calls.push_back("EnsureHexWindow");
  }
  void ShowHexFromStart() override { calls.push_back("ShowHexFromStart"); }
  // NoWindow stands for a build without PLD windows.
  Jed Built() const { return pldWindowsBuilt ? Jed::Done : Jed::NoWindow; }
  // The call is recorded whether or not the window exists; only a built one becomes the open
  // window.
  Jed OpenJedInFuseMap(const std::string&) override {
    calls.push_back("OpenJedInFuseMap");
    if (pldWindowsBuilt) open = Kind::FuseMap;
    return Built();
  }
  Jed OpenJedInLargeText(const std::string&) override {
    calls.push_back("OpenJedInLargeText");
    if (pldWindowsBuilt) open = Kind::LargeText;
    return Built();
  }
  Jed SaveJedFromFuseMap(const std::string&) override {
    calls.push_back("SaveJedFromFuseMap");
    return Built();
  }
  Jed SaveJedFromLargeText(const std::string&) override {
    calls.push_back("SaveJedFromLargeText");
    return Built();
  }
};

}  // namespace test
