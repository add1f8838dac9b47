// Contrast ratios and the placeholder grey kept readable as the palette changes.
#include "common/ui/colourcontrast.h"
#include "support/darkpalette.h"

#include <QLineEdit>

#include <gtest/gtest.h>

using namespace pw::common;

TEST(ColourContrast, RatiosAndReadableShades) {
    // Black on white is the largest possible ratio, 21, and swapping the two colours must not
    // change it.
    EXPECT_NEAR(contrastRatio(Qt::black, Qt::white), 21.0, 1e-9);
    EXPECT_NEAR(contrastRatio(Qt::white, Qt::black), 21.0, 1e-9);
    // Grey 0x77 on white comes out at about 4.48, just short of the 4.5 that readableOn is checked
    // against below, so small errors in the formula would show here.
    EXPECT_NEAR(contrastRatio(QColor(0x77, 0x77, 0x77), Qt::white), 4.48, 0.01);
    EXPECT_NEAR(contrastRatio(Qt::blue, Qt::blue), 1.0, 1e-9);

    const QColor blue(0, 0, 0xff);
    // A colour that already reads well on its background comes back exactly as given.
    EXPECT_EQ(readableOn(blue, Qt::white), blue) << "readable already";
    // Dark, equal and light backgrounds. On the middle one the grey starts at ratio 1 and must
    // move a long way.
    for (const QColor background : {QColor(0x23, 0x23, 0x23), QColor(0x80, 0x80, 0x80), QColor(Qt::white)}) {
        const QColor grey = readableOn(QColor(0x80, 0x80, 0x80), background);
        EXPECT_GE(contrastRatio(grey, background), 4.5) << background.name().toStdString();
    }
    EXPECT_GT(readableOn(blue, QColor(0x23, 0x23, 0x23)).lightnessF(), blue.lightnessF())
        << "lighter on dark";
}

// Placeholder texts reach 4.5:1 against the box's base, in the palette the box has now.
TEST(ColourContrast, PlaceholderStaysReadableWhenThePaletteChanges) {
    QLineEdit box;
    box.setPlaceholderText(QStringLiteral("键入并查找文件"));
    // Called once; the three palette changes that follow must be caught by the box itself.
    keepPlaceholderReadable(&box);
    // The default palette comes last again, so both a light-to-dark and a dark-to-light change are
    // tested.
    for (const QPalette& palette : {QPalette(), pw::testing::darkPalette(), QPalette()}) {
        box.setPalette(palette);
        for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
            const QColor base = box.palette().color(group, QPalette::Base);
            const QColor grey =
                pw::testing::overBackground(box.palette().color(group, QPalette::PlaceholderText), base);
            EXPECT_GE(contrastRatio(grey, base), 4.5) << base.name().toStdString();
            EXPECT_LT(contrastRatio(grey, base),
                      contrastRatio(box.palette().color(group, QPalette::Text), base))
                << "still lighter than the typed text";
        }
    }
}
