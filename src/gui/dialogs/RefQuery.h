#pragma once

#include <QDialog>

class QRadioButton;

// "Select Refresh Option": whether the refresh polls the window's unit or the group chosen
// in the host bar.
class CRefQuery : public QDialog {
    Q_OBJECT
public:
    explicit CRefQuery(QWidget* parent = nullptr);

    enum Choice { SingleHost, Group };
    Choice choice() const;
    QRadioButton* singleButton() const { return m_pSingle; }
    QRadioButton* groupButton() const { return m_pGroup; }

    void OnSingle();
    void OnMquor();

private:
    QRadioButton* m_pSingle;
    QRadioButton* m_pGroup;
};
