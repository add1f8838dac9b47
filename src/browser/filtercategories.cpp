/*
 * Gives the filter box's named categories, each paired with a ";"-separated mask, in display
 * order.
 */
#include "filtercategories.h"

namespace pw::browser {

const QList<FilterCategory>& filterCategories() {
    // Built once on first call and then shared. The first entry takes every name. "*.rm" and
    // "*.rmvb" appear under two categories, so such files belong to both.
    static const QList<FilterCategory> categories = {
        {QStringLiteral("所有文件"), QStringLiteral("*.*")},
        {QStringLiteral("可执行文件"), QStringLiteral("*.exe;*.com;*.bat;*.pif")},
        {QStringLiteral("文档文件"), QStringLiteral("*.txt;*.doc;*.xls;*.ppt;*.pdf")},
        {QStringLiteral("HTML网页"), QStringLiteral("*.htm;*.html;*.mht;*.shtml")},
        {QStringLiteral("图像文件"), QStringLiteral("*.jpg;*.gif;*.png;*.bmp")},
        {QStringLiteral("音频文件"),
         QStringLiteral(
             "*.mp1;*.mp2;*.mp3;*.mp4;*.wma;*.mpc;*.cda;*.rm;*.rmvb;*.dat;*.ape;*.aac;*.mid;*.midi")},
        {QStringLiteral("视频文件"), QStringLiteral("*.mpg;*.mpeg;*.asf;*.avi;*.wmv;*.rm;*.rmvb;*.rma")},
        {QStringLiteral("压缩文件"),
         QStringLiteral("*.rar;*.zip;*.cab;*.arj;*.lzh;*.ace;*.tar;*.gz;*.uue;*.jar")},
        {QStringLiteral("系统文件"), QStringLiteral("*.sys;*.inf;*.dll;*.ocx")},
        {QStringLiteral("临时文件"), QStringLiteral("*.tmp;*.old;*.syd;*.bak;*._mp")},
    };
    return categories;
}

} // namespace pw::browser
