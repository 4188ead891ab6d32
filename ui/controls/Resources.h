#pragma once

#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QString>

namespace qm
{

/// Numeric ids of the program's images, compiled in as ":/res/<id>.png".
namespace resource
{
inline constexpr int kIcon = 1001;           ///< program icon, 32 x 32 (and "1001-16": 16 x 16)
inline constexpr int kMaximizeButton = 2001; ///< 2 states: maximize, restore
inline constexpr int kMinimizeButton = 2002;
inline constexpr int kCloseButton = 2003;
inline constexpr int kLogo = 2004;
inline constexpr int kSubmitButton = 2011;
inline constexpr int kLocalTab = 2012;
inline constexpr int kListTab = 2013;
inline constexpr int kCurrentGameTab = 2014;
inline constexpr int kConfigTab = 2015;
inline constexpr int kAboutTab = 2016;
inline constexpr int kGripClose = 2021; ///< drawn while a left pane is open or a right pane closed
inline constexpr int kGripOpen = 2022;
inline constexpr int kReplayButton = 2031;
inline constexpr int kPauseButton = 2032;
inline constexpr int kFullScreenButton = 2033;
inline constexpr int kExplanationButton = 2034;
} // namespace resource

/// ":/res/<id>.png".
QString ResourcePath(int id);
/// ":/res/<id>@2x.png": the same picture drawn twice as large.
QString DenseResourcePath(int id);

/// The image of that id; a null pixmap/image when there is none. Needs a
/// QGuiApplication for the pixmap. With a device pixel ratio above 1 the
/// "@2x" picture comes back, with device pixel ratio 2: its size in layout
/// units (LayoutSize) is that of the plain one.
QPixmap LoadBitmapResource(int id);
QImage LoadImageResource(int id);

/// A picture's size in layout units (device pixels / device pixel ratio).
QSize LayoutSize(const QPixmap& pixmap);

/// The icon of that id with every size compiled in (1001: 32 x 32 and 16 x 16);
/// a null icon when there is none.
QIcon LoadIconResource(int id);

} // namespace qm
