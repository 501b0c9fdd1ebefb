#include "components/DirDialog.h"

#include <algorithm>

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

QString CDirDialog::ChooseFolderFor(QWidget* parent, const QString& title, const QString& path) {
    const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf('\\'));
    const QString name = cut >= 0 ? path.mid(cut + 1) : path;
    CDirDialog dialog;
    dialog.m_strTitle = title;
    if (!dialog.DoBrowse(parent))
        return {};
    QString result = dialog.m_strPath + QLatin1Char('/') + name;
    // A folder that already ends in a separator (the root) takes the name directly.
    if (result.contains(QStringLiteral("//")))
        result = dialog.m_strPath + name;
    return result;
}
