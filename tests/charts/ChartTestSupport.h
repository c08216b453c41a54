#pragma once

#include "charts/YBGraphView.h"
#include "core/NotificationCenter.h"
#include "core/SettingsStore.h"
#include "themes/ThemeManager.h"

#include <QImage>
#include <QTemporaryDir>

#include <memory>

// A theme store of its own for chart tests: graphs read the selected theme
// when they are created and on every "themeUpdate".
class TestThemeStore
{
public:
    TestThemeStore()
        : m_store(std::make_unique<lumadeck::SettingsStore>(m_dir.filePath(QStringLiteral("defaults.json"))))
    {
        lumadeck::SettingsStore::setInstance(m_store.get());
        m_manager =
            std::make_unique<lumadeck::ThemeManager>(m_store.get(), lumadeck::NotificationCenter::defaultCenter());
        lumadeck::ThemeManager::setShared(m_manager.get());
    }
    ~TestThemeStore()
    {
        lumadeck::ThemeManager::setShared(nullptr);
        lumadeck::SettingsStore::setInstance(nullptr);
    }
    lumadeck::ThemeManager *manager() const { return m_manager.get(); }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<lumadeck::SettingsStore> m_store;
    std::unique_ptr<lumadeck::ThemeManager> m_manager;
};

// A data source with one or more fixed graphs; the series names are the
// element numbers of the longest graph unless given.
class FixedDataSource final : public lumadeck::YBGraphViewDataSource
{
public:
    QList<std::optional<lumadeck::GraphValues>> graphs;
    std::optional<QStringList> seriesNames;
    std::optional<QColor> color;
    QStringList legendTitles;

    int numberOfGraphsInGraphView(lumadeck::YBGraphView *) override { return int(graphs.size()); }
    std::optional<lumadeck::GraphValues> valuesForGraph(lumadeck::YBGraphView *, int graph) override
    {
        return graphs.value(graph);
    }
    QStringList seriesForGraphView(lumadeck::YBGraphView *) override
    {
        if (seriesNames)
            return *seriesNames;
        qsizetype longest = 0;
        for (const auto &g : std::as_const(graphs))
            longest = std::max(longest, g ? g->size() : 0);
        QStringList names;
        for (qsizetype i = 0; i < longest; ++i)
            names << QString::number(i);
        return names;
    }
    std::optional<QColor> colorForGraph(lumadeck::YBGraphView *, int) override { return color; }
    std::optional<QString> legendTitleForGraph(lumadeck::YBGraphView *, int graph) override
    {
        if (graph < legendTitles.size())
            return legendTitles[graph];
        return std::nullopt;
    }
};

// The widget painted into an image of its own size.
inline QImage renderWidget(QWidget &widget)
{
    QImage image(widget.size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    widget.render(&image);
    return image;
}
