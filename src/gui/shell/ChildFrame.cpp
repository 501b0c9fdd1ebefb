/*
 * Builds one session window and connects its parts. Text typed in the filter field goes to the
 * view, and the view's signals come back to set the window title, the count of filtered rows and
 * the units pane. The view is also given the three status labels. Apart from that the frame
 * handles just two things itself: Escape in the filter field, and ending the view's run when the
 * window closes.
 */
#include "shell/ChildFrame.h"

#include "session/QuorviaView.h"
#include "session/UnitsPane.h"

#include "app/SettingsStore.h"
#include "document/QuorviaDoc.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QSplitter>
#include <QStatusBar>
#include <QVBoxLayout>

namespace {
// A status pane: a text wider than the pane ends in "..." instead of being cut off mid-letter;
// the label keeps the whole text.
class CStatusPane : public QLabel {
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent* event) override {
        // The margin counts on both sides: with 100 pixels of contents and a margin of 2, a text
        // up to 96 wide is left to QLabel.
        if (fontMetrics().horizontalAdvance(text()) <= contentsRect().width() - 2 * margin()) {
            QLabel::paintEvent(event);
            return;
        }
        // Draws the frame alone. QLabel's own painting would put the full text under the shortened
        // one.
        QFrame::paintEvent(event);
        QPainter painter(this);
        const QRect room = contentsRect().adjusted(margin(), 0, -margin(), 0);
        painter.drawText(room, Qt::AlignLeft | Qt::AlignVCenter,
                         fontMetrics().elidedText(text(), Qt::ElideRight, room.width()));
    }
};
} // namespace

CChildFrame::CChildFrame(QWidget* parent) : QMdiSubWindow(parent) {
    setAttribute(Qt::WA_DeleteOnClose);
    auto* body = new QWidget(this);
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* filterBar = new QWidget(body);
    auto* filterLayout = new QHBoxLayout(filterBar);
    filterLayout->setContentsMargins(4, 3, 4, 3);
    filterLayout->setSpacing(6);
    auto* filterLabel = new QLabel(QStringLiteral("Fi&lter:"), filterBar);
    m_pFilter = new QLineEdit(filterBar);
    m_pFilter->setObjectName(QStringLiteral("filter"));
    m_pFilter->setAccessibleName(QStringLiteral("Filter"));
    m_pFilter->setPlaceholderText(
        QStringLiteral("part of any cell, or Column:text such as Alias:pop3 (Ctrl+F)"));
    m_pFilter->setToolTip(
        QStringLiteral("Shows only the sessions with this text in a cell, without regard to case.\n"
                       "Column:text looks in one column only (Username:ann, IP Address:10.1.).\n"
                       "Escape clears it."));
    m_pFilter->setClearButtonEnabled(true);
    m_pFilter->installEventFilter(this);
    // The buddy lets the label's mnemonic, Alt+L, put the keyboard in the field.
    filterLabel->setBuddy(m_pFilter);
    filterLayout->addWidget(filterLabel);
    filterLayout->addWidget(m_pFilter, 1);
    layout->addWidget(filterBar);

    m_pSplitter = new QSplitter(Qt::Vertical, body);
    m_pSplitter->setChildrenCollapsible(false);
    m_pView = new CQuorviaView(m_pSplitter);
    m_pUnits = new CUnitsPane(m_pSplitter);
    m_pSplitter->addWidget(m_pView);
    m_pSplitter->addWidget(m_pUnits);
    // The indexes follow the order of the addWidget calls: 0 is the view, 1 the units pane.
    m_pSplitter->setStretchFactor(0, 3);
    m_pSplitter->setStretchFactor(1, 1);
    m_pUnits->hide();
    layout->addWidget(m_pSplitter, 1);

    m_pStatusBar = new QStatusBar(body);
    m_pStatusBar->setSizeGripEnabled(false);
    for (int i = 0; i < 3; ++i) {
        // The first two panes take texts of any length and may have to shorten them; the clock is
        // a plain label whose minimum width is measured from its own text below.
        m_pPanes[i] = i < 2 ? new CStatusPane(body) : new QLabel(body);
        m_pPanes[i]->setFrameShape(QFrame::Panel);
        m_pPanes[i]->setFrameShadow(QFrame::Sunken);
    }
    m_pPanes[2]->setText(QStringLiteral("00:00:00"));
    m_pPanes[2]->setMinimumWidth(m_pPanes[2]->fontMetrics().horizontalAdvance("00:00:00") + 12);
    m_pPanes[2]->setAlignment(Qt::AlignCenter);
    m_pCount = new QLabel(body);
    m_pCount->setObjectName(QStringLiteral("filterCount"));
    m_pCount->setFrameShape(QFrame::Panel);
    m_pCount->setFrameShadow(QFrame::Sunken);
    m_pCount->setAlignment(Qt::AlignCenter);
    m_pStatusBar->addWidget(m_pPanes[0], 1);
    // The identification line shares the room with the status text.
    m_pStatusBar->addWidget(m_pPanes[1], 1);
    // Permanent widgets stand at the right end and stay visible when the status bar shows a
    // temporary message.
    m_pStatusBar->addPermanentWidget(m_pCount);
    m_pStatusBar->addPermanentWidget(m_pPanes[2]);
    m_pCount->hide();
    layout->addWidget(m_pStatusBar);
    setWidget(body);
    m_pView->setPanes(m_pPanes[0], m_pPanes[1], m_pPanes[2]);
    connect(m_pView, &CQuorviaView::titleChanged, this, &QWidget::setWindowTitle);
    connect(m_pFilter, &QLineEdit::textChanged, m_pView, &CQuorviaView::setFilterText);
    connect(m_pView, &CQuorviaView::shownCountChanged, this, &CChildFrame::showCount);
    connect(m_pView, &CQuorviaView::rebuilt, this, &CChildFrame::updateUnitsPane);
    // Comes last because it leads to updateUnitsPane, which needs the view and the units pane in
    // place.
    setUnitsPaneWanted(Value(Setting::ShowUnitsPane) != 0);
}

QLabel* CChildFrame::pane(int index) const {
    return index >= 0 && index < 3 ? m_pPanes[index] : nullptr;
}

void CChildFrame::focusFilter() {
    m_pFilter->setFocus(Qt::ShortcutFocusReason);
    m_pFilter->selectAll();
}

void CChildFrame::showCount(int shown, int total) {
    // Goes by the filter text and not by the numbers, so a filter that matches everything still
    // shows its count, such as "5 of 5 sessions".
    m_pCount->setVisible(!m_pView->filterText().isEmpty());
    m_pCount->setText(QStringLiteral("%1 of %2 sessions").arg(shown).arg(total));
}

void CChildFrame::setUnitsPaneWanted(bool wanted) {
    m_bUnitsWanted = wanted;
    updateUnitsPane();
}

void CChildFrame::updateUnitsPane() {
    // Both conditions are looked at again after each rebuild of the view, so the pane follows a
    // document that turns into a group or stops being one. The polls are fetched only when the
    // pane is to show.
    const bool show = m_bUnitsWanted && m_pView->doc().m_bMulti;
    if (show) {
        QList<QPair<QString, QString>> units;
        const QList<CUnitPoll> polls = m_pView->unitPolls(&units);
        m_pUnits->Update(polls, units);
    }
    m_pUnits->setVisible(show);
}

bool CChildFrame::eventFilter(QObject* watched, QEvent* event) {
    // Escape in a filter field with text clears it; an empty field leaves Escape to Stop.
    if (watched == m_pFilter &&
        (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress)) {
        // Escape arrives twice. Accepting the ShortcutOverride keeps a shortcut on Escape from
        // taking the key, so that it comes again as a KeyPress; that one clears the field and is
        // consumed. Clearing at the first event would leave the field empty at the second, which
        // would then pass on as an ordinary Escape.
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier &&
            !m_pFilter->text().isEmpty()) {
            if (event->type() == QEvent::KeyPress)
                m_pFilter->clear();
            event->accept();
            return event->type() == QEvent::KeyPress;
        }
    }
    return QMdiSubWindow::eventFilter(watched, event);
}

void CChildFrame::closeEvent(QCloseEvent* event) {
    // A run still going is abandoned, never waited for.
    m_pView->KillSession();
    // Has to follow KillSession: with WA_DeleteOnClose, an accepted close deletes the window and
    // the view in it.
    QMdiSubWindow::closeEvent(event);
}
