#pragma once
// The chip image shared by every window: indexes 0 to 0x800001.
constexpr int DataBufferSize = 0x800002;
constexpr int DataBufferLast = DataBufferSize - 1;

extern unsigned char DataBuffer[DataBufferSize];

// True when [offset, offset + length) lies inside DataBuffer.
inline bool InDataBuffer(long long offset, long long length) {
  return offset >= 0 && length >= 0 && offset + length <= DataBufferSize;
}
