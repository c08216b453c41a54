#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

#include <optional>

namespace lumadeck {

// One gamma ramp per channel, as the display hardware takes it: n entries
// of 0..65535 each.
struct GammaRamps {
    QList<quint16> red;
    QList<quint16> green;
    QList<quint16> blue;

    qsizetype size() const { return red.size(); }
    bool isValid() const { return !red.isEmpty() && red.size() == green.size() && red.size() == blue.size(); }
    friend bool operator==(const GammaRamps &, const GammaRamps &) = default;

    // Text form kept in the runtime folder: "size" then one line per channel.
    QByteArray toText() const;
    static std::optional<GammaRamps> fromText(const QByteArray &text);
};

// The gamma ramps of one screen. Implementations talk to the display
// server; tests use a fake.
class GammaDevice
{
public:
    virtual ~GammaDevice() = default;

    // A name for messages and for the file the saved ramps go to.
    virtual QString name() const = 0;
    // 0 when the screen has no gamma ramps to set.
    virtual int rampSize() const = 0;
    virtual std::optional<GammaRamps> read() const = 0;
    virtual bool write(const GammaRamps &ramps) = 0;
};

} // namespace lumadeck
