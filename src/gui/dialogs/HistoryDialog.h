#pragma once

#include <QDateTime>
#include <QDialog>
#include <QList>
#include <QString>

class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;

// "Session History": who had an address at a time, or a user's sessions since a time, from
// the session history the "History" settings name. The look-up runs on a thread of its own;
// the window goes on meanwhile.
class CHistoryDialog : public QDialog {
    Q_OBJECT
public:
    explicit CHistoryDialog(QWidget* parent = nullptr);

    // One answer: the sessions found, each with how certain it is, what is uncertain about
    // an address (a unit's two polls that disagree), or why the history could not be read.
    struct Answer {
        struct Row {
            QString unit, user, ip, port, session;
            QDateTime firstSeen, lastSeen;
            QString answer; // an address's: "certain", "uncertain: seen at T"
        };
        bool address = false; // asked for an address (else for a user)
        QList<Row> rows;
        QStringList uncertain; // "UNIT: uncertain: between polls at T1 and T2", per unit
        QString error;
    };
    // The look-up itself, as the thread runs it (an address when the text is an IPv4 or IPv6
    // address, else a user).
    static Answer LookUp(const QString& text, const QDateTime& at);

    QLineEdit* queryEdit() const { return m_pQuery; }
    QDateTimeEdit* timeEdit() const { return m_pTime; }
    QPushButton* lookUpButton() const { return m_pLookUp; }
    QTreeWidget* resultList() const { return m_pResult; }
    QLabel* answerLabel() const { return m_pAnswer; }

    // Starts the look-up of what the fields hold (nothing while one is under way).
    void OnLookUp();

Q_SIGNALS:
    // A look-up has been answered and the list shows it.
    void answered();

private:
    void showAnswer(const Answer& answer);

    QLineEdit* m_pQuery;
    QDateTimeEdit* m_pTime;
    QPushButton* m_pLookUp;
    QLabel* m_pAnswer;
    QTreeWidget* m_pResult;
    bool m_bBusy = false;
};
