/*
 * Computes WCAG relative luminance and contrast ratios, and shifts a colour's lightness until it
 * stands out enough against a background. keepPlaceholderReadable attaches a helper object to a
 * line edit. The helper recomputes the placeholder colour from the edit's text and base colours at
 * once and on every palette change.
 */
#include "common/ui/colourcontrast.h"

#include <QEvent>
#include <QLineEdit>

#include <algorithm>
#include <cmath>

namespace pw::common {

namespace {

// sRGB channels linearised, then weighted. White gives 1.0 and black 0, so their ratio is (1 +
// 0.05) / (0 + 0.05) = 21.
double luminance(const QColor& c) {
    const auto channel = [](double v) {
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

// Sets the placeholder colour from the text and base colours, each time the palette changes.
class PlaceholderColour : public QObject {
public:
    // A child of the edit, so it is deleted with it; the colour is set at once rather than on the
    // first palette change.
    explicit PlaceholderColour(QLineEdit* edit) : QObject(edit), m_edit(edit) {
        edit->installEventFilter(this);
        apply();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_edit && event->type() == QEvent::PaletteChange)
            apply();
        // Never consumes the event, so the edit still handles its own palette change.
        return false;
    }

private:
    void apply() {
        QPalette palette = m_edit->palette();
        bool changed = false;
        for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
            const QColor base = palette.color(group, QPalette::Base);
            const QColor text = palette.color(group, QPalette::Text);
            // Half way from the text to the base, as the usual placeholder grey, then as
            // much darker or lighter as it takes to be read.
            const QColor grey =
                QColor::fromRgbF((text.redF() + base.redF()) / 2, (text.greenF() + base.greenF()) / 2,
                                 (text.blueF() + base.blueF()) / 2);
            // With black text on white, the grey is 0.5 per channel, luminance about 0.214, ratio
            // about 1.05 / 0.264 ≈ 3.98. That is under 4.5, so it is darkened.
            const QColor wanted = readableOn(grey, base);
            if (palette.color(group, QPalette::PlaceholderText) != wanted) {
                palette.setColor(group, QPalette::PlaceholderText, wanted);
                changed = true;
            }
        }
        // setPalette sends another PaletteChange and so calls apply again. That second pass finds
        // every colour already right and sets nothing, which ends the round.
        if (changed)
            m_edit->setPalette(palette);
    }

    QLineEdit* m_edit;
};

} // namespace

void keepPlaceholderReadable(QLineEdit* edit) {
    new PlaceholderColour(edit);
}

double contrastRatio(const QColor& a, const QColor& b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

bool isDark(const QColor& colour) {
    return colour.lightnessF() < 0.5;
}

QColor readableOn(const QColor& colour, const QColor& background, double ratio) {
    QColor shade = colour;
    const bool darkBackground = isDark(background);
    // Each step moves lightness 0.05 toward black on a light background, or toward white on a dark
    // one. After 20 steps the loop stops whether or not the ratio is reached, and the last shade
    // is returned.
    for (int step = 0; step < 20 && contrastRatio(shade, background) < ratio; ++step) {
        const float lightness =
            std::clamp(shade.lightnessF() + (darkBackground ? 0.05f : -0.05f), 0.0f, 1.0f);
        shade = QColor::fromHslF(shade.hslHueF(), shade.hslSaturationF(), lightness);
    }
    return shade;
}

} // namespace pw::common
