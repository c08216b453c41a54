#pragma once

#include "app/preferences/PreferencePane.h"

class QLabel;
class QPushButton;

namespace lumadeck {

// The About pane: name, icon, version and a check for updates.
class AboutViewController final : public PreferencePane
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AboutViewController)

public:
    explicit AboutViewController(QWidget *parent = nullptr);

    QString identifier() const override { return QStringLiteral("about"); }
    QIcon toolbarItemImage() const override;
    QString toolbarItemLabel() const override;

    static QString versionText();
    void updatePress();

    QLabel *versionLabel() const { return m_versionLabel; }
    QPushButton *updateButton() const { return m_updateButton; }

Q_SIGNALS:
    // "Check for Updates" was pressed.
    void checkForUpdatesRequested();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QLabel *m_versionLabel;
    QPushButton *m_updateButton;
};

} // namespace lumadeck
