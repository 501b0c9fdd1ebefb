// The application object of the command line: a PDF report and a chart image are painted
// with the system's fonts, which only a GUI application reads; everything else needs Qt Core
// alone.
#include "CliCommon.h"

#include "history/ChartData.h"
#include "paint/SessionChartPainter.h"

#include <QGuiApplication>

#include <cstring>

namespace {

// A PDF report paints, and so does an HTML page written to a file (its chart image goes
// beside it). A page on standard output has no image, and a watch's exports none either: the
// platform's start-up notes on standard error would mix with the watch's status lines.
bool asksToPaint(int argc, char** argv) {
    bool html = false, toFile = false;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (std::strcmp(a, "--format=pdf") == 0)
            return true;
        if (std::strcmp(a, "--format") == 0 && i + 1 < argc) {
            if (std::strcmp(argv[i + 1], "pdf") == 0)
                return true;
            html = html || std::strcmp(argv[i + 1], "html") == 0;
        }
        html = html || std::strcmp(a, "--format=html") == 0;
        toFile = toFile || std::strcmp(a, "-o") == 0 || std::strcmp(a, "--output") == 0 ||
                 std::strncmp(a, "--output=", 9) == 0 || std::strncmp(a, "-o=", 3) == 0;
    }
    return html && toFile;
}

} // namespace

std::unique_ptr<QCoreApplication> MakeApplication(int& argc, char** argv) {
    if (!asksToPaint(argc, argv))
        return std::make_unique<QCoreApplication>(argc, argv);
    // Nothing is shown: no display is needed, and none is opened when there is one.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    auto app = std::make_unique<QGuiApplication>(argc, argv);
    SetChartPngPainter(SessionChartPng);
    return app;
}
