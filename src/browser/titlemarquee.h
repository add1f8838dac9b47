#pragma once

#include <QString>

namespace pw::browser {

// The scrolling title of the minimised main window: the current file's path from a
// moving position, two blanks, then the whole path. The position survives minimisations.
class TitleMarquee {
public:
    QString tick(const QString& path);
    int position() const { return m_position; }

private:
    int m_position = 0;
};

} // namespace pw::browser
