#pragma once

#include "core/SettingsStore.h"

#include <QLabel>
#include <QTemporaryDir>
#include <QWidget>

#include <memory>

// A settings store on a temporary file, installed as the process-wide store
// for as long as it lives (the theme store and the graphs read it).
class TemporarySettings final
{
public:
    TemporarySettings()
        : m_store(std::make_unique<lumadeck::SettingsStore>(m_dir.filePath(QStringLiteral("defaults.json"))))
    {
        lumadeck::SettingsStore::setInstance(m_store.get());
    }
    ~TemporarySettings() { lumadeck::SettingsStore::setInstance(nullptr); }
    Q_DISABLE_COPY_MOVE(TemporarySettings)

    lumadeck::SettingsStore *store() const { return m_store.get(); }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<lumadeck::SettingsStore> m_store;
};

// {accessible description: text} of every described label under view.
inline QMap<QString, QString> describedLabels(const QWidget *view)
{
    QMap<QString, QString> figures;
    const QList<QLabel *> labels = view->findChildren<QLabel *>();
    for (const QLabel *label : labels) {
        if (!label->accessibleDescription().isEmpty())
            figures.insert(label->accessibleDescription(), label->text());
    }
    return figures;
}
