/*
 * Draws session counts over time in a window that belongs to a session window and reads its data
 * off the GUI thread. A click on a span button, the timer and the end of construction all lead to
 * reload(), which copies what it needs from the view, starts a worker thread and gets the answer
 * back on the GUI thread. There display() rebuilds axes, lines and notice from scratch. The
 * reading flags are touched on the GUI thread alone, so they need no lock. The title follows both
 * the span and the session window's own title.
 */
#include "session/SessionChart.h"

#include "paint/SessionChartPainter.h"
#include "session/QuorviaView.h"
#include "session/SessionController.h"

#include <QButtonGroup>
#include <QChart>
#include <QChartView>
#include <QCoreApplication>
#include <QDateTimeAxis>
#include <QHBoxLayout>
#include <QLabel>
#include <QLegendMarker>
#include <QLineSeries>
#include <QPointer>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <QValueAxis>

#include <cmath>

namespace {

// New polls come in with every refresh; the chart follows them while it is open.
constexpr int kReloadMs = 60'000;

// The top of the count axis: a round number above the highest value.
double niceTop(double value) {
    // Zero and negative values have to leave here, because log10 has no finite result for them.
    if (value <= 5)
        return 5;
    // For 37 the power is 10, the candidates run 10, 20, 25, 50, and 50 is returned. A value that
    // is already round, such as 100, is its own top.
    const double power = std::pow(10.0, std::floor(std::log10(value)));
    for (double f : {1.0, 2.0, 2.5, 5.0, 10.0}) {
        if (value <= f * power)
            return f * power;
    }
    return 10 * power;
}

} // namespace

CSessionChart::CSessionChart(CQuorviaView& view, QWidget* parent)
    : QWidget(parent, Qt::Window), m_view(view) {
    setObjectName(QStringLiteral("sessionChart"));
    setAccessibleName(QStringLiteral("Sessions over time"));
    // Closing destroys the chart, so ShowFor() builds a new one next time and a read still running
    // can outlive its window.
    setAttribute(Qt::WA_DeleteOnClose);

    auto* spans = new QHBoxLayout;
    m_pSpans = new QButtonGroup(this);
    m_pSpans->setExclusive(true);
    for (ChartSpan span : {ChartSpan::Hour, ChartSpan::Day, ChartSpan::Week}) {
        auto* button = new QPushButton(ChartSpanText(span), this);
        button->setCheckable(true);
        button->setChecked(span == m_span);
        button->setAccessibleName(ChartSpanText(span));
        button->setToolTip(QStringLiteral("Show the sessions of the ") +
                           ChartSpanText(span).toLower());
        m_pSpans->addButton(button, int(span));
        spans->addWidget(button);
    }
    spans->addStretch();
    // idClicked comes from user clicks, not from setChecked(), so setSpan() can check a button
    // without calling itself again.
    connect(m_pSpans, &QButtonGroup::idClicked, this,
            [this](int id) { setSpan(static_cast<ChartSpan>(id)); });

    m_pChart = new QChart;
    m_pChart->legend()->setAlignment(Qt::AlignBottom);
    m_pChart->legend()->setShowToolTips(true);
    m_pChartView = new QChartView(m_pChart, this);
    m_pChartView->setRenderHint(QPainter::Antialiasing);
    m_pChartView->setAccessibleName(QStringLiteral("Sessions chart"));
    m_pChartView->setMinimumSize(640, 360);

    m_pNotice = new QLabel(this);
    m_pNotice->setAccessibleName(QStringLiteral("Chart notice"));
    m_pNotice->setWordWrap(true);
    m_pNotice->hide();

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(spans);
    layout->addWidget(m_pChartView, 1);
    layout->addWidget(m_pNotice);
    resize(900, 540);

    m_pTimer = new QTimer(this);
    m_pTimer->setInterval(kReloadMs);
    connect(m_pTimer, &QTimer::timeout, this, &CSessionChart::reload);
    m_pTimer->start();
    connect(&view.controller(), &CSessionController::titleChanged, this,
            &CSessionChart::updateTitle);
    // Both calls use the chart, and display() also needs the notice label, so they come after the
    // widgets are built. Reading here spares the user a wait for the first timer tick.
    updateTitle();
    reload();
}

CSessionChart::~CSessionChart() = default;

CSessionChart* CSessionChart::ShowFor(CQuorviaView* view) {
    if (!view)
        return nullptr;
    // The view is passed as parent below, which is what lets this search find the chart again.
    CSessionChart* chart = view->findChild<CSessionChart*>(QString(), Qt::FindDirectChildrenOnly);
    if (!chart)
        chart = new CSessionChart(*view, view);
    chart->show();
    chart->raise();
    chart->activateWindow();
    return chart;
}

void CSessionChart::setSpan(ChartSpan span) {
    if (QAbstractButton* button = m_pSpans->button(int(span)))
        button->setChecked(true);
    if (span == m_span)
        return;
    m_span = span;
    updateTitle();
    reload();
}

QString CSessionChart::notice() const {
    return m_pNotice->text();
}

void CSessionChart::updateTitle() {
    const QString title = ChartTitle(m_view.controller().title(), m_span);
    setWindowTitle(title);
    m_pChart->setTitle(title);
}

void CSessionChart::reload() {
    // A slow database: one read at a time, the last one asked for made when it answers.
    if (m_bReading) {
        // However many requests arrive during a read, they collapse into a single further one.
        m_bReadAgain = true;
        return;
    }
    m_bReading = true;
    m_bReadAgain = false;
    const quint64 read = ++m_nRead;
    // Everything the worker needs is taken from the view here, on the GUI thread, and captured by
    // value; the worker itself never touches the view or the chart.
    const QStringList units = ChartUnits(m_view.doc());
    const QString group = ChartGroupName(m_view.doc());
    const QDateTime to = QDateTime::currentDateTime();
    const QDateTime from = ChartSpanStart(m_span, to);
    QPointer<CSessionChart> self(this);
    QThread* thread = QThread::create([=] {
        QString error;
        const CChartData data =
            LoadChart(CHistoryStore::FromSettings(), units, group, from, to, &error);
        // Posted to the application object because the chart may be gone by now. The lambda runs
        // on the GUI thread, where widgets are destroyed, so self cannot vanish between the check
        // and its use.
        QMetaObject::invokeMethod(QCoreApplication::instance(), [self, read, data, error] {
            if (!self)
                return;
            // Cleared before reload() is called, which would otherwise just set the flag again and
            // return. An answer overtaken by a newer request is dropped, so display() never pairs
            // data of one span with the axis of another.
            self->m_bReading = false;
            if (self->m_bReadAgain)
                self->reload();
            else if (read == self->m_nRead)
                self->display(data, error);
        });
    });
    // The thread has no parent and deletes itself once it has finished.
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
}

void CSessionChart::display(const CChartData& data, const QString& error) {
    m_data = data;
    m_pChart->removeAllSeries();
    // removeAxis() hands ownership back to the caller, hence the delete; the series were already
    // deleted by removeAllSeries().
    for (QAbstractAxis* axis : m_pChart->axes()) {
        m_pChart->removeAxis(axis);
        delete axis;
    }

    auto* time = new QDateTimeAxis;
    time->setTitleText(QStringLiteral("Time"));
    time->setFormat(m_span == ChartSpan::Week ? QStringLiteral("ddd d MMM")
                                              : QStringLiteral("HH:mm"));
    // The axis runs on to the next round time, so that its ticks fall on round times: ten
    // minutes apart for an hour, four hours for a day, midnights for a week.
    QDateTime end;
    const QDateTime to = data.to;
    switch (m_span) {
    case ChartSpan::Hour:
        // Rounded down first: 14:37 gives 14:30, and the step below lifts it to 14:40. A time
        // exactly on 14:30 stays there.
        end = QDateTime(to.date(), QTime(to.time().hour(), to.time().minute() / 10 * 10));
        break;
    case ChartSpan::Day:
        end = QDateTime(to.date(), QTime(to.time().hour(), 0));
        break;
    case ChartSpan::Week:
        end = QDateTime(to.date(), QTime(0, 0));
        break;
    }
    if (end < to)
        end = m_span == ChartSpan::Hour  ? end.addSecs(600)
              : m_span == ChartSpan::Day ? end.addSecs(3600)
                                         : end.addDays(1);
    // Ticks count both ends: 7 make six gaps, 8 make seven.
    time->setTickCount(m_span == ChartSpan::Week ? 8 : 7);
    // The start is measured back from the rounded end, not taken from the data, so that the first
    // tick is round too.
    time->setRange(ChartSpanStart(m_span, end), end);
    auto* count = new QValueAxis;
    count->setTitleText(QStringLiteral("Sessions"));
    count->setLabelFormat(QStringLiteral("%d"));
    count->setRange(0, niceTop(data.maxValue()));
    // Six ticks make five steps, which come out whole for the tops of niceTop(), as the %d labels
    // need: 5 apart for 25, 10 apart for 50.
    count->setTickCount(6);
    m_pChart->addAxis(time, Qt::AlignBottom);
    m_pChart->addAxis(count, Qt::AlignLeft);

    // A line per stretch between gaps; the legend names each line once.
    const auto addLine = [&](const CChartLine& line, const QString& name, const QColor& color,
                             double width, bool dashed) {
        bool first = true;
        for (const QList<QPointF>& stretch : line) {
            auto* series = new QLineSeries;
            series->setName(name);
            series->replace(stretch);
            QPen pen(color);
            pen.setWidthF(width);
            if (dashed)
                pen.setStyle(Qt::DashLine);
            series->setPen(pen);
            // A stretch of one poll would draw nothing as a line.
            series->setPointsVisible(stretch.size() == 1);
            // Series and axes must both belong to the chart before they can be attached to each
            // other.
            m_pChart->addSeries(series);
            series->attachAxis(time);
            series->attachAxis(count);
            if (!first) {
                for (QLegendMarker* marker : m_pChart->legend()->markers(series))
                    marker->setVisible(false);
            }
            first = false;
        }
    };
    if (!data.group.isEmpty()) {
        addLine(data.group.sessions, data.group.name, Qt::black, 2.5, false);
        addLine(data.group.ports, data.group.name + QStringLiteral(" ports"), Qt::black, 1.5, true);
    }
    for (int i = 0; i < data.units.size(); ++i) {
        const CChartSeries& unit = data.units.at(i);
        addLine(unit.sessions, unit.name, ChartUnitColor(i), 2, false);
        addLine(unit.ports, unit.name + QStringLiteral(" ports"), ChartUnitColor(i), 1.5, true);
    }

    QString text;
    // An error goes first, since a failed read may also leave the data empty.
    if (!error.isEmpty())
        text = QStringLiteral("The session history cannot be read: ") + error;
    else if (data.isEmpty())
        text = QStringLiteral("The session history holds no polls of these units in the ") +
               ChartSpanText(m_span).toLower() + QLatin1Char('.');
    m_pNotice->setText(text);
    m_pNotice->setVisible(!text.isEmpty());
    // Emitted after a failed read as well; notice() then holds the error.
    Q_EMIT loaded();
}
