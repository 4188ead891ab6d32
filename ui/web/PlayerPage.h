#pragma once

#include <QByteArray>

namespace qm::player
{

/// The player page of a game host. It loads the web player from "ruffle/",
/// and offers the host four functions:
///   qmLoad(movieUrl, scale, generation): fetch the movie, check its header,
///     and start it with the host's fixed settings and the scale ("showAll"
///     or "exactFit"); a newer qmLoad supersedes an older one;
///   qmPause(pause): pause a playing movie or resume a paused one;
///   qmFocus(): give the keyboard to the player;
///   qmState(): {state, playing, scale, generation, error}, where state is
///     "idle", "loading", "playing" or "failed".
/// Each change of state is also written to the console as
/// "quillmoor-player:<state>:<generation>".
QByteArray PageHtml();

} // namespace qm::player
