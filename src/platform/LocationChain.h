#pragma once

#include "platform/LocationSource.h"

#include <functional>

namespace lumadeck {

// The user's position from the first source that has one: the system's
// location service, else the coordinates of the address lookup (when that
// is on and has answered), else the position typed into the preferences.
class LocationChain final : public LocationSource
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LocationChain)

public:
    using Fallback = std::function<std::optional<Coordinates>()>;

    // service is not owned; either fallback may be empty.
    LocationChain(LocationSource *service, Fallback addressLookup, Fallback manual, QObject *parent = nullptr);

    void request() override;

private:
    void serviceFailed(const QString &reason);

    LocationSource *m_service;
    Fallback m_addressLookup;
    Fallback m_manual;
    bool m_busy = false;
};

} // namespace lumadeck
