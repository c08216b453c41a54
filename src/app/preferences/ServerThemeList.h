#pragma once

#include "themes/Theme.h"

#include <QList>
#include <QWidget>

class QPushButton;

namespace lumadeck {

// One server theme in the browser: its preview (name, "by" author, its
// material over the desktop picture) and its "Download" / "Installed"
// button drawn in the theme's button colours. Presented to assistive
// technology as a list item named by the theme's name.
class ServerThemeRow final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ServerThemeRow)

public:
    static constexpr int kHeight = 40;

    ServerThemeRow(const ThemePtr &theme, QWidget *parent = nullptr);

    ThemePtr theme() const { return m_theme; }
    QPushButton *button() const { return m_button; }
    // "Installed", disabled and shown selected (property "installed"); or
    // "Download".
    void setInstalled(bool installed);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ThemePtr m_theme;
    QPushButton *m_button;
};

// The browser's list of server themes, presented to assistive technology
// as a list.
class ServerThemeList final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ServerThemeList)

public:
    explicit ServerThemeList(QWidget *parent = nullptr);

    void setThemes(const QList<ThemePtr> &themes);
    const QList<ServerThemeRow *> &rows() const { return m_rows; }

    // Makes the list and its rows known to assistive technology by role.
    static void installAccessibility();

private:
    QList<ServerThemeRow *> m_rows;
};

} // namespace lumadeck
