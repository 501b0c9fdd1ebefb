#pragma once

#include "radius/RadiusPacket.h"

#include <QString>

#include <atomic>

// How a RADIUS exchange ended, and what the user is told.
struct CRadiusResult {
    enum class End {
        Answered,  // a reply that checks out came back (reply below)
        NoReply,   // every try timed out (or only replies that did not check out came)
        Cancelled, // the cancel flag was raised while waiting
        NotSent,   // refused before sending (bad address, missing attributes, socket error)
    };
    End end = End::NotSent;
    // The request did what was asked: Accounting-Response to an Accounting-Request,
    // Disconnect-ACK to a Disconnect-Request.
    bool ok = false;
    // The reply when answered.
    CRadiusPacket reply;
    // Error-Cause of a Disconnect-NAK (0 when none).
    quint32 errorCause = 0;
    // What happened, in words for the status line, the log or standard error.
    QString text;
};

// "host[:port]" split; the port is defaultPort when none is given. False when the port is not
// a number from 1 to 65535 or the host is empty.
bool SplitRadiusServer(const QString& server, int defaultPort, QString* host, int* port);

// A RADIUS client over UDP: sends one request to host:port and waits timeoutMs for the reply,
// then sends the same datagram again, retries times. The wait is cut into short slices so that
// a raised cancel flag ends it soon. Only a datagram from the server's address and port with
// the request's identifier and an authenticator (and Message-Authenticator, if present) that
// checks out is an answer; anything else is dropped and the wait goes on.
class CRadiusClient {
public:
    // The request's identifier and authenticator are chosen here (random identifier).
    static CRadiusResult Send(const CRadiusPacket& request, const QString& host, int port,
                              const QByteArray& secret, bool messageAuthenticator, int timeoutMs,
                              int retries, const std::atomic<bool>* cancel = nullptr);

    // The text when nothing that checks out came back.
    static QString NoReplyText(const QString& host, const QString& what);

    // The address a host text names (a dotted address as it is, else the first address the
    // resolver gives, IPv4 first). Null when it names none.
    static QHostAddress Resolve(const QString& host);
};
