#pragma once

#include "app/preferences/PreferencePane.h"

class QLabel;

namespace lumadeck {

// The About pane: name, icon and version.
class AboutViewController final : public PreferencePane
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AboutViewController)

public:
    explicit AboutViewController(QWidget *parent = nullptr);

    QString identifier() const override { return QStringLiteral("about"); }
    QIcon toolbarItemImage() const override;
    QString toolbarItemLabel() const override;

    QLabel *versionLabel() const { return m_versionLabel; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    QLabel *m_versionLabel;
};

} // namespace lumadeck
