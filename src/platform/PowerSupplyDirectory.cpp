/*
 * Lists the kernel's power supplies and reads their attribute files below one cached directory
 * descriptor. openDirectory opens the power_supply folder once and keeps it in m_dir, and
 * supplies() lists it through a second descriptor. Every attribute read goes through read(), which
 * builds "<supply>/<attribute>" and reads it relative to m_dir into the one shared m_buffer.
 * text() and number() copy or parse that buffer before returning, since the next read overwrites
 * it.
 */
#include "platform/PowerSupplyDirectory.h"

#include "platform/ProcFile.h"
#include "platform/ProcText.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace lumadeck {

PowerSupplyDirectory::PowerSupplyDirectory(const QString &sysfsRoot)
    : m_path(QFile::encodeName(sysfsRoot + u"/class/power_supply"))
    , m_buffer(256)
{}

bool PowerSupplyDirectory::openDirectory()
{
    if (m_dir.isValid())
        return true;
    m_dir.reset(::open(m_path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return m_dir.isValid();
}

QList<PowerSupplyDirectory::Supply> PowerSupplyDirectory::supplies()
{
    QList<Supply> list;
    if (!openDirectory())
        return list;
    // A fresh descriptor for the listing: closedir() closes it, while m_dir
    // stays open for the attribute reads.
    const int listFd = ::openat(m_dir.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR *dir = listFd >= 0 ? ::fdopendir(listFd) : nullptr;
    if (!dir) {
        if (listFd >= 0)
            ::close(listFd);
        m_dir.reset(); // perhaps gone; open again next time
        return list;
    }
    while (const dirent *entry = ::readdir(dir)) {
        // Skips ".", ".." and any hidden entry.
        if (entry->d_name[0] == '.')
            continue;
        const QByteArray name(entry->d_name);
        // A supply whose type file cannot be read is listed with an empty type, so it sorts among
        // the non-batteries.
        list.append({name, text(name, "type").value_or(QByteArray())});
    }
    ::closedir(dir);
    // Example: BAT1, AC and BAT0, typed Battery, Mains and Battery, come out as BAT0, BAT1, AC.
    std::sort(list.begin(), list.end(), [](const Supply &a, const Supply &b) {
        if (a.isBattery() != b.isBattery())
            return a.isBattery();
        return a.name < b.name;
    });
    return list;
}

bool PowerSupplyDirectory::read(const QByteArray &supply, const char *attribute)
{
    if (!openDirectory())
        return false;
    char path[256];
    const std::size_t nameLength = std::size_t(supply.size());
    const std::size_t attributeLength = std::strlen(attribute);
    // The buffer must hold the name, the slash, the attribute and the terminator. A name
    // containing a slash would reach a file outside this supply's folder, so it is refused.
    if (nameLength + 1 + attributeLength + 1 > sizeof path || supply.contains('/'))
        return false;
    std::memcpy(path, supply.constData(), nameLength);
    path[nameLength] = '/';
    std::memcpy(path + nameLength + 1, attribute, attributeLength + 1);
    return readFileAt(m_dir.get(), path, m_buffer);
}

std::optional<QByteArray> PowerSupplyDirectory::text(const QByteArray &supply, const char *attribute)
{
    if (!read(supply, attribute))
        return std::nullopt;
    const std::string_view value = proctext::trimmed(m_buffer.view());
    return QByteArray(value.data(), qsizetype(value.size()));
}

std::optional<qint64> PowerSupplyDirectory::number(const QByteArray &supply, const char *attribute)
{
    if (!read(supply, attribute))
        return std::nullopt;
    const std::string_view value = proctext::trimmed(m_buffer.view());
    std::size_t pos = 0;
    qint64 result = 0;
    // The whole trimmed text must be the number: "-1500000" gives -1500000, while "12 mA" gives
    // empty.
    if (!proctext::takeSigned(value, pos, result) || pos != value.size())
        return std::nullopt;
    return result;
}

} // namespace lumadeck
