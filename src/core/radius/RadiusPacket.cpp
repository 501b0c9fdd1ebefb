/*
 * Builds, parses and verifies RADIUS packets: a 20-byte header (code, identifier, two-byte length,
 * 16-byte authenticator) followed by type-length-value attributes. Encoding lays out the whole
 * packet with zeros for the Message-Authenticator, then fills in the HMAC, then the MD5
 * authenticator over everything plus the secret. The check functions undo this in reverse: they
 * decode first to prove the lengths sound, put back the authenticator the sender hashed with,
 * compare the MD5 and finally the HMAC. Keep both directions in step, as a change to one breaks
 * the other.
 */
#include "radius/RadiusPacket.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <QtEndian>

namespace {

constexpr int HeaderSize = 20;
constexpr int MaxPacket = 4096;

QByteArray Md5(const QByteArray& data) {
    return QCryptographicHash::hash(data, QCryptographicHash::Md5);
}

QByteArray HmacMd5(const QByteArray& data, const QByteArray& key) {
    return QMessageAuthenticationCode::hash(data, key, QCryptographicHash::Md5);
}

// The length covers header and attributes, so call this once all attributes are appended.
void SetLength(QByteArray& packet) {
    qToBigEndian<quint16>(quint16(packet.size()), packet.data() + 2);
}

// Where the value of the first Message-Authenticator of an encoded packet is: -1 when it has
// none, -2 when it has one of the wrong length.
int FindMessageAuthenticator(const QByteArray& packet) {
    int at = HeaderSize;
    while (at + 2 <= packet.size()) {
        const int type = quint8(packet.at(at));
        const int length = quint8(packet.at(at + 1));
        // A length below 2 cannot even cover type and length, and 0 would keep the loop on the
        // same spot forever.
        if (length < 2 || at + length > packet.size())
            return -1;
        // 18 is two bytes of type and length plus the 16-byte HMAC-MD5.
        if (type == RadiusAttr::MessageAuthenticator)
            return length == 18 ? at + 2 : -2;
        at += length;
    }
    return -1;
}

// Checks the Message-Authenticator, if any, of a packet whose authenticator field holds what
// it was computed over.
bool CheckMessageAuthenticator(QByteArray packet, const QByteArray& secret, QString* why) {
    // The packet is taken by value because the field is zeroed for the computation. A packet
    // without the attribute passes; one with a wrong length fails.
    const int at = FindMessageAuthenticator(packet);
    if (at == -1)
        return true;
    const QByteArray given = at >= 0 ? packet.mid(at, 16) : QByteArray();
    // The sender computed the HMAC with these 16 bytes at zero, so they must be zero here too.
    if (at >= 0)
        packet.replace(at, 16, QByteArray(16, '\0'));
    if (at < 0 || HmacMd5(packet, secret) != given) {
        if (why)
            *why = QStringLiteral("wrong Message-Authenticator");
        return false;
    }
    return true;
}

} // namespace

// Accepts strictly four decimal parts and gives the address in host order, or nothing.
std::optional<quint32> RadiusIPv4(const QString& text) {
    const QStringList parts = text.trimmed().split(u'.');
    if (parts.size() != 4)
        return std::nullopt;
    quint32 address = 0;
    for (const QString& part : parts) {
        bool ok = false;
        const uint value = part.toUInt(&ok, 10);
        // The digit test refuses a leading sign, which number parsing alone could accept. The
        // empty test has to come before it, as at(0) needs a character.
        if (!ok || part.isEmpty() || part.size() > 3 || value > 255 || !part.at(0).isDigit())
            return std::nullopt;
        address = (address << 8) | value;
    }
    return address;
}

QString RadiusIPv4Text(const QString& text) {
    const std::optional<quint32> address = RadiusIPv4(text);
    return address ? QHostAddress(*address).toString() : QString();
}

void CRadiusPacket::add(quint8 type, const QByteArray& value) {
    // The length byte also counts type and length, so 255 leaves 253 bytes for the value; a longer
    // one is cut silently.
    attributes.append({type, value.left(253)});
}

void CRadiusPacket::addInteger(quint8 type, quint32 value) {
    QByteArray bytes(4, '\0');
    qToBigEndian<quint32>(value, bytes.data());
    add(type, bytes);
}

// Adds nothing when the text is not an IPv4 address, so the packet is unchanged on false.
bool CRadiusPacket::addAddress(quint8 type, const QString& address) {
    const std::optional<quint32> parsed = RadiusIPv4(address);
    if (!parsed)
        return false;
    addInteger(type, *parsed);
    return true;
}

bool CRadiusPacket::has(quint8 type) const {
    for (const Attribute& a : attributes)
        if (a.type == type)
            return true;
    return false;
}

// A missing attribute and one with an empty value look the same here; has() tells them apart.
QByteArray CRadiusPacket::value(quint8 type) const {
    for (const Attribute& a : attributes)
        if (a.type == type)
            return a.value;
    return {};
}

QList<QByteArray> CRadiusPacket::values(quint8 type) const {
    QList<QByteArray> list;
    for (const Attribute& a : attributes)
        if (a.type == type)
            list.append(a.value);
    return list;
}

// The first attribute of the type decides: if it is not four bytes long the result is empty, even
// when a later one would fit.
std::optional<quint32> CRadiusPacket::integer(quint8 type) const {
    for (const Attribute& a : attributes)
        if (a.type == type)
            return a.value.size() == 4
                       ? std::optional<quint32>(qFromBigEndian<quint32>(a.value.constData()))
                       : std::nullopt;
    return std::nullopt;
}

QByteArray CRadiusPacket::encodeWith(const QByteArray& authenticator,
                                     bool messageAuthenticator) const {
    QByteArray packet;
    packet.reserve(HeaderSize + 64);
    packet.append(char(code));
    packet.append(char(identifier));
    packet.append(2, '\0');
    // Padded or cut to exactly 16 bytes, which keeps the attributes starting at offset 20.
    packet.append(authenticator.leftJustified(16, '\0', true));
    bool hasMa = false;
    for (const Attribute& a : attributes) {
        packet.append(char(a.type));
        if (a.type == RadiusAttr::MessageAuthenticator) {
            // Its value is computed once the packet is whole.
            hasMa = true;
            packet.append(char(18));
            packet.append(16, '\0');
        } else {
            packet.append(char(a.value.size() + 2));
            packet.append(a.value);
        }
    }
    // Added only when the attribute list did not already hold one, so asking for it does not
    // produce a second.
    if (messageAuthenticator && !hasMa) {
        packet.append(char(RadiusAttr::MessageAuthenticator));
        packet.append(char(18));
        packet.append(16, '\0');
    }
    // Must precede any hashing, since both digests cover the length field.
    SetLength(packet);
    return packet;
}

// The authenticator field is zero while both digests are computed, and CheckRequest restores that
// state.
QByteArray CRadiusPacket::encodeRequest(const QByteArray& secret, bool messageAuthenticator) const {
    QByteArray packet = encodeWith(QByteArray(16, '\0'), messageAuthenticator);
    const int ma = FindMessageAuthenticator(packet);
    if (ma >= 0)
        packet.replace(ma, 16, HmacMd5(packet, secret));
    // Comes after the HMAC is in place because the MD5 covers the attributes too; swapping the
    // steps would make the authenticator wrong.
    packet.replace(4, 16, Md5(packet + secret));
    return packet;
}

QByteArray CRadiusPacket::encodeResponse(const QByteArray& requestAuthenticator,
                                         const QByteArray& secret,
                                         bool messageAuthenticator) const {
    // The request's authenticator sits in the field during hashing, which ties the response to
    // that one request; the result then overwrites it.
    QByteArray packet = encodeWith(requestAuthenticator, messageAuthenticator);
    const int ma = FindMessageAuthenticator(packet);
    if (ma >= 0)
        packet.replace(ma, 16, HmacMd5(packet, secret));
    packet.replace(4, 16, Md5(packet + secret));
    return packet;
}

std::optional<CRadiusPacket> CRadiusPacket::Decode(const QByteArray& datagram, QString* why) {
    auto fail = [why](const char* text) {
        if (why)
            *why = QString::fromLatin1(text);
        return std::optional<CRadiusPacket>();
    };
    if (datagram.size() < HeaderSize)
        return fail("shorter than a RADIUS header");
    const int length = qFromBigEndian<quint16>(datagram.constData() + 2);
    // The datagram may be longer than the stated length, and the surplus is ignored: 30 bytes
    // stating 20 decode as a packet without attributes.
    if (length < HeaderSize || length > MaxPacket || length > datagram.size())
        return fail("bad length");
    CRadiusPacket packet;
    packet.code = quint8(datagram.at(0));
    packet.identifier = quint8(datagram.at(1));
    packet.authenticator = datagram.mid(4, 16);
    int at = HeaderSize;
    while (at < length) {
        if (at + 2 > length)
            return fail("truncated attribute");
        const int size = quint8(datagram.at(at + 1));
        // A size of exactly 2 is accepted and gives an empty value.
        if (size < 2 || at + size > length)
            return fail("bad attribute length");
        packet.attributes.append({quint8(datagram.at(at)), datagram.mid(at + 2, size - 2)});
        at += size;
    }
    return packet;
}

bool CRadiusPacket::CheckResponse(const QByteArray& reply, quint8 identifier,
                                  const QByteArray& requestAuthenticator, const QByteArray& secret,
                                  QString* why) {
    // Decoding first guarantees a full header and a length within the datagram, which the offsets
    // below rely on.
    const std::optional<CRadiusPacket> decoded = Decode(reply, why);
    if (!decoded)
        return false;
    if (decoded->identifier != identifier) {
        if (why)
            *why = QStringLiteral("another identifier");
        return false;
    }
    const int length = qFromBigEndian<quint16>(reply.constData() + 2);
    // Bytes beyond the stated length are not part of the hashed packet and would spoil the digest.
    QByteArray packet = reply.left(length);
    const QByteArray given = packet.mid(4, 16);
    // From here on the packet holds the request's authenticator, which the HMAC check at the end
    // needs as well.
    packet.replace(4, 16, requestAuthenticator);
    if (Md5(packet + secret) != given) {
        if (why)
            *why = QStringLiteral("wrong response authenticator");
        return false;
    }
    return CheckMessageAuthenticator(packet, secret, why);
}

bool CRadiusPacket::CheckRequest(const QByteArray& request, const QByteArray& secret,
                                 QString* why) {
    if (!Decode(request, why))
        return false;
    const int length = qFromBigEndian<quint16>(request.constData() + 2);
    QByteArray packet = request.left(length);
    const QByteArray given = packet.mid(4, 16);
    // A request has no earlier authenticator to build on, so its digests were taken over 16 zero
    // bytes.
    packet.replace(4, 16, QByteArray(16, '\0'));
    if (Md5(packet + secret) != given) {
        if (why)
            *why = QStringLiteral("wrong request authenticator");
        return false;
    }
    return CheckMessageAuthenticator(packet, secret, why);
}
