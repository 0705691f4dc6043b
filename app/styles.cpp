#include "styles.h"

#include "exceptions.h"

#include <QApplication>
#include <QHash>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>

#include <algorithm>
#include <cmath>
#include <functional>

namespace quillet {

namespace {

struct Look {
    const char *name;
    QRgb window, text, base, button, highlight, highlightedText;
};

// Window, text, edit background, button, selection and selected text of each style.
const Look kLooks[] = {
    {"Amakrits", 0x2d3a45, 0xe8e8e8, 0x1f2830, 0x3b4a57, 0xd98c2b, 0x000000},
    {"Aqua Light Slate", 0xdfe6ec, 0x1d2a33, 0xffffff, 0xc9d6df, 0x4a90c2, 0xffffff},
    {"Auric", 0x2a2622, 0xf0e2c0, 0x1c1915, 0x3a342c, 0xd4a437, 0x1c1915},
    {"Charcoal Dark Slate", 0x2f3336, 0xdadada, 0x232629, 0x3c4145, 0x5a7d9a, 0xffffff},
    {"Cyan Dusk", 0x24404a, 0xe0f4f7, 0x1a3038, 0x2f5562, 0x25a6c0, 0x000000},
    {"Cyan Night", 0x15232b, 0xc8e9f0, 0x0e181e, 0x213540, 0x1ba1b8, 0x000000},
    {"Iceberg Classico", 0xe9f0f5, 0x203040, 0xffffff, 0xd5e2ec, 0x5b9bd5, 0xffffff},
    {"Light", 0xf5f5f5, 0x202020, 0xffffff, 0xe8e8e8, 0x3d8ee6, 0xffffff},
    {"Luna", 0xece9d8, 0x000000, 0xffffff, 0xd9d5c1, 0x316ac5, 0xffffff},
    {"Metropolis UI Blue", 0x1e5a96, 0xffffff, 0x174a7c, 0x2a6cae, 0xffffff, 0x1e5a96},
    {"Metropolis UI Dark", 0x1f1f1f, 0xf0f0f0, 0x141414, 0x2e2e2e, 0x0078d7, 0xffffff},
    {"Metropolis UI Green", 0x2f7d32, 0xffffff, 0x24632a, 0x3a9440, 0xffffff, 0x2f7d32},
    {"Obsidian", 0x1c1e26, 0xcfd2da, 0x13141a, 0x2a2d38, 0x6c5fc7, 0xffffff},
    {"Sapphire Kamri", 0x1b2a4a, 0xdbe4f5, 0x131f38, 0x26395f, 0x3f7fe0, 0xffffff},
    {"Silver", 0xd8d8d8, 0x1a1a1a, 0xf4f4f4, 0xc4c4c4, 0x6d8fb3, 0xffffff},
    {"Smokey Quartz Kamri", 0x4a4340, 0xeee6e2, 0x3a3431, 0x5b524e, 0xb48c7a, 0x000000},
    {"Turquoise Gray", 0x3c4446, 0xe6eeee, 0x2e3436, 0x4b5558, 0x2fb5a8, 0x000000},
};

double luminance(const QColor &c)
{
    const auto channel = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

// The contrast ratio of two colours (1 to 21), as accessibility guidelines measure it.
double contrast(const QColor &a, const QColor &b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The faces the Fusion style paints for a button of that colour: its
// gradient runs between these two (lighter and greyer than the colour itself
// on dark buttons).
QList<QColor> buttonFaces(const QColor &button)
{
    QColor face = button.lighter(100 + std::max(1, (180 - qGray(button.rgb())) / 6));
    face.setHsv(face.hue(), int(face.saturation() * 0.75), face.value());
    face = face.darker(104);
    return {face.lighter(124), face.lighter(102)};
}

// The first colour on the straight way from c to target whose look (the
// colour itself, or what drawn reveals of it) reaches the ratio against
// every ground; target itself when none does.
QColor readable(const QColor &c, const QColor &target, const QList<QColor> &grounds, double ratio,
                const std::function<QList<QColor>(const QColor &)> &drawn = {})
{
    for (int step = 0; step <= 20; ++step) {
        const double t = step / 20.0;
        const QColor x = QColor::fromRgbF(float(c.redF() + (target.redF() - c.redF()) * t),
                                          float(c.greenF() + (target.greenF() - c.greenF()) * t),
                                          float(c.blueF() + (target.blueF() - c.blueF()) * t));
        const QList<QColor> looks = drawn ? drawn(x) : QList<QColor>{x};
        const bool enough = std::all_of(looks.begin(), looks.end(), [&](const QColor &look) {
            return std::all_of(grounds.begin(), grounds.end(),
                               [&](const QColor &g) { return contrast(look, g) >= ratio; });
        });
        if (enough)
            return x;
    }
    return target;
}

// Black or white, whichever stands farther from the colour.
QColor farthest(const QColor &c) { return luminance(c) > 0.18 ? QColor(Qt::black) : QColor(Qt::white); }

// Enabled text at 4.5:1 and disabled text at 3:1 against the grounds it is
// drawn on (windows, fields and button faces), with a margin for
// antialiased strokes: a colour that falls short is moved towards black or
// white. A button moves only when its text is already as far as it goes
// (white text on a mid-tone button). Warnings and links keep their colour
// when their field is disabled.
void makeReadable(QPalette &p)
{
    constexpr double kText = 4.7, kDisabled = 3.3;
    const QColor window = p.color(QPalette::Window), base = p.color(QPalette::Base);
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const QColor selected = p.color(g, QPalette::HighlightedText);
        p.setColor(g, QPalette::Highlight,
                   readable(p.color(g, QPalette::Highlight), farthest(selected), {selected}, kText));
    }
    const QColor buttonText = p.color(QPalette::Active, QPalette::ButtonText);
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(g, QPalette::Button,
                   readable(p.color(g, QPalette::Button), farthest(buttonText), {buttonText}, kText, buttonFaces));
        const QList<QColor> faces = buttonFaces(p.color(g, QPalette::Button));
        p.setColor(g, QPalette::ButtonText,
                   readable(p.color(g, QPalette::ButtonText), farthest(faces.first()), faces, kText));
        for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::PlaceholderText})
            p.setColor(g, role, readable(p.color(g, role), farthest(window), {window, base}, kText));
    }
    for (auto role : {QPalette::Link, QPalette::LinkVisited, QPalette::BrightText}) {
        const QColor warning = readable(p.color(QPalette::Active, role), farthest(window), {window, base}, kText);
        for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            p.setColor(g, role, warning);
    }
    const QList<QColor> disabledGrounds =
        QList<QColor>{window, base} + buttonFaces(p.color(QPalette::Disabled, QPalette::Button));
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role,
                   readable(p.color(QPalette::Disabled, role), p.color(QPalette::Active, role), disabledGrounds,
                            kDisabled));
    const QColor disabledText = p.color(QPalette::Disabled, QPalette::ButtonText);
    p.setColor(QPalette::Disabled, QPalette::Button,
               readable(p.color(QPalette::Disabled, QPalette::Button), farthest(disabledText), {disabledText},
                        kDisabled, buttonFaces));
}

QPalette paletteOf(const Look &l)
{
    const QColor window(l.window), text(l.text), base(l.base), button(l.button);
    QPalette p(button, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, base.lighter(110));
    p.setColor(QPalette::ToolTipBase, base);
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::PlaceholderText, QColor(text).darker(150));
    p.setColor(QPalette::Highlight, QColor(l.highlight));
    p.setColor(QPalette::HighlightedText, QColor(l.highlightedText));
    // Links and warnings must read on the window's colour: lighter on a dark style.
    const bool dark = window.lightness() < 128;
    QColor link(l.highlight);
    if (dark && link.lightness() < 150)
        link = QColor::fromHsl(link.hslHue(), link.hslSaturation(), 170);
    p.setColor(QPalette::Link, link);
    p.setColor(QPalette::LinkVisited, dark ? QColor(255, 120, 120) : QColor(192, 0, 0));
    p.setColor(QPalette::BrightText, Qt::red);
    // Disabled text half way between the text and the window colour.
    const QColor muted((text.red() + window.red()) / 2, (text.green() + window.green()) / 2,
                       (text.blue() + window.blue()) / 2);
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, muted);
    makeReadable(p);
    return p;
}

QString &activeName()
{
    static QString name;
    return name;
}

// The style the platform started with; "Windows" goes back to it.
QString &platformStyle()
{
    static QString name;
    return name;
}

} // namespace

const QStringList &StyleNames()
{
    static const QStringList names = [] {
        QStringList n{QStringLiteral("Windows")};
        for (const Look &l : kLooks)
            n << QString::fromLatin1(l.name);
        return n;
    }();
    return names;
}

QString ActiveStyleName() { return activeName(); }

void SetVisualStyle(const QString &name)
{
    if (platformStyle().isEmpty() && QApplication::style())
        platformStyle() = QApplication::style()->name();
    if (name == QLatin1String("Windows")) {
        QStyle *style = QStyleFactory::create(platformStyle());
        if (!style)
            style = QStyleFactory::create(QStringLiteral("Fusion"));
        QApplication::setStyle(style);
        QPalette p = style->standardPalette();
        // Warnings in red, as on the other styles.
        p.setColor(QPalette::BrightText, QColor(176, 0, 0));
        makeReadable(p);
        QApplication::setPalette(p);
        activeName() = name;
        return;
    }
    for (const Look &l : kLooks) {
        if (name == QLatin1String(l.name)) {
            QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
            QApplication::setPalette(paletteOf(l));
            activeName() = name;
            return;
        }
    }
    throw EInvalidOperation(QStringLiteral("Estilo '%1' não encontrado").arg(name));
}

} // namespace quillet
