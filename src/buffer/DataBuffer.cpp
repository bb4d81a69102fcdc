#include "buffer/DataBuffer.h"

unsigned char DataBuffer[DataBufferSize];
