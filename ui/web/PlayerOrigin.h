#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

class QWebEngineProfile;

namespace qm
{

/// The private origin of the game hosts. Every game host has a random host
/// name under the scheme "quillmoor-player" and gets exactly three kinds of
/// answer there: its player page ("/player.html"), the web player's own files
/// ("/ruffle/<file>", plain file names of the player folder), and its one
/// current movie ("/movie.swf", the bytes the host gave). Every other address,
/// on that scheme or any other, is refused, so a movie and its page reach no
/// other file.
namespace player
{

inline constexpr char kScheme[] = "quillmoor-player";

/// Registers the scheme with the web engine; call it before the
/// QApplication exists (PrepareWebEngine does). Only the first call counts.
void RegisterScheme();

/// The profile the game hosts' pages use: kept in memory only (the games'
/// saves are kept by the hosts, ui/web/PlayerSaves.h), with the origin's
/// handler and a filter that blocks every request to another scheme.
/// Made on first use; lives as long as the application object.
QWebEngineProfile& Profile();

/// The folder the player's files are served from: "<root>/player/" when the
/// player was installed there (it has "ruffle.js"), else the copy this
/// program was built with; empty when neither has the files.
QString PlayerFolder();

/// A new host name for one game host, with nothing to serve yet.
QString AddHost();
/// Forgets the host; its addresses serve nothing from then on.
void RemoveHost(const QString& host);
/// The movie the host serves as "/movie.swf" (empty: none).
void SetMovie(const QString& host, const QByteArray& movie);

/// Addresses of a host.
QUrl PageUrl(const QString& host);
QUrl MovieUrl(const QString& host);

} // namespace player
} // namespace qm
