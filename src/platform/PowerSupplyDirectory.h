#pragma once

#include "platform/ReadBuffer.h"
#include "platform/UniqueFd.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace lumadeck {

// The power supplies the kernel lists in <sysfsRoot>/class/power_supply:
// one folder per supply (BAT0, AC, ucsi-source-psy-...) holding one value per
// file. See https://docs.kernel.org/power/power_supply_class.html; units
// there are micro-units: µV, µA, µW, µWh, µAh.
class PowerSupplyDirectory final
{
    Q_DISABLE_COPY_MOVE(PowerSupplyDirectory)

public:
    struct Supply {
        QByteArray name;
        QByteArray type; // "Battery", "Mains", "USB", "UPS", ...
        bool isBattery() const { return type == "Battery"; }
    };

    explicit PowerSupplyDirectory(const QString &sysfsRoot = QStringLiteral("/sys"));

    // The supplies listed now, batteries first, each group by name. Empty
    // when the folder cannot be read (no power supply class at all).
    QList<Supply> supplies();

    // One attribute of a supply, trimmed; empty when it does not exist or
    // cannot be read (drivers leave out what they do not know, and some
    // report an error on read while the hardware is busy).
    std::optional<QByteArray> text(const QByteArray &supply, const char *attribute);
    // An attribute holding a whole number, possibly negative.
    std::optional<qint64> number(const QByteArray &supply, const char *attribute);

    const QByteArray &path() const { return m_path; }

private:
    bool read(const QByteArray &supply, const char *attribute);
    bool openDirectory();

    QByteArray m_path;
    UniqueFd m_dir;
    ReadBuffer m_buffer;
};

} // namespace lumadeck
