// The file list's rows under a pattern, and the extension each row's name has.
#include "browser/filelistmodel.h"
#include "browser/pathroutines.h"

#include <gtest/gtest.h>

using namespace pw::browser;

namespace {

const std::vector<QString> kNames{"a.TXT", "b.txt", "c",       "d.",  "e.tar.gz", "f.Gz",
                                  "g.ÄB",  "h.äb",  ".hidden", "i.İ", "j.i",      "k.txt.bak"};

QStringList shown(const FileListModel& model) {
    QStringList names;
    for (int row = 0; row < model.count(); ++row)
        names << model.name(row);
    return names;
}

} // namespace

TEST(FileListModel, KnowsEachRowsExtensionOnce) {
    FileListModel model;
    model.setFiles(kNames, FileMask());
    ASSERT_EQ(model.count(), int(kNames.size()));
    QStringList seen;
    for (int row = 0; row < model.count(); ++row) {
        const QString& extension = model.extensions().at(size_t(model.extensionIndex(row)));
        EXPECT_EQ(extension, extensionOf(model.name(row))) << model.name(row).toStdString();
        if (!seen.contains(extension))
            seen << extension;
    }
    EXPECT_EQ(model.extensions().size(), size_t(seen.size()));
    // A new pattern keeps them.
    model.setMask(FileMask(QStringLiteral("*.gz")));
    EXPECT_EQ(model.extensions().at(size_t(model.extensionIndex(0))), QStringLiteral("gz"));
}

TEST(FileListModel, ShowsTheRowsThePatternTakes) {
    const char* patterns[] = {"*.txt", "*.TXT;*.gz", "*.äb", "*.ÄB", "*.", "*.tar.gz",
                              "a*",    "*.i",        "*.İ",  "*.*",  "",   "*.bak;*.c"};
    FileListModel model;
    model.setFiles(kNames, FileMask());
    for (const char* pattern : patterns) {
        const FileMask mask(QString::fromUtf8(pattern));
        QStringList expected;
        for (const QString& name : kNames)
            if (mask.matches(name))
                expected << name;
        model.setMask(mask);
        EXPECT_EQ(shown(model), expected) << pattern;
        model.setFiles(kNames, mask);
        EXPECT_EQ(shown(model), expected) << pattern;
    }
}
