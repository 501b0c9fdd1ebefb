#pragma once

#include <QString>

// How a unit is asked: SNMPv1 or SNMPv2c with a community, or SNMPv3 with a USM user. The
// passphrases are kept here only on their way to the session, never put in a text.
struct CSnmpCredentials {
    enum class Version { V1, V2c, V3 };
    enum class Level { NoAuthNoPriv, AuthNoPriv, AuthPriv };
    enum class Auth { MD5, SHA, SHA256, SHA512 };
    enum class Priv { DES, AES, AES256 };

    Version version = Version::V1;
    QString community; // SNMPv1 and SNMPv2c
    QString securityName;
    Level level = Level::NoAuthNoPriv;
    Auth auth = Auth::SHA;
    Priv priv = Priv::AES;
    QString authPassphrase, privPassphrase;
    QString context;

    // A unit asked with a community alone (SNMPv1 unless said otherwise).
    static CSnmpCredentials Community(const QString& community, Version v = Version::V1) {
        CSnmpCredentials c;
        c.version = v;
        c.community = community;
        return c;
    }

    bool isV3() const { return version == Version::V3; }
    // Walks ask with GetBulk by default for the versions that have it.
    bool hasBulk() const { return version != Version::V1; }

    // The texts of the command line and the files: "1" "2c" "3"; "noAuthNoPriv" ...; "SHA"
    // "SHA-256" "SHA-512" "MD5"; "AES" "AES-256" "DES". Parsing ignores case; false for any
    // other text.
    static bool ParseVersion(const QString& text, Version* out);
    static bool ParseLevel(const QString& text, Level* out);
    static bool ParseAuth(const QString& text, Auth* out);
    static bool ParsePriv(const QString& text, Priv* out);
    static QString VersionText(Version v);
    static QString LevelText(Level l);
    static QString AuthText(Auth a);
    static QString PrivText(Priv p);

    // "SNMPv1", "SNMPv2c", "SNMPv3 authPriv": what a unit is asked with, without a secret.
    QString describe() const;
};
