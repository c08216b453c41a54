#pragma once

#include <QStringList>

namespace lumadeck::control {

// The page and preference-pane names the command line and the bus accept.
// Pages are listed in the order of the panel's page switch, so a name's
// position is the page's index; panes in the order of the preferences
// toolbar.
inline QStringList pageNames()
{
    return {QStringLiteral("controls"), QStringLiteral("stats")};
}

inline QStringList paneNames()
{
    return {QStringLiteral("general"), QStringLiteral("display"), QStringLiteral("theme"), QStringLiteral("about")};
}

} // namespace lumadeck::control
