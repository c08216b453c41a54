// Frames drawn during the panel's slide. Run on an X server (bench/panel.py
// starts a private one): creates the panel as the application does, slides
// it in and out N times and, for each slide, counts the paint events of the
// panel's root view between the start of the slide and its end, and the
// longest gap between consecutive frames (the slide's start counts as the
// first mark, the later of its end and its last frame as the last).
//
//   bench_panel_slide [--slides N] [--duration SECONDS]
//
// Prints one line per slide and a summary, as JSON objects, one a line.

#include "core/NotificationCenter.h"
#include "core/SettingsKeys.h"
#include "core/SettingsStore.h"
#include "panel/PanelController.h"
#include "themes/ThemeManager.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <functional>
#include <vector>

using namespace lumadeck;

namespace {

// Time stamps of the paint events of one widget.
class PaintClock final : public QObject
{
public:
    explicit PaintClock(const QElapsedTimer *clock)
        : m_clock(clock)
    {}
    std::vector<qint64> stamps;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            stamps.push_back(m_clock->nsecsElapsed());
        return false;
    }

private:
    const QElapsedTimer *m_clock;
};

void out(const QJsonObject &object)
{
    QTextStream(stdout) << QJsonDocument(object).toJson(QJsonDocument::Compact) << Qt::endl;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    int slides = 20;
    double duration = 0.2;
    for (qsizetype i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1StringView("--slides"))
            slides = args[i + 1].toInt();
        else if (args[i] == QLatin1StringView("--duration"))
            duration = args[i + 1].toDouble();
    }

    QTemporaryDir home;
    SettingsStore settings(home.filePath(QStringLiteral("defaults.json")));
    SettingsStore::setInstance(&settings);
    settings.setValue(keys::Location, QStringLiteral("left"));
    settings.setValue(keys::MouseActivation, true);
    settings.setValue(keys::AnimationDuration, duration);
    ThemeManager::shared();

    PanelController panel(&settings);
    panel.setUp();
    NotificationCenter::defaultCenter()->post(notifications::ThemeUpdate);
    NotificationCenter::defaultCenter()->post(notifications::GlobalUpdate);

    QElapsedTimer clock;
    clock.start();
    PaintClock paints(&clock);
    panel.rootView()->installEventFilter(&paints);

    std::vector<int> frameCounts;
    std::vector<double> gaps;
    int slide = 0;
    qint64 startedAt = 0;
    std::function<void()> startSlide;
    qint64 finishedAt = 0;
    const auto slideEnded = [&] {
        // The last step of the slide is drawn by the next paint; it counts.
        const qint64 endedAt = std::max(finishedAt, paints.stamps.empty() ? finishedAt : paints.stamps.back());
        std::vector<qint64> marks{startedAt};
        marks.insert(marks.end(), paints.stamps.begin(), paints.stamps.end());
        marks.push_back(endedAt);
        qint64 longest = 0;
        for (size_t i = 1; i < marks.size(); ++i)
            longest = std::max(longest, marks[i] - marks[i - 1]);
        const bool show = slide % 2 == 0;
        frameCounts.push_back(int(paints.stamps.size()));
        gaps.push_back(longest / 1e6);
        out({{QStringLiteral("slide"), slide},
             {QStringLiteral("direction"), show ? QStringLiteral("in") : QStringLiteral("out")},
             {QStringLiteral("frames"), int(paints.stamps.size())},
             {QStringLiteral("longest_gap_ms"), longest / 1e6},
             {QStringLiteral("elapsed_ms"), (endedAt - startedAt) / 1e6}});
        if (++slide < slides)
            QTimer::singleShot(150, startSlide);
        else
            QCoreApplication::quit();
    };
    startSlide = [&] {
        paints.stamps.clear();
        startedAt = clock.nsecsElapsed();
        panel.animatePanel(slide % 2 == 0);
        if (QAbstractAnimation *animation = panel.slideAnimation()) {
            QObject::connect(animation, &QAbstractAnimation::finished, &panel, [&] {
                finishedAt = clock.nsecsElapsed();
                QTimer::singleShot(50, slideEnded);
            });
        }
    };
    // Let the first frames of the application settle before measuring.
    QTimer::singleShot(500, startSlide);
    const int rc = QApplication::exec();

    std::vector<int> sortedFrames = frameCounts;
    std::vector<double> sortedGaps = gaps;
    std::sort(sortedFrames.begin(), sortedFrames.end());
    std::sort(sortedGaps.begin(), sortedGaps.end());
    if (!sortedFrames.empty()) {
        out({{QStringLiteral("summary"), true},
             {QStringLiteral("slides"), int(sortedFrames.size())},
             {QStringLiteral("duration_s"), duration},
             {QStringLiteral("frames_median"), sortedFrames[sortedFrames.size() / 2]},
             {QStringLiteral("frames_min"), sortedFrames.front()},
             {QStringLiteral("frames_max"), sortedFrames.back()},
             {QStringLiteral("longest_gap_ms_median"), sortedGaps[sortedGaps.size() / 2]},
             {QStringLiteral("longest_gap_ms_max"), sortedGaps.back()}});
    }
    SettingsStore::setInstance(nullptr);
    return rc;
}
