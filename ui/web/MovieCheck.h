#pragma once

#include <QByteArray>
#include <QString>

namespace qm
{

/// Whether the bytes are a movie file (SWF) whose header holds together:
/// signature "FWS" (plain), "CWS" (zlib) or "ZWS" (LZMA), a version from 1
/// to 60, a stored length that covers at least the header, and, where the
/// body can be read (plain and zlib), a stage rectangle with a width and a
/// height and the frame rate and count after it.
bool IsMovieData(const QByteArray& data);

/// The same for a file; false when it cannot be read.
bool IsMovieFile(const QString& path);

} // namespace qm
