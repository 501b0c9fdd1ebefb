// The desktop program: one main window with a session window per unit or group.
#include "app/FileTarget.h"
#include "history/ChartData.h"
#include "paint/SessionChartPainter.h"
#include "shell/QuorviaApp.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    CFileTarget::ignoreFileSizeSignal();
    QApplication::setApplicationName(QStringLiteral("Quorvia"));
    QApplication::setApplicationVersion(QStringLiteral(QUORVIA_VERSION));
    // The program ends when its main window closes, not when the last visible window does: with
    // the main window hidden in the tray, closing System Information must not end it.
    QApplication::setQuitOnLastWindowClosed(false);
    CQuorviaApp::InstallMessageBoxes();
    // The chart beside a window's HTML export is painted here; the core only asks for it.
    SetChartPngPainter(SessionChartPng);

    CQuorviaApp theApp;
    QString error;
    if (!theApp.InitInstance(app.arguments().mid(1), &error)) {
        if (!error.isEmpty())
            std::fprintf(stderr, "quorvia: %s\n", qPrintable(error));
        return error.isEmpty() ? 0 : 2;
    }
    return app.exec();
}
