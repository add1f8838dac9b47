// The focused button and the default button look different, on light and dark palettes.
#include "common/ui/buttonfocus.h"
#include "common/ui/colourcontrast.h"
#include "support/darkpalette.h"

#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>
#include <QStyle>
#include <QStyleFactory>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Pixels inside the button's own outline drawn in (nearly) the palette's highlight colour, as
// made to stand out on the button.
int highlightInside(QPushButton* button) {
    const QImage image = button->grab().toImage();
    const QColor highlight =
        pw::common::readableOn(button->palette().color(QPalette::Active, QPalette::Highlight),
                               button->palette().color(QPalette::Button), 3.0);
    int count = 0;
    for (int y = 2; y < image.height() - 2; ++y)
        for (int x = 2; x < image.width() - 2; ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (std::abs(pixel.red() - highlight.red()) + std::abs(pixel.green() - highlight.green()) +
                    std::abs(pixel.blue() - highlight.blue()) <
                24)
                ++count;
        }
    return count;
}

} // namespace

TEST(ButtonFocus, FocusedButtonIsToldApartFromTheDefaultOne) {
    const QString before = QApplication::style()->name();
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    pw::common::showButtonFocus();
    pw::common::showButtonFocus(); // once is enough; a second call changes nothing
    for (const bool dark : {false, true}) {
        QApplication::setPalette(dark ? pw::testing::darkPalette()
                                      : QApplication::style()->standardPalette());
        QDialog dialog;
        auto* row = new QHBoxLayout(&dialog);
        // The same text on each, so that only their state tells them apart.
        QPushButton* buttons[3];
        for (QPushButton*& button : buttons) {
            button = new QPushButton(QStringLiteral("按钮"), &dialog);
            button->setFixedSize(100, 32);
            button->setAutoDefault(false);
            row->addWidget(button);
        }
        QPushButton *byDefault = buttons[0], *focused = buttons[1], *plain = buttons[2];
        byDefault->setDefault(true);
        dialog.show();
        dialog.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
        // Given by the program or a click, not by Tab: the style alone would show nothing.
        focused->setFocus(Qt::OtherFocusReason);
        ASSERT_TRUE(QTest::qWaitFor([&] { return focused->hasFocus(); }));
        ASSERT_TRUE(byDefault->isDefault());

        const char* palette = dark ? "dark" : "light";
        EXPECT_GT(highlightInside(focused), 2 * (100 + 32)) << palette << ": no focus frame";
        EXPECT_LT(highlightInside(byDefault), 20) << palette << ": the default button looks focused";
        EXPECT_NE(focused->grab().toImage(), byDefault->grab().toImage()) << palette;
        EXPECT_NE(byDefault->grab().toImage(), plain->grab().toImage())
            << palette << ": the default button lost its own look";
        EXPECT_LT(highlightInside(plain), 20) << palette;
    }
    QApplication::setStyle(before);
    QApplication::setPalette(QApplication::style()->standardPalette());
}
