/*
 * Keeps the start-up password as the text "pbkdf2-sha256$<count>$<base64 salt>$<base64 digest>"
 * and checks typed passwords against it. hash draws a 16-byte random salt, derives one 32-byte
 * PBKDF2-HMAC-SHA256 block and joins the parts with encode. matches splits a stored hash back into
 * count, salt and digest and recomputes; a stored value without that shape is compared as plain
 * text. forStorage is the saving step: empty and already hashed values pass through, anything else
 * is hashed.
 */
#include "startuppassword.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QStringList>

namespace pw::core::startuppassword {

namespace {

constexpr char kPrefix[] = "pbkdf2-sha256$";
constexpr int kIterations = 20000;

// U1 is the HMAC of the salt followed by the big-endian block index 1; each later U is the HMAC of
// the previous U, and out is the XOR of all of them. With iterations 1 the loop never runs and out
// is U1.
QByteArray pbkdf2(const QByteArray& password, const QByteArray& salt, int iterations) {
    // One block of PBKDF2-HMAC-SHA256 gives the 32 bytes we keep.
    QMessageAuthenticationCode mac(QCryptographicHash::Sha256, password);
    mac.addData(salt);
    mac.addData(QByteArray("\x00\x00\x00\x01", 4));
    QByteArray u = mac.result();
    QByteArray out = u;
    for (int i = 1; i < iterations; ++i) {
        // reset clears only the data fed so far; the password stays the key for the next round.
        mac.reset();
        mac.addData(u);
        u = mac.result();
        for (qsizetype k = 0; k < out.size(); ++k)
            out[k] = static_cast<char>(out[k] ^ u[k]);
    }
    return out;
}

QString encode(const QByteArray& salt, int iterations, const QByteArray& digest) {
    return QString::fromLatin1(kPrefix) + QString::number(iterations) + QLatin1Char('$') +
           QString::fromLatin1(salt.toBase64()) + QLatin1Char('$') + QString::fromLatin1(digest.toBase64());
}

// Every byte is visited whatever differs, so the time taken does not depend on where the first
// mismatch is.
bool constantTimeEqual(const QByteArray& a, const QByteArray& b) {
    if (a.size() != b.size())
        return false;
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

} // namespace

QString hash(const QString& plain) {
    QByteArray salt(16, Qt::Uninitialized);
    // The salt is filled as four 32-bit words, so its size must stay a multiple of 4.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(salt.data()), salt.size() / 4);
    return encode(salt, kIterations, pbkdf2(plain.toUtf8(), salt, kIterations));
}

bool isHashed(const QString& stored) {
    // The prefix holds one '$', so a count of three means exactly the count, salt and digest
    // fields follow.
    return stored.startsWith(QLatin1String(kPrefix)) && stored.count(QLatin1Char('$')) == 3;
}

bool matches(const QString& stored, const QString& typed) {
    // A plain stored value is compared as is, so an empty stored value matches only an empty typed
    // one.
    if (!isHashed(stored))
        return stored == typed;
    const QStringList parts = stored.split(QLatin1Char('$'));
    bool ok = false;
    const int iterations = parts.at(1).toInt(&ok);
    // Only the count this program writes: Config.cfg is an ordinary file, and a huge count
    // planted in it would hold start-up for as long as the hash takes.
    if (!ok || iterations != kIterations)
        return false;
    const QByteArray salt = QByteArray::fromBase64(parts.at(2).toLatin1());
    const QByteArray expected = QByteArray::fromBase64(parts.at(3).toLatin1());
    return constantTimeEqual(pbkdf2(typed.toUtf8(), salt, iterations), expected);
}

QString forStorage(const QString& stored) {
    if (stored.isEmpty() || isHashed(stored))
        return stored;
    return hash(stored);
}

} // namespace pw::core::startuppassword
