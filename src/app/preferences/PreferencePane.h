#pragma once

#include <QIcon>
#include <QString>
#include <QWidget>

namespace lumadeck {

// One pane of the preferences window: a view plus what its toolbar item shows.
class PreferencePane : public QWidget
{
    Q_OBJECT

public:
    using QWidget::QWidget;

    virtual QString identifier() const = 0;
    virtual QIcon toolbarItemImage() const = 0;
    virtual QString toolbarItemLabel() const = 0;
};

} // namespace lumadeck
