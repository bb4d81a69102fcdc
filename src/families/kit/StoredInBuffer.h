#pragma once
// The kit's end of every chip read: after an operation stored chip data in
// DataBuffer up to index last, the buffer window's LastAddress moves up to it
// (never down), so that the window shows, sums and saves all of it; then the
// buffer is shown. (FamilyWindow.cpp)
void ShowStoredInBuffer(long long last);
