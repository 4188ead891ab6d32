#pragma once

#include <array>

namespace qm::images
{

/// One picture of the program: a button strip (4 x states images side by
/// side) or a single picture (states 0).
struct GImageLayout
{
    int id;
    int width;
    int height;
    int states;
};

/// Every picture compiled in as ":/res/<id>.png". The program icon 1001 also
/// comes as ":/res/1001-16.png" (16 x 16).
inline constexpr std::array<GImageLayout, 17> kImages = {{
    {1001, 32, 32, 0},
    {2001, 272, 25, 2},
    {2002, 128, 25, 1},
    {2003, 128, 25, 1},
    {2004, 132, 31, 0},
    {2011, 172, 20, 1},
    {2012, 512, 27, 2},
    {2013, 512, 27, 2},
    {2014, 512, 27, 2},
    {2015, 512, 27, 2},
    {2016, 520, 27, 2},
    {2021, 6, 84, 0},
    {2022, 6, 84, 0},
    {2031, 400, 24, 1},
    {2032, 800, 24, 2},
    {2033, 800, 24, 2},
    {2034, 400, 24, 1},
}};

inline constexpr int kSmallIconSize = 16;

/// Sizes of the program's icon in the desktop's hicolor icon theme.
inline constexpr std::array<int, 8> kDesktopIconSizes = {16, 22, 24, 32, 48, 64, 128, 256};

} // namespace qm::images
