/*
 * Holds a line-by-line console conversation over a TCP socket and uses it to reset one port of a
 * PortMaster. ResetPortMasterPort splits the credentials, then connects, logs in, sends the
 * command and quits, in that order. Each wait for the unit goes through CheckResponse, which
 * receives once and lets EvaluateReply judge the bytes by the step expected. The object keeps the
 * socket, the last reply and the last message between steps, so a caller must read a reply or
 * message before the next step replaces it.
 */
#include "hangup/Telnet.h"

#include "app/SettingsStore.h"

#include <QByteArray>
#include <QDeadlineTimer>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int kReceiveBuffer = 1000;
// Lines went out through a 256-byte buffer as text, CR, LF and the terminating NUL.
constexpr int kLineText = 253;

// A setting below 1 gives way to the definition's default, so a stored 0 cannot make every wait
// end at once.
int timeoutSetting(IntSetting key) {
    const int ms = Value(key);
    return ms > 0 ? ms : Definition(key.id).intDefault;
}

// Waits until fd is ready for events, at most until deadline; false on time-out or error.
bool waitFor(int fd, short events, const QDeadlineTimer& deadline) {
    for (;;) {
        pollfd p{fd, events, 0};
        // The remaining time is taken afresh on each pass, so a signal that interrupts the poll
        // does not lengthen the wait.
        const int rc = ::poll(&p, 1, int(deadline.remainingTime()));
        if (rc > 0)
            return true;
        if (rc == 0 || errno != EINTR)
            return false;
    }
}

// A non-blocking connect that gives up at deadline; the socket is left blocking.
int connectOne(const addrinfo* ai, const QDeadlineTimer& deadline) {
    const int fd = ::socket(ai->ai_family, ai->ai_socktype | SOCK_CLOEXEC, ai->ai_protocol);
    if (fd < 0)
        return -1;
    const int flags = ::fcntl(fd, F_GETFL);
    ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    bool ok = ::connect(fd, ai->ai_addr, ai->ai_addrlen) == 0;
    if (!ok && errno == EINPROGRESS && waitFor(fd, POLLOUT, deadline)) {
        // A writable socket only means the attempt has finished; SO_ERROR tells whether it
        // succeeded or was, for example, refused.
        int error = 0;
        socklen_t len = sizeof error;
        ok = ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len) == 0 && error == 0;
    }
    if (!ok) {
        ::close(fd);
        return -1;
    }
    ::fcntl(fd, F_SETFL, flags);
    return fd;
}

} // namespace

CTelnet::CTelnet(int connectTimeoutMs, int replyTimeoutMs) {
    SetTimeouts(connectTimeoutMs, replyTimeoutMs);
}

CTelnet::~CTelnet() {
    if (m_hSocket >= 0)
        ::close(m_hSocket);
}

// A negative argument selects the setting. 0 is taken as given and makes a deadline that has
// already expired.
void CTelnet::SetTimeouts(int connectTimeoutMs, int replyTimeoutMs) {
    m_nConnectTimeout =
        connectTimeoutMs >= 0 ? connectTimeoutMs : timeoutSetting(Setting::TelnetConnectTimeout);
    m_nReplyTimeout =
        replyTimeoutMs >= 0 ? replyTimeoutMs : timeoutSetting(Setting::TelnetReplyTimeout);
}

// Drops any earlier connection first, so one object can connect again. Returns 1 when connected,
// else 0.
int CTelnet::Connect(const QString& host, unsigned port) {
    if (m_hSocket >= 0) {
        ::close(m_hSocket);
        m_hSocket = -1;
    }
    // Set before the first check so that every early return leaves the failure text in place.
    m_strMessage = "Server cannot be connected";
    if (port == 0 || port > 65535 || host.isEmpty())
        return 0;
    const QDeadlineTimer deadline(m_nConnectTimeout);
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    if (::getaddrinfo(host.toLocal8Bit().constData(), QByteArray::number(port).constData(), &hints,
                      &list) != 0)
        return 0;
    // All addresses share one deadline, which also covers the time the name lookup took; the first
    // that connects ends the loop.
    for (const addrinfo* ai = list; ai && m_hSocket < 0 && !deadline.hasExpired(); ai = ai->ai_next)
        m_hSocket = connectOne(ai, deadline);
    ::freeaddrinfo(list);
    if (m_hSocket < 0)
        return 0;
    m_strMessage = "Connection successful!";
    return 1;
}

int CTelnet::SendLine(const QString& text) {
    if (m_hSocket < 0)
        return 0;
    // Latin-1 gives one byte per character, so at most 253 + 2 = 255 bytes go out.
    const QByteArray line = text.left(kLineText).toLatin1() + "\r\n";
    const QDeadlineTimer deadline(m_nReplyTimeout);
    qsizetype sent = 0;
    while (sent < line.size()) {
        if (!waitFor(m_hSocket, POLLOUT, deadline))
            return 0;
        // MSG_NOSIGNAL turns a connection closed by the unit into an error return; without it
        // SIGPIPE could end the whole process. A send may take only part of the line, hence the
        // loop.
        const ssize_t n =
            ::send(m_hSocket, line.constData() + sent, size_t(line.size() - sent), MSG_NOSIGNAL);
        if (n < 0 && errno != EINTR)
            return 0;
        if (n > 0)
            sent += n;
    }
    return 1;
}

int CTelnet::CheckResponse(int kind) {
    char buffer[kReceiveBuffer];
    std::memset(buffer, 0, sizeof buffer);
    // Stays 0 without a socket or after a time-out; like a closed connection or a receive error,
    // that is judged as an empty reply.
    ssize_t received = 0;
    // One receive only: whatever the unit sends after it is the next wait's business.
    if (m_hSocket >= 0 && waitFor(m_hSocket, POLLIN, QDeadlineTimer(m_nReplyTimeout))) {
        do
            received = ::recv(m_hSocket, buffer, sizeof buffer, 0);
        while (received < 0 && errno == EINTR);
    }
    return EvaluateReply(kind, QByteArray(buffer, received > 0 ? qsizetype(received) : 0),
                         &m_strResponse, &m_strMessage);
}

// The response is always replaced, cut at the first NUL. The message changes only when one of the
// first three kinds fails, so a missing command prompt leaves it to the caller.
int CTelnet::EvaluateReply(int kind, const QByteArray& bytes, QString* response, QString* message) {
    const qsizetype nul = bytes.indexOf('\0');
    *response = QString::fromLatin1(nul < 0 ? bytes : bytes.left(nul));

    switch (kind) {
    case Goodbye:
        // The whole text must match, unlike the prompts below, which may stand anywhere in the
        // reply.
        if (*response == "Goodbye...")
            return 1;
        *message = "Incorrect Goodbye Message";
        return 0;
    case LoginPrompt:
        if (response->contains("login"))
            return 1;
        *message = "Unable to Login.";
        return 0;
    case PasswordPrompt:
        if (response->contains("Password"))
            return 1;
        *message = "Unable to Enter Password.";
        return 0;
    case CommandPrompt:
        return response->contains(">") ? 1 : 0;
    default:
        return 1;
    }
}

// Without a login prompt nothing is sent, but the command prompt is still awaited, and that alone
// decides the result.
int CTelnet::Login(const QString& user, const QString& password) {
    if (CheckResponse(LoginPrompt)) {
        SendLine(user);
        CheckResponse(PasswordPrompt);
        // The password goes out even when its prompt was missed: the unit may still take it.
        SendLine(password);
    }
    if (CheckResponse(CommandPrompt)) {
        m_strMessage = "Password Accepted!";
        return 1;
    }
    m_strMessage = "Password Failed!";
    return 0;
}

// Returns whether the reply holds a prompt; the reply itself stays in m_strResponse for the caller
// to examine.
int CTelnet::SendCommand(const QString& command) {
    SendLine(command);
    return CheckResponse(CommandPrompt);
}

// Ends the dialogue only: the descriptor stays open until the destructor or the next Connect
// closes it.
int CTelnet::Close() {
    SendLine("quit");
    return CheckResponse(Goodbye);
}

// Splits at the first colon, so a password cannot contain one: "abc:2323" gives "abc" and 2323.
// With no port text the result keeps its initial port.
CPortMasterCredentials ParsePortMasterCredentials(const QString& credentials) {
    CPortMasterCredentials result;
    const qsizetype colon = credentials.indexOf(':');
    result.password = colon < 0 ? credentials : credentials.left(colon);
    QString text = colon < 0 ? QString() : credentials.mid(colon + 1);
    while (!text.isEmpty() && text.back().isSpace())
        text.chop(1);
    if (text.isEmpty())
        return result;
    // A number up to its first non-digit, as atoi reads it; a port text without one is 0,
    // which no connection takes.
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    unsigned long port = 0;
    // Stopping above 65535 prevents overflow on long input: "700001" stops at 70000, which becomes
    // port 0 below.
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9' && port <= 65535; ++i)
        port = port * 10 + unsigned(text[i].unicode() - '0');
    result.port = port <= 65535 ? unsigned(port) : 0;
    return result;
}

int ResetPortMasterPort(const QString& host, const QString& credentials, const QString& port,
                        QString* message) {
    if (message)
        message->clear();
    // With no port to reset, it returns without connecting and leaves the message empty.
    if (port == "N/A")
        return 0;
    const QString command = "res " + port;
    const CPortMasterCredentials login = ParsePortMasterCredentials(credentials);
    // The unit's host text may carry its SNMP port; the console's port is in the credentials.
    const QString address = host.count(':') == 1 ? host.section(':', 0, 0) : host;

    CTelnet telnet;
    if (!telnet.Connect(address, login.port)) {
        if (message)
            *message = telnet.m_strMessage;
        return 0;
    }
    if (!telnet.Login("!root", login.password)) {
        // Copied before Close, whose own check may overwrite the login failure with the goodbye
        // text.
        if (message)
            *message = telnet.m_strMessage;
        telnet.Close();
        return 0;
    }
    // The reply decides, prompt or not: a unit that took the reset does not say "Error".
    telnet.SendCommand(command);
    const int result = telnet.m_strResponse.contains("Error") ? 0 : 1;
    telnet.Close();
    return result;
}
