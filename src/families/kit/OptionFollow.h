#pragma once
// The kit's rule that options belong to the buffer file they were read for,
// for a window that must apply it at a moment of its own (a start that
// encodes its controls from the file's options): when the buffer's file has
// changed since the window's options were read, save writes them under the
// old file's name and load reads the new file's. (FamilyWindow.cpp)
#include <functional>

class TFamilyWindow;

void FollowBufferFile(const TFamilyWindow& w, const std::function<bool()>& save, const std::function<bool()>& load);
