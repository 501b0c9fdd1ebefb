#pragma once

#include <QDialog>

// The accounting check of a session window (being built).
class CAccountingCheckDialog : public QDialog {
    Q_OBJECT
public:
    explicit CAccountingCheckDialog(QWidget* parent = nullptr);
};
