// The application object of the command line: a PDF report and a chart image are painted
// with the system's fonts, which only a GUI application reads; everything else needs Qt Core
// alone.
#include "CliCommon.h"

#include "history/ChartData.h"
#include "paint/SessionChartPainter.h"

#include <QGuiApplication>

#include <cstring>

namespace {

// A PDF report, an HTML page (its chart image beside it) and the exports of a watch paint.
bool asksToPaint(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--format=pdf") == 0 || std::strcmp(argv[i], "--format=html") == 0)
            return true;
        if (std::strcmp(argv[i], "--format") == 0 && i + 1 < argc &&
            (std::strcmp(argv[i + 1], "pdf") == 0 || std::strcmp(argv[i + 1], "html") == 0))
            return true;
        if (std::strcmp(argv[i], "watch") == 0)
            return true;
    }
    return false;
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
