// The session file reader; a file it accepts must save and read back to the same table.
#include "FuzzInput.h"
#include "document/QuorviaDoc.h"

#include <QBuffer>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    QBuffer in(&bytes);
    in.open(QIODevice::ReadOnly);
    CQuorviaDoc doc;
    if (!doc.Serialize(in, false))
        return 0;
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    if (!doc.Serialize(out, true))
        std::abort();
    QByteArray saved = out.data();
    QBuffer again(&saved);
    again.open(QIODevice::ReadOnly);
    CQuorviaDoc copy;
    if (!copy.Serialize(again, false) || copy.m_csaUsername != doc.m_csaUsername ||
        copy.m_csaModem != doc.m_csaModem || copy.m_cuaElapsedHours != doc.m_cuaElapsedHours ||
        copy.m_strGroupName != doc.m_strGroupName)
        std::abort();
    return 0;
}
