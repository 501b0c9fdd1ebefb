#include "DirDialog.h"

#include <QFileDialog>

namespace {
CDirDialog::BrowseHandler& browseHandler() {
    static CDirDialog::BrowseHandler handler;
    return handler;
}
} // namespace

void CDirDialog::setBrowseHandler(BrowseHandler handler) {
    browseHandler() = std::move(handler);
}

int CDirDialog::DoBrowse(QWidget* parent) {
    const QString title = m_strTitle.isEmpty() ? QStringLiteral("Open") : m_strTitle;
    // The desktop's browsers cannot be fenced in at a root folder; browsing starts there.
    const QString start = m_strSelDir.isEmpty() ? m_strRoot : m_strSelDir;
    const QString chosen =
        browseHandler()
            ? browseHandler()(title, start)
            : QFileDialog::getExistingDirectory(parent, title, start, QFileDialog::ShowDirsOnly);
    if (chosen.isEmpty())
        return 0;
    m_strPath = chosen;
    return 1;
}
