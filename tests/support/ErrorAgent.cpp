#include "ErrorAgent.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <vector>

namespace {
// Reads a BER tag and length at pos; returns the offset of the contents, or 0 when malformed.
size_t contents(const std::vector<uint8_t>& b, size_t pos, size_t* len) {
    if (pos + 2 > b.size())
        return 0;
    size_t p = pos + 1;
    size_t n = b[p++];
    if (n & 0x80) {
        const size_t bytes = n & 0x7F;
        if (bytes == 0 || bytes > 3 || p + bytes > b.size())
            return 0;
        n = 0;
        for (size_t i = 0; i < bytes; ++i)
            n = (n << 8) | b[p++];
    }
    *len = n;
    return p;
}
} // namespace

CErrorAgent::CErrorAgent(int errorStatus, Flaw flaw) : m_status(errorStatus), m_flaw(flaw) {
    m_fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t l = sizeof a;
    ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &l);
    m_port = ntohs(a.sin_port);
    if (m_flaw == Flaw::OtherPort) {
        m_otherFd = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in o{};
        o.sin_family = AF_INET;
        o.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_otherFd, reinterpret_cast<sockaddr*>(&o), sizeof o);
    }
    m_thread = std::thread(&CErrorAgent::serve, this);
}

CErrorAgent::~CErrorAgent() {
    m_stop = true;
    m_thread.join();
    ::close(m_fd);
    if (m_otherFd >= 0)
        ::close(m_otherFd);
}

void CErrorAgent::serve() {
    while (!m_stop) {
        pollfd p{m_fd, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0)
            continue;
        std::vector<uint8_t> b(65536);
        sockaddr_in from{};
        socklen_t fl = sizeof from;
        const ssize_t n =
            ::recvfrom(m_fd, b.data(), b.size(), 0, reinterpret_cast<sockaddr*>(&from), &fl);
        if (n <= 0)
            continue;
        b.resize(size_t(n));
        ++m_requests;
        // message { version, community, pdu { request-id, error-status, error-index, ... } }
        size_t len = 0;
        size_t pos = contents(b, 0, &len); // the message
        if (!pos)
            continue;
        pos = contents(b, pos, &len) + len; // past the version
        pos = contents(b, pos, &len) + len; // past the community
        const size_t pduTag = pos;
        pos = contents(b, pos, &len); // into the PDU
        if (!pos)
            continue;
        if (m_flaw != Flaw::NotResponse)
            b[pduTag] = 0xA2;               // a response
        pos = contents(b, pos, &len) + len; // past the request id
        size_t at = contents(b, pos, &len); // the error status
        if (!at || len != 1)
            continue;
        b[at] = uint8_t(m_status);
        at = contents(b, at + 1, &len); // the error index
        if (!at || len != 1)
            continue;
        b[at] = m_flaw == Flaw::IndexTooLarge ? 0x7F : 1;
        if (m_flaw == Flaw::RenamedBinding) {
            // bindings { binding { name, value } ... }: the last sub-identifier of the first name
            size_t l = 0;
            size_t q = contents(b, at + 1, &l); // into the binding list
            q = q ? contents(b, q, &l) : 0;     // into the first binding
            const size_t name = q ? contents(b, q, &l) : 0;
            if (!name || l == 0)
                continue;
            b[name + l - 1] ^= 1;
        }
        const int fd = m_flaw == Flaw::OtherPort ? m_otherFd : m_fd;
        ::sendto(fd, b.data(), b.size(), 0, reinterpret_cast<sockaddr*>(&from), fl);
    }
}
