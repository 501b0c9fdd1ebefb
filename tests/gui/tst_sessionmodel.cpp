// The session window's list after a refresh: whatever came, went, moved or changed, the window
// shows exactly the rows a fresh fill of the same table shows, and the operator's selected
// sessions and current row stay selected and current. A refresh that touches a few rows is
// followed row by row; one that replaces many is a single reset of the list model.
#include "GuiFixture.h"
#include "session/QuorviaView.h"
#include "session/SessionModel.h"
#include "shell/ChildFrame.h"
#include "shell/MainFrame.h"

#include "app/SettingsStore.h"
#include "document/QuorviaDoc.h"

#include <QItemSelectionModel>
#include <QSignalSpy>
#include <QtTest>

namespace {

// "user session elapsed" per row, in the order a unit reports them.
QStringList numbered(int first, int count, const QString& elapsed = "00:01:00") {
    QStringList rows;
    for (int i = first; i < first + count; ++i)
        rows << QString("u%1 %2 %3").arg(i).arg(1000 + i).arg(elapsed);
    return rows;
}

void fill(CQuorviaDoc& doc, const QStringList& specs) {
    doc.clearAll();
    for (const QString& spec : specs) {
        const QStringList f = spec.split(' ');
        CSessionRow row;
        row.username = f.at(0);
        row.session = f.at(1);
        row.elapsed = f.at(2);
        row.idle = "0";
        row.xmit = row.recv = "33600";
        row.inOctets = row.outOctets = "0";
        row.mtu = "1500";
        row.modem = "[1:1]";
        row.ipAddress = "10.0.0.1";
        row.service = "PPP";
        row.callRef = "1";
        doc.appendRow(row);
    }
}

} // namespace

class TestSessionModel : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<CTestSettings> m_settings;
    std::unique_ptr<CMainFrame> m_frame;

private Q_SLOTS:
    void init() {
        m_settings = std::make_unique<CTestSettings>();
        // The list keeps the table's order and every row, so that the cases say what moves.
        Store(Setting::AutoSort, 0);
        Store(Setting::ShowLogins, 0);
        m_frame = std::make_unique<CMainFrame>();
        m_frame->NewSession();
        m_frame->InitialShowWindow();
    }
    void cleanup() {
        m_frame.reset();
        m_settings.reset();
    }

    void refreshShowsFreshRowsAndKeepsSelection_data() {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<QStringList>("selected"); // session numbers; the first one is current
        QTest::addColumn<bool>("reset");
        const QStringList forty = numbered(0, 40);
        QTest::newRow("cells changed")
            << forty << numbered(0, 40, "00:02:00") << QStringList{"1005", "1030"} << false;
        QStringList few = forty;
        few.removeAt(35);
        few.removeAt(10);
        few.removeAt(3);
        few.insert(20, "new1 2001 00:00:10");
        few.prepend("new2 2002 00:00:20");
        few.append("new3 2003 00:00:30");
        few[0] = "u0 1000 01:00:00";
        QTest::newRow("a few gone, new and changed")
            << forty << few << QStringList{"1004", "1010", "1039"} << false;
        QStringList moved = forty;
        moved.move(2, 30);
        moved.move(25, 0);
        moved.swapItemsAt(12, 13);
        QTest::newRow("moved") << forty << moved << QStringList{"1002", "1013", "1025"} << false;
        // Half of a long list replaced, the rest changed: too much to follow row by row.
        const int many = CSessionModel::kResetAbove * 3;
        const QStringList before = numbered(0, many);
        const QStringList after =
            numbered(many / 2, many / 2, "00:03:00") + numbered(many, many / 2);
        QTest::newRow("many gone and new") << before << after
                                           << QStringList{QString::number(1000 + many - 10), "1003",
                                                          QString::number(1000 + many / 2 + 1)}
                                           << true;
        QTest::newRow("emptied") << forty << QStringList{} << QStringList{"1001"} << false;
        QTest::newRow("filled from empty") << QStringList{} << forty << QStringList{} << false;
    }
    void refreshShowsFreshRowsAndKeepsSelection() {
        QFETCH(QStringList, before);
        QFETCH(QStringList, after);
        QFETCH(QStringList, selected);
        QFETCH(bool, reset);
        CQuorviaView* view = m_frame->activeView();
        QVERIFY(view);
        const int sessionColumn = view->list().column("Session #");
        QVERIFY(sessionColumn >= 0);
        const auto sessionAt = [&](const QModelIndex& index) {
            return view->model()->index(index.row(), sessionColumn).data().toString();
        };

        fill(view->doc(), before);
        view->OnRedraw();
        QCOMPARE(view->model()->rowCount(), int(before.size()));
        QItemSelection selection;
        QModelIndex current;
        for (int r = 0; r < view->model()->rowCount(); ++r) {
            const QModelIndex index = view->model()->index(r, 0);
            if (!selected.contains(sessionAt(index)))
                continue;
            selection.select(index, index);
            if (sessionAt(index) == selected.first())
                current = index;
        }
        view->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect |
                                                      QItemSelectionModel::Rows);
        if (current.isValid())
            view->selectionModel()->setCurrentIndex(current, QItemSelectionModel::NoUpdate);

        QSignalSpy resets(view->sessionModel(), &QAbstractItemModel::modelReset);
        fill(view->doc(), after);
        view->OnRedraw();
        QCOMPARE(resets.count(), reset ? 1 : 0);

        // Exactly what a model made afresh from the same list shows, row for row.
        CSessionList list = view->list();
        CSessionModel fresh(&list);
        const CSessionModel* model = view->sessionModel();
        QCOMPARE(model->rowCount(), fresh.rowCount());
        QCOMPARE(view->model()->rowCount(), fresh.rowCount());
        QCOMPARE(fresh.rowCount(), int(after.size()));
        for (int r = 0; r < fresh.rowCount(); ++r) {
            QCOMPARE(model->rowKey(r), fresh.rowKey(r));
            for (int c = 0; c < fresh.columnCount(); ++c)
                for (int role : {int(Qt::DisplayRole), int(Qt::ToolTipRole)})
                    QCOMPARE(model->index(r, c).data(role), fresh.index(r, c).data(role));
            QCOMPARE(model->index(r, 0).data(Qt::DecorationRole).isNull(),
                     fresh.index(r, 0).data(Qt::DecorationRole).isNull());
        }

        // The sessions still there stay selected, and the current one current.
        QStringList stillThere;
        for (const QString& s : selected)
            if (after.filter(QRegularExpression(" " + s + " ")).size() == 1)
                stillThere << s;
        QStringList nowSelected;
        for (const QModelIndex& index : view->selectionModel()->selectedRows())
            nowSelected << sessionAt(index);
        std::sort(stillThere.begin(), stillThere.end());
        std::sort(nowSelected.begin(), nowSelected.end());
        QCOMPARE(nowSelected, stillThere);
        if (!selected.isEmpty() && stillThere.contains(selected.first())) {
            QVERIFY(view->currentIndex().isValid());
            QCOMPARE(sessionAt(view->currentIndex()), selected.first());
        }
    }

    // Columns fit their contents on the first fill; a later refresh widens a column for a
    // longer text that came in, on a row that is shown or near it, and a refresh that
    // changed nothing leaves the widths as they are.
    void columnsWidenForLongerTexts() {
        CQuorviaView* view = m_frame->activeView();
        const QAbstractItemView* items = view; // what sizing to contents measures
        const int user = view->list().column("Username");
        QVERIFY(user >= 0);
        QStringList rows = numbered(0, 40);
        fill(view->doc(), rows);
        view->OnRedraw();
        const int first = view->columnWidth(user);
        QVERIFY(first >= items->sizeHintForColumn(user));
        rows[5] = "a-user-name-much-longer-than-any-column-starts-out 1005 00:01:00";
        fill(view->doc(), rows);
        view->OnRedraw();
        const int widened = view->columnWidth(user);
        QVERIFY2(widened > first, qPrintable(QString("%1 -> %2").arg(first).arg(widened)));
        QCOMPARE(widened, items->sizeHintForColumn(user));
        view->OnRedraw();
        QCOMPARE(view->columnWidth(user), widened);
    }
};

QTEST_MAIN(TestSessionModel)
#include "tst_sessionmodel.moc"
