#pragma once

#include <QObject>
#include <QString>

#include <optional>

namespace lumadeck {

// A system switch that another program owns: Do Not Disturb of the
// notification server, the Wi-Fi radio, the Bluetooth adapter. The service
// may be missing, may leave and may come back; the state shown is always the
// one the service reports, never the one last asked for.
//
// start() begins following the service; changed() then reports every change
// of availability or state. setOn() asks the service to switch; the answer
// comes back through changed() once the service has switched, or through
// failed() when it refused. Every call is asynchronous.
class ToggleService : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ToggleService)

public:
    using QObject::QObject;

    virtual void start() = 0;
    // Whether the switch can be used now.
    virtual bool isAvailable() const = 0;
    // Why it cannot, in plain words for a tooltip; empty while available.
    virtual QString unavailableReason() const = 0;
    // The state the service reported last (false while unavailable).
    virtual bool isOn() const = 0;
    virtual void setOn(bool on) = 0;

Q_SIGNALS:
    void changed();
    // The service refused a change (message in plain words) or could not be
    // asked.
    void failed(const QString &message);

protected:
    // Emits changed() when availability, state or reason differ from what
    // was reported last.
    void notifyIfChanged()
    {
        const Reported now{isAvailable(), isOn(), unavailableReason()};
        if (m_reported && *m_reported == now)
            return;
        m_reported = now;
        Q_EMIT changed();
    }

private:
    struct Reported {
        bool available;
        bool on;
        QString reason;
        bool operator==(const Reported &) const = default;
    };
    std::optional<Reported> m_reported;
};

} // namespace lumadeck
