// The tests of what a PortMaster console sends back, for every kind of wait.
#include "FuzzInput.h"
#include "hangup/Telnet.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A wait receives at most 1000 bytes.
    const QByteArray bytes(reinterpret_cast<const char*>(data),
                           qsizetype(size < 1000 ? size : 1000));
    for (int kind = 0; kind <= 4; ++kind) {
        QString response, message;
        CTelnet::EvaluateReply(kind, bytes, &response, &message);
    }
    return 0;
}
