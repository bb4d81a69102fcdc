#pragma once
// The kit's end of every chip read: after an operation stored chip data in
// DataBuffer up to index last, the buffer window shows, sums and saves all of
// it and nothing the chip did not give: over a loaded file LastAddress becomes
// last (the file's end, above or below it, is not the chip's); over a window's
// layout or an earlier read it moves up to last, never down. Then the buffer
// is shown. (FamilyWindow.cpp)
void ShowStoredInBuffer(long long last);
