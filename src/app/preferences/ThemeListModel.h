#pragma once

#include "themes/Theme.h"

#include <QAbstractListModel>
#include <QHash>

namespace lumadeck {

class ThemeManager;

// The rows of the Theme pane's list over the store's working list: a group
// row "Standard Themes", the built-in themes, a group row "Custom Themes",
// then the user's own and downloaded themes.
//
// Whether a theme has unsaved changes ("*") costs a read of the store, so
// it is worked out when a row is refreshed, not on every paint.
class ThemeListModel final : public QAbstractListModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ThemeListModel)

public:
    enum Role {
        ThemeRole = Qt::UserRole + 1, // ThemePtr as a void pointer; null on group rows
        GroupRole,                    // true on the two group rows
        EditedRole,                   // true when the theme has unsaved changes
    };

    explicit ThemeListModel(ThemeManager *themes, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    bool isGroupRow(int row) const;
    // The theme on a row; null on group rows and outside the list.
    ThemePtr themeForRow(int row) const;
    // The row of a theme object; -1 when it is not in the list.
    int rowForTheme(const ThemePtr &theme) const;

    // Rereads the whole working list (rows added or removed).
    void reload();
    // Works the "*" out again for one row and redraws it.
    void refreshRow(int row);

    static QString themeText(const Theme &theme, bool edited) { return edited ? theme.name() + u'*' : theme.name(); }

private:
    int standardCount() const;
    bool edited(const ThemePtr &theme) const;

    ThemeManager *m_themes;
    QHash<const Theme *, bool> m_edited;
};

} // namespace lumadeck
