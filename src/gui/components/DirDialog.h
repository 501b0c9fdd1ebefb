#pragma once

#include <QString>

#include <functional>

class QWidget;

// Asks the user for a folder with the desktop's folder browser.
class CDirDialog {
public:
    // The titles the program's dialogs give the browser.
    static constexpr char kTitleDebugLog[] = "Choose Folder For Debugging Below:";
    static constexpr char kTitleExport[] = "Choose Folder For Export Below:";
    static constexpr char kTitleHtmlOutput[] = "Choose Folder To Place HTML Output File:";
    static constexpr char kTitleLogOutput[] = "Choose Folder To Place Log Output File:";
    static constexpr char kTitleTextOutput[] = "Choose Folder To Place Text Output File:";

    CDirDialog() = default;
    virtual ~CDirDialog() = default;

    // Shows the browser with m_strTitle ("Open" when empty), starting at m_strSelDir, else at
    // m_strRoot. Returns 1 with the chosen folder in m_strPath, 0 when cancelled (m_strPath
    // is then left as it was).
    int DoBrowse(QWidget* parent = nullptr);

    QString m_strPath;   // the chosen folder
    QString m_strRoot;   // where browsing starts when nothing is preselected
    QString m_strSelDir; // the folder shown selected at first
    QString m_strTitle;

    // Answers the browser in its place (tests, scripts): given the title and the folder it
    // would start at, returns the chosen folder, or empty for a cancel. Empty handler: the
    // real browser.
    using BrowseHandler = std::function<QString(const QString& title, const QString& start)>;
    static void setBrowseHandler(BrowseHandler handler);

    // Moves a file path into a folder the user picks: the file's own name (after the last
    // "/" or "\", or the whole text) is kept and put into the chosen folder. Returns the new
    // path, or empty when the user cancelled.
    static QString ChooseFolderFor(QWidget* parent, const QString& title, const QString& path);
};
