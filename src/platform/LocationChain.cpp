/*
 * Tries the location service first and forwards its position. On failure, serviceFailed() tries
 * the address lookup and then the manual position, using the first that returns valid coordinates;
 * otherwise it emits failed() with the service's reason. m_busy admits one answer per request and
 * ignores service signals that arrive when no request is open.
 */
#include "platform/LocationChain.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcLocation, "lumadeck.location")

namespace lumadeck {

LocationChain::LocationChain(LocationSource *service, Fallback addressLookup, Fallback manual, QObject *parent)
    : LocationSource(parent)
    , m_service(service)
    , m_addressLookup(std::move(addressLookup))
    , m_manual(std::move(manual))
{
    // Without a service, request() goes straight to the fallbacks.
    if (m_service) {
        connect(m_service, &LocationSource::located, this, [this](const Coordinates &coordinates) {
            if (!m_busy)
                return;
            m_busy = false;
            Q_EMIT located(coordinates);
        });
        connect(m_service, &LocationSource::failed, this, &LocationChain::serviceFailed);
    }
}

void LocationChain::request()
{
    if (m_busy)
        return;
    m_busy = true;
    if (m_service)
        m_service->request();
    else
        serviceFailed(tr("no location service"));
}

void LocationChain::serviceFailed(const QString &reason)
{
    if (!m_busy)
        return;
    m_busy = false;
    // The order decides precedence: the address lookup wins over the manual position. Each
    // fallback is called synchronously.
    for (const Fallback &fallback : {m_addressLookup, m_manual}) {
        if (!fallback)
            continue;
        if (const auto coordinates = fallback(); coordinates && isValidCoordinates(*coordinates)) {
            qCInfo(lcLocation).noquote() << "Location service:" << reason << "- using another source";
            Q_EMIT located(*coordinates);
            return;
        }
    }
    qCInfo(lcLocation).noquote() << "No position known:" << reason;
    Q_EMIT failed(reason);
}

} // namespace lumadeck
