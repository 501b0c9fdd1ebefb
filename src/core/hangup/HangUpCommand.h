#pragma once

#include "collect/UnitType.h"
#include "radius/RadiusUnit.h"
#include "snmp/SnmpCredentials.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <atomic>
#include <functional>

// The operator's hang-up of the rows selected in a session list. It works from the texts the
// list shows (the rows and the column titles), finds each row's unit, asks the unit for its
// make and sends that make's requests. Run() blocks on the units and is meant for a worker
// thread; everything the operator has to see or answer goes through the callbacks, which the
// window carries over to its own thread.
class CHangUpCommand {
public:
    struct Row {
        int number = 0;    // position in the list
        QStringList cells; // in column order
    };
    struct Unit {
        QString alias, host, community, credentials;
        CSnmpCredentials snmp = CSnmpCredentials(); // its version and user (community above)
        CRadiusUnit radius = CRadiusUnit();         // set: hung up by Disconnect-Request
    };

    QStringList headers;
    QList<Row> rows; // the selected rows, in list order
    bool multi = false;
    // Single-unit window: the unit of every row, and how it is asked (community above).
    QString host, community;
    CSnmpCredentials snmp;
    // Single-unit window: its hang-up by Disconnect-Request, when set.
    CRadiusUnit radius;
    // Group window: the polled units; a row's "Alias" text names its unit.
    QList<Unit> units;
    int timeoutMs = 1000;
    int retries = 1;

    // A message with a single OK button; returns when it has been answered.
    std::function<void(const QString& text, int icon)> message;
    // A text for the window's status line.
    std::function<void(const QString& text)> status;
    // The PortMaster "!root" password of a single-unit window; false when cancelled.
    std::function<bool(QString* credentials)> askRootPassword;
    // Asked between rows: the operator stopped the command.
    std::atomic<bool> stop{false};

    // Hangs up the rows; returns the numbers of the rows hung up, ascending. When a
    // single-unit command ends at a failure, the rows hung up before it are returned too.
    QList<int> Run();

    // The make of a unit by the command's rule: the first make its description names; MakeNone
    // for 3Com, unknown and unreachable units.
    static UnitMake GetUnitType(const QString& host, const CSnmpCredentials& snmp, int timeoutMs,
                                int retries);

    // Removes the given row numbers from a list, whatever their order: each removal is
    // made at its position less the rows already removed before it.
    template <typename T> static void RemoveRows(QList<int> numbers, QList<T>& list) {
        std::sort(numbers.begin(), numbers.end());
        numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
        for (int i = 0; i < numbers.size(); ++i) {
            const int at = numbers.at(i) - i;
            if (at >= 0 && at < list.size())
                list.removeAt(at);
        }
    }

private:
    enum Outcome { Done, Next, Failed };
    Outcome hangUpRow(const Row& row, UnitMake make, const QString& rowHost,
                      const CSnmpCredentials& rowSnmp, QString* credentials);
    Outcome hangUpByDynAuth(const Row& row, UnitMake make, const QString& rowHost,
                            const CRadiusUnit& rowRadius);
    QString cell(const Row& row, int column) const {
        return column >= 0 && column < row.cells.size() ? row.cells.at(column) : QString();
    }
    void say(const QString& text) {
        if (status)
            status(text);
    }
    void tell(const QString& text, int icon);

    int m_user = -1, m_alias = -1, m_session = -1, m_modem = -1, m_ip = -1;
    bool m_prompted = false;
    QString m_rootCredentials;
};
