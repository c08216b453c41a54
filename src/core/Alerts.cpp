/*
 * Keeps one process-wide presenter. showWithTitle forwards to it when one is set; otherwise it
 * logs, as a warning for Critical and as info for everything else.
 */
#include "core/Alerts.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcAlerts, "lumadeck.alerts")

namespace lumadeck {

namespace {
Alerts::Presenter &presenter()
{
    // Built on first use, so setPresenter works even before any alert is shown.
    static Alerts::Presenter p;
    return p;
}
} // namespace

void Alerts::showWithTitle(const QString &title, const QString &message, AlertStyle style)
{
    if (const Presenter &p = presenter()) {
        p(title, message, style);
        return;
    }
    if (style == AlertStyle::Critical)
        qCWarning(lcAlerts).noquote() << title << ":" << message;
    else
        qCInfo(lcAlerts).noquote() << title << ":" << message;
}

Alerts::Presenter Alerts::setPresenter(Presenter p)
{
    // Taking the old presenter out first lets the caller restore it later.
    Presenter old = std::move(presenter());
    presenter() = std::move(p);
    return old;
}

Error errorWithMessage(const QString &message, int code)
{
    return Error{QStringLiteral("org.pelmora.Lumadeck"), code, message};
}

} // namespace lumadeck
