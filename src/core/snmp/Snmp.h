#pragma once

#include "snmp/SnmpSession.h"

#include <QString>

#include <QStringList>

#include <atomic>
#include <chrono>
#include <deque>
#include <memory>
#include <vector>

struct variable_list;

// One request item: an object identifier as dotted text with a leading "." and the text that
// receives its value (get, get-next) or holds the value to send (set).
struct oid_var {
    QString oid;
    QString* value = nullptr;
};

// A list of variable bindings as sent in one request: names with values (NULL until set).
class CVarBindList {
public:
    CVarBindList();
    ~CVarBindList();
    CVarBindList(const CVarBindList&) = delete;
    CVarBindList& operator=(const CVarBindList&) = delete;

    void clear();
    int size() const;
    variable_list* head() const { return m_head; }
    void setHead(variable_list* head);

private:
    variable_list* m_head = nullptr;
};

// State of one table walk: the bindings to ask for next and the identifier of each column.
// The first column's end is the end of the walk; a cell whose name has left its own column
// is dropped.
struct CSnmpWalk {
    // How a walk ended: the end of the table, or a failure that leaves the table incomplete.
    enum class End { None, EndOfTable, NoAnswer, RowLimit, TimeLimit, Failed };

    CVarBindList list;
    std::vector<std::vector<unsigned long>> roots;
    bool active = false;
    // Bounds of each walk, set by the caller before it starts; 0 means none.
    int maxRows = 0;
    int maxMs = 0;
    // The outcome of the last walk and the rows it gave; they outlive its end (mode 2). A walk
    // its caller ended before the table did keeps End::None.
    End end = End::None;
    int rows = 0;
    // How the last step's request ended.
    CSnmpResult result;
    std::chrono::steady_clock::time_point started;

    // What a unit has shown of GetBulk: nothing yet, that it answers, or that it is v1-only.
    enum class Bulk { Unknown, Answers, V1Only };
    // Set by the caller before a walk starts: ask with GetBulk, this many rows a request, and
    // where the unit's answer to GetBulk is kept (shared by every walk of the unit; a walk
    // with none keeps its own). A unit that leaves its first GetBulk unanswered for one
    // time-out is v1-only from then on, and the step is asked again with get-next.
    bool bulk = false;
    int repetitions = 10;
    std::atomic<Bulk>* unitBulk = nullptr;
    std::atomic<Bulk> ownBulk{Bulk::Unknown};
    // The rows of a GetBulk answer not handed out yet, one text per column (null where the
    // column had ended), and how the walk ends once they are gone.
    std::deque<QStringList> buffered;
    End bufferedEnd = End::None;
};

// How one step of a table walk ended: a row was read into the items; no row, as the walk
// is over without a failure (the table has ended, or its caller ended the walk); or no row,
// as the walk ended before the table did. A failed step's result says why when a request
// failed or could not be built; it is ok when a bound of the walk stopped it. walk.end tells
// which end it was.
struct CSnmpStep {
    enum class Kind { Row, Ended, Failed };
    Kind kind = Kind::Ended;
    CSnmpResult result;
    bool row() const { return kind == Kind::Row; }
};

// Requests this thread has sent through the helpers that open a session of their own.
CSnmpCounters& SnmpThreadCounters();

// Prepares the SNMP library; safe to call from any thread, any number of times.
void SnmpInitialize();

int AddVariableBindingList(CVarBindList& list, const QString& oidText);
int AddVariableBindingListSet(int isInteger, CVarBindList& list, const QString& oidText,
                              const QString& valueText);

// The longest string value taken from a unit (a display string's limit), and what follows a
// value cut there.
inline constexpr size_t kSnmpStringMax = 255;
inline constexpr const char* kSnmpStringCutMark = "[cut]";
// Formats one value as display text.
void SnmpPrettyPrint(QString& out, const variable_list* binding);
// The TimeTicks text of t hundredths of a second.
QString SnmpTimeTicksText(unsigned long t);

// Why a unit gave nothing, when there is more to say than that it is silent: an SNMPv3 unit
// that refused the user or the keys (or dropped what it could not decrypt), "Cannot read NAME
// (SNMPv3 authPriv): authentication failure (...)"; an SNMPv2c unit that answers SNMPv1 alone
// (asked once more, with SNMPv1 and the same community), "Cannot read NAME (SNMPv2c): it
// answers SNMPv1 only". Empty otherwise. No passphrase is ever named.
QString SnmpNoAnswerText(const QString& name, const QString& address,
                         const CSnmpCredentials& credentials, const CSnmpResult& why, int timeoutMs,
                         const std::atomic<bool>* cancel = nullptr);

// Get of several objects in one request; on failure the values are left untouched and the
// result says why.
CSnmpResult SnmpGet(oid_var* items, int count, const QString& agent, const QString& community,
                    int timeout, int retries);
// The same to a unit of any SNMP version.
CSnmpResult SnmpGet(oid_var* items, int count, const QString& agent,
                    const CSnmpCredentials& credentials, int timeout, int retries);
// The same over a session the caller keeps.
CSnmpResult SnmpGet(CSnmpSession& session, oid_var* items, int count);
// Set of several objects of one kind (integer switch nonzero: INTEGER, else OCTET STRING);
// on success the values are replaced with what the agent echoed.
CSnmpResult SnmpSet(int isInteger, oid_var* items, int count, const QString& agent,
                    const QString& community, int timeout, int retries);
// The same to a unit of any SNMP version.
CSnmpResult SnmpSet(int isInteger, oid_var* items, int count, const QString& agent,
                    const CSnmpCredentials& credentials, int timeout, int retries);
// Table walk, row by row: mode 1 starts, 2 ends, any other value continues. Each step says
// whether a row was read into the items, or how the walk ended; walk.end tells more. A walk
// that reaches walk.maxRows rows or runs walk.maxMs ends there as incomplete. With walk.bulk
// set the rows come from GetBulk answers, still one row a step.
CSnmpStep SnmpGetNext(CSnmpWalk& walk, oid_var* items, int count, int mode, const QString& agent,
                      const QString& community, int timeout, int retries);

// The same step over a session the caller keeps (none needed to end a walk).
CSnmpStep SnmpGetNext(CSnmpSession* session, CSnmpWalk& walk, oid_var* items, int count, int mode);

// Splits a unit's host text ("name", "a.b.c.d", either with ":port") into the transport
// address the library takes ("udp:HOST:PORT"); empty when the text is not usable.
QString SnmpPeerName(const QString& hostText);
