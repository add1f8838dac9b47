#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

// Names on disk are bytes, and files from older systems carry names in GBK, Big5 or Latin-1
// bytes that are not UTF-8. The program holds every name as text that leads back to exactly
// the bytes it came from: valid UTF-8 decodes as usual, and each byte that is not part of a
// valid UTF-8 sequence becomes the lone low surrogate U+DC00 + byte (U+DC80..U+DCFF), which
// no decoded text can contain. Every path goes to the system through bytesFromName and every
// name read from the system comes through nameFromBytes; nothing else turns one into the other.
namespace pw::common {

QString nameFromBytes(QByteArrayView bytes);
QByteArray bytesFromName(QStringView name);

// True when the name (or path) keeps bytes that are not UTF-8.
bool holdsRawBytes(QStringView name);

// How a name is shown to the user.
enum class NameForm {
    Plain,      // valid UTF-8: shown as it is
    Gbk,        // not UTF-8 but valid GB18030: shown decoded from GB18030
    Undecodable // neither: the stray bytes show as U+FFFD
};

struct ShownName {
    QString text;
    NameForm form = NameForm::Plain;
};

// The readable form of a name or path, one path part at a time; a path is Gbk when any part
// is, Undecodable when any part is. Text shown is for reading only: it may not lead back to
// the file (two names can show alike), so the name itself is what commands act on.
ShownName showName(QStringView name);
inline QString shownText(QStringView name) {
    return holdsRawBytes(name) ? showName(name).text : name.toString();
}

// The name's bytes decoded in another encoding ("GB18030", "Big5", "Shift_JIS"), when every
// byte decodes cleanly and the result is not what the name already says. Empty otherwise.
QString decodeNameAs(QStringView name, const char* encoding);

} // namespace pw::common
