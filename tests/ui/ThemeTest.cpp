/*
 * Checks the theme from the fonts up to the controls that use them. The embedded faces are loaded
 * for real in some tests, while the fallback rules run on a TKXFontSet with a fake backend, where
 * each answer can be chosen. The remaining tests compare labels, buttons and status colours with
 * the values of their styles.
 */
#include "ui/kit/Theme.h"

#include "ui/kit/Button.h"
#include "ui/kit/Routines.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <gtest/gtest.h>

using namespace kx;

namespace {

// A font backend that answers as told and counts registrations.
struct TFakeFonts {
    // The answers are set by a test before it calls Load; as they stand, every face registers and
    // both families are listed.
    bool Supports = true;
    bool RegularOk = true;
    bool DisplayOk = true;
    QStringList Known = {TKXTheme::BarlowFamily, TKXTheme::BarlowDisplayFamily};
    QStringList Registered;

    // The functions capture this and read the fields when called, so the fake must outlive the
    // font set and must not be moved. Answers changed later still take effect.
    TKXFontBackend Backend() {
        return {[this] { return Supports; },
                [this](const QString& resource) {
                    // Recorded before the answer is chosen, so refused registrations count as
                    // well.
                    Registered << resource;
                    if (resource == QLatin1String("FONT_BARLOW_REGULAR"))
                        return RegularOk;
                    if (resource == QLatin1String("FONT_BARLOW_SC_BOLD"))
                        return DisplayOk;
                    return true;
                },
                [this](const QString& family) { return Known.contains(family); }};
    }
};

} // namespace

TEST(Theme, LoadsTheEmbeddedFacesOnce) {
    TKXTheme::LoadFonts();
    // The second call must leave the families as they are.
    TKXTheme::LoadFonts();
    EXPECT_EQ(TKXTheme::TextFamily(), "Barlow");
    EXPECT_EQ(TKXTheme::DisplayFamily(), "Barlow Semi Condensed");
    // QFontInfo describes the font actually matched, not the one asked for, so this fails if the
    // system puts another face in its place.
    const QFontInfo regular(TKXTheme::Font(TKXTheme::Body));
    EXPECT_EQ(regular.family(), "Barlow");
    EXPECT_EQ(regular.pixelSize(), 15);
    const QFontInfo bold(TKXTheme::Font(TKXTheme::BodyStrong));
    EXPECT_EQ(bold.family(), "Barlow");
    EXPECT_TRUE(bold.bold());
    EXPECT_EQ(QFontInfo(TKXTheme::Font(TKXTheme::SectionTitle)).family(), "Barlow Semi Condensed");
    // The fallback family is installed on the build machines too.
    EXPECT_TRUE(QFontDatabase::families().contains(TKXTheme::FallbackFamily));
}

TEST(Theme, FamiliesFallBackFaceByFace) {
    struct TCase {
        const char* Name;
        bool Supports, RegularOk, DisplayOk;
        QStringList Known;
        const char* Text;
        const char* Display;
    } cases[] = {
        {"both faces",
         true,
         true,
         true,
         {"Barlow", "Barlow Semi Condensed"},
         "Barlow",
         "Barlow Semi Condensed"},
        {"display face missing", true, true, false, {"Barlow"}, "Barlow", "Barlow"},
        {"text face missing",
         true,
         false,
         true,
         {"Barlow Semi Condensed"},
         "DejaVu Sans",
         "Barlow Semi Condensed"},
        {"none", true, false, false, {}, "DejaVu Sans", "DejaVu Sans"},
        {"registered but not listed", true, true, true, {}, "DejaVu Sans", "DejaVu Sans"},
        {"no custom fonts",
         false,
         true,
         true,
         {"Barlow", "Barlow Semi Condensed"},
         "DejaVu Sans",
         "DejaVu Sans"},
    };
    // The display family falls back to the text family, and that one to DejaVu Sans: without the
    // display face both are Barlow. A missing text face does not affect the display face.
    // Successful registration is not enough, as the family must also be listed.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TFakeFonts fake;
        fake.Supports = c.Supports;
        fake.RegularOk = c.RegularOk;
        fake.DisplayOk = c.DisplayOk;
        fake.Known = c.Known;
        TKXFontSet fonts(fake.Backend());
        EXPECT_EQ(fonts.TextFamily(), "DejaVu Sans"); // before loading
        fonts.Load();
        EXPECT_EQ(fonts.TextFamily(), c.Text);
        EXPECT_EQ(fonts.DisplayFamily(), c.Display);
        // All three faces are tried even if one is refused; without support for custom fonts none
        // is.
        EXPECT_EQ(fake.Registered.size(), c.Supports ? 3 : 0);
    }
}

TEST(Theme, SecondLoadRegistersNothing) {
    TFakeFonts fake;
    TKXFontSet fonts(fake.Backend());
    fonts.Load();
    fonts.Load();
    // The comparison covers order and number: a second registration would make the list six
    // entries long.
    EXPECT_EQ(fake.Registered,
              QStringList({"FONT_BARLOW_BOLD", "FONT_BARLOW_REGULAR", "FONT_BARLOW_SC_BOLD"}));
}

TEST(Theme, LabelStyleSetsFaceSizeWeightAndColourOnly) {
    TKXTheme::LoadFonts();
    TKXLabel label;
    EXPECT_EQ(label.Style(), TKXTheme::Plain);
    // Alignment and wrapping are set before the style, so a style that overwrote them would be
    // noticed below.
    label.SetHAlign(taTrailing);
    label.SetWordWrap(true);
    label.SetStyle(TKXTheme::Caption);
    EXPECT_EQ(label.Style(), TKXTheme::Caption);
    EXPECT_EQ(label.Color(), TKXTheme::TextMuted);
    EXPECT_EQ(label.HAlign(), taTrailing);
    EXPECT_TRUE(label.WordWrap());
    EXPECT_EQ(TKXTheme::Font(TKXTheme::Caption).family(), TKXTheme::TextFamily());
    EXPECT_EQ(TKXTheme::Font(TKXTheme::Caption).pixelSize(), 13);
    EXPECT_FALSE(TKXTheme::Font(TKXTheme::Caption).bold());
    EXPECT_EQ(TKXTheme::Font(TKXTheme::SectionTitle).family(), TKXTheme::DisplayFamily());
    EXPECT_TRUE(TKXTheme::Font(TKXTheme::SectionTitle).bold());
    // Only the colour is replaced; the size stays at the 13 of the caption style.
    EXPECT_EQ(TKXTheme::Caption.WithColor(TKXTheme::OnDark).Color, TKXTheme::OnDark);
    EXPECT_EQ(TKXTheme::Caption.WithColor(TKXTheme::OnDark).Size, 13);
}

TEST(Theme, ButtonsLookByStyle) {
    TKXTheme::LoadFonts();
    struct TCase {
        const char* Name;
        TKXButtonStyle Style;
        // A stroke of 0 has an alpha of 0 and is therefore invisible, whatever the thickness.
        QRgb Fill, Stroke;
        double Thickness;
        QRgb Caption;
    } cases[] = {
        {"primary", TKXTheme::PrimaryButton, TKXTheme::Action, 0, 1, TKXTheme::Brand},
        {"dark", TKXTheme::DarkButton, TKXTheme::Brand, 0, 1, TKXTheme::OnDark},
        {"outline", TKXTheme::OutlineButton, TKXTheme::Surface, TKXTheme::InputBorder, 1.5, TKXTheme::Brand},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TKXControl parent;
        QObject* sender = nullptr;
        // The parent owns the button and deletes it at the end of each round, so there is no
        // delete here.
        auto* button = new TKXButton(&parent, "Speichern", c.Style);
        OnClick(button, &parent, [&sender](QObject* s) { sender = s; });
        EXPECT_EQ(button->parentWidget(), &parent);
        EXPECT_EQ(button->Height(), 44);
        // The width is that of the caption in its own style plus 36 in total, so it depends on the
        // loaded font and is measured here instead of being written as a number.
        EXPECT_EQ(button->Width(), TextWidth("Speichern", c.Style.Caption) + 36);
        EXPECT_EQ(button->Corners(), TKXCornerRadii(12));
        EXPECT_EQ(button->Fill(), c.Fill);
        EXPECT_EQ(button->Stroke(), c.Stroke);
        EXPECT_EQ(button->StrokeThickness(), c.Thickness);
        EXPECT_TRUE(button->HitTest());
        EXPECT_EQ(button->cursor().shape(), Qt::PointingHandCursor);
        EXPECT_EQ(button->IconControl(), nullptr);
        TKXLabel* caption = button->CaptionLabel();
        EXPECT_EQ(caption->parentWidget(), button);
        EXPECT_EQ(caption->Text(), "Speichern");
        EXPECT_EQ(caption->Color(), c.Caption);
        EXPECT_EQ(caption->Style().Size, 15);
        EXPECT_TRUE(caption->Style().Bold);
        EXPECT_EQ(caption->Align(), alClient);
        EXPECT_EQ(caption->HAlign(), taCenter);
        // The caption fills the button, so it must let the mouse through, or clicks would end at
        // the label.
        EXPECT_FALSE(caption->HitTest());
        button->Click();
        // The handler receives the button itself, which lets one handler serve several buttons.
        EXPECT_EQ(sender, button);
    }
}

TEST(Theme, ButtonCaptionChangesAndKeepsTheWidth) {
    TKXControl parent;
    auto* button = new TKXButton(&parent, "Alt", TKXTheme::PrimaryButton, "check");
    const double width = button->Width();
    button->SetCaption("Neu und länger");
    EXPECT_EQ(button->Caption(), "Neu und länger");
    EXPECT_EQ(button->CaptionLabel()->Text(), "Neu und länger");
    // The width is worked out from the first caption and not again, so a longer text does not move
    // the neighbours; a caller who wants more room has to set it.
    EXPECT_EQ(button->Width(), width);
    EXPECT_EQ(button->IconName(), "check");
}

TEST(Theme, StatusColoursByLevel) {
    struct TCase {
        TKXStatus Status;
        QRgb Back, Text;
    } cases[] = {
        {stGood, 0xFFE3F3EB, 0xFF16683F},
        {stSoon, 0xFFFFF2DF, 0xFF8A4500},
        {stDue, 0xFFFBE7E5, 0xFFA42A22},
        {static_cast<TKXStatus>(3), 0xFFFBE7E5, 0xFFA42A22}, // the one value beyond the named levels
    };
    // The value 3 has no name and gets the colours of stDue, so an unexpected level looks urgent
    // rather than good.
    for (const TCase& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.Status));
        // Both start as 0, which no row expects, so a colour that StatusColors failed to write
        // would be noticed.
        QRgb back = 0, text = 0;
        TKXTheme::StatusColors(c.Status, back, text);
        EXPECT_EQ(back, c.Back);
        EXPECT_EQ(text, c.Text);
    }
}
