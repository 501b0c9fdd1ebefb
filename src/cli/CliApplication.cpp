// The application object of the command line: a PDF report is painted with the system's
// fonts, which only a GUI application reads; everything else needs Qt Core alone.
#include "CliCommon.h"

#include <QGuiApplication>

#include <cstring>

namespace {

bool asksForPdf(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--format=pdf") == 0)
            return true;
        if (std::strcmp(argv[i], "--format") == 0 && i + 1 < argc &&
            std::strcmp(argv[i + 1], "pdf") == 0)
            return true;
    }
    return false;
}

} // namespace

std::unique_ptr<QCoreApplication> MakeApplication(int& argc, char** argv) {
    if (!asksForPdf(argc, argv))
        return std::make_unique<QCoreApplication>(argc, argv);
    // Nothing is shown: no display is needed, and none is opened when there is one.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    return std::make_unique<QGuiApplication>(argc, argv);
}
