#pragma once
// The kit's end of every chip read: after an operation stored chip data in
// DataBuffer up to index last, the buffer window shows, sums and saves all of
// it and nothing the chip did not give: over a loaded file LastAddress becomes
// last (the file's end, above or below it, is not the chip's); over a window's
// layout or an earlier read it moves up to last, never down. Then the buffer
// is shown. (FamilyWindow.cpp)
void ShowStoredInBuffer(long long last);
// The same for a read that gave the whole of what the buffer window's layout
// holds of the chip: LastAddress becomes last, below the layout's end too,
// since nothing past last is the chip's.
void ShowWholeReadInBuffer(long long last);
