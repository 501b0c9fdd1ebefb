#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class CRefreshDialog;
}

// The options of a window's automatic refresh, kept in a settings section: "Refresh" for
// the refresh command, a start-up group's own section for that group.
struct CRefreshOptions {
    int autoRefreshSecs = 30;
    QString htmlFileName, textFileName, logFileName;
    int ckHtml = 0, ckText = 0, ckLog = 0, incLogs = 0, overwrite = 1, autoHangup = 0,
        emailText = 0, emailHtml = 0, sesLimit = 0;

    // The section's values as the dialog shows them (empty file names take their defaults).
    static CRefreshOptions Read(const QString& section);
    void Write(const QString& section) const;
};

// "Automatic Refresh Options".
class CRefreshDialog : public QDialog {
    Q_OBJECT
public:
    explicit CRefreshDialog(const QString& section, QWidget* parent = nullptr);
    ~CRefreshDialog() override;

    // The values of the controls (after OK: what was written).
    CRefreshOptions options() const;
    void accept() override;

    void OnCkhtml();
    void OnCktext();
    void OnEmailhtml();
    void OnEmaillog();
    // True when the mail settings are complete; otherwise the message is shown.
    static bool EmailCheck();

    Ui::CRefreshDialog* form() const { return ui.get(); }

private:
    void browse(class QLineEdit* field, const char* title);
    std::unique_ptr<Ui::CRefreshDialog> ui;
    QString m_strSection;
};
