/*
 * Maps the theme store's single working list onto view rows by inserting two group rows, so every
 * row/theme conversion goes through standardCount(). The per-theme "edited" flags are cached in
 * m_edited and only recomputed by reload() and refreshRow().
 */
#include "app/preferences/ThemeListModel.h"

#include "themes/ThemeManager.h"

namespace lumadeck {

ThemeListModel::ThemeListModel(ThemeManager *themes, QObject *parent)
    : QAbstractListModel(parent)
    , m_themes(themes)
{
    reload();
}

int ThemeListModel::standardCount() const
{
    // Clamped to the list size so an oversized standard count cannot place the second group row
    // past the themes.
    return int(std::min<qsizetype>(m_themes->standardThemesCount(), m_themes->themes().size()));
}

int ThemeListModel::rowCount(const QModelIndex &parent) const
{
    // Two extra rows hold the group titles.
    return parent.isValid() ? 0 : int(m_themes->themes().size()) + 2;
}

bool ThemeListModel::isGroupRow(int row) const
{
    return row == 0 || row == standardCount() + 1;
}

ThemePtr ThemeListModel::themeForRow(int row) const
{
    if (row < 0 || isGroupRow(row))
        return {};
    // With 3 standard and 2 custom themes, rows 1–3 map to indexes 0–2. Row 4 is the "Custom
    // Themes" title, and rows 5–6 map to indexes 3–4.
    const qsizetype index = row <= standardCount() ? row - 1 : row - 2;
    const QList<ThemePtr> &themes = m_themes->themes();
    return index < themes.size() ? themes.at(index) : ThemePtr();
}

int ThemeListModel::rowForTheme(const ThemePtr &theme) const
{
    // The lookup compares ThemePtr values, so it finds this very object, not another theme with
    // equal contents.
    const qsizetype index = m_themes->themes().indexOf(theme);
    if (index < 0)
        return -1;
    // The inverse of themeForRow: in the example above, index 2 gives row 3 and index 3 gives row
    // 5.
    return int(index < standardCount() ? index + 1 : index + 2);
}

bool ThemeListModel::edited(const ThemePtr &theme) const
{
    // Themes not seen by the last reload or refreshRow count as unedited.
    return m_edited.value(theme.get(), false);
}

void ThemeListModel::reload()
{
    // The cache is rebuilt between beginResetModel and endResetModel, so views drop every row and
    // query them afresh.
    beginResetModel();
    m_edited.clear();
    for (const ThemePtr &theme : m_themes->themes())
        m_edited.insert(theme.get(), !m_themes->isSavedWithTheme(*theme));
    endResetModel();
}

void ThemeListModel::refreshRow(int row)
{
    const ThemePtr theme = themeForRow(row);
    if (!theme)
        return;
    m_edited.insert(theme.get(), !m_themes->isSavedWithTheme(*theme));
    const QModelIndex at = index(row);
    Q_EMIT dataChanged(at, at);
}

QVariant ThemeListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const int row = index.row();
    if (isGroupRow(row)) {
        switch (role) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole: return row == 0 ? tr("Standard Themes") : tr("Custom Themes");
        case GroupRole: return true;
        default: return {};
        }
    }
    const ThemePtr theme = themeForRow(row);
    if (!theme)
        return {};
    switch (role) {
    case Qt::DisplayRole: return theme->name();
    case Qt::AccessibleTextRole: return themeText(*theme, edited(theme));
    case Qt::ToolTipRole: return tr("by %1").arg(theme->author());
    case ThemeRole: return QVariant::fromValue(static_cast<void *>(theme.get()));
    case GroupRole: return false;
    case EditedRole: return edited(theme);
    default: return {};
    }
}

Qt::ItemFlags ThemeListModel::flags(const QModelIndex &index) const
{
    // Only rows that hold a theme are enabled and selectable. The pane's selectRow relies on this
    // to refuse group rows.
    if (!index.isValid() || isGroupRow(index.row()) || !themeForRow(index.row()))
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

} // namespace lumadeck
