/*
 * Rows that paint a server theme's preview and carry a download button styled in the theme's
 * colours, stacked in a vertical list above a trailing stretch. setThemes() deletes the old rows
 * and builds one per theme, so rows() follows the order of the themes given. An accessibility
 * factory, installed once per process, gives the list the List role and each row the ListItem
 * role, matched by class name.
 */
#include "app/preferences/ServerThemeList.h"

#include "app/preferences/ThemeCellView.h"

#include <QAccessibleWidget>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace lumadeck {

namespace {

QString rgba(const Color &color)
{
    const QColor c = color.toQColor();
    // Channels are written as the integers QColor reports, so the style sheet gets the colour as
    // the theme defines it.
    return QStringLiteral("rgba(%1, %2, %3, %4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

QAccessibleInterface *accessibleByRole(const QString &key, QObject *object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    auto *widget = static_cast<QWidget *>(object);
    // Any other class returns null, leaving Qt to its other accessibility factories.
    if (key == QLatin1StringView(ServerThemeList::staticMetaObject.className()))
        return new QAccessibleWidget(widget, QAccessible::List);
    if (key == QLatin1StringView(ServerThemeRow::staticMetaObject.className()))
        return new QAccessibleWidget(widget, QAccessible::ListItem);
    return nullptr;
}

} // namespace

ServerThemeRow::ServerThemeRow(const ThemePtr &theme, QWidget *parent)
    : QWidget(parent)
    , m_theme(theme)
    , m_button(new QPushButton(this))
{
    setFixedHeight(kHeight);
    setAccessibleName(theme->name());
    setToolTip(tr("%1 by %2").arg(theme->name(), theme->author()));
    m_button->setAutoDefault(false);
    m_button->setCursor(Qt::PointingHandCursor);
    // The button wears the theme's own colours: plain while it can be
    // pressed, active once the theme is installed.
    m_button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 4px;"
                                           " padding: 3px 12px; }"
                                           "QPushButton[installed=\"true\"] { background: %3; color: %4; }")
                                .arg(rgba(theme->buttonColor()), rgba(theme->buttonDetailColor()),
                                     rgba(theme->activeColor()), rgba(theme->activeButtonDetailColor())));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(10, 0, 10, 0);
    layout->addStretch();
    layout->addWidget(m_button);
    // Starts as "Download", and the "installed" property is set before the button is first shown.
    setInstalled(false);
}

void ServerThemeRow::setInstalled(bool installed)
{
    m_button->setText(installed ? tr("Installed") : tr("Download"));
    m_button->setAccessibleName(m_button->text());
    // Shown in its selected look; a plain button rather than a checkable
    // one, so assistive technology reads it as a button.
    m_button->setProperty("installed", installed);
    m_button->setEnabled(!installed);
    // Unpolishing and polishing again reapplies the style sheet; without it, the
    // [installed="true"] selector would not react to the changed property.
    m_button->style()->unpolish(m_button);
    m_button->style()->polish(m_button);
}

void ServerThemeRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The bottom pixel row is left unpainted.
    paintThemePreview(painter, rect().adjusted(0, 0, 0, -1), *m_theme, tr("by %1").arg(m_theme->author()), false, true,
                      false);
}

ServerThemeList::ServerThemeList(QWidget *parent)
    : QWidget(parent)
{
    installAccessibility();
    setAccessibleName(tr("Server themes"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    // The stretch stays last: setThemes() inserts each row just before it (at count() - 1), so the
    // rows pack at the top.
    layout->addStretch();
}

void ServerThemeList::setThemes(const QList<ThemePtr> &themes)
{
    // Deleting the rows also takes them out of the layout; the stretch remains.
    qDeleteAll(m_rows);
    m_rows.clear();
    auto *box = static_cast<QVBoxLayout *>(layout());
    for (const ThemePtr &theme : themes) {
        auto *row = new ServerThemeRow(theme, this);
        box->insertWidget(box->count() - 1, row);
        m_rows.append(row);
    }
}

void ServerThemeList::installAccessibility()
{
    // A function-local static is initialised once, so the factory is installed once however many
    // lists are built.
    static const bool installed = [] {
        QAccessible::installFactory(accessibleByRole);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace lumadeck
