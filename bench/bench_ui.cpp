// Desktop pictures scaled to fill a screen and cropped (imageToFitSize), as
// the desktop covers and the theme browser's preview do whenever the
// picture changes. Qt spreads smooth scaling over a thread pool, so the
// time is wall-clock time.
#include "ui/ImageToFit.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

namespace {

QImage picture(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient gradient(0, 0, w, h);
    gradient.setColorAt(0, Qt::darkBlue);
    gradient.setColorAt(1, Qt::darkYellow);
    p.fillRect(image.rect(), gradient);
    return image;
}

void ImageToFitSize(benchmark::State &state)
{
    const QImage source = picture(int(state.range(0)), int(state.range(1)));
    const QSize target(int(state.range(2)), int(state.range(3)));
    for (auto _ : state)
        benchmark::DoNotOptimize(lumadeck::imageToFitSize(source, target));
}

} // namespace

// 4K picture on a 1080p screen, a 1080p picture on 1366x768, a 4:3 photo
// on 1080p, and the theme browser's small preview.
BENCHMARK(ImageToFitSize)
    ->Args({3840, 2160, 1920, 1080})
    ->Args({1920, 1080, 1366, 768})
    ->Args({4000, 3000, 1920, 1080})
    ->Args({3840, 2160, 320, 200})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
