#pragma once

#include <QString>

#include <optional>

namespace pw::core {

// An MP3 file's ID3 version 1 tag: five texts and the genre number (255 for none).
struct Id3v1Tag {
    QString title;
    QString artist;
    QString album;
    QString year;
    QString comment;
    int genre = 255;
    bool operator==(const Id3v1Tag&) const = default;
};

// Reads and writes the ID3 version 1 tag of MP3 files. The information panel, the tag
// editing commands and the rename rules share one implementation; tests hand in fakes.
class MediaTags {
public:
    virtual ~MediaTags() = default;
    // The tag, texts cut at their first NUL and trimmed; nothing when the file has no tag or
    // cannot be read (error then says why).
    virtual std::optional<Id3v1Tag> read(const QString& path, QString* error = nullptr) const = 0;
    // Writes the tag; false with the system's reason when the file was not changed.
    virtual bool write(const QString& path, const Id3v1Tag& tag, QString* error = nullptr) const = 0;
};

// The genre's name: 0 to 147 the ID3 version 1 genres with the common extensions, 255
// "None", every other number an empty name.
QString genreName(int genre);

} // namespace pw::core
