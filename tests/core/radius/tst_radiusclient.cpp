// RADIUS packets and the client: requests signed the accounting way (with and without a
// Message-Authenticator), datagrams that are no packet, and the client's rule that only a reply
// from the server's address and port, with the request's identifier and authenticators that
// check out, is an answer. The peer is a UDP socket of the test on loopback that answers as
// the test says.
#include "radius/DynAuth.h"
#include "radius/RadiusClient.h"
#include "radius/RadiusPacket.h"

#include <QUdpSocket>
#include <QtEndian>
#include <QtTest>

#include <thread>

namespace {

const QByteArray kSecret = "s3cret";

CRadiusPacket disconnectFor(const QString& sessionId) {
    CRadiusPacket p;
    p.code = RadiusCode::DisconnectRequest;
    p.addText(RadiusAttr::UserName, "alice");
    p.addText(RadiusAttr::AcctSessionId, sessionId);
    p.addAddress(RadiusAttr::FramedIpAddress, "10.64.0.11");
    return p;
}

// A request as a NAS received it, and where from.
struct Received {
    QByteArray datagram;
    QHostAddress from;
    quint16 port = 0;
};

Received receive(QUdpSocket& socket) {
    Received r;
    if (!socket.hasPendingDatagrams() && !socket.waitForReadyRead(10000))
        return r;
    r.datagram.resize(int(socket.pendingDatagramSize()));
    socket.readDatagram(r.datagram.data(), r.datagram.size(), &r.from, &r.port);
    return r;
}

// The reply a NAS would send to a request.
QByteArray replyTo(const QByteArray& request, quint8 code, const QByteArray& secret,
                   bool messageAuthenticator = true) {
    CRadiusPacket reply;
    reply.code = code;
    reply.identifier = quint8(request.at(1));
    return reply.encodeResponse(request.mid(4, 16), secret, messageAuthenticator);
}

// Sends request through the client on a thread of its own while the test plays the NAS.
class CClientRun {
public:
    CClientRun(const CRadiusPacket& request, quint16 port, int timeoutMs, int retries)
        : m_thread([=, this] {
              m_result = CRadiusClient::Send(request, "127.0.0.1", port, kSecret, true, timeoutMs,
                                             retries, &cancel);
          }) {}
    ~CClientRun() { join(); }
    const CRadiusResult& result() {
        join();
        return m_result;
    }
    std::atomic<bool> cancel{false};

private:
    void join() {
        if (m_thread.joinable())
            m_thread.join();
    }
    CRadiusResult m_result;
    std::thread m_thread;
};

} // namespace

class TestRadiusClient : public QObject {
    Q_OBJECT
    QUdpSocket m_nas, m_elsewhere;

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(m_nas.bind(QHostAddress::LocalHost, 0));
        QVERIFY(m_elsewhere.bind(QHostAddress::LocalHost, 0));
    }
    void init() {
        while (m_nas.hasPendingDatagrams())
            receive(m_nas);
    }

    // A request signed with a secret checks out with that secret only, and a change to any of
    // its bytes is found, with or without a Message-Authenticator.
    void requestSigning_data() {
        QTest::addColumn<bool>("messageAuthenticator");
        QTest::newRow("accounting authenticator only") << false;
        QTest::newRow("with Message-Authenticator") << true;
    }
    void requestSigning() {
        QFETCH(bool, messageAuthenticator);
        CRadiusPacket p = disconnectFor("5f1a0c3e9b2d4701");
        p.identifier = 77;
        const QByteArray bytes = p.encodeRequest(kSecret, messageAuthenticator);
        QString why;
        QVERIFY2(CRadiusPacket::CheckRequest(bytes, kSecret, &why), qPrintable(why));
        QVERIFY(!CRadiusPacket::CheckRequest(bytes, "other", &why));

        const std::optional<CRadiusPacket> back = CRadiusPacket::Decode(bytes);
        QVERIFY(back);
        QCOMPARE(back->code, quint8(RadiusCode::DisconnectRequest));
        QCOMPARE(back->identifier, quint8(77));
        QCOMPARE(back->text(RadiusAttr::AcctSessionId), QString("5f1a0c3e9b2d4701"));
        QCOMPARE(back->integer(RadiusAttr::FramedIpAddress), std::optional<quint32>(0x0A40000B));
        QCOMPARE(back->has(RadiusAttr::MessageAuthenticator), messageAuthenticator);
        if (messageAuthenticator)
            QCOMPARE(back->value(RadiusAttr::MessageAuthenticator).size(), 16);

        // Every byte counts: the header, the attributes, the Message-Authenticator.
        for (int at : {1, 10, 25, int(bytes.size()) - 1}) {
            QByteArray changed = bytes;
            changed[at] = char(changed.at(at) ^ 0x01);
            QVERIFY2(!CRadiusPacket::CheckRequest(changed, kSecret),
                     qPrintable(QString::number(at)));
        }
    }

    void datagramsThatAreNoPacket_data() {
        QTest::addColumn<QByteArray>("datagram");
        QTest::addColumn<bool>("packet");
        const auto header = [](int length) {
            QByteArray h(20, '\0');
            h[0] = char(RadiusCode::DisconnectAck);
            qToBigEndian<quint16>(quint16(length), h.data() + 2);
            return h;
        };
        QTest::newRow("header alone") << header(20) << true;
        QTest::newRow("padding after the length is dropped") << header(20) + "xyz" << true;
        QTest::newRow("shorter than a header") << header(20).left(19) << false;
        QTest::newRow("length beyond the datagram") << header(24) + "\x01\x03" << false;
        QTest::newRow("length below a header") << header(19) << false;
        QTest::newRow("attribute of length 0") << header(22) + QByteArray("\x01\x00", 2) << false;
        QTest::newRow("attribute past the length") << header(23) + "\x01\x04x" << false;
        QTest::newRow("attribute cut short") << header(21) + "\x01" << false;
    }
    void datagramsThatAreNoPacket() {
        QFETCH(QByteArray, datagram);
        QFETCH(bool, packet);
        QCOMPARE(bool(CRadiusPacket::Decode(datagram)), packet);
    }

    // Each forged or stray datagram is dropped and the wait goes on: the genuine reply sent
    // after it is the answer (were the forgery taken, the answer would be its NAK).
    void onlyTheGenuineReplyIsAnAnswer_data() {
        QTest::addColumn<QString>("forgery");
        for (const char* f : {"wrong response authenticator", "another identifier",
                              "from another port", "signed with another secret",
                              "wrong Message-Authenticator", "truncated", "the request echoed"})
            QTest::newRow(f) << QString(f);
    }
    void onlyTheGenuineReplyIsAnAnswer() {
        QFETCH(QString, forgery);
        CClientRun run(disconnectFor("s-1"), m_nas.localPort(), 10000, 0);
        const Received request = receive(m_nas);
        QVERIFY(!request.datagram.isEmpty());
        QVERIFY(CRadiusPacket::CheckRequest(request.datagram, kSecret));

        QByteArray forged = replyTo(request.datagram, RadiusCode::DisconnectNak, kSecret);
        QUdpSocket* from = &m_nas;
        if (forgery == "wrong response authenticator") {
            forged[7] = char(forged.at(7) ^ 0x40);
        } else if (forgery == "another identifier") {
            QByteArray other = request.datagram;
            other[1] = char(quint8(other.at(1)) + 1);
            forged = replyTo(other, RadiusCode::DisconnectNak, kSecret);
        } else if (forgery == "from another port") {
            from = &m_elsewhere;
        } else if (forgery == "signed with another secret") {
            forged = replyTo(request.datagram, RadiusCode::DisconnectNak, "guess");
        } else if (forgery == "wrong Message-Authenticator") {
            // Its only attribute: the value at 22 changed, the response authenticator made
            // anew over the change, so only the Message-Authenticator is wrong.
            forged[22] = char(forged.at(22) ^ 0x01);
            forged.replace(4, 16, request.datagram.mid(4, 16));
            forged.replace(4, 16,
                           QCryptographicHash::hash(forged + kSecret, QCryptographicHash::Md5));
        } else if (forgery == "truncated") {
            forged.chop(3);
        } else if (forgery == "the request echoed") {
            forged = request.datagram;
        }
        QVERIFY(from->writeDatagram(forged, request.from, request.port) == forged.size());
        const QByteArray genuine = replyTo(request.datagram, RadiusCode::DisconnectAck, kSecret);
        QVERIFY(m_nas.writeDatagram(genuine, request.from, request.port) == genuine.size());

        const CRadiusResult& result = run.result();
        QCOMPARE(int(result.end), int(CRadiusResult::End::Answered));
        QCOMPARE(result.reply.code, quint8(RadiusCode::DisconnectAck));
    }

    // No genuine reply: the same datagram goes out once more per retry, then the client
    // gives up with the text that says what to check.
    void noReplyAfterTheRetries() {
        CClientRun run(disconnectFor("s-2"), m_nas.localPort(), 200, 2);
        QList<QByteArray> sent;
        for (int i = 0; i < 3; ++i) {
            const Received r = receive(m_nas);
            QVERIFY(!r.datagram.isEmpty());
            sent << r.datagram;
            // A reply that does not check out changes nothing.
            m_nas.writeDatagram(replyTo(r.datagram, RadiusCode::DisconnectAck, "guess"), r.from,
                                r.port);
        }
        const CRadiusResult& result = run.result();
        QCOMPARE(int(result.end), int(CRadiusResult::End::NoReply));
        QCOMPARE(sent.at(1), sent.at(0));
        QCOMPARE(sent.at(2), sent.at(0));
        QCOMPARE(result.text, QString("No reply from 127.0.0.1: check the secret and that the "
                                      "server accepts requests from this address"));
        QVERIFY(!m_nas.hasPendingDatagrams());
    }

    // The stop flag ends a long wait.
    void cancelEndsTheWait() {
        CClientRun run(disconnectFor("s-3"), m_nas.localPort(), 600000, 5);
        QVERIFY(!receive(m_nas).datagram.isEmpty());
        run.cancel = true;
        QCOMPARE(int(run.result().end), int(CRadiusResult::End::Cancelled));
    }

    // What names one session: never the user name alone, which would end all of the user's
    // sessions; nothing is sent then.
    void disconnectRequestNamesOneSession_data() {
        QTest::addColumn<QStringList>("attributes");
        QTest::addColumn<QString>("sessionId");
        QTest::addColumn<QString>("framedIp");
        QTest::addColumn<QList<int>>("sent"); // attribute types, in order; empty: refused
        const QStringList all = CRadiusUnit::DefaultAttributes();
        using A = QList<int>;
        QTest::newRow("all four") << all << "s-9"
                                  << "10.64.0.11"
                                  << A{RadiusAttr::UserName, RadiusAttr::AcctSessionId,
                                       RadiusAttr::FramedIpAddress, RadiusAttr::NasIpAddress};
        QTest::newRow("session id alone") << QStringList{"Acct-Session-Id"} << "s-9"
                                          << "" << A{RadiusAttr::AcctSessionId};
        QTest::newRow("user and address, no session id")
            << all << ""
            << "10.64.0.11"
            << A{RadiusAttr::UserName, RadiusAttr::FramedIpAddress, RadiusAttr::NasIpAddress};
        QTest::newRow("user name alone chosen") << QStringList{"User-Name"} << "s-9"
                                                << "10.64.0.11" << A{};
        QTest::newRow("user and NAS only") << QStringList{"User-Name", "NAS-IP-Address"} << "s-9"
                                           << "10.64.0.11" << A{};
        QTest::newRow("session id and address unknown") << all << ""
                                                        << "N/A" << A{};
        QTest::newRow("nothing chosen") << QStringList{} << "s-9"
                                        << "10.64.0.11" << A{};
        // Units list a session without an address as 0.0.0.0, which names no session.
        QTest::newRow("address listed as 0.0.0.0, no session id") << all << ""
                                                                  << "000.000.000.000" << A{};
        QTest::newRow("address listed as 0.0.0.0, session id")
            << all << "s-9"
            << "0.0.0.0"
            << A{RadiusAttr::UserName, RadiusAttr::AcctSessionId, RadiusAttr::NasIpAddress};
    }
    void disconnectRequestNamesOneSession() {
        QFETCH(QStringList, attributes);
        QFETCH(QString, sessionId);
        QFETCH(QString, framedIp);
        QFETCH(QList<int>, sent);
        CRadiusUnit unit;
        unit.disconnect = true;
        unit.port = m_nas.localPort();
        unit.secret = QString::fromLatin1(kSecret);
        unit.attributes = attributes;
        const CDynAuthSession session{"alice", sessionId, framedIp, "10.0.0.8"};
        if (sent.isEmpty()) {
            const CRadiusResult result = CDynAuth::Disconnect(session, "127.0.0.1", unit, 200, 0);
            QCOMPARE(int(result.end), int(CRadiusResult::End::NotSent));
            QVERIFY2(result.text.startsWith("Disconnect-Request not sent: nothing but the user "
                                            "name would name the session"),
                     qPrintable(result.text));
            // A datagram to a loopback socket is there once the send returns.
            QVERIFY(!m_nas.hasPendingDatagrams());
            return;
        }
        CRadiusPacket packet;
        QString why;
        QVERIFY2(CDynAuth::BuildRequest(session, unit, &packet, &why), qPrintable(why));
        QList<int> types;
        for (const CRadiusPacket::Attribute& a : packet.attributes)
            types << a.type;
        QCOMPARE(types, sent);
    }

    // A listed row as the request names it: the Session text is the accounting session id on
    // accel-ppp only, addresses as units list them (zero-padded) are read in decimal, and the
    // NAS-IP-Address is the unit's own or else the address it is asked at.
    void rowSession_data() {
        QTest::addColumn<int>("make");
        QTest::addColumn<QString>("ip");
        QTest::addColumn<QString>("nasIp"); // the unit's
        QTest::addColumn<QString>("sessionId");
        QTest::addColumn<QString>("framedIp");
        QTest::addColumn<QString>("sentNasIp");
        QTest::newRow("accel-ppp, padded address") << int(MakeAccelPpp) << "010.064.000.011"
                                                   << ""
                                                   << "5f1a0c3e"
                                                   << "10.64.0.11"
                                                   << "127.0.0.1";
        QTest::newRow("another make's session number is no session id")
            << int(MakePatton) << "10.64.0.11"
            << ""
            << ""
            << "10.64.0.11"
            << "127.0.0.1";
        QTest::newRow("no address listed, the unit's NAS-IP") << int(MakeAccelPpp) << "N/A"
                                                              << "10.0.0.8"
                                                              << "5f1a0c3e"
                                                              << ""
                                                              << "10.0.0.8";
        QTest::newRow("address past 255") << int(MakeAccelPpp) << "10.64.0.256"
                                          << ""
                                          << "5f1a0c3e"
                                          << ""
                                          << "127.0.0.1";
    }
    void rowSession() {
        QFETCH(int, make);
        QFETCH(QString, ip);
        QFETCH(QString, nasIp);
        CRadiusUnit unit;
        unit.nasIp = nasIp;
        const CDynAuthSession s = CDynAuth::RowSession(UnitMake(make), " alice ", "5f1a0c3e", ip,
                                                       "127.0.0.1:16100", unit);
        QCOMPARE(s.user, QString("alice"));
        QTEST(s.acctSessionId, "sessionId");
        QTEST(s.framedIp, "framedIp");
        QTEST(s.nasIp, "sentNasIp");
    }

    void errorCauseInWords_data() {
        QTest::addColumn<quint32>("cause");
        QTest::addColumn<QString>("text");
        QTest::newRow("503") << 503u << "Session Context Not Found (503)";
        QTest::newRow("402") << 402u << "Missing Attribute (402)";
        QTest::newRow("201") << 201u << "Residual Session Context Removed (201)";
        QTest::newRow("508") << 508u << "Multiple Session Selection Unsupported (508)";
        QTest::newRow("unknown") << 999u << "Error-Cause 999";
    }
    void errorCauseInWords() {
        QFETCH(quint32, cause);
        QFETCH(QString, text);
        QCOMPARE(CDynAuth::ErrorCauseText(cause), text);
    }

    void serverText_data() {
        QTest::addColumn<QString>("server");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::newRow("host alone") << "radius.example" << true << "radius.example" << 1813;
        QTest::newRow("host and port") << "127.0.0.1:18121" << true << "127.0.0.1" << 18121;
        QTest::newRow("IPv6 in brackets") << "[::1]:1700" << true << "::1" << 1700;
        QTest::newRow("IPv6 bare") << "fe80::1" << true << "fe80::1" << 1813;
        QTest::newRow("port 0") << "h:0" << false << "" << 0;
        QTest::newRow("port not a number") << "h:radius" << false << "" << 0;
        QTest::newRow("empty") << "  " << false << "" << 0;
    }
    void serverText() {
        QFETCH(QString, server);
        QFETCH(bool, ok);
        QString host;
        int port = 0;
        QCOMPARE(SplitRadiusServer(server, 1813, &host, &port), ok);
        if (ok) {
            QTEST(host, "host");
            QTEST(port, "port");
        }
    }
};

QTEST_GUILESS_MAIN(TestRadiusClient)
#include "tst_radiusclient.moc"
