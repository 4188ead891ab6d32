#pragma once

#include <QByteArray>

namespace qm::player
{

/// The player page of a game host. It loads the web player from "ruffle/",
/// and offers the host these functions:
///   qmLoad(movieUrl, scale, generation, saves): fetch the movie, check its
///     header, and start it in a new player element with the host's fixed
///     settings; a newer qmLoad supersedes an older one. The player element
///     of the previous movie is removed first, so nothing of it is left.
///     `saves` = {key, secret, data}: the game's shared objects (name ->
///     the player's encoded data) that the movie finds in its local storage;
///   qmScale(scale): show the running movie whole ("showAll") or stretched
///     to the window ("exactFit"), without restarting it;
///   qmPause(pause): pause a playing movie or resume a paused one;
///   qmFocus(): give the keyboard to the player;
///   qmWarm(): load the web player's code ahead of the first movie (a
///     stand-by host does it), leaving no player element behind;
///   qmUnload(): remove the player element (the player then writes what the
///     movie left unsaved);
///   qmState(): {state, playing, scale, stretch: [x, y], generation, error,
///     warm}, where state is "idle", "loading", "playing" or "failed".
/// Each change of state is also written to the console as
/// "quillmoor-player:<state>:<generation>". The player keeps shared objects
/// in `window.localStorage`, which the page replaces by the current game's
/// own store: every write or removal is reported to the host as the console
/// message "quillmoor-save:<secret>:" + {"k": key, "n": name, "v": data or
/// null} in JSON; the secret keeps a movie's own output from passing for one.
QByteArray PageHtml();

} // namespace qm::player
