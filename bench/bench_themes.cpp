// Loading stored themes: the theme store's start-up with many custom themes,
// loading theme dictionaries alone, and reading the settings file that holds
// them.
#include "core/NotificationCenter.h"
#include "core/SettingsKeys.h"
#include "core/SettingsStore.h"
#include "themes/Theme.h"
#include "themes/ThemeManager.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace lumadeck;
using namespace Qt::StringLiterals;

namespace {

// N custom themes with distinct ids and colours.
QJsonArray customThemes(int count)
{
    QJsonArray list;
    for (int i = 0; i < count; ++i) {
        Theme t;
        t.setId(QString::number(100000 + i));
        t.setName(u"Custom %1"_s.arg(i));
        t.setAuthor(u"Bench"_s);
        t.setMaterial(i % 2 ? material::Dark : material::Light);
        const double f = double(i % 50) / 50.0;
        t.setTintColor(Color::fromRgb(f, 0.5, 1.0 - f, 0.2));
        t.setControlColor(Color::fromRgb(0.1, f, 0.3, 0.6));
        t.setActiveColor(Color::fromRgb(1.0, 1.0, f, 0.8));
        t.setButtonColor(Color::fromRgb(f, f, f, 0.1));
        t.setButtonDetailColor(Color::fromRgb(0.9, 0.9, f, 0.72));
        t.setActiveButtonDetailColor(Color::fromRgb(0.0, 0.0, f, 0.6));
        t.setGraphColor(Color::fromRgb(86 / 255.0, 168 / 255.0, f, 0.5));
        t.setPanelColor(Color::fromRgb(f, 0.2, 0.2, 0.9));
        t.setLabelColor(Color::fromRgb(1.0, 1.0, 1.0, 0.85));
        t.setEnableVibrancy(i % 3 == 0);
        t.setCreatedAt(1500000000.0 + i);
        t.setUpdatedAt(1500000000.5 + i);
        list.append(t.dictionary());
    }
    return list;
}

// What a store holds after a start: the built-ins, then the custom themes.
QJsonArray storedThemes(int customCount)
{
    QJsonArray list;
    for (const Theme &t : Theme::builtInThemes())
        list.append(t.dictionary());
    for (const QJsonValue &v : customThemes(customCount))
        list.append(v);
    return list;
}

// The theme store's start-up: fresh built-ins, every stored theme decoded,
// the list written back to the (in-memory) store, the selection restored.
void BM_ThemeManagerStartUp(benchmark::State &state)
{
    QTemporaryDir dir;
    SettingsStore store(dir.filePath(u"defaults.json"_s));
    store.setValue(keys::Themes, storedThemes(int(state.range(0))));
    store.setValue(keys::SelectedTheme, u"Dark"_s);
    for (auto _ : state) {
        ThemeManager manager(&store, NotificationCenter::defaultCenter());
        benchmark::DoNotOptimize(manager.theme());
    }
    state.counters["themes"] = double(state.range(0) + ThemeManager::kStandardThemesCount);
}
BENCHMARK(BM_ThemeManagerStartUp)->Arg(0)->Arg(100)->Unit(benchmark::kMicrosecond);

// Theme::fromDictionary alone, over N stored dictionaries.
void BM_ThemesFromDictionaries(benchmark::State &state)
{
    const QJsonArray list = customThemes(int(state.range(0)));
    for (auto _ : state) {
        for (const QJsonValue &v : list) {
            Theme t = Theme::fromDictionary(v.toObject());
            benchmark::DoNotOptimize(t);
        }
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ThemesFromDictionaries)->Arg(1)->Arg(100)->Unit(benchmark::kMicrosecond);

// Reading the settings file at program start, with N custom themes in it.
void BM_SettingsFileWithThemes(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"defaults.json"_s);
    {
        SettingsStore store(path);
        store.setValue(keys::Themes, storedThemes(int(state.range(0))));
        if (!store.flush()) {
            state.SkipWithError("could not write the settings file");
            return;
        }
    }
    for (auto _ : state) {
        SettingsStore store(path);
        benchmark::DoNotOptimize(store.contains(keys::Themes));
    }
}
BENCHMARK(BM_SettingsFileWithThemes)->Arg(0)->Arg(100)->Unit(benchmark::kMicrosecond);

// Saving one changed setting into the file with N custom themes in it: the
// file read again, the change merged in, the file and its last good copy
// written. Each save goes through the file system, so this is wall-clock
// time (the writes are not synced to the disk by the page cache's clock).
void BM_SettingsSave(benchmark::State &state)
{
    QTemporaryDir dir;
    SettingsStore store(dir.filePath(u"defaults.json"_s));
    store.setValue(keys::Themes, storedThemes(int(state.range(0))));
    if (!store.flush()) {
        state.SkipWithError("could not write the settings file");
        return;
    }
    double value = 0;
    for (auto _ : state) {
        value = value > 0.5 ? 0.25 : 0.75;
        store.setValue(keys::MouseShowSensitivity, value);
        if (!store.flush()) {
            state.SkipWithError("could not write the settings file");
            return;
        }
    }
}
BENCHMARK(BM_SettingsSave)->Arg(0)->Arg(100)->Unit(benchmark::kMicrosecond)->UseRealTime();

// What a save costs at the least: the same document written once with
// QSaveFile, without reading the file or keeping a copy.
void BM_SettingsSaveOneWrite(benchmark::State &state)
{
    QTemporaryDir dir;
    QJsonObject values{{QString(keys::Themes.name), storedThemes(int(state.range(0)))}};
    double value = 0;
    for (auto _ : state) {
        value = value > 0.5 ? 0.25 : 0.75;
        values.insert(QString(keys::MouseShowSensitivity.name), value);
        QSaveFile file(dir.filePath(u"defaults.json"_s));
        if (!file.open(QIODevice::WriteOnly)) {
            state.SkipWithError("could not write the settings file");
            return;
        }
        file.write(QJsonDocument(values).toJson(QJsonDocument::Indented));
        if (!file.commit()) {
            state.SkipWithError("could not write the settings file");
            return;
        }
    }
}
BENCHMARK(BM_SettingsSaveOneWrite)->Arg(0)->Arg(100)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // The settings store uses timers, which need an application object.
    QCoreApplication app(argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
