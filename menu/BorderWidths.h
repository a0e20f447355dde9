#pragma once

// The fixed edges of a nine-slice picture: left, top, right, bottom (indices 0 to 3).
class TBorderWidths {
public:
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;

    int Get(int index) const;
    void Set(int index, int width);
    void SetAll(int width) { Left = Top = Right = Bottom = width; }
    void Assign(const TBorderWidths& other) { *this = other; }
};
