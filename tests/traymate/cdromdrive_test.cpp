/*
 * Checks which device file CdromDrive chooses in a folder it is given in place of the real device
 * folder. Each table case creates empty files, and sometimes a dangling link, in a temporary
 * folder, then compares devicePath() with the expected name, or with an empty string when no drive
 * should be found.
 */
#include "cdromdrive.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace traymate;

namespace {

struct DeviceCase {
    const char* name;
    std::vector<const char*> files;
    const char* brokenLink; // a dangling symbolic link, or nullptr
    const char* expected;   // "" when there is no drive
};

void PrintTo(const DeviceCase& c, std::ostream* os) {
    *os << c.name;
}

class CdromDevicePathTest : public testing::TestWithParam<DeviceCase> {};

TEST_P(CdromDevicePathTest, PicksTheDefaultDrive) {
    const DeviceCase& c = GetParam();
    QTemporaryDir dir;
    for (const char* name : c.files) {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // The link points at a "gone" file that is never created, so this name exists only as a
    // dangling link.
    if (c.brokenLink) {
        ASSERT_TRUE(QFile::link(dir.filePath("gone"), dir.filePath(c.brokenLink)));
    }

    const CdromDrive drive(dir.path());
    // An empty expected name becomes a null QString, so the no-drive cases require devicePath() to
    // be empty.
    const QString expected = *c.expected ? dir.filePath(c.expected) : QString();
    EXPECT_EQ(drive.devicePath(), expected);
}

const DeviceCase kDeviceCases[] = {
    {"CdromLinkFirst", {"sr0", "cdrom"}, nullptr, "cdrom"},
    {"LowestSr", {"sr1", "sr0"}, nullptr, "sr0"},
    {"NumericNotTextOrder", {"sr10", "sr2"}, nullptr, "sr2"},
    {"DanglingCdromFallsBack", {"sr3"}, "cdrom", "sr3"},
    {"OnlyLookalikes", {"sr", "srx", "sda"}, nullptr, ""},
    {"NoDrive", {}, nullptr, ""},
};

INSTANTIATE_TEST_SUITE_P(Table, CdromDevicePathTest, testing::ValuesIn(kDeviceCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
