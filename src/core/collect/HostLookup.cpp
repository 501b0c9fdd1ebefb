/*
 * Turns addresses into host names for display and host names into addresses for connecting.
 * HostNameForAddress normalises the text with PlainDottedAddress, passes it to the lookup and
 * falls back to the original text, while LookUpHost goes the other way. Both directions wait for
 * the resolver, so the calling thread blocks meanwhile.
 */
#include "collect/HostLookup.h"

#include "app/TextConvert.h"

#include <QHostAddress>
#include <QHostInfo>

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace {

// One "%d" of a scan: blanks, an optional sign, at least one digit.
bool scanNumber(const QString& text, int& pos, long long& value) {
    const int n = int(text.size());
    while (pos < n && IsBlank(text[pos]))
        ++pos;
    bool negative = false;
    if (pos < n && (text[pos] == '+' || text[pos] == '-'))
        negative = text[pos++] == '-';
    const int first = pos;
    value = 0;
    // Digits beyond the limit are consumed but no longer added, so a long run cannot overflow
    // value.
    for (; pos < n && text[pos] >= '0' && text[pos] <= '9'; ++pos)
        if (value < 1000000000LL)
            value = value * 10 + (text[pos].unicode() - '0');
    if (negative)
        value = -value;
    return pos > first;
}

} // namespace

bool PlainDottedAddress(const QString& address, QString* plain) {
    int pos = 0;
    QStringList numbers;
    for (int i = 0; i < 4; ++i) {
        if (i > 0) {
            if (pos >= address.size() || address[pos] != '.')
                return false;
            ++pos;
        }
        long long value = 0;
        if (!scanNumber(address, pos, value))
            return false;
        numbers << QString::number(value);
    }
    *plain = numbers.join('.');
    return true;
}

QString ReverseLookupName(const QString& plainAddress) {
    QHostAddress ip;
    // Numbers out of range, such as 300, are rejected here.
    if (!ip.setAddress(plainAddress) || ip.protocol() != QAbstractSocket::IPv4Protocol)
        return QString();
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(ip.toIPv4Address());
    char host[NI_MAXHOST];
    // Without NI_NAMEREQD an address that has no name would come back as its own digits and pass
    // for a name.
    if (getnameinfo(reinterpret_cast<sockaddr*>(&sa), sizeof sa, host, sizeof host, nullptr, 0,
                    NI_NAMEREQD) != 0)
        return QString();
    return QString::fromLatin1(host);
}

QString HostNameForAddress(const QString& address, const ReverseLookupFn& lookup) {
    QString plain;
    if (!PlainDottedAddress(address, &plain))
        return address;
    const QString name = lookup ? lookup(plain) : QString();
    return name.isEmpty() ? address : name;
}

QString LookUpHost(const QString& host) {
    if (host.isEmpty() || !host.at(0).isLetter())
        return host;
    QString name = host, port;
    // "nas1:1161" is looked up as "nas1" and ":1161" is put back behind the address found. "NONE"
    // carries no port.
    const int colon = int(host.lastIndexOf(':'));
    if (colon > 0) {
        name = host.left(colon);
        port = host.mid(colon);
    }
    const QHostInfo info = QHostInfo::fromName(name);
    for (const QHostAddress& a : info.addresses())
        if (a.protocol() == QAbstractSocket::IPv4Protocol)
            return a.toString() + port;
    return QStringLiteral("NONE");
}
