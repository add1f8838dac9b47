/*
 * Each call moves the kept position one character on, wrapping at the path's end.
 */
#include "titlemarquee.h"

namespace pw::browser {

QString TitleMarquee::tick(const QString& path) {
    if (m_position >= path.size())
        m_position = 1;
    if (m_position >= 0)
        ++m_position;
    return path.mid(m_position - 1) + QStringLiteral("  ") + path;
}

} // namespace pw::browser
