#pragma once

#include <QString>

// A minimal line-oriented telnet client for the PortMaster console: no option negotiation, no
// terminal emulation. It sends text lines and looks for fixed words in what the unit sends
// back. Each wait is one receive of at most 1000 bytes, so a prompt that arrives in a later
// segment is not seen. Blocking: use it from a worker thread (or accept that the caller waits).
// Every connect and every wait ends after its time-out, which counts as a failure of that step.
class CTelnet {
public:
    // Time-outs in ms; a negative value takes "TelnetConnectTimeout" and "TelnetReplyTimeout"
    // of the settings.
    explicit CTelnet(int connectTimeoutMs = -1, int replyTimeoutMs = -1);
    ~CTelnet();
    CTelnet(const CTelnet&) = delete;
    CTelnet& operator=(const CTelnet&) = delete;

    // What each wait looks for, as CheckResponse takes it.
    enum { Goodbye = 0, LoginPrompt = 1, PasswordPrompt = 2, CommandPrompt = 3 };

    int Connect(const QString& host, unsigned port);
    int Login(const QString& user, const QString& password);
    int CheckResponse(int kind);
    // The test of what one wait received: the text up to its first NUL goes to response, a
    // failed test's words to message.
    static int EvaluateReply(int kind, const QByteArray& bytes, QString* response,
                             QString* message);
    int SendCommand(const QString& command);
    int Close();

    void SetTimeouts(int connectTimeoutMs, int replyTimeoutMs);

    // The last outcome in words (fixed texts only: never a password).
    QString m_strMessage;
    // What the most recent wait received, up to the first NUL byte.
    QString m_strResponse;

private:
    int SendLine(const QString& text);

    int m_hSocket = -1;
    int m_nConnectTimeout;
    int m_nReplyTimeout;
};

// PortMaster credentials "password[:port]": the password is everything before the first ":",
// the port the number at the start of the rest (trailing blanks removed); no colon or nothing
// after it means 23.
struct CPortMasterCredentials {
    QString password;
    unsigned port = 23;
};
CPortMasterCredentials ParsePortMasterCredentials(const QString& credentials);

// Resets one port of a PortMaster over its console: connect, log in as "!root", "res PORT",
// quit. 1 when the unit took the reset (its reply has no "Error"), else 0. A failed connect
// or login leaves the client's message in *message; otherwise *message is emptied, as there
// is nothing to report. A port of "N/A" fails without a connection. host is a name or dotted
// address; a ":port" after it (the unit's SNMP port) is not the telnet port and is dropped.
int ResetPortMasterPort(const QString& host, const QString& credentials, const QString& port,
                        QString* message);
