#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QString>

#include <optional>

// RADIUS packet codes the program sends and the answers it waits for.
namespace RadiusCode {
enum : quint8 {
    AccountingRequest = 4,
    AccountingResponse = 5,
    DisconnectRequest = 40,
    DisconnectAck = 41,
    DisconnectNak = 42,
};
}

// The attributes the program writes or reads.
namespace RadiusAttr {
enum : quint8 {
    UserName = 1,
    NasIpAddress = 4,
    NasPort = 5,
    FramedIpAddress = 8,
    AcctStatusType = 40,
    AcctSessionId = 44,
    AcctTerminateCause = 49,
    EventTimestamp = 55,
    MessageAuthenticator = 80,
    NasPortId = 87,
    ErrorCause = 101,
};
}

// An IPv4 address in dotted decimal, as units list them ("010.064.000.011" too: each part is
// read in decimal, never as octal). Nothing when the text is not four parts of 0 to 255.
std::optional<quint32> RadiusIPv4(const QString& text);
// The same address written plainly ("10.64.0.11"); empty when it is none.
QString RadiusIPv4Text(const QString& text);

// Acct-Status-Type and Acct-Terminate-Cause values used here.
enum : quint32 { AcctStatusStop = 2, AcctTerminateLostService = 3 };

// One RADIUS packet: code, identifier, the 16-byte authenticator and the attributes in the
// order they are written. Requests are signed the accounting way (the request authenticator
// is an MD5 over the packet with 16 zero bytes in its place, then the secret), which is also
// how a Disconnect-Request is signed; a Message-Authenticator, when asked for, is the
// HMAC-MD5 of the packet with a zero request authenticator and a zero signature.
class CRadiusPacket {
public:
    struct Attribute {
        quint8 type = 0;
        QByteArray value;
        bool operator==(const Attribute&) const = default;
    };

    quint8 code = 0;
    quint8 identifier = 0;
    QByteArray authenticator = QByteArray(16, '\0');
    QList<Attribute> attributes;

    // Attribute writers; a value longer than 253 bytes is cut there.
    void add(quint8 type, const QByteArray& value);
    void addText(quint8 type, const QString& text) { add(type, text.toUtf8()); }
    void addInteger(quint8 type, quint32 value);
    // An IPv4 address (RadiusIPv4); false (nothing added) when the text is not one.
    bool addAddress(quint8 type, const QString& address);

    // Attribute readers: the first of that type.
    bool has(quint8 type) const;
    QByteArray value(quint8 type) const;
    QString text(quint8 type) const { return QString::fromUtf8(value(type)); }
    std::optional<quint32> integer(quint8 type) const;
    // Every value of a type, in order (a request may carry an attribute twice).
    QList<QByteArray> values(quint8 type) const;

    // The packet as sent: a request signed with the secret (see above). With
    // messageAuthenticator a Message-Authenticator is added when the packet has none.
    // The authenticator field of this object is left as it was.
    QByteArray encodeRequest(const QByteArray& secret, bool messageAuthenticator) const;
    // A reply to a request with the given request authenticator: its Message-Authenticator (when
    // asked for) is computed over the reply carrying the request authenticator, then the
    // response authenticator over the whole reply and the secret. Used by test peers and to
    // check what comes back.
    QByteArray encodeResponse(const QByteArray& requestAuthenticator, const QByteArray& secret,
                              bool messageAuthenticator) const;

    // A datagram read as a packet: its length field within the datagram (bytes after it are
    // padding and dropped), at least 20 bytes, attributes that fill it exactly.
    static std::optional<CRadiusPacket> Decode(const QByteArray& datagram, QString* why = nullptr);

    // Whether a datagram is a valid answer to the request: the identifier matches, the
    // response authenticator checks out with the secret, and so does a Message-Authenticator
    // when the reply has one. why says what did not.
    static bool CheckResponse(const QByteArray& reply, quint8 identifier,
                              const QByteArray& requestAuthenticator, const QByteArray& secret,
                              QString* why = nullptr);
    // Whether a datagram is a request signed the accounting way with the secret (and its
    // Message-Authenticator, if any, checks out). For peers that receive our requests.
    static bool CheckRequest(const QByteArray& request, const QByteArray& secret,
                             QString* why = nullptr);

private:
    QByteArray encodeWith(const QByteArray& authenticator, bool messageAuthenticator) const;
};
