#pragma once

#include <QJsonObject>
#include <QString>
#include <optional>

namespace qm::player
{

/// The games' saves: the shared objects a movie keeps (high scores,
/// progress), one store per game, in "<root>/saves/<key>.json" (name -> the
/// player's encoded data). A game reads and writes only its own store, so no
/// game sees another's saves, and the stores outlive the game hosts and the
/// program.

/// The store of the movie at `moviePath`: "game<n>" for a movie in folder n
/// of the library (so a game downloaded again keeps its saves), else
/// "movie-" and 16 hex digits of a hash of the movie's absolute path.
QString SaveKeyOf(const QString& moviePath);

/// Whether the key names a store (as SaveKeyOf makes them).
bool IsSaveKey(const QString& key);

/// The store's file.
QString SaveFile(const QString& key);

/// Every shared object of the store (empty when there is none).
QJsonObject ReadSaves(const QString& key);

/// Writes one shared object, or removes it when `data` is empty (nullopt).
/// False, and the store unchanged, for a bad key or name, when the store
/// would grow past its limit, or when the file cannot be written.
bool WriteSave(const QString& key, const QString& name, const std::optional<QString>& data);

/// Largest store, in characters of encoded data and names.
inline constexpr qsizetype kSaveStoreLimit = 16 * 1024 * 1024;

} // namespace qm::player
