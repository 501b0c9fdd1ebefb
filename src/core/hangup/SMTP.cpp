#include "hangup/SMTP.h"

#include "app/SettingsStore.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QLocale>
#include <QNetworkProxy>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSysInfo>
#include <QTcpSocket>

#include <algorithm>
#include <cstring>
#include <ctime>

const char* const CSMTP::kCannotConnect = "Server cannot be connected";
const char* const CSMTP::kNoAnswer = "Server did not answer in time";
const char* const CSMTP::kClosed = "Server closed the connection";

namespace {

constexpr int kDefaultConnectTimeout = 10000;
constexpr int kDefaultReplyTimeout = 30000;
constexpr int kReplyMax = 2000; // one reply is read into this many bytes at most
constexpr quint16 kSmtpPort = 25;
constexpr int kQuitLinger = 5000; // longest wait for the server to close after QUIT

// "host", "host:port", "[v6 address]" or "[v6 address]:port"; a bare v6 address has no port.
bool splitServer(const QString& text, QString* host, quint16* port) {
    const QString t = text.trimmed();
    QString portText;
    if (t.startsWith('[')) {
        const qsizetype close = t.indexOf(']');
        if (close < 0)
            return false;
        *host = t.mid(1, close - 1);
        const QString rest = t.mid(close + 1);
        if (!rest.isEmpty() && !rest.startsWith(':'))
            return false;
        portText = rest.mid(1);
    } else if (t.count(':') == 1) {
        *host = t.section(':', 0, 0);
        portText = t.section(':', 1);
    } else {
        *host = t;
    }
    *port = kSmtpPort;
    if (!portText.isEmpty()) {
        bool ok = false;
        const uint n = portText.toUInt(&ok);
        if (!ok || n == 0 || n > 65535)
            return false;
        *port = quint16(n);
    }
    return !host->isEmpty();
}

// An argument ends before its first CR or LF: nothing it holds may start a line of its own.
QByteArray oneLine(const QString& text) {
    QByteArray bytes = text.toUtf8();
    for (qsizetype i = 0; i < bytes.size(); ++i)
        if (bytes.at(i) == '\r' || bytes.at(i) == '\n') {
            bytes.truncate(i);
            break;
        }
    return bytes;
}

// Shortens UTF-8 to at most max bytes without leaving half a character at the end.
void cutUtf8(QByteArray& bytes, qsizetype max) {
    if (bytes.size() <= max)
        return;
    bytes.truncate(max < 0 ? 0 : max);
    qsizetype start = bytes.size() - 1;
    while (start > 0 && (uchar(bytes.at(start)) & 0xC0) == 0x80)
        --start;
    if (start < 0)
        return;
    const uchar lead = uchar(bytes.at(start));
    const qsizetype need = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    if (bytes.size() - start < need)
        bytes.truncate(start);
}

// The reply code: the value of the digits among the first three characters, 0 without any.
int replyCode(const QByteArray& reply) {
    int code = 0;
    for (qsizetype i = 0; i < 3 && i < reply.size() && reply.at(i) >= '0' && reply.at(i) <= '9';
         ++i)
        code = code * 10 + (reply.at(i) - '0');
    return code;
}

} // namespace

CSMTP::CSMTP() : m_socket(std::make_unique<QTcpSocket>()) {
    // Mail goes straight to the server, never through a proxy.
    m_socket->setProxy(QNetworkProxy::NoProxy);
    const int connectMs = Value(Setting::MailConnectTimeout);
    const int replyMs = Value(Setting::MailReplyTimeout);
    m_nConnectTimeout = connectMs > 0 ? connectMs : kDefaultConnectTimeout;
    m_nReplyTimeout = replyMs > 0 ? replyMs : kDefaultReplyTimeout;
}

CSMTP::~CSMTP() {
    m_socket->abort();
}

void CSMTP::SetTimeouts(int connectMs, int replyMs) {
    if (connectMs > 0)
        m_nConnectTimeout = connectMs;
    if (replyMs > 0)
        m_nReplyTimeout = replyMs;
}

bool CSMTP::connected() const {
    return m_socket->state() == QAbstractSocket::ConnectedState;
}

void CSMTP::sendRaw(const QByteArray& bytes) {
    if (!connected() || bytes.isEmpty())
        return;
    m_socket->write(bytes);
    const QDeadlineTimer deadline(m_nReplyTimeout);
    while (m_socket->bytesToWrite() > 0) {
        if (!m_socket->waitForBytesWritten(int(deadline.remainingTime()))) {
            // A server that takes nothing more is as good as gone; later steps fail at once.
            if (connected())
                m_strError = QString::fromLatin1(kNoAnswer);
            m_socket->abort();
            return;
        }
    }
}

void CSMTP::sendCommand(const char* prefix, const QString& argument, const char* suffix,
                        int lineMax) {
    QByteArray arg = oneLine(argument);
    // The line, CR LF included, keeps within lineMax - 1 bytes as in a C buffer of lineMax.
    cutUtf8(arg, qsizetype(lineMax - 1) - qsizetype(std::strlen(prefix)) -
                     qsizetype(std::strlen(suffix)));
    sendRaw(QByteArray(prefix) + arg + suffix);
}

int CSMTP::Connect(const QString& host, const QString& heloName) {
    m_bInData = false;
    m_strHeloName = QString::fromUtf8(oneLine(heloName));
    m_socket->abort();
    QString name;
    quint16 port = kSmtpPort;
    if (!splitServer(host, &name, &port)) {
        m_strError = QString::fromLatin1(kCannotConnect);
        return 0;
    }
    m_socket->connectToHost(name, port);
    if (!m_socket->waitForConnected(m_nConnectTimeout)) {
        m_socket->abort();
        m_strError = QString::fromLatin1(kCannotConnect);
        return 0;
    }
    if (!CheckResponse(0))
        return 0;
    sendCommand("HELO ", heloName, "\r\n", 512);
    return CheckResponse(1);
}

int CSMTP::Mail(const QString& from) {
    m_csaMessageTo.clear();
    sendCommand("MAIL From:<", from, ">\r\n");
    return CheckResponse(2);
}

int CSMTP::SetTo(const QString& to) {
    m_csaRecipients.append(to);
    m_csaMessageTo.append(QString::fromUtf8(oneLine(to)));
    sendCommand("RCPT TO:<", to, ">\r\n");
    return CheckResponse(3);
}

void CSMTP::sendHeaders(const QString& subject, const QString& mailer, const QString& sender,
                        const QString& replyTo) {
    // What every mail server and filter expects of a message (RFC 5322); the Parts' own four
    // follow.
    sendCommand("Date: ", DateHeader(QDateTime::currentDateTime()), "\r\n");
    sendCommand("From: <", sender, ">\r\n");
    QStringList to;
    for (const QString& r : m_csaMessageTo)
        to << '<' + r + '>';
    sendCommand("To: ", to.isEmpty() ? QStringLiteral("undisclosed-recipients:;") : to.join(", "),
                "\r\n", 1000);
    sendCommand("Message-ID: ", MessageId(m_strHeloName), "\r\n");
    sendCommand("X-Sender:<", sender, ">\r\n");
    sendCommand("X-Mailer:<", mailer, ">\r\n");
    sendCommand("Reply-To:<", replyTo, ">\r\n");
    sendCommand("Subject:", subject, "\r\n");
}

int CSMTP::ExtendedDataHeaders(const QString& subject, const QString& mailer, const QString& sender,
                               const QString& replyTo) {
    sendRaw("DATA\r\n");
    if (!CheckResponse(7))
        return 0;
    m_bInData = true;
    sendHeaders(subject, mailer, sender, replyTo);
    sendRaw("\r\n\r\n");
    return 1;
}

int CSMTP::BodyData(const QString& text) {
    // Without an open message the body would reach the server as commands.
    if (!m_bInData)
        return 1;
    const QByteArray in = text.toUtf8();
    QByteArray out;
    out.reserve(in.size() + 16);
    for (qsizetype i = 0; i < in.size(); ++i) {
        if (in.at(i) == '.' && (i == 0 || in.at(i - 1) == '\n'))
            out += '.';
        out += in.at(i);
    }
    sendRaw(out);
    return 1;
}

// The server's answer to the end of the data is what says the message was taken: a server
// that went away part-way must not pass for one that delivered.
int CSMTP::SendEndData() {
    if (!m_bInData)
        return 0; // DATA was refused; that step has said why
    m_bInData = false;
    sendRaw(".\r\n");
    return CheckResponse(5);
}

int CSMTP::ExtendData(const QString& subject, const QString& templatePath, const QString& mailer,
                      const QString& sender, const QString& replyTo) {
    sendRaw("DATA\r\n");
    if (!CheckResponse(7))
        return 0;
    sendHeaders(subject, mailer, sender, replyTo);

    const QString now = GetTime();
    const QByteArray time = now.section(';', 0, 0).toUtf8();
    const QByteArray date = now.section(';', 1).toUtf8();
    QByteArray body;
    QFile file(templatePath);
    if (!templatePath.isEmpty() && file.open(QIODevice::ReadOnly)) {
        while (!file.atEnd()) {
            QByteArray line = file.readLine();
            if (line.endsWith('\n'))
                line.chop(1);
            if (line.endsWith('\r'))
                line.chop(1);
            qsizetype at = line.indexOf("%time%");
            if (at >= 0)
                line.replace(at, 6, time);
            at = line.indexOf("%date%");
            if (at >= 0)
                line.replace(at, 6, date);
            if (line.startsWith('.'))
                body += '.';
            body += line;
            body += "\r\n";
        }
    }
    body += ".\r\n";
    sendRaw(body);
    return CheckResponse(5);
}

int CSMTP::Disconnect() {
    m_bInData = false;
    sendRaw("QUIT \r\n");
    // Let the server close first: a server that sees our end of the connection before it has
    // taken in the end of the data may drop the message. Its answers are not looked at.
    const QDeadlineTimer deadline(std::min(m_nReplyTimeout, kQuitLinger));
    while (connected() && !deadline.hasExpired()) {
        m_socket->waitForReadyRead(int(deadline.remainingTime()));
        m_socket->readAll();
    }
    return 1;
}

int CSMTP::EvaluateReply(int kind, const QByteArray& reply, QString* error) {
    static const int kExpected[8] = {220, 250, 250, 250, 354, 250, 221, 354};
    const bool checked = kind >= 0 && kind <= 7;
    if (checked && replyCode(reply) != kExpected[kind]) {
        *error = GetError(QString::fromUtf8(reply));
        return 0;
    }
    return 1;
}

int CSMTP::CheckResponse(int kind) {
    const bool checked = kind >= 0 && kind <= 7;

    // One reply: what arrives until its line end, at most kReplyMax bytes.
    QByteArray reply;
    const QDeadlineTimer deadline(m_nReplyTimeout);
    bool timedOut = false;
    while (!reply.contains('\n') && reply.size() < kReplyMax) {
        if (m_socket->bytesAvailable() == 0) {
            if (!connected())
                break;
            if (!m_socket->waitForReadyRead(int(deadline.remainingTime()))) {
                timedOut = deadline.hasExpired() && connected();
                if (timedOut || !m_socket->bytesAvailable())
                    break;
            }
        }
        reply += m_socket->read(kReplyMax - reply.size());
    }

    if (timedOut || reply.isEmpty()) {
        if (!checked)
            return 1;
        m_strError = QString::fromLatin1(timedOut ? kNoAnswer : kClosed);
        // A late reply would be taken for the answer to the next command: end the conversation.
        m_socket->abort();
        return 0;
    }
    return EvaluateReply(kind, reply, &m_strError);
}

QString CSMTP::GetError(const QString& reply) {
    switch (replyCode(reply.toLatin1())) {
    case 211:
        return QStringLiteral("System status or system help reply");
    case 214:
        return QStringLiteral("Help Message");
    case 220:
        return QStringLiteral("Service is ready");
    case 221:
        return QStringLiteral("Service closing transmission channel");
    case 250:
        return QStringLiteral("Requested mail action okay, completed");
    case 251:
        return QStringLiteral("user not local: will forward to forward path");
    case 354:
        return QStringLiteral("Start mail input; end with <CRLF>.<CRLF>");
    default:
        return QStringLiteral("No Error Number is matched with ") + reply;
    }
}

QString CSMTP::GetTime() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char buf[128];
    const size_t n = std::strftime(buf, sizeof buf, "%I:%M:%S %p;%a %b %d %Y", &local);
    return QString::fromLocal8Bit(buf, qsizetype(n));
}

QString CSMTP::DateHeader(const QDateTime& time) {
    const int offset = time.offsetFromUtc() / 60;
    const int minutes = offset < 0 ? -offset : offset;
    return QLocale::c().toString(time, QStringLiteral("ddd, dd MMM yyyy hh:mm:ss ")) +
           (offset < 0 ? '-' : '+') +
           QStringLiteral("%1%2")
               .arg(minutes / 60, 2, 10, QLatin1Char('0'))
               .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

QString CSMTP::MessageId(const QString& domain) {
    static const QRegularExpression kDomain(
        QStringLiteral("^[A-Za-z0-9](?:[A-Za-z0-9-]*[A-Za-z0-9])?"
                       "(?:\\.[A-Za-z0-9](?:[A-Za-z0-9-]*[A-Za-z0-9])?)*$"));
    QString right = domain.trimmed();
    if (right.size() > 200 || !kDomain.match(right).hasMatch())
        right = QSysInfo::machineHostName();
    if (right.size() > 200 || !kDomain.match(right).hasMatch())
        right = QStringLiteral("localhost");
    const quint64 random = QRandomGenerator::global()->generate64();
    return '<' + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddhhmmsszzz")) +
           '.' + QString::number(random, 16).rightJustified(16, QLatin1Char('0')) + '@' + right +
           '>';
}
