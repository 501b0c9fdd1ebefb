#pragma once

#include <QString>

#include <functional>

// The administrator password as the settings keep it: a salted, slow hash that cannot be
// turned back into the password, "pbkdf2-sha256$ITERATIONS$SALT$HASH" (salt and hash in
// base64), made with PBKDF2-HMAC-SHA256 over a random 16-byte salt.
namespace PasswordHash {
// Iterations of a new hash: one check costs about half a second here, which an operator
// does not mind at a prompt and which makes trying a word list against a copied settings
// file slow.
inline constexpr int kIterations = 200000;
QString Make(const QString& password, int iterations = kIterations);
// True when the password gives the stored hash; a text that is not such a hash matches
// nothing. The hashes are compared in constant time.
bool Matches(const QString& password, const QString& stored);
bool IsHash(const QString& stored);
} // namespace PasswordHash

// The administrator password of this installation, wherever it is kept: the hash
// ("PasswordHash"), or the scrambled text of older files ("MMS"), which a right answer
// replaces by its hash. A key the administrator's settings file fixes decides alone, so a
// user cannot put a password of their own beside it.
class CAdminPassword {
public:
    static bool IsSet();
    // True when the administrator's file fixes the password: it cannot be set here.
    static bool IsFixed();
    // Checks a typed password (with case). A right one kept in the old scrambled form is
    // rewritten as its hash, unless the administrator's file fixes it. With no password set,
    // only the empty text is right. Every wrong answer counts for the retry delay; a check
    // made before the delay has passed is refused without looking at the password.
    static bool Check(const QString& typed);
    // Stores the password's hash and removes any scrambled one; false (nothing changed)
    // when the password is fixed. An empty text removes the password.
    static bool Set(const QString& password);
};

// The growing wait after wrong passwords, for the whole process: 0.5 s after the first,
// doubling with each further one up to 8 s; a right answer starts again from nothing.
class CPasswordThrottle {
public:
    static constexpr qint64 kFirstDelayMs = 500;
    static constexpr qint64 kMaxDelayMs = 8000;
    // Counts a wrong answer; returns how long until the next may be given (ms).
    static qint64 Failed();
    static void Succeeded();
    // How long until the next answer may be given (ms); 0 now.
    static qint64 RemainingMs();
    static int Failures();
    // The clock the waits are measured on (ms, monotonic); tests give their own. An empty
    // function restores the real one. Resets the count.
    static void SetClock(std::function<qint64()> clock);
};
