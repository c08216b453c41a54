#include "app/preferences/AboutViewController.h"

#include <QCoreApplication>
#include <QLabel>
#include <QVBoxLayout>

namespace lumadeck {

AboutViewController::AboutViewController(QWidget *parent)
    : PreferencePane(parent)
    , m_versionLabel(new QLabel(this))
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
    big.setPointSizeF(big.pointSizeF() * 1.6);
    big.setBold(true);
    name->setFont(big);
    name->setAccessibleName(tr("Application name"));
    m_versionLabel->setAlignment(Qt::AlignHCenter);
    m_versionLabel->setAccessibleName(tr("Version"));
    layout->addStretch();
    layout->addWidget(icon);
    layout->addWidget(name);
    layout->addWidget(m_versionLabel);
    layout->addStretch();
}

void AboutViewController::showEvent(QShowEvent *event)
{
    m_versionLabel->setText(tr("Version ") + QCoreApplication::applicationVersion());
    PreferencePane::showEvent(event);
}

QIcon AboutViewController::toolbarItemImage() const
{
    return QIcon::fromTheme(QStringLiteral("help-about"), QIcon(QStringLiteral(":/icons/lumadeck.svg")));
}

QString AboutViewController::toolbarItemLabel() const
{
    //: Toolbar item name for About preference pane
    return tr("About");
}

} // namespace lumadeck
