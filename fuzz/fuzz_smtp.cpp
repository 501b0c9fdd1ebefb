// The check of a mail server's reply, for every step of the conversation.
#include "FuzzInput.h"
#include "hangup/SMTP.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // One reply is read into 2000 bytes at most.
    const QByteArray reply(reinterpret_cast<const char*>(data),
                           qsizetype(size < 2000 ? size : 2000));
    for (int kind = -1; kind <= 8; ++kind) {
        QString error;
        CSMTP::EvaluateReply(kind, reply, &error);
    }
    CSMTP::GetError(QString::fromLatin1(reply));
    return 0;
}
