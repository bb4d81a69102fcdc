// Loading and saving an 8 MiB image as Intel HEX and as binary, beside GNU
// objcopy converting the same files (the figure to beat).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>

#include "buffer/BinFile.h"
#include "buffer/DataBuffer.h"
#include "buffer/IntelHex.h"

namespace {

constexpr int kImage = 8 * 1024 * 1024;

// Builds the shared inputs: a temporary directory and a pseudo-random image, written there as
// Intel HEX and as binary; the destructor removes the directory.
struct Files {
  std::string dir, hex, bin;
  Files() {
    char tmpl[] = "/tmp/burnix-bench-XXXXXX";
    dir = std::string(mkdtemp(tmpl)) + "/";
    hex = dir + "image.hex";
    bin = dir + "image.bin";
    // Fixed seed, so every run converts the same content.
    std::mt19937 rng(1);
    for (int i = 0; i < kImage; ++i) DataBuffer[i] = static_cast<unsigned char>(rng());
    std::FILE* f = std::fopen(hex.c_str(), "wb");
    // The writers take the last address, not a length, so kImage - 1 covers all 8 MiB.
    WriteIntelHex(f, DataBuffer, kImage - 1);
    std::fclose(f);
    SaveBinImage(bin, 0, kImage - 1);
  }
  ~Files() {
    std::error_code ec;
    // The error_code form keeps a failed removal from throwing out of a destructor at exit.
    std::filesystem::remove_all(dir, ec);
  }
};

Files& Shared() {
  // Built on first use, before the first timed loop starts, and shared by every benchmark of the
  // file.
  static Files files;
  return files;
}

void BM_ReadIntelHex8MiB(benchmark::State& state) {
  Files& f = Shared();
  for (auto _ : state) {
    std::FILE* in = std::fopen(f.hex.c_str(), "rb");
    // Each round opens and parses the whole HEX file again.
    benchmark::DoNotOptimize(ReadIntelHex(in, 0, 0));
    std::fclose(in);
  }
  // Throughput is counted in image bytes, not file bytes, so HEX and binary figures compare.
  state.SetBytesProcessed(state.iterations() * kImage);
}
BENCHMARK(BM_ReadIntelHex8MiB)->Unit(benchmark::kMillisecond);

void BM_WriteIntelHex8MiB(benchmark::State& state) {
  Files& f = Shared();
  const std::string out = f.dir + "out.hex";
  for (auto _ : state) {
    // Opening with "wb" truncates the output, so each round writes the file from empty.
    std::FILE* o = std::fopen(out.c_str(), "wb");
    benchmark::DoNotOptimize(WriteIntelHex(o, DataBuffer, kImage - 1));
    std::fclose(o);
  }
  state.SetBytesProcessed(state.iterations() * kImage);
}
BENCHMARK(BM_WriteIntelHex8MiB)->Unit(benchmark::kMillisecond);

void BM_LoadBin8MiB(benchmark::State& state) {
  Files& f = Shared();
  // The argument goes to LoadBinImage as it stands; runs are made with 0, 1 and 3.
  const int mask = static_cast<int>(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(LoadBinImage(f.bin, mask, 0, 0, 0));
  state.SetBytesProcessed(state.iterations() * kImage);
}
BENCHMARK(BM_LoadBin8MiB)->Arg(0)->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond);

void BM_SaveBin8MiB(benchmark::State& state) {
  Files& f = Shared();
  const std::string out = f.dir + "out.bin";
  for (auto _ : state) benchmark::DoNotOptimize(SaveBinImage(out, 0, kImage - 1));
  state.SetBytesProcessed(state.iterations() * kImage);
}
BENCHMARK(BM_SaveBin8MiB)->Unit(benchmark::kMillisecond);

// The reference: objcopy reading the same HEX file into a binary, and writing
// a HEX file from the same binary.
void BM_ObjcopyHexToBin8MiB(benchmark::State& state) {
  Files& f = Shared();
  const std::string cmd = "objcopy -I ihex -O binary " + f.hex + " " + f.dir + "objcopy.bin";
  // std::system starts a shell and objcopy each round, so process start is part of the figure.
  for (auto _ : state) benchmark::DoNotOptimize(std::system(cmd.c_str()));
  state.SetBytesProcessed(state.iterations() * kImage);
}
BENCHMARK(BM_ObjcopyHexToBin8MiB)->Unit(benchmark::kMillisecond);

void BM_ObjcopyBinToHex8MiB(benchmark::State& state) {
  Files& f = Shared();
  const std::string cmd = "objcopy -I binary -O ihex " + f.bin + " " + f.dir + "objcopy.hex";
  for (auto _ : state) benchmark::DoNotOptimize(std::system(cmd.c_str()));
  state.SetBytesProcessed(state.iterations() * kImage);
}
BENCHMARK(BM_ObjcopyBinToHex8MiB)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
