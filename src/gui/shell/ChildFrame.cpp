#include "ChildFrame.h"

#include "QuorviaView.h"

#include <QCloseEvent>
#include <QLabel>
#include <QStatusBar>
#include <QVBoxLayout>

CChildFrame::CChildFrame(CMainFrame* mainFrame, QWidget* parent) : QMdiSubWindow(parent) {
    setAttribute(Qt::WA_DeleteOnClose);
    auto* body = new QWidget(this);
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_pView = new CQuorviaView(mainFrame, body);
    layout->addWidget(m_pView);
    m_pStatusBar = new QStatusBar(body);
    m_pStatusBar->setSizeGripEnabled(false);
    for (int i = 0; i < 3; ++i) {
        m_pPanes[i] = new QLabel(body);
        m_pPanes[i]->setFrameShape(QFrame::Panel);
        m_pPanes[i]->setFrameShadow(QFrame::Sunken);
    }
    m_pPanes[2]->setText(QStringLiteral("00:00:00"));
    m_pPanes[2]->setMinimumWidth(m_pPanes[2]->fontMetrics().horizontalAdvance("00:00:00") + 12);
    m_pPanes[2]->setAlignment(Qt::AlignCenter);
    m_pStatusBar->addWidget(m_pPanes[0], 1);
    // The identification line shares the room with the status text.
    m_pStatusBar->addWidget(m_pPanes[1], 1);
    m_pStatusBar->addPermanentWidget(m_pPanes[2]);
    layout->addWidget(m_pStatusBar);
    setWidget(body);
    m_pView->setPanes(m_pPanes[0], m_pPanes[1], m_pPanes[2]);
    connect(m_pView, &CQuorviaView::titleChanged, this, &QWidget::setWindowTitle);
}

QLabel* CChildFrame::pane(int index) const {
    return index >= 0 && index < 3 ? m_pPanes[index] : nullptr;
}

void CChildFrame::closeEvent(QCloseEvent* event) {
    // A run still going is abandoned, never waited for.
    m_pView->KillSession();
    QMdiSubWindow::closeEvent(event);
}
