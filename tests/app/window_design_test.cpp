// The windows as data and the arithmetic of their places and texts: where a
// window goes on screens of several sizes, how it is made to fit, and how a
// long file name is shown whole or cut in the middle.
#include "app/desktop/window_design.h"

#include <gtest/gtest.h>

#include <set>

#include "app/desktop/geometry.h"
#include "app/desktop/text_layout.h"
#include "norvane/platform/exceptions.h"

namespace norvane {
namespace {

TEST(Placement, KeptInsideMovesTheLeastThatKeepsTheWholeFrameOnTheArea) {
    const TRect area(0, 0, 640, 400);
    const struct {
        TRect wanted, kept;
    } cases[] = {
        {{278, 150, 169, 151}, {278, 150, 169, 151}},  // fits: stays
        {{600, 150, 169, 151}, {471, 150, 169, 151}},  // past the right edge
        {{278, 300, 169, 151}, {278, 249, 169, 151}},  // past the bottom
        {{-20, -5, 169, 151}, {0, 0, 169, 151}},       // before the top-left corner
        {{100, 100, 700, 500}, {0, 0, 700, 500}},      // larger than the area: its corner on it
    };
    for (const auto& c : cases)
        EXPECT_EQ(KeptInside(c.wanted, area), c.kept) << c.wanted.left << "," << c.wanted.top;
    EXPECT_EQ(KeptInside(TRect(0, 0, 50, 50), TRect(100, 30, 300, 200)), TRect(100, 30, 50, 50));
}

TEST(Placement, TheDialogIsCentredUnlessTheMainWindowIsInTheWay) {
    // A main window's frame at the layout's place, and the places the rule
    // gives: centred when clear; else the nearest place beside the main
    // window that lies on the area; centred when there is none.
    const TSize dialog{250, 122};
    const TRect layoutPlace(278, 150, 169, 151);
    const struct {
        const char* label;
        TRect area, mainWindow, place;
    } cases[] = {
        {"1280x720, scale 1: clear of it", {0, 0, 1280, 720}, layoutPlace, {515, 299, 250, 122}},
        {"1280x800, scale 2: above it", {0, 0, 640, 400}, layoutPlace, {195, 20, 250, 122}},
        {"800x600 with a panel: below it", {0, 24, 800, 576}, layoutPlace, {275, 309, 250, 122}},
        // (341 - 250) / 2 = 45.5: the half pixel goes to the right.
        {"1024x768, scale 3: no room, centred", {0, 0, 341, 256}, {172, 105, 169, 151}, {45, 67, 250, 122}},
    };
    for (const auto& c : cases) {
        const TRect place = DialogPlace(dialog, c.mainWindow, c.area);
        EXPECT_EQ(place, c.place) << c.label;
        EXPECT_TRUE(c.area.Contains(place)) << c.label;
    }
}

TEST(Placement, AWindowLargerThanTheScreenIsShrunkToIt) {
    // The windows that ran off small screens at scale 2: the file dialog
    // (1248x824 device pixels) on 1280x720 and 800x600, the close question
    // (400x620) and a message on 800x600.
    const struct {
        const char* label;
        TRect wanted, area;
        TSize minimum;
        TRect fitted;
    } cases[] = {
        {"file dialog, 1280x720", {8, -26, 624, 412}, {0, 0, 640, 360}, {}, {8, 0, 624, 360}},
        {"file dialog, 800x600", {-112, -56, 624, 412}, {0, 12, 400, 288}, {}, {0, 12, 400, 288}},
        {"close question", {0, -160, 200, 310}, {0, 0, 400, 300}, {}, {0, 0, 200, 300}},
        {"no smaller than its least", {0, 0, 624, 412}, {0, 0, 400, 300}, {420, 320}, {0, 0, 420, 320}},
        {"fits: as it is", {10, 10, 100, 100}, {0, 0, 400, 300}, {}, {10, 10, 100, 100}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FittedInside(c.wanted, c.area, c.minimum), c.fitted) << c.label;
}

TEST(Placement, Rectangles) {
    const TRect r(10, 20, 30, 40);
    EXPECT_EQ(r.Right(), 40);
    EXPECT_EQ(r.Bottom(), 60);
    EXPECT_TRUE(r.Intersects(TRect(39, 59, 5, 5)));
    EXPECT_FALSE(r.Intersects(TRect(40, 20, 5, 5))) << "touching is not meeting";
    EXPECT_FALSE(r.Intersects(TRect(0, 0, 0, 100)));
    EXPECT_TRUE(r.Contains(r));
    EXPECT_FALSE(r.Contains(TRect(10, 20, 31, 40)));
    EXPECT_EQ(r.GrownBy(kUsualFrame), TRect(4, -12, 42, 78));
    EXPECT_EQ(r.GrownBy(kUsualFrame).ShrunkBy(kUsualFrame), r);
    EXPECT_EQ(CentredOn({10, 10}, TRect(0, 0, 100, 50)), TRect(45, 20, 10, 10));
}

TEST(Placement, FurtherRunsAreSetApartDownAndRight) {
    const TPoint layout{278, 150};
    EXPECT_EQ(Cascaded(layout, 0), layout);
    EXPECT_EQ(Cascaded(layout, 1), (TPoint{278 + kCascadeStep, 150 + kCascadeStep}));
    EXPECT_EQ(Cascaded(layout, 2), (TPoint{278 + 2 * kCascadeStep, 150 + 2 * kCascadeStep}));
    // The step clears a title bar, so that each run's title stays in sight.
    EXPECT_GE(kCascadeStep, kUsualFrame.top);
    EXPECT_EQ(Cascaded(layout, kCascadeSlots), layout) << "after the last slot the places start over";
}

TEST(WindowDesign, TheLayoutsPlacesAndCaptions) {
    const TWindowDesign& main = MainWindowDesign();
    EXPECT_STREQ(main.caption, "NORVANE");
    EXPECT_EQ(main.client, (TSize{157, 113}));
    EXPECT_EQ(main.position, (TPoint{278, 150}));
    EXPECT_EQ(main.Control("Button1").bounds, TRect(8, 16, 137, 25));
    EXPECT_EQ(main.Control("Button2").bounds, TRect(8, 48, 137, 25));
    EXPECT_EQ(main.Control("Button3").bounds, TRect(8, 80, 137, 25));
    const TWindowDesign& dialog = PasswordDialogDesign();
    EXPECT_STREQ(dialog.caption, "Enter password");
    // The layout's 238 x 84, and under it the row of the Caps Lock warning.
    EXPECT_EQ(dialog.client.width, 238);
    EXPECT_GT(dialog.client.height, 84);
    EXPECT_EQ(dialog.Control("Password").bounds, TRect(8, 27, 225, 21));
    EXPECT_TRUE(dialog.Control("OKBtn").isDefault);
    EXPECT_TRUE(dialog.Control("CancelBtn").isCancel);
    EXPECT_THROW(dialog.Control("Nothing"), Exception);
}

// A mnemonic: the letter after "&" in a caption, lower-cased.
char Mnemonic(const char* caption) {
    const std::string text = caption;
    const auto at = text.find('&');
    return at == std::string::npos || at + 1 == text.size() ? 0 : static_cast<char>(std::tolower(text[at + 1]));
}

TEST(WindowDesign, TheThreeCommandsHaveMnemonicsOfTheirOwnAndEnterDoesNotCancel) {
    const TWindowDesign& main = MainWindowDesign();
    std::set<char> letters;
    for (const char* name : {"Button1", "Button2", "Button3"}) {
        const char letter = Mnemonic(main.Control(name).caption);
        EXPECT_NE(letter, 0) << name;
        letters.insert(letter);
    }
    EXPECT_EQ(letters.size(), 3u);
    EXPECT_STREQ(main.Control("Button1").caption, "&Encrypt file");
    const TControlDesign& cancel = ProgressWindowDesign().Control("Cancel");
    EXPECT_TRUE(cancel.isCancel);
    EXPECT_FALSE(cancel.isDefault);
}

TEST(WindowDesign, EveryControlLiesInItsWindow) {
    for (const TWindowDesign* window :
         {&MainWindowDesign(), &PasswordDialogDesign(), &PasswordAgainDesign(), &ProgressWindowDesign()}) {
        const TRect client(TPoint{}, window->client);
        for (const TControlDesign& control : window->controls)
            EXPECT_TRUE(client.Contains(control.bounds)) << window->name << "." << control.name;
    }
}

// The warning has a row of its own: every other control stays where the
// layout puts it, clear of the warning, in both password dialogs.
TEST(WindowDesign, TheCapsLockWarningLiesBelowEveryControlOfThePasswordDialogs) {
    for (const TWindowDesign* window : {&PasswordDialogDesign(), &PasswordAgainDesign()}) {
        const TControlDesign& warning = window->Control("CapsLock");
        EXPECT_STREQ(warning.caption, "Caps Lock is on") << window->name;
        EXPECT_EQ(warning.kind, TControlKind::Label) << window->name;
        for (const TControlDesign& control : window->controls) {
            if (&control == &warning || control.kind == TControlKind::Picture) continue;
            EXPECT_FALSE(warning.bounds.Intersects(control.bounds)) << window->name << "." << control.name;
            EXPECT_LE(control.bounds.Bottom(), warning.bounds.top) << window->name << "." << control.name;
        }
        EXPECT_EQ(window->Control("OKBtn").bounds, TRect(70, 56, 75, 20)) << window->name;
        EXPECT_EQ(window->Control("CancelBtn").bounds, TRect(150, 56, 75, 20)) << window->name;
    }
}

TEST(WindowDesign, TheMainWindowGrowsForItsTitleAndItsNote) {
    EXPECT_EQ(MainWindowClient(20, 0), (TSize{157, 113}));
    const TSize wide = MainWindowClient(120, 0);
    EXPECT_EQ(wide.width, 120 + kTitleBarRoom);
    EXPECT_EQ(MainWindowClient(20, 60).height, 113 + 60 + 22);  // the leaves below the note
    // The column of buttons moves by half the window's growth; the pictures fill it.
    const TControlDesign& button = MainWindowDesign().Control("Button1");
    const TRect placed = MainWindowControlPlace(button, 257);
    EXPECT_EQ(placed, TRect(8 + 50, 16, 137, 25));
    EXPECT_EQ(MainWindowControlPlace(MainWindowDesign().Control("Bevel1"), 257).width, 257);
    EXPECT_EQ(MainWindowControlPlace(button, 157), button.bounds);
    const TRect note = MainWindowNotePlace(157, 60);
    EXPECT_EQ(note.top, 113);
    EXPECT_TRUE(TRect(TPoint{}, MainWindowClient(20, 60)).Contains(note));
}

TEST(WindowDesign, TheProgressWindowGrowsWithItsLabel) {
    const TProgressWindowGeometry one = ProgressWindowGeometry(1, 16), four = ProgressWindowGeometry(4, 16);
    EXPECT_EQ(four.client.width, one.client.width);
    EXPECT_EQ(four.client.height - one.client.height, 3 * 16);
    for (const TProgressWindowGeometry* at : {&one, &four}) {
        const TRect client(TPoint{}, at->client);
        for (const TRect& part : {at->label, at->bar, at->bytes, at->cancel})
            EXPECT_TRUE(client.Contains(part));
        EXPECT_FALSE(at->label.Intersects(at->bar));
        EXPECT_FALSE(at->bytes.Intersects(at->cancel));
    }
}

TEST(WindowDesign, AMessageIsNeverWiderThanTheScreen) {
    EXPECT_EQ(MessageTextWidth(1280), 420);
    EXPECT_LE(MessageTextWidth(400) + kMessageBoxRoom, 400);  // 800x600 at scale 2
}

// Every character one pixel wide, except the ellipsis, two.
int CharacterCount(std::u16string_view text) {
    int width = 0;
    for (const char16_t c : text)
        width += c == u'\u2026' ? 2 : 1;
    return width;
}

std::u16string Repeated(std::u16string_view part, int times) {
    std::u16string text;
    for (int i = 0; i < times; ++i)
        text += part;
    return text;
}

TEST(TextLayout, ANameLongerThanALineIsWrappedAnywhereAndShownWhole) {
    const std::u16string name = u"/home/user/" + Repeated(u"abcdefghij", 19);  // 201 characters
    for (const int width : {30, 50, 120}) {
        const std::vector<std::u16string> lines = WrapAnywhere(name, width, CharacterCount);
        std::u16string joined;
        for (const std::u16string& line : lines) {
            EXPECT_LE(CharacterCount(line), width);
            EXPECT_FALSE(line.empty());
            joined += line;
        }
        EXPECT_EQ(joined, name) << width;
        EXPECT_EQ(lines.size(), (name.size() - 10 + width - 1) / width + 1) << "the folder on a line of its own";
    }
}

TEST(TextLayout, LinesBreakAfterSeparatorsWhereTheyCanAndAtTheTextsOwnBreaks) {
    EXPECT_EQ(WrapAnywhere(u"Cancelled - /tmp/a/bbbbbb\nThe file was left unchanged.", 14, CharacterCount),
              (std::vector<std::u16string>{u"Cancelled -", u"/tmp/a/bbbbbb", u"The file was", u"left", u"unchanged."}));
    EXPECT_EQ(WrappedText(u"a\n\nb", 5, CharacterCount), u"a\n\nb");
    EXPECT_EQ(WrapAnywhere(u"", 5, CharacterCount), std::vector<std::u16string>{u""});
    // A character in two halves stays whole, also where a line is one character wide.
    const std::u16string clef = u"\U0001D11E\U0001D11E\U0001D11E";
    for (const std::u16string& line : WrapAnywhere(clef, 1, CharacterCount))
        EXPECT_EQ(line, u"\U0001D11E");
}

TEST(TextLayout, ElidedInTheMiddleKeepingBothEnds) {
    const std::u16string name = u"/home/user/" + Repeated(u"abcdefghij", 19) + u".pdf";
    EXPECT_EQ(ElideMiddle(u"short.txt", 40, CharacterCount), u"short.txt");
    for (const int width : {5, 40, 100}) {
        const std::u16string shown = ElideMiddle(name, width, CharacterCount);
        EXPECT_LE(CharacterCount(shown), width);
        const auto dots = shown.find(u'\u2026');
        ASSERT_NE(dots, std::u16string::npos);
        EXPECT_EQ(name.substr(0, dots), shown.substr(0, dots));
        const std::u16string tail = shown.substr(dots + 1);
        EXPECT_TRUE(name.ends_with(tail));
        EXPECT_GE(CharacterCount(shown), width - 1) << "as much as fits";
    }
    const std::u16string clefs = Repeated(u"\U0001D11E", 10);
    const std::u16string shown = ElideMiddle(clefs, 6, CharacterCount);
    for (std::size_t i = 0; i < shown.size(); ++i)
        if (shown[i] >= 0xD800 && shown[i] <= 0xDBFF) {
            EXPECT_TRUE(i + 1 < shown.size() && shown[i + 1] >= 0xDC00);
        }
}

}  // namespace
}  // namespace norvane
