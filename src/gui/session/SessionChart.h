#pragma once

#include "history/ChartData.h"

#include <QWidget>

class CQuorviaView;
class QButtonGroup;
class QChart;
class QChartView;
class QLabel;
class QTimer;

// The chart of a session window: its sessions over the last hour, day or week per unit and,
// for a group, for all its units, from the session history; where a unit says how many ports
// it has, a dashed line at that number. A window of its own, one per session window. The
// history is read on a thread of its own, so a slow database never holds up the list.
class CSessionChart : public QWidget {
    Q_OBJECT
public:
    CSessionChart(CQuorviaView& view, QWidget* parent = nullptr);
    ~CSessionChart() override;

    // The session window's chart, made on first use, shown and brought to the front.
    static CSessionChart* ShowFor(CQuorviaView* view);

    ChartSpan span() const { return m_span; }
    void setSpan(ChartSpan span);
    // What the chart shows now.
    const CChartData& data() const { return m_data; }
    QChart* chart() const { return m_pChart; }
    // The line under the chart: nothing kept, a history that cannot be read, or empty.
    QString notice() const;

public Q_SLOTS:
    // Reads the history again for the span up to now.
    void reload();

Q_SIGNALS:
    // The history was read and the chart shows what it held.
    void loaded();

private:
    void display(const CChartData& data, const QString& error);
    void updateTitle();

    CQuorviaView& m_view;
    ChartSpan m_span = ChartSpan::Day;
    CChartData m_data;
    QChart* m_pChart = nullptr;
    QChartView* m_pChartView = nullptr;
    QButtonGroup* m_pSpans = nullptr;
    QLabel* m_pNotice = nullptr;
    QTimer* m_pTimer = nullptr;
    // Only the last read asked for is shown; one asked for while another runs waits for it.
    quint64 m_nRead = 0;
    bool m_bReading = false, m_bReadAgain = false;
};
