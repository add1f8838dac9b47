#include "toolbaricons.h"

#include <QApplication>
#include <QHash>
#include <QPainter>
#include <QPixmap>
#include <QStyle>

namespace pw::browser {

namespace {

struct IconSource {
    const char* themeName;
    QStyle::StandardPixmap standard; // SP_CustomBase: none fits
    const char* glyph;               // drawn when neither exists
};

const QHash<QString, IconSource>& sources() {
    static const QHash<QString, IconSource> table = {
        {QStringLiteral("Back"), {"go-previous", QStyle::SP_ArrowBack, "←"}},
        {QStringLiteral("lt"), {"go-previous", QStyle::SP_ArrowBack, "<"}},
        {QStringLiteral("Up"), {"go-up", QStyle::SP_FileDialogToParent, "↑"}},
        {QStringLiteral("Open"), {"document-open", QStyle::SP_DialogOpenButton, "开"}},
        {QStringLiteral("Attr"), {"document-properties", QStyle::SP_FileDialogInfoView, "属"}},
        {QStringLiteral("ChkVirus"), {"security-high", QStyle::SP_CustomBase, "毒"}},
        {QStringLiteral("Refresh"), {"view-refresh", QStyle::SP_BrowserReload, "刷"}},
        {QStringLiteral("Copy"), {"edit-copy", QStyle::SP_CustomBase, "复"}},
        {QStringLiteral("Remove"), {"edit-cut", QStyle::SP_CustomBase, "移"}},
        {QStringLiteral("Del"), {"edit-delete", QStyle::SP_TrashIcon, "删"}},
        {QStringLiteral("Delete"), {"edit-delete-shred", QStyle::SP_CustomBase, "碎"}},
        {QStringLiteral("ReFileNames"), {"edit-rename", QStyle::SP_CustomBase, "名"}},
        {QStringLiteral("NewFile"), {"document-new", QStyle::SP_FileIcon, "新"}},
        {QStringLiteral("Find"), {"edit-find", QStyle::SP_CustomBase, "查"}},
        {QStringLiteral("Favourites"), {"bookmarks", QStyle::SP_CustomBase, "签"}},
        {QStringLiteral("Config"), {"preferences-system", QStyle::SP_CustomBase, "设"}},
        {QStringLiteral("Help"), {"help-contents", QStyle::SP_CustomBase, "?"}},
    };
    return table;
}

QIcon drawnGlyph(const QString& glyph) {
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0x3a, 0x5f, 0x9f), 2));
    painter.setBrush(QColor(0xe8, 0xf0, 0xfc));
    painter.drawRoundedRect(QRectF(2, 2, 28, 28), 6, 6);
    QFont font = painter.font();
    font.setPixelSize(18);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(QColor(0x1f, 0x3a, 0x6b));
    painter.drawText(QRect(0, 0, 32, 32), Qt::AlignCenter, glyph);
    return QIcon(pixmap);
}

} // namespace

QIcon toolbarIcon(const QString& key) {
    const auto found = sources().constFind(key);
    if (found == sources().constEnd())
        return drawnGlyph(key.left(1));
    const IconSource& source = *found;
    const QIcon themed = QIcon::fromTheme(QString::fromLatin1(source.themeName));
    if (!themed.isNull())
        return themed;
    if (source.standard != QStyle::SP_CustomBase) {
        const QIcon standard = QApplication::style()->standardIcon(source.standard);
        if (!standard.isNull() && !standard.availableSizes().isEmpty())
            return standard;
    }
    return drawnGlyph(QString::fromUtf8(source.glyph));
}

} // namespace pw::browser
