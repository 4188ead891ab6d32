#pragma once

#include <QByteArray>
#include <QString>

namespace qm
{

/// The movie check of the game download (games/MovieCheck.h) for Qt's types:
/// the game host refuses exactly what the download refuses to store.
bool IsMovieData(const QByteArray& data);

/// The same for a file; false when it cannot be read. Reads a bounded start
/// of the file only.
bool IsMovieFile(const QString& path);

} // namespace qm
