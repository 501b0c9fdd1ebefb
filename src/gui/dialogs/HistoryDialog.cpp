/*
 * Answers who had an address at a given time, or which sessions a user had since then, from the
 * history store. OnLookUp() takes the input and starts a thread, LookUp() queries the store there
 * and returns a plain Answer, and showAnswer() puts it into the label and the list in the GUI
 * thread. m_bBusy spans that whole path and allows one lookup at a time. The worker never touches
 * a widget.
 */
#include "dialogs/HistoryDialog.h"

#include "history/HistoryStore.h"

#include <QCoreApplication>
#include <QDateTimeEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHostAddress>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QThread>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// An invalid time becomes an empty text, so a missing sighting leaves its cell blank.
QString timeText(const QDateTime& t) {
    return t.isValid() ? t.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                       : QString();
}

// The values follow the order of Answer::Row's fields, so a change there must be made here too.
CHistoryDialog::Answer::Row row(const CHistorySession& s, const QString& answer) {
    return {s.unit, s.user, s.ip, s.port, s.session, s.firstSeen, s.lastSeen, answer};
}

} // namespace

CHistoryDialog::CHistoryDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Session History"));
    setAccessibleName(QStringLiteral("Session History"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    m_pQuery = new QLineEdit(this);
    m_pQuery->setObjectName(QStringLiteral("query"));
    m_pQuery->setAccessibleName(QStringLiteral("Address or user"));
    m_pQuery->setPlaceholderText(QStringLiteral("an IP address, or a user name"));
    form->addRow(QStringLiteral("&Address or user:"), m_pQuery);
    auto* timeRow = new QHBoxLayout;
    m_pTime = new QDateTimeEdit(QDateTime::currentDateTime(), this);
    m_pTime->setObjectName(QStringLiteral("time"));
    m_pTime->setAccessibleName(QStringLiteral("At (an address) or since (a user)"));
    m_pTime->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    m_pTime->setCalendarPopup(true);
    timeRow->addWidget(m_pTime, 1);
    auto* now = new QPushButton(QStringLiteral("&Now"), this);
    now->setObjectName(QStringLiteral("now"));
    now->setAccessibleName(QStringLiteral("Now"));
    // An auto-default button takes over Return while it has the focus; without this, Return on Now
    // would not reach Look Up.
    now->setAutoDefault(false);
    connect(now, &QPushButton::clicked, this,
            [this] { m_pTime->setDateTime(QDateTime::currentDateTime()); });
    timeRow->addWidget(now);
    m_pLookUp = new QPushButton(QStringLiteral("&Look Up"), this);
    m_pLookUp->setObjectName(QStringLiteral("lookUp"));
    m_pLookUp->setAccessibleName(QStringLiteral("Look Up"));
    m_pLookUp->setDefault(true);
    timeRow->addWidget(m_pLookUp);
    // The field is a layout, for which QFormLayout sets no buddy, so the label is made by hand to
    // let its shortcut reach the time.
    auto* timeLabel = new QLabel(QStringLiteral("A&t / since:"), this);
    timeLabel->setBuddy(m_pTime);
    form->addRow(timeLabel, timeRow);
    layout->addLayout(form);

    m_pAnswer = new QLabel(this);
    m_pAnswer->setObjectName(QStringLiteral("answer"));
    m_pAnswer->setAccessibleName(QStringLiteral("Answer"));
    m_pAnswer->setWordWrap(true);
    m_pAnswer->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_pAnswer->setText(QStringLiteral("Type an address to see who had it at that time, or a user "
                                      "to see the user's sessions since then."));
    layout->addWidget(m_pAnswer);

    m_pResult = new QTreeWidget(this);
    m_pResult->setObjectName(QStringLiteral("result"));
    m_pResult->setAccessibleName(QStringLiteral("Sessions found"));
    m_pResult->setRootIsDecorated(false);
    m_pResult->setAlternatingRowColors(true);
    m_pResult->setUniformRowHeights(true);
    m_pResult->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_pResult->setHeaderLabels({QStringLiteral("Unit"), QStringLiteral("User"),
                                QStringLiteral("IP Address"), QStringLiteral("Port"),
                                QStringLiteral("Session"), QStringLiteral("First Seen"),
                                QStringLiteral("Last Seen"), QStringLiteral("Answer")});
    m_pResult->header()->setStretchLastSection(true);
    layout->addWidget(m_pResult, 1);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->setObjectName(QStringLiteral("buttons"));
    buttons->button(QDialogButtonBox::Close)->setAccessibleName(QStringLiteral("Close"));
    buttons->button(QDialogButtonBox::Close)->setAutoDefault(false);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_pLookUp, &QPushButton::clicked, this, &CHistoryDialog::OnLookUp);
    connect(m_pQuery, &QLineEdit::returnPressed, this, &CHistoryDialog::OnLookUp);
    resize(820, 360);
}

// Runs on the worker thread and without a dialog object, so everything it needs comes in as
// arguments and everything it finds, errors included, goes out in the Answer.
CHistoryDialog::Answer CHistoryDialog::LookUp(const QString& text, const QDateTime& at) {
    Answer answer;
    const QString query = text.trimmed();
    // A list's padded form ("010.000.000.009") is an address too, read in decimal.
    answer.address = !QHostAddress(CHistoryStore::NormalAddress(query)).isNull();
    CHistoryStore store(CHistoryStore::FromSettings());
    // On failure the answer carries the error and no rows; showAnswer() looks at the error first.
    if (!store.open(&answer.error))
        return answer;
    if (answer.address) {
        for (const CWhoAnswer& who : store.who(query, at, &answer.error)) {
            // A certain answer is one row. An uncertain one can give several, as each session seen
            // in the poll before or after gets its own.
            if (who.certain) {
                answer.rows << row(who.session, QStringLiteral("certain"));
                continue;
            }
            // Both polls and what each saw: no guess is made between them.
            const auto polled = [](const CHistorySighting& p) {
                return p.isPoll() ? timeText(p.polledAt) : QStringLiteral("(none)");
            };
            answer.uncertain << QStringLiteral("%1: uncertain: between polls at %2 and %3")
                                    .arg(who.unit, polled(who.before), polled(who.after));
            // If the poll at 10:00 saw one session and that at 10:05 none, the unit adds an
            // "uncertain" line, a "not seen" line for 10:05 and one row marked as seen at 10:00. A
            // side without a poll gets no "not seen" line, since nothing was looked at.
            for (const CHistorySighting* poll : {&who.before, &who.after}) {
                if (poll->isPoll() && !poll->seen())
                    answer.uncertain << QStringLiteral("%1: not seen at %2")
                                            .arg(who.unit, timeText(poll->polledAt));
                for (const CHistorySession& s : poll->sessions)
                    answer.rows << row(s, QStringLiteral("uncertain: seen at ") +
                                              timeText(poll->polledAt));
            }
        }
    } else {
        // For a user the time is the start of the range, and the Answer column stays empty.
        for (const CHistorySession& s : store.history(query, at, &answer.error))
            answer.rows << row(s, QString());
    }
    return answer;
}

void CHistoryDialog::OnLookUp() {
    const QString query = m_pQuery->text().trimmed();
    // Return in the query field can arrive twice, through returnPressed() and through the default
    // button; the busy flag lets just one start a lookup.
    if (m_bBusy || query.isEmpty())
        return;
    m_bBusy = true;
    m_pLookUp->setEnabled(false);
    m_pAnswer->setText(QStringLiteral("Looking up %1...").arg(query));
    const QDateTime at = m_pTime->dateTime();
    // The store may be a database server far away: the window does not wait for it. A dialog
    // closed meanwhile hears nothing.
    const QPointer<CHistoryDialog> self(this);
    // Input is captured by value, so the worker reads no widget. The QPointer is merely passed
    // along here and not followed.
    QThread* thread = QThread::create([self, query, at] {
        const Answer answer = LookUp(query, at);
        // Posted to the application object, which outlives the dialog, and run in the GUI thread.
        // The dialog is destroyed in that thread too, so it cannot vanish between the test and the
        // call.
        QMetaObject::invokeMethod(QCoreApplication::instance(), [self, answer] {
            if (self)
                self->showAnswer(answer);
        });
    });
    // The thread has no parent and deletes itself once finished, whether or not the dialog is
    // still there.
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
}

void CHistoryDialog::showAnswer(const Answer& answer) {
    // Released first, for failed lookups as well, so the user can always try again.
    m_bBusy = false;
    m_pLookUp->setEnabled(true);
    m_pResult->clear();
    const QString query = m_pQuery->text().trimmed();
    // The order matters: a failed read may also have no rows and must not be reported as nobody
    // having the address.
    if (!answer.error.isEmpty()) {
        m_pAnswer->setText(QStringLiteral("The session history cannot be read: ") + answer.error);
    } else if (answer.rows.isEmpty()) {
        m_pAnswer->setText(
            answer.address
                ? QStringLiteral("Nobody had %1 at %2.").arg(query, timeText(m_pTime->dateTime()))
                : QStringLiteral("No session of %1 since %2.")
                      .arg(query, timeText(m_pTime->dateTime())));
    } else if (!answer.uncertain.isEmpty()) {
        // One uncertain unit is enough for this text, even if other units gave certain rows; the
        // Answer column tells them apart.
        m_pAnswer->setText(answer.uncertain.join(QLatin1Char('\n')) +
                           QStringLiteral("\nThe sightings of both polls are listed."));
    } else {
        // A user's sessions are counted, as in "1 session of" or "3 sessions of"; for an address
        // the rows themselves name the holder.
        m_pAnswer->setText(answer.address
                               ? QStringLiteral("Certain: who had %1 at %2.")
                                     .arg(query, timeText(m_pTime->dateTime()))
                               : QStringLiteral("%1 %2 of %3 since %4.")
                                     .arg(answer.rows.size())
                                     .arg(answer.rows.size() == 1 ? QStringLiteral("session")
                                                                  : QStringLiteral("sessions"),
                                          query, timeText(m_pTime->dateTime())));
    }
    for (const Answer::Row& r : answer.rows)
        new QTreeWidgetItem(m_pResult, {r.unit, r.user, r.ip, r.port, r.session,
                                        timeText(r.firstSeen), timeText(r.lastSeen), r.answer});
    // The last column is skipped because the header stretches it.
    for (int c = 0; c < m_pResult->columnCount() - 1; ++c)
        m_pResult->resizeColumnToContents(c);
    // Sent last, so a listener finds the label and the list already filled.
    Q_EMIT answered();
}
