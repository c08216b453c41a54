#pragma once

#include <QLatin1StringView>
#include <QToolButton>

namespace lumadeck {

// Where the user documentation lives.
inline constexpr QLatin1StringView kDocumentationUrl{"https://pelmora.org/lumadeck/help/"};

// The round "?" button of a preference pane: opens the documentation in the
// default browser.
class HelpButton final : public QToolButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HelpButton)

public:
    explicit HelpButton(QWidget *parent = nullptr);

    void helpPress();
};

} // namespace lumadeck
