/*
 * Checks, stores and throttles the administrator password. Check first asks the throttle, then
 * takes the credential chosen by current(), compares the typed text with a PBKDF2 hash or the
 * older scrambled form, and reports the outcome back to the throttle. A right answer to an unfixed
 * scrambled credential also goes through Set, which moves it to a hash. The throttle's state is a
 * single object for the whole process, guarded by its own mutex, while the credential is read from
 * the settings store each time current() runs.
 */
#include "app/PasswordHash.h"

#include "app/PasswordScramble.h"
#include "app/SettingsStore.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QMutex>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QStringList>

#include <algorithm>

namespace {

constexpr char kScheme[] = "pbkdf2-sha256";
constexpr int kSaltBytes = 16;
constexpr int kHashBytes = 32;
// Stored hashes with more iterations than this are refused rather than run for minutes.
constexpr int kMaxIterations = 10000000;

QByteArray derive(const QString& password, const QByteArray& salt, int iterations) {
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(), salt,
                                              iterations, kHashBytes);
}

// Equal lengths are compared byte by byte without stopping at the first difference.
bool sameBytes(const QByteArray& a, const QByteArray& b) {
    if (a.size() != b.size())
        return false;
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a.at(i) ^ b.at(i));
    return diff == 0;
}

struct Parsed {
    int iterations = 0;
    QByteArray salt, hash;
};

bool parse(const QString& stored, Parsed* out) {
    // Base64 text contains no '$', so a well-formed value splits into exactly four parts.
    const QStringList parts = stored.trimmed().split('$');
    if (parts.size() != 4 || parts.at(0) != QLatin1String(kScheme))
        return false;
    bool ok = false;
    out->iterations = parts.at(1).toInt(&ok);
    if (!ok || out->iterations < 1 || out->iterations > kMaxIterations)
        return false;
    const auto decode = [](const QString& text, QByteArray* bytes) {
        // Decoding is strict: one bad character fails the parse, and so does an empty salt or
        // hash.
        const auto r = QByteArray::fromBase64Encoding(text.toLatin1(),
                                                      QByteArray::AbortOnBase64DecodingErrors);
        *bytes = r.decoded;
        return bool(r) && !bytes->isEmpty();
    };
    return decode(parts.at(2), &out->salt) && decode(parts.at(3), &out->hash);
}

struct Throttle {
    QMutex lock;
    std::function<qint64()> clock;
    int failures = 0;
    qint64 nextAllowed = 0;
    bool started = false;
    QElapsedTimer real;

    // Call with the lock held, since it changes started and real. Milliseconds count from the
    // first call unless a clock was supplied; that clock runs under the same lock, so it must not
    // call back into CPasswordThrottle.
    qint64 now() {
        if (clock)
            return clock();
        if (!started) {
            real.start();
            started = true;
        }
        return real.elapsed();
    }
};

Throttle& throttle() {
    static Throttle t;
    return t;
}

enum class Kind { None, Hash, Scrambled };
struct Credential {
    Kind kind = Kind::None;
    QString value;
    bool fixed = false;
};

// A fixed key decides alone; otherwise the hash, else the scrambled text of older files.
Credential current() {
    // With the scrambled key fixed and a user's own unfixed hash present, the hash is passed over
    // and the scrambled text decides. When no fixed key holds text, the result is None with fixed
    // set, so Set still refuses to add a password.
    const bool hashFixed = IsFixed(Setting::PasswordHash);
    const bool oldFixed = IsFixed(Setting::MMS);
    const QString hash = Stored(Setting::PasswordHash);
    const QString old = Stored(Setting::MMS);
    if (hashFixed || oldFixed) {
        if (hashFixed && !hash.isEmpty())
            return {Kind::Hash, hash, true};
        if (oldFixed && !old.isEmpty())
            return {Kind::Scrambled, old, true};
        return {Kind::None, {}, true};
    }
    if (!hash.isEmpty())
        return {Kind::Hash, hash, false};
    if (!old.isEmpty())
        return {Kind::Scrambled, old, false};
    return {};
}

} // namespace

namespace PasswordHash {

QString Make(const QString& password, int iterations) {
    QByteArray salt(kSaltBytes, Qt::Uninitialized);
    // The array starts uninitialised, so it must be filled before derive reads it. A new salt per
    // call makes equal passwords give different stored texts.
    QRandomGenerator::system()->generate(salt.begin(), salt.end());
    return QStringLiteral("%1$%2$%3$%4")
        .arg(QLatin1String(kScheme))
        .arg(iterations)
        .arg(QString::fromLatin1(salt.toBase64()),
             QString::fromLatin1(derive(password, salt, iterations).toBase64()));
}

bool IsHash(const QString& stored) {
    Parsed p;
    return parse(stored, &p);
}

bool Matches(const QString& password, const QString& stored) {
    Parsed p;
    if (!parse(stored, &p))
        return false;
    // Salt and iteration count come from the stored text, so hashes made with another count still
    // match. derive gives 32 bytes; a stored hash of another length never matches.
    return sameBytes(derive(password, p.salt, p.iterations), p.hash);
}

} // namespace PasswordHash

bool CAdminPassword::IsSet() {
    return current().kind != Kind::None;
}

bool CAdminPassword::IsFixed() {
    return current().fixed;
}

bool CAdminPassword::Check(const QString& typed) {
    // A refused early try returns before Failed(), so it neither counts nor lengthens the wait.
    if (CPasswordThrottle::RemainingMs() > 0)
        return false;
    const Credential c = current();
    bool right = false;
    switch (c.kind) {
    case Kind::None:
        right = typed.isEmpty();
        break;
    case Kind::Hash:
        right = PasswordHash::Matches(typed, c.value);
        break;
    case Kind::Scrambled: {
        // Digests of both sides, so that neither the comparison's time nor its length tells
        // how much of the text was right.
        const auto digest = [](const QString& s) {
            return QCryptographicHash::hash(s.toUtf8(), QCryptographicHash::Sha256);
        };
        right = sameBytes(digest(typed), digest(ScramblePassword(c.value, PasswordKey())));
        if (right && !c.fixed)
            Set(typed); // the old form is replaced by the one who knows it
        break;
    }
    }
    if (right)
        CPasswordThrottle::Succeeded();
    else
        CPasswordThrottle::Failed();
    return right;
}

bool CAdminPassword::Set(const QString& password) {
    if (IsFixed())
        return false;
    if (password.isEmpty()) {
        Remove(Setting::PasswordHash);
        Remove(Setting::MMS);
        return true;
    }
    // The new hash goes in before the scrambled text is removed, so a failed store does not reach
    // the removal.
    if (!Store(Setting::PasswordHash, PasswordHash::Make(password)))
        return false;
    Remove(Setting::MMS);
    return true;
}

qint64 CPasswordThrottle::Failed() {
    Throttle& t = throttle();
    QMutexLocker lock(&t.lock);
    ++t.failures;
    qint64 delay = kFirstDelayMs;
    // Failure 1 gives 500 ms, 3 gives 2000 and 5 gives 8000; the loop stops there, so a large
    // count cannot overflow delay.
    for (int i = 1; i < t.failures && delay < kMaxDelayMs; ++i)
        delay *= 2;
    delay = std::min(delay, kMaxDelayMs);
    t.nextAllowed = t.now() + delay;
    return delay;
}

void CPasswordThrottle::Succeeded() {
    Throttle& t = throttle();
    QMutexLocker lock(&t.lock);
    t.failures = 0;
    t.nextAllowed = 0;
}

qint64 CPasswordThrottle::RemainingMs() {
    Throttle& t = throttle();
    QMutexLocker lock(&t.lock);
    if (t.failures == 0)
        return 0;
    return std::max<qint64>(0, t.nextAllowed - t.now());
}

int CPasswordThrottle::Failures() {
    Throttle& t = throttle();
    QMutexLocker lock(&t.lock);
    return t.failures;
}

void CPasswordThrottle::SetClock(std::function<qint64()> clock) {
    Throttle& t = throttle();
    QMutexLocker lock(&t.lock);
    t.clock = std::move(clock);
    // Times from two clocks cannot be compared, so a wait set on the old one is dropped.
    t.failures = 0;
    t.nextAllowed = 0;
}
