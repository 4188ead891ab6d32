/*
 * Keeps each game's shared objects as one flat JSON object of strings, in one file per save key
 * under the root's saves folder. SaveKeyOf picks the key from the movie's location, and IsSaveKey
 * gates both reading and writing. WriteSave rewrites the whole file from what ReadSaves currently
 * returns plus one change.
 */
#include "ui/web/PlayerSaves.h"

#include "storage/StorageLayout.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSaveFile>

namespace qm::player
{
namespace
{

constexpr qsizetype kNameLimit = 1024;

QString SavesFolder()
{
    return QString::fromStdU16String(storage::RootFolder()) + QStringLiteral("saves/");
}

// Counts UTF-16 code units of every name and value; stores only ever hold strings here, so
// toString loses nothing.
qsizetype StoreSize(const QJsonObject& store)
{
    qsizetype size = 0;
    for (auto it = store.constBegin(); it != store.constEnd(); ++it)
        size += it.key().size() + it.value().toString().size();
    return size;
}

} // namespace

// For a data folder "/d/", "/d/42/a.swf" gives "game42". "/d/a.swf", which has no folder, and
// "/d/07/a.swf", whose folder fails the pattern, both fall through to the hash.
QString SaveKeyOf(const QString& moviePath)
{
    const QString absolute = QFileInfo(moviePath).absoluteFilePath();
    const QString data = QDir::cleanPath(QString::fromStdU16String(storage::DataFolder())) + QLatin1Char('/');
    if (absolute.startsWith(data))
    {
        const QString folder = absolute.mid(data.size()).section(QLatin1Char('/'), 0, 0);
        static const QRegularExpression id(QStringLiteral("^[1-9][0-9]{0,9}$"));
        if (absolute.mid(data.size()).contains(QLatin1Char('/')) && id.match(folder).hasMatch())
            return QStringLiteral("game") + folder;
    }
    const QByteArray hash = QCryptographicHash::hash(absolute.toUtf8(), QCryptographicHash::Sha256);
    return QStringLiteral("movie-") + QString::fromLatin1(hash.left(8).toHex());
}

bool IsSaveKey(const QString& key)
{
    static const QRegularExpression pattern(QStringLiteral("^(game[1-9][0-9]{0,9}|movie-[0-9a-f]{16})$"));
    return pattern.match(key).hasMatch();
}

QString SaveFile(const QString& key)
{
    return SavesFolder() + key + QStringLiteral(".json");
}

QJsonObject ReadSaves(const QString& key)
{
    if (!IsSaveKey(key))
        return {};
    QFile file(SaveFile(key));
    // A file larger than twice the limit plus 4096 bytes is treated as having no store.
    if (!file.open(QIODevice::ReadOnly) || file.size() > 2 * kSaveStoreLimit + 4096)
        return {};
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    QJsonObject store;
    const QJsonObject read = document.object();
    for (auto it = read.constBegin(); it != read.constEnd(); ++it)
        if (it.value().isString())
            store.insert(it.key(), it.value());
    return store;
}

bool WriteSave(const QString& key, const QString& name, const std::optional<QString>& data)
{
    if (!IsSaveKey(key) || name.isEmpty() || name.size() > kNameLimit)
        return false;
    QJsonObject store = ReadSaves(key);
    if (data)
        store.insert(name, *data);
    else if (store.contains(name))
        store.remove(name);
    else
        return true;
    if (StoreSize(store) > kSaveStoreLimit)
        return false;
    if (!QDir().mkpath(SavesFolder()))
        return false;
    // QSaveFile writes beside the target and replaces it only on commit, so a failed write keeps
    // the old store.
    QSaveFile file(SaveFile(key));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(QJsonDocument(store).toJson(QJsonDocument::Compact));
    return file.commit();
}

} // namespace qm::player
