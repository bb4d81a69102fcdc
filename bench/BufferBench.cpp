// Buffer window costs with the whole 8 MB image as content: the sum, the
// page text, a full redraw and a cursor move.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTextCursor>
#include <QTextEdit>
#include <cstdlib>

#include "buffer/DataBuffer.h"
#include "buffer/FileWin.h"

namespace {

void BM_BufferSum(benchmark::State& state) {
  // The buffer is filled once, so every timed sum reads the same content.
  for (int i = 0; i < DataBufferSize; ++i) DataBuffer[i] = static_cast<unsigned char>(i * 7);
  for (auto _ : state) benchmark::DoNotOptimize(BufferSum(DataBuffer, DataBufferSize, 0, 0x800001));
  state.SetBytesProcessed(state.iterations() * DataBufferSize);
}
BENCHMARK(BM_BufferSum)->Unit(benchmark::kMillisecond);

void BM_RenderPage(benchmark::State& state) {
  int start = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(RenderPage(DataBuffer, DataBufferSize, start));
    // The start steps a page each round and wraps at MaxViewStart, so each render formats a
    // different page within the view's range.
    start = (start + PageBytes) % MaxViewStart;
  }
}
BENCHMARK(BM_RenderPage)->Unit(benchmark::kMicrosecond);

void BM_ShowBuffer(benchmark::State& state) {
  TFileWin win;
  win.SetLastAddress(0x800001);
  for (auto _ : state) {
    // The view moves a page on before each redraw, as when the user pages through.
    win.SetViewStart(win.ViewStart + PageBytes);
    win.ShowBuffer();
  }
}
BENCHMARK(BM_ShowBuffer)->Unit(benchmark::kMillisecond);

void BM_CursorMove(benchmark::State& state) {
  TFileWin win;
  win.SetLastAddress(0x800001);
  // One redraw first gives the cursor a page of text to move in.
  win.ShowBuffer();
  int pos = 0;
  for (auto _ : state) {
    QTextCursor c = win.RichEdit1->textCursor();
    // Positions step by 37 and wrap below the length of a page's text, PageLines lines each with a
    // line break, minus one.
    pos = (pos + 37) % (PageLines * (LineChars + 1) - 1);
    c.setPosition(pos);
    win.RichEdit1->setTextCursor(c);
  }
}
BENCHMARK(BM_CursorMove)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // Overwrite flag 0 keeps a platform already set in the environment; otherwise the windows draw
  // offscreen.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
