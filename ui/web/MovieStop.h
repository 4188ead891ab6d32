#pragma once

#include <QByteArray>

namespace qm
{

/// The copy of a movie that the player is given, so that the movie does not
/// loop: the player has no setting for that, and a root timeline without a
/// stop() would start over after its last frame. The copy is the movie
/// uncompressed ("FWS", same version) with a stop action at the start of
/// the last frame of the root timeline, ahead of that frame's own actions
/// (a movie that jumps back by itself still does). Movies whose timeline
/// scripts are not action tags (ActionScript 3) and LZMA-compressed movies
/// (which are ActionScript 3 in practice) are returned as they are, and so
/// is anything that does not parse.
QByteArray StopAtLastFrame(const QByteArray& movie);

} // namespace qm
