/*
 * Sends one RADIUS request over UDP and waits for a reply that proves knowledge of the shared
 * secret. Send resolves the host, encodes the packet once, then alternates between sending and
 * polling until an answer, the last time-out or a cancel. Datagrams from another sender or with a
 * failed check are dropped without ending the wait. The outcome is in the result's end value; its
 * ok and errorCause fields keep their defaults here, so judging the reply code is left to the
 * caller.
 */
#include "radius/RadiusClient.h"

#include <QElapsedTimer>
#include <QHostInfo>
#include <QRandomGenerator>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// The longest single wait before the cancel flag is looked at again.
constexpr int CancelSliceMs = 50;

// A null flag means the caller cannot cancel, so it counts as not raised.
bool Cancelled(const std::atomic<bool>* cancel) {
    return cancel && cancel->load();
}

// A socket address for an address and port; its length, or 0 when the address is neither
// IPv4 nor IPv6.
socklen_t ToSockAddr(const QHostAddress& address, int port, sockaddr_storage* out) {
    // Zeroing first leaves the fields not set below, such as the IPv6 scope and flow label, at
    // zero.
    std::memset(out, 0, sizeof(*out));
    if (address.protocol() == QAbstractSocket::IPv4Protocol) {
        auto* in = reinterpret_cast<sockaddr_in*>(out);
        in->sin_family = AF_INET;
        in->sin_port = htons(quint16(port));
        // Qt gives the IPv4 address as a number in host order, while the socket call wants network
        // order.
        in->sin_addr.s_addr = htonl(address.toIPv4Address());
        return sizeof(sockaddr_in);
    }
    if (address.protocol() == QAbstractSocket::IPv6Protocol) {
        auto* in6 = reinterpret_cast<sockaddr_in6*>(out);
        in6->sin6_family = AF_INET6;
        in6->sin6_port = htons(quint16(port));
        const Q_IPV6ADDR bytes = address.toIPv6Address();
        std::memcpy(&in6->sin6_addr, &bytes, 16);
        return sizeof(sockaddr_in6);
    }
    return 0;
}

// Whether a datagram came from exactly the address and port asked.
bool SameSender(const sockaddr_storage& from, const sockaddr_storage& to) {
    // The families must match before either address is cast, since the family decides which
    // structure the bytes hold.
    if (from.ss_family != to.ss_family)
        return false;
    if (from.ss_family == AF_INET) {
        const auto& a = reinterpret_cast<const sockaddr_in&>(from);
        const auto& b = reinterpret_cast<const sockaddr_in&>(to);
        return a.sin_port == b.sin_port && a.sin_addr.s_addr == b.sin_addr.s_addr;
    }
    const auto& a = reinterpret_cast<const sockaddr_in6&>(from);
    const auto& b = reinterpret_cast<const sockaddr_in6&>(to);
    return a.sin6_port == b.sin6_port && std::memcmp(&a.sin6_addr, &b.sin6_addr, 16) == 0;
}

} // namespace

bool SplitRadiusServer(const QString& server, int defaultPort, QString* host, int* port) {
    QString text = server.trimmed();
    int number = defaultPort;
    const int colon = text.lastIndexOf(QLatin1Char(':'));
    // One colon is host:port; more than one is an IPv6 address, "[addr]:port" names a port.
    if (colon > 0 && (text.count(QLatin1Char(':')) == 1 || text.startsWith(QLatin1Char('[')))) {
        // In "[::1]" the last colon is inside the brackets, so what follows it is not a port; only
        // a colon right after "]" introduces one.
        if (!text.startsWith(QLatin1Char('[')) || text.at(colon - 1) == QLatin1Char(']')) {
            bool ok = false;
            number = text.mid(colon + 1).toInt(&ok);
            if (!ok || number < 1 || number > 65535)
                return false;
            text.truncate(colon);
        }
    }
    if (text.startsWith(QLatin1Char('[')) && text.endsWith(QLatin1Char(']')))
        text = text.mid(1, text.size() - 2);
    if (text.isEmpty())
        return false;
    *host = text;
    *port = number;
    return true;
}

QHostAddress CRadiusClient::Resolve(const QString& host) {
    QHostAddress address;
    // A literal address is taken as it is, without a lookup. Any other name blocks the calling
    // thread until the resolver answers.
    if (address.setAddress(host.trimmed()))
        return address;
    const QHostInfo info = QHostInfo::fromName(host.trimmed());
    for (const QHostAddress& a : info.addresses())
        if (a.protocol() == QAbstractSocket::IPv4Protocol)
            return a;
    return info.addresses().isEmpty() ? QHostAddress() : info.addresses().constFirst();
}

QString CRadiusClient::NoReplyText(const QString& host, const QString& what) {
    return QStringLiteral("No reply from %1: check the secret and that the %2 accepts requests "
                          "from this address")
        .arg(host, what);
}

CRadiusResult CRadiusClient::Send(const CRadiusPacket& request, const QString& host, int port,
                                  const QByteArray& secret, bool messageAuthenticator,
                                  int timeoutMs, int retries, const std::atomic<bool>* cancel) {
    CRadiusResult result;
    const QHostAddress address = Resolve(host);
    sockaddr_storage to;
    const socklen_t toLength = address.isNull() ? 0 : ToSockAddr(address, port, &to);
    // An unresolved host has length 0 and stops here, before the unfilled address could be used.
    // The end value stays NotSent.
    if (!toLength || port < 1 || port > 65535) {
        result.text = QStringLiteral("Cannot find the address of %1").arg(host);
        return result;
    }
    CRadiusPacket packet = request;
    // The caller's request is const, so the identifier goes into a copy; the same copy later tells
    // which identifier the reply must carry.
    packet.identifier = quint8(QRandomGenerator::system()->bounded(256));
    // Encoded once, outside the loop: every try sends the same bytes, so a late reply to the first
    // try still matches during the second.
    const QByteArray datagram = packet.encodeRequest(secret, messageAuthenticator);
    const QByteArray authenticator = datagram.mid(4, 16);

    const int fd = ::socket(to.ss_family, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        result.text = QStringLiteral("Cannot open a UDP socket: %1").arg(qt_error_string(errno));
        return result;
    }
    // The first send is not a retry: retries of 2 means up to three datagrams, and a negative
    // count still gives one.
    const int tries = 1 + qMax(0, retries);
    QByteArray buffer(4096, '\0');
    for (int attempt = 0; attempt < tries && !Cancelled(cancel); ++attempt) {
        if (::sendto(fd, datagram.constData(), size_t(datagram.size()), 0,
                     reinterpret_cast<const sockaddr*>(&to), toLength) < 0) {
            result.text = QStringLiteral("Cannot send to %1: %2").arg(host, qt_error_string(errno));
            ::close(fd);
            return result;
        }
        result.end = CRadiusResult::End::NoReply;
        QElapsedTimer waited;
        waited.start();
        while (!Cancelled(cancel)) {
            // The deadline belongs to the whole try, not to one poll. With a time-out of 3000 and
            // 2980 ms gone, the next poll waits 20 ms instead of a full slice.
            const qint64 left = qMax<qint64>(0, timeoutMs) - waited.elapsed();
            if (left <= 0)
                break;
            pollfd p{fd, POLLIN, 0};
            const int ready = ::poll(&p, 1, int(qMin<qint64>(left, CancelSliceMs)));
            if (ready <= 0)
                continue;
            sockaddr_storage from;
            socklen_t fromLength = sizeof(from);
            const ssize_t got = ::recvfrom(fd, buffer.data(), size_t(buffer.size()), 0,
                                           reinterpret_cast<sockaddr*>(&from), &fromLength);
            // The timer is not restarted for a dropped datagram, so stray traffic cannot lengthen
            // the wait.
            if (got <= 0 || !SameSender(from, to))
                continue;
            const QByteArray reply = buffer.left(int(got));
            if (!CRadiusPacket::CheckResponse(reply, packet.identifier, authenticator, secret))
                continue;
            ::close(fd);
            result.end = CRadiusResult::End::Answered;
            // Decode cannot come back empty here, because CheckResponse has already decoded these
            // same bytes.
            result.reply = *CRadiusPacket::Decode(reply);
            return result;
        }
    }
    ::close(fd);
    // An accepted reply has returned by now, so a cancel raised later never hides an answer.
    if (Cancelled(cancel)) {
        result.end = CRadiusResult::End::Cancelled;
        result.text = QStringLiteral("Stopped");
    } else {
        result.text = NoReplyText(host, QStringLiteral("server"));
    }
    return result;
}
