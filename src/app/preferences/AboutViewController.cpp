/*
 * Builds the About preference pane as a centred column: icon, an enlarged bold name, the version
 * label and an update button. Pressing the button only emits checkForUpdatesRequested, and the
 * receiver decides what follows. The version text comes from the build-time version macro and is
 * set again each time the pane is shown. The toolbar image comes from the icon theme, with the
 * bundled icon as the fallback.
 */
#include "app/preferences/AboutViewController.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace lumadeck {

AboutViewController::AboutViewController(QWidget *parent)
    : PreferencePane(parent)
    , m_versionLabel(new QLabel(versionText(), this))
    , m_updateButton(new QPushButton(tr("Check for Updates"), this))
{
    setObjectName(QStringLiteral("AboutView"));
    setAccessibleName(tr("About"));

    auto *layout = new QVBoxLayout(this);
    auto *icon = new QLabel(this);
    icon->setPixmap(QIcon(QStringLiteral(":/icons/lumadeck.svg")).pixmap(96, 96));
    icon->setAlignment(Qt::AlignHCenter);
    icon->setAccessibleName(tr("Lumadeck icon"));
    auto *name = new QLabel(QStringLiteral("Lumadeck"), this);
    name->setAlignment(Qt::AlignHCenter);
    QFont big = name->font();
    // For example, a 10 pt font becomes 16 pt.
    big.setPointSizeF(big.pointSizeF() * 1.6);
    big.setBold(true);
    name->setFont(big);
    name->setAccessibleName(tr("Application name"));
    m_versionLabel->setAlignment(Qt::AlignHCenter);
    m_versionLabel->setAccessibleName(tr("Version"));
    m_updateButton->setAccessibleName(tr("Check for updates"));
    connect(m_updateButton, &QPushButton::clicked, this, &AboutViewController::updatePress);

    // Stretches above and below keep the column vertically centred in the pane.
    layout->addStretch();
    layout->addWidget(icon);
    layout->addWidget(name);
    layout->addWidget(m_versionLabel);
    layout->addSpacing(12);
    layout->addWidget(m_updateButton, 0, Qt::AlignHCenter);
    layout->addStretch();
}

QString AboutViewController::versionText()
{
    return QStringLiteral("Version ") + QStringLiteral(LUMADECK_VERSION);
}

void AboutViewController::showEvent(QShowEvent *event)
{
    // Refreshed on every show, not only at construction.
    m_versionLabel->setText(versionText());
    PreferencePane::showEvent(event);
}

void AboutViewController::updatePress()
{
    Q_EMIT checkForUpdatesRequested();
}

QIcon AboutViewController::toolbarItemImage() const
{
    // The bundled icon is used when the current theme has no help-about icon.
    return QIcon::fromTheme(QStringLiteral("help-about"), QIcon(QStringLiteral(":/icons/lumadeck.svg")));
}

QString AboutViewController::toolbarItemLabel() const
{
    //: Toolbar item name for About preference pane
    return tr("About");
}

} // namespace lumadeck
