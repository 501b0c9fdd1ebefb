#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <memory>

class QTcpSocket;

// Our own minimal mail client: HELO, MAIL, RCPT, DATA, end of data and QUIT to one server,
// with no extensions and no authentication. The caller drives the conversation step by step;
// each step sends one command line and, where the server answers, checks the reply code.
// One object per message; it blocks the calling thread, and every connect and every wait for
// a reply ends after a time-out ("Mail" settings "ConnectTimeout" and "ReplyTimeout").
class CSMTP {
public:
    CSMTP();
    ~CSMTP();
    CSMTP(const CSMTP&) = delete;
    CSMTP& operator=(const CSMTP&) = delete;

    // Opens the connection to host ("name[:port]" or "address[:port]", port 25 by default),
    // waits for the greeting, sends HELO with heloName and waits for its reply.
    int Connect(const QString& host, const QString& heloName);
    int Connect() { return Connect(m_strHost, m_strFrom); }
    int Mail(const QString& from);
    int Mail() { return Mail(m_strFrom); }
    // Adds one recipient; called once per recipient.
    int SetTo(const QString& to);

    // DATA and the header lines (Date, From, To and Message-ID, then the four of the Parts'
    // messages), then an empty line and one empty body line; the body follows through BodyData
    // and ends with SendEndData.
    int ExtendedDataHeaders(const QString& subject, const QString& mailer, const QString& sender,
                            const QString& replyTo);
    // Body text as it is, line ends included; only a "." at the start of the text or after a
    // line feed is doubled. Sends nothing while no message is open (DATA was refused).
    int BodyData(const QString& text);
    // Ends the message and waits for the server to take it: 1 on its 250, 0 (with the
    // reason in the error) when it refused it, went away or did not answer in time.
    int SendEndData();
    // A whole message: DATA, the header lines as above, then every line of the template file
    // with its first "%time%" and first "%date%" filled in, then the end of data, whose answer
    // it waits for as SendEndData does.
    int ExtendData(const QString& subject, const QString& templatePath, const QString& mailer,
                   const QString& sender, const QString& replyTo);
    // Sends QUIT without waiting for the answer; the connection closes with the object.
    int Disconnect();

    // Receives one reply and checks its code against the one expected for the step kind
    // (0 greeting, 1 HELO, 2 MAIL, 3 RCPT, 4 and 7 DATA, 5 end of data, 6 QUIT).
    int CheckResponse(int kind);
    // The check of one reply received whole: 1 when its code is the one the step expects,
    // else 0 with the reply's description in error.
    static int EvaluateReply(int kind, const QByteArray& reply, QString* error);

    QString GetErrorMessage() const { return m_strError; }
    // The description of a reply, chosen by the code it begins with.
    static QString GetError(const QString& reply);
    // Local time as "%I:%M:%S %p;%a %b %d %Y".
    static QString GetTime();
    // A Date header's value: "Wed, 16 Dec 2026 09:20:07 +0100", English names whatever the
    // locale, the zone as a number.
    static QString DateHeader(const QDateTime& time);
    // A Message-ID of its own for every call: "<time.random@domain>", the domain being the
    // given name when it is a valid domain, else this machine's name, else "localhost".
    static QString MessageId(const QString& domain);

    void SetHost(const QString& name) { m_strHost = name; }
    void SetFrom(const QString& address) { m_strFrom = address; }
    const QStringList& Recipients() const { return m_csaRecipients; }

    // Time-outs in milliseconds; values below 1 keep the current ones.
    void SetTimeouts(int connectMs, int replyMs);

    // Error texts of our own beside the reply descriptions.
    static const char* const kCannotConnect; // "Server cannot be connected"
    static const char* const kNoAnswer;      // a wait ended after the time-out
    static const char* const kClosed;        // the server closed the connection

private:
    // Sends prefix + argument + suffix as one line of at most lineMax bytes, CR LF included;
    // the argument is cut at its first CR or LF and shortened to fit.
    void sendCommand(const char* prefix, const QString& argument, const char* suffix,
                     int lineMax = 256);
    void sendRaw(const QByteArray& bytes);
    bool connected() const;
    void sendHeaders(const QString& subject, const QString& mailer, const QString& sender,
                     const QString& replyTo);

    QString m_strError;
    QStringList m_csaRecipients;
    QStringList m_csaMessageTo; // recipients of the message under way (since the last Mail)
    QString m_strHeloName;
    QString m_strFrom;
    QString m_strHost;
    std::unique_ptr<QTcpSocket> m_socket;
    int m_nConnectTimeout = 10000;
    int m_nReplyTimeout = 30000;
    bool m_bInData = false; // DATA accepted and the end of data not yet sent
};
