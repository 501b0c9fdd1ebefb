#include "session/SystemInformation.h"
#include "shell/WindowPlacement.h"

#include "app/SettingsStore.h"
#include "app/TextConvert.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

CSystemInformation::CSystemInformation(QWidget* parent) : QWidget(parent, Qt::Window) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("System Information"));
    setWindowIcon(QApplication::style()->standardIcon(QStyle::SP_MessageBoxInformation));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_pList = new QTreeWidget(this);
    m_pList->setRootIsDecorated(false);
    m_pList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_pList->setHeaderLabels({QStringLiteral("Field"), QStringLiteral("Data")});
    m_pList->header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_pList->setColumnWidth(0, 105);
    m_pList->setColumnWidth(1, 295);
    m_pList->installEventFilter(this);
    layout->addWidget(m_pList);
    // Room for a block of one-line values at first; a longer description makes the window
    // grow when it comes.
    const QFontMetrics fm = m_pList->fontMetrics();
    m_autoSize = QSize(105 + fm.horizontalAdvance(QString(72, QLatin1Char('x'))) + 40,
                       (fm.lineSpacing() + 8) * 8 + 20);
    resize(m_autoSize);

    if (const auto saved = ReadPlacement(QStringLiteral("SysInfo"))) {
        setGeometry(NormalRect(*saved));
        m_autoSize = QSize();
    }
}

QSize CSystemInformation::sizeForNewestBlock() const {
    // The columns as their contents sized them (the last one stretches with the window, so
    // its width now says nothing about what it needs); each row as many lines high as its
    // value has lines.
    const QFontMetrics fm = m_pList->fontMetrics();
    int height = 0;
    for (int row = 0; row < qMin(6, rowCount()); ++row) {
        const qsizetype lines = m_pList->topLevelItem(row)->text(1).count(QLatin1Char('\n')) + 1;
        height += qMax(m_pList->sizeHintForRow(row), int(lines) * fm.lineSpacing() + 4);
    }
    const int frame = 2 * m_pList->frameWidth();
    QSize wanted(frame + m_pList->verticalScrollBar()->sizeHint().width() + m_nContentWidth,
                 frame + m_pList->header()->sizeHint().height() + height +
                     m_pList->horizontalScrollBar()->sizeHint().height());
    if (const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen())
        wanted = wanted.boundedTo(screen->availableGeometry().size() * 9 / 10);
    return wanted;
}

void CSystemInformation::AddBlock(const QStringList& fields, const QStringList& values) {
    for (int i = int(fields.size()) - 1; i >= 0; --i) {
        // A unit's line breaks stay line breaks; any other control character shows escaped.
        QStringList lines = values.value(i).split(QStringLiteral("\r\n"));
        for (QString& line : lines)
            line = VisibleText(line);
        auto* item = new QTreeWidgetItem({fields.at(i), lines.join('\n')});
        m_pList->insertTopLevelItem(0, item);
    }
    AutoSizeColumns(0);
    // Grow to show the new block whole, unless the user has sized the window.
    if (m_autoSize.isValid() && size() == m_autoSize) {
        m_autoSize = size().expandedTo(sizeForNewestBlock());
        resize(m_autoSize);
    }
}

QString CSystemInformation::SelectedRowsText() const {
    QString text;
    for (int row = 0; row < m_pList->topLevelItemCount(); ++row) {
        const QTreeWidgetItem* item = m_pList->topLevelItem(row);
        if (item->isSelected())
            text += item->text(0) + QLatin1Char('\t') + item->text(1) + QStringLiteral("\r\n");
    }
    return text;
}

bool CSystemInformation::eventFilter(QObject* watched, QEvent* event) {
    // Ctrl on its own copies the selected rows, as in the session lists.
    if (watched == m_pList && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Control || key->matches(QKeySequence::Copy)) {
            const QString text = SelectedRowsText();
            if (!text.isEmpty())
                QApplication::clipboard()->setText(text);
        }
    }
    return QWidget::eventFilter(watched, event);
}

void CSystemInformation::Clear() {
    m_pList->clear();
}

int CSystemInformation::rowCount() const {
    return m_pList->topLevelItemCount();
}

QString CSystemInformation::field(int row) const {
    const QTreeWidgetItem* item = m_pList->topLevelItem(row);
    return item ? item->text(0) : QString();
}

QString CSystemInformation::data(int row) const {
    const QTreeWidgetItem* item = m_pList->topLevelItem(row);
    return item ? item->text(1) : QString();
}

void CSystemInformation::AutoSizeColumns(int first) {
    const int columns = m_pList->columnCount();
    for (int c = qMax(first, 0); c < columns; ++c) {
        m_pList->resizeColumnToContents(c);
        m_pList->setColumnWidth(c, qMax(75, m_pList->columnWidth(c) + 5));
    }
    m_nContentWidth = 0;
    for (int c = 0; c < columns; ++c)
        m_nContentWidth += m_pList->columnWidth(c);
}

void CSystemInformation::closeEvent(QCloseEvent* event) {
    // Only closing keeps the placement; moving the window does not.
    WritePlacement(QStringLiteral("SysInfo"), PlacementOf(*this));
    Q_EMIT closed();
    event->accept();
}
