/*
 * Adapts Qt's byte arrays and paths to the download's movie checks, passing the data's own size as
 * the length to check against.
 */
#include "ui/web/MovieCheck.h"

#include "games/MovieCheck.h"

#include <string_view>

namespace qm
{

bool IsMovieData(const QByteArray& data)
{
    return games::IsMovieHeader(std::string_view(data.constData(), static_cast<size_t>(data.size())),
                                static_cast<uint64_t>(data.size()));
}

bool IsMovieFile(const QString& path)
{
    return games::IsMovieFile(path.toStdU16String());
}

} // namespace qm
