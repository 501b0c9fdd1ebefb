/*
 * Turns the protocol version, security level, authentication and privacy choices of a unit's
 * credentials into text and back. Each choice has one constant table of name and value pairs that
 * serves both directions, so what is written can be read again. Parsing scans a table by name and
 * formatting scans the same table by value, and both stop at the first match, which makes the
 * order of the entries matter.
 */
#include "snmp/SnmpCredentials.h"

#include <array>
#include <utility>

namespace {

// Leaves *out untouched when nothing matches, so a value the caller put there beforehand survives
// a failed parse. Spaces around the text are ignored: " sha-1 " gives Auth::SHA.
template <typename E, size_t N>
bool parseOne(const std::array<std::pair<const char*, E>, N>& names, const QString& text, E* out) {
    for (const auto& [name, value] : names)
        if (text.trimmed().compare(QLatin1String(name), Qt::CaseInsensitive) == 0) {
            *out = value;
            return true;
        }
    return false;
}

// Aliases must stand after the preferred name, as the first entry with the value wins: V2c gives
// "2c", not "v2c".
template <typename E, size_t N>
QString textOf(const std::array<std::pair<const char*, E>, N>& names, E value) {
    for (const auto& [name, v] : names)
        if (v == value)
            return QString::fromLatin1(name);
    // Reached only for a value the table lacks; a new enumerator needs an entry to be written or
    // parsed.
    return QString();
}

using C = CSnmpCredentials;
// The first name of each value is the one written; the others are read as well.
const std::array<std::pair<const char*, C::Version>, 5> kVersions{{{"1", C::Version::V1},
                                                                   {"2c", C::Version::V2c},
                                                                   {"3", C::Version::V3},
                                                                   {"v1", C::Version::V1},
                                                                   {"v2c", C::Version::V2c}}};
const std::array<std::pair<const char*, C::Level>, 3> kLevels{
    {{"noAuthNoPriv", C::Level::NoAuthNoPriv},
     {"authNoPriv", C::Level::AuthNoPriv},
     {"authPriv", C::Level::AuthPriv}}};
// "SHA1" and "SHA-1" come back as "SHA" once parsed and written again.
const std::array<std::pair<const char*, C::Auth>, 6> kAuths{{{"SHA", C::Auth::SHA},
                                                             {"SHA-256", C::Auth::SHA256},
                                                             {"SHA-512", C::Auth::SHA512},
                                                             {"MD5", C::Auth::MD5},
                                                             {"SHA1", C::Auth::SHA},
                                                             {"SHA-1", C::Auth::SHA}}};
const std::array<std::pair<const char*, C::Priv>, 4> kPrivs{{{"AES", C::Priv::AES},
                                                             {"AES-256", C::Priv::AES256},
                                                             {"DES", C::Priv::DES},
                                                             {"AES-128", C::Priv::AES}}};

} // namespace

bool CSnmpCredentials::ParseVersion(const QString& text, Version* out) {
    return parseOne(kVersions, text, out);
}
bool CSnmpCredentials::ParseLevel(const QString& text, Level* out) {
    return parseOne(kLevels, text, out);
}
bool CSnmpCredentials::ParseAuth(const QString& text, Auth* out) {
    return parseOne(kAuths, text, out);
}
bool CSnmpCredentials::ParsePriv(const QString& text, Priv* out) {
    return parseOne(kPrivs, text, out);
}
QString CSnmpCredentials::VersionText(Version v) {
    return textOf(kVersions, v);
}
QString CSnmpCredentials::LevelText(Level l) {
    return textOf(kLevels, l);
}
QString CSnmpCredentials::AuthText(Auth a) {
    return textOf(kAuths, a);
}
QString CSnmpCredentials::PrivText(Priv p) {
    return textOf(kPrivs, p);
}

// Only SNMPv3 adds its level; the community and user name stay out too.
QString CSnmpCredentials::describe() const {
    switch (version) {
    case Version::V1:
        return QStringLiteral("SNMPv1");
    case Version::V2c:
        return QStringLiteral("SNMPv2c");
    case Version::V3:
        return QStringLiteral("SNMPv3 ") + LevelText(level);
    }
    return QString();
}
