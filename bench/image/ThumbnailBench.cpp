// A thumbnail of a large JPEG, ours against libvips, one side per process.
//
//   bench_thumbnail input OUT.jpg               writes the test picture (4000 x 3000, quality
//                                               90, a woven texture with noise, the same every
//                                               time)
//   bench_thumbnail ours|vips IN.jpg RUNS OUT    times RUNS thumbnails in this process and
//                                               writes the last one to OUT (PNG)
//   bench_thumbnail compare OURS.png VIPS.png    compares the two outputs
//
// "ours" is makeThumbnailFromFile: scaled JPEG decode, EXIF orientation, the drawing rule onto
// a 160 x 120 background. "vips" is vips_thumbnail to 160 x 120 with its pixels written to
// memory, libvips' defaults otherwise (operation cache off, so each run decodes again).
// Timed lines: "first <ms>" (the first call, with whatever a process loads on first use),
// "times <ms> <ms> ..." (wall time of the calls after it) and "cpu <ms> ..." (their CPU time,
// all threads: steadier than wall time on a shared machine).
#include "platform/image/Thumbnail.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QRandomGenerator>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <vips/vips.h>

using namespace vorn;

namespace {

constexpr int kWidth = 4000, kHeight = 3000;

int makeInput(const QString &out)
{
    // Threads crossing at two frequencies, light falling across the cloth, sensor noise.
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    QRandomGenerator random(20240601);
    for (int y = 0; y < kHeight; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        const double light = 0.75 + 0.25 * std::sin(y * 0.0011);
        for (int x = 0; x < kWidth; ++x) {
            const double warp = std::sin(x * 0.9) * 0.5 + 0.5;
            const double weft = std::sin(y * 0.7 + std::sin(x * 0.01) * 3) * 0.5 + 0.5;
            const double thread = (x / 6 + y / 6) % 2 ? warp : weft;
            const int noise = int(random.bounded(25)) - 12;
            const auto channel = [&](double base) {
                return std::clamp(int((base + 60 * thread) * light) + noise, 0, 255);
            };
            line[x] = qRgb(channel(150 + 40 * std::sin(x * 0.0007)), channel(110),
                           channel(90 + 50 * std::cos(y * 0.0009)));
        }
    }
    QImageWriter writer(out, "jpeg");
    writer.setQuality(90);
    if (!writer.write(image)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(out));
        return 1;
    }
    return 0;
}

// CPU time of the whole process (all its threads), in milliseconds.
double processCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

template <typename Make> int timeRuns(int runs, const QString &out, Make make)
{
    QImage last;
    QElapsedTimer timer;
    timer.start();
    last = make();
    std::printf("first %.3f\n", timer.nsecsElapsed() / 1e6);
    QList<double> wall, cpu;
    for (int i = 0; i < runs; ++i) {
        const double cpuStart = processCpuMs();
        timer.restart();
        last = make();
        wall.append(timer.nsecsElapsed() / 1e6);
        cpu.append(processCpuMs() - cpuStart);
    }
    std::printf("times");
    for (double ms : wall)
        std::printf(" %.3f", ms);
    std::printf("\ncpu");
    for (double ms : cpu)
        std::printf(" %.3f", ms);
    std::printf("\n");
    if (last.isNull() || !last.save(out, "png")) {
        std::fprintf(stderr, "no thumbnail made\n");
        return 1;
    }
    return 0;
}

QImage ours(const QString &in)
{
    QString error;
    QImage thumbnail = makeThumbnailFromFile(in, QColor(212, 208, 200), &error);
    if (thumbnail.isNull())
        std::fprintf(stderr, "%s\n", qPrintable(error));
    return thumbnail;
}

QImage vips(const QByteArray &in)
{
    VipsImage *thumbnail = nullptr;
    if (vips_thumbnail(in.constData(), &thumbnail, 160, "height", 120, nullptr))
        return {};
    size_t length = 0;
    void *pixels = vips_image_write_to_memory(thumbnail, &length);
    const int width = vips_image_get_width(thumbnail), height = vips_image_get_height(thumbnail);
    const int bands = vips_image_get_bands(thumbnail);
    QImage image;
    if (bands == 3 && length == size_t(width) * height * 3)
        image = QImage(static_cast<const uchar *>(pixels), width, height, width * 3,
                       QImage::Format_RGB888)
                    .copy();
    g_free(pixels);
    g_object_unref(thumbnail);
    return image;
}

struct Mean
{
    double r = 0, g = 0, b = 0;
};

Mean meanColour(const QImage &image, const QRect &rect)
{
    Mean m;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x) {
            const QRgb p = image.pixel(x, y);
            m.r += qRed(p), m.g += qGreen(p), m.b += qBlue(p);
        }
    const double n = double(rect.width()) * rect.height();
    return {m.r / n, m.g / n, m.b / n};
}

int compare(const QString &oursPath, const QString &vipsPath)
{
    const QImage a(oursPath), b(vipsPath);
    if (a.isNull() || b.isNull())
        return 2;
    // Ours lays the picture on a 160 x 120 background by the drawing rule; vips returns the
    // picture alone. For a 4:3 picture both are 160 x 120 of picture.
    const QRect drawn = thumbnailRect({kWidth, kHeight});
    const Mean ma = meanColour(a, drawn), mb = meanColour(b, b.rect());
    double diff = 0;
    const bool sameSize = drawn.size() == b.size();
    if (sameSize) {
        for (int y = 0; y < b.height(); ++y)
            for (int x = 0; x < b.width(); ++x) {
                const QRgb p = a.pixel(drawn.left() + x, drawn.top() + y), q = b.pixel(x, y);
                diff += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) +
                        std::abs(qBlue(p) - qBlue(q));
            }
        diff /= 3.0 * b.width() * b.height();
    }
    std::printf("ours %dx%d, picture drawn %dx%d at %d,%d, mean rgb %.1f %.1f %.1f\n", a.width(),
                a.height(), drawn.width(), drawn.height(), drawn.left(), drawn.top(), ma.r, ma.g,
                ma.b);
    std::printf("vips %dx%d, mean rgb %.1f %.1f %.1f\n", b.width(), b.height(), mb.r, mb.g, mb.b);
    const double meanGap =
        std::max({std::abs(ma.r - mb.r), std::abs(ma.g - mb.g), std::abs(ma.b - mb.b)});
    std::printf("mean colours differ by at most %.2f; pixels by %.2f on average (0-255)\n", meanGap,
                sameSize ? diff : -1.0);
    return sameSize && a.size() == kThumbnailSize && meanGap < 3.0 && diff < 12.0 ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString mode = args.value(1);
    if (mode == u"input" && args.size() == 3)
        return makeInput(args[2]);
    if (mode == u"compare" && args.size() == 4)
        return compare(args[2], args[3]);
    if ((mode == u"ours" || mode == u"vips") && args.size() == 5) {
        const int runs = args[3].toInt();
        if (mode == u"ours")
            return timeRuns(runs, args[4], [&] { return ours(args[2]); });
        if (VIPS_INIT(argv[0]))
            return 2;
        vips_cache_set_max(0);
        const QByteArray in = args[2].toLocal8Bit();
        const int result = timeRuns(runs, args[4], [&] { return vips(in); });
        vips_shutdown();
        return result;
    }
    std::fprintf(stderr,
                 "usage: %s input OUT.jpg | ours|vips IN.jpg RUNS OUT.png | "
                 "compare OURS.png VIPS.png\n",
                 argv[0]);
    return 1;
}
