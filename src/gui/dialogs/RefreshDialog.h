#pragma once

#include "view/RefreshOptions.h"

#include <QDialog>

#include <memory>

namespace Ui {
class CRefreshDialog;
}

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
