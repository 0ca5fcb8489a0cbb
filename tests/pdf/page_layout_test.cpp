/*
 * Checks how a page layout and a picture's geometry become a page size, an image matrix and an
 * optional clip, and how layouts are validated and turned to and from words. Placement tests
 * compare whole matrices with worked figures, or push picture corners through the matrix and see
 * where they land on the page. Layouts in the placement table must first pass CheckLayout, as a
 * caller's would. The parser tests also require that refused text leaves the output as it was.
 */
#include "pdf/page_layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quirelle {
namespace {

PageLayout Layout(Paper paper, PageOrientation orientation, Fit fit, double margin = 0) {
    PageLayout layout;
    layout.paper = paper;
    layout.orientation = orientation;
    layout.fit = fit;
    layout.marginPt = margin;
    return layout;
}

// Stretch without a margin leaves the two sides as the values CheckLayout can object to. The
// orientation matters: 300 x 200 stays as written for Portrait but becomes 200 x 300 for
// Landscape.
PageLayout Custom(double width, double height, PageOrientation orientation) {
    PageLayout layout = Layout(Paper::Custom, orientation, Fit::Stretch);
    layout.customWidthPt = width;
    layout.customHeightPt = height;
    return layout;
}

// A row that stops after the matrix expects no clip; the clip rectangle is then not compared. The
// picture's figures are stored width and height in pixels, the two resolutions, and the EXIF
// orientation.
struct PlacementCase {
    const char* name;
    PageLayout layout;
    PictureGeometry picture;
    double width, height;
    PdfMatrix matrix;
    bool clip = false;
    double clipX = 0, clipY = 0, clipWidth = 0, clipHeight = 0;
};

constexpr auto kPortrait = PageOrientation::Portrait;
constexpr auto kLandscape = PageOrientation::Landscape;
constexpr auto kAuto = PageOrientation::Auto;

// Worked figures for the 150 x 75 pt picture on A4 (595 x 842). Fit takes the smaller scale, 595 /
// 150, giving 595 x 297.5 and a lower band of (842 - 297.5) / 2 = 272.25. Fill with a 36 pt margin
// has 523 x 770 to cover and takes the larger scale, 770 / 75, giving 1540 x 770; centring puts
// its left edge at 36 + (523 - 1540) / 2 = -472.5.
TEST(PlacePicture, PagesMatricesAndClips) {
    // At the fallback 96 dpi a pixel is 0.75 pt: 200 x 100 px is 150 x 75 pt.
    const PlacementCase cases[] = {
        {"default", {}, {640, 480}, 619, 813, {619, 0, 0, 813, 0, 0}},
        {"classic landscape",
         Layout(Paper::Classic, kLandscape, Fit::Stretch),
         {640, 480},
         813,
         619,
         {813, 0, 0, 619, 0, 0}},
        {"auto, wide picture",
         Layout(Paper::Classic, kAuto, Fit::Stretch),
         {640, 480},
         813,
         619,
         {813, 0, 0, 619, 0, 0}},
        {"auto, tall picture",
         Layout(Paper::Classic, kAuto, Fit::Stretch),
         {480, 640},
         619,
         813,
         {619, 0, 0, 813, 0, 0}},
        {"auto, wide picture stored turned",
         Layout(Paper::Classic, kAuto, Fit::Stretch),
         {640, 480, 0, 0, 6},
         619,
         813,
         {0, -813, 619, 0, 0, 813}},
        {"margin is ignored by stretch",
         Layout(Paper::A4, kPortrait, Fit::Stretch, 50),
         {10, 10},
         595,
         842,
         {595, 0, 0, 842, 0, 0}},
        {"custom as written",
         Custom(300, 200, kPortrait),
         {5, 5},
         300,
         200,
         {300, 0, 0, 200, 0, 0}},
        {"custom turned", Custom(300, 200, kLandscape), {5, 5}, 200, 300, {200, 0, 0, 300, 0, 0}},
        {"custom auto keeps a square picture as written",
         Custom(300, 200, kAuto),
         {5, 5},
         300,
         200,
         {300, 0, 0, 200, 0, 0}},
        {"fit, bands above and below",
         Layout(Paper::A4, kPortrait, Fit::Fit),
         {200, 100},
         595,
         842,
         {595, 0, 0, 297.5, 0, 272.25}},
        {"fill with a margin overflows sideways",
         Layout(Paper::A4, kPortrait, Fit::Fill, 36),
         {200, 100},
         595,
         842,
         {1540, 0, 0, 770, -472.5, 36},
         true,
         36,
         36,
         523,
         770},
        {"none, small picture at 300 dpi",
         Layout(Paper::A4, kPortrait, Fit::None),
         {300, 150, 300, 300},
         595,
         842,
         {72, 0, 0, 36, 261.5, 403}},
        {"none, large picture clipped",
         Layout(Paper::A4, kPortrait, Fit::None),
         {3000, 3000, 72, 72},
         595,
         842,
         {3000, 0, 0, 3000, -1202.5, -1079},
         true,
         0,
         0,
         595,
         842},
        {"absurd resolution counts as 96 dpi",
         Layout(Paper::A4, kPortrait, Fit::None),
         {200, 100, 5, 20000},
         595,
         842,
         {150, 0, 0, 75, 222.5, 383.5}},
        {"letter landscape, fit, stored turned",
         Layout(Paper::Letter, kLandscape, Fit::Fit),
         {400, 200, 0, 0, 8},
         792,
         612,
         {0, 612, -306, 0, 549, 0}},
        {"picture page with margins",
         Layout(Paper::Picture, kPortrait, Fit::Fit, 10),
         {800, 600},
         620,
         470,
         {600, 0, 0, 450, 10, 10}},
        {"picture page, upright by its own resolutions",
         Layout(Paper::Picture, kLandscape, Fit::None),
         {600, 300, 300, 100, 6},
         216,
         144,
         {0, -144, 216, 0, 0, 144}},
        {"picture page scaled down to the largest side",
         Layout(Paper::Picture, kPortrait, Fit::Fill),
         {40000, 20000},
         14400,
         7200,
         {14400, 0, 0, 7200, 0, 0}},
        {"picture page of one pixel grows to the smallest side",
         Layout(Paper::Picture, kPortrait, Fit::Stretch),
         {1, 1},
         3,
         3,
         {0.75, 0, 0, 0.75, 1.125, 1.125}},
    };
    // Picture pages take their size from the picture. 800 x 600 px is 600 x 450 pt, and a margin
    // of 10 on each side makes 620 x 470. 40000 x 20000 px would be 30000 x 15000 pt, so it
    // shrinks to 14400 x 7200. One pixel is 0.75 pt; the page grows to 3 pt but the picture does
    // not, hence the offset (3 - 0.75) / 2 = 1.125.
    for (const PlacementCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(CheckLayout(c.layout).ok());
        // Orientations 5 to 8 swap the sides before anything is fitted. The letter row stores 400
        // x 200 with orientation 8, so it is fitted as 200 x 400: the height becomes 612, the
        // width 306, and the left edge (792 - 306) / 2 = 243. Its matrix has e = 549 because the
        // turned picture runs leftwards from 243 + 306.
        const PagePlacement placement = PlacePicture(c.layout, c.picture);
        EXPECT_DOUBLE_EQ(placement.widthPt, c.width);
        EXPECT_DOUBLE_EQ(placement.heightPt, c.height);
        const PdfMatrix& m = placement.image;
        const double got[] = {m.a, m.b, m.c, m.d, m.e, m.f};
        const double want[] = {c.matrix.a, c.matrix.b, c.matrix.c,
                               c.matrix.d, c.matrix.e, c.matrix.f};
        // The entries come out of scaling and centring, so they get an absolute tolerance; entries
        // that should be zero could not be compared sensibly by relative error.
        for (int k = 0; k < 6; ++k)
            EXPECT_NEAR(got[k], want[k], 1e-9) << "matrix entry " << k;
        EXPECT_EQ(placement.clip, c.clip);
        // The clip is the page less its margins, not the picture: the fill row gives 595 - 2 x 36
        // = 523 by 842 - 2 x 36 = 770, starting at (36, 36).
        if (c.clip) {
            EXPECT_DOUBLE_EQ(placement.clipX, c.clipX);
            EXPECT_DOUBLE_EQ(placement.clipY, c.clipY);
            EXPECT_DOUBLE_EQ(placement.clipWidth, c.clipWidth);
            EXPECT_DOUBLE_EQ(placement.clipHeight, c.clipHeight);
        }
    }
}

struct Point {
    double x, y;
};

// PDF draws an image into the unit square and maps it with x = a*u + c*v + e, y = b*u + d*v + f.
// So (0, 0) is the picture's bottom left and (1, 1) its top right.
Point Apply(const PdfMatrix& m, double u, double v) {
    return {m.a * u + m.c * v + m.e, m.b * u + m.d * v + m.f};
}

// Where the stored picture's top-left and top-right corners must be seen,
// read from what each EXIF orientation says of the stored first row and
// column (TL top left, BR bottom right, ...).
TEST(PlacePicture, EveryOrientationShowsThePictureUpright) {
    struct Corners {
        int orientation;
        const char* topLeft;
        const char* topRight;
    };
    // Two corners are needed to tell the orientations apart: 1 and 5 both leave the top left in
    // place, but 1 shows the top right at TR and 5 shows it at BL.
    const Corners corners[] = {{1, "TL", "TR"}, {2, "TR", "TL"}, {3, "BR", "BL"}, {4, "BL", "BR"},
                               {5, "TL", "BL"}, {6, "TR", "BR"}, {7, "BR", "TR"}, {8, "BL", "TL"}};
    // A page of 200 x 100 pt at (0, 0); the picture fills it.
    const auto place = [](const char* corner) {
        // PDF's origin is the bottom left, so 'B' means y = 0. "TR" gives (200, 100) and "BL"
        // gives (0, 0).
        return Point{corner[1] == 'L' ? 0.0 : 200.0, corner[0] == 'B' ? 0.0 : 100.0};
    };
    for (const Corners& c : corners) {
        SCOPED_TRACE(c.orientation);
        // Stored so that it is 200 x 100 once upright.
        const PictureGeometry picture = c.orientation >= 5
                                            ? PictureGeometry{100, 200, 72, 72, c.orientation}
                                            : PictureGeometry{200, 100, 72, 72, c.orientation};
        // At 72 dpi a pixel is one point, and a picture page without margin takes the upright
        // size. A stored 100 x 200 with orientation 6 must therefore give a 200 x 100 page.
        const PagePlacement placement =
            PlacePicture(Layout(Paper::Picture, kPortrait, Fit::Stretch), picture);
        ASSERT_DOUBLE_EQ(placement.widthPt, 200);
        ASSERT_DOUBLE_EQ(placement.heightPt, 100);
        const Point topLeft = Apply(placement.image, 0, 1);  // the first row is at v = 1
        const Point topRight = Apply(placement.image, 1, 1);
        EXPECT_NEAR(topLeft.x, place(c.topLeft).x, 1e-9);
        EXPECT_NEAR(topLeft.y, place(c.topLeft).y, 1e-9);
        EXPECT_NEAR(topRight.x, place(c.topRight).x, 1e-9);
        EXPECT_NEAR(topRight.y, place(c.topRight).y, 1e-9);
    }
    // An unknown orientation is taken as upright.
    const PagePlacement odd = PlacePicture({}, {10, 10, 0, 0, 9});
    EXPECT_EQ(odd.image, (PdfMatrix{619, 0, 0, 813, 0, 0}));
}

// A quarter turn clockwise moves what is seen in each corner to the next
// corner round (TL to TR to BR to BL), whatever the stored orientation,
// and lays the page on its other side.
TEST(PlacePicture, QuarterTurnsTurnTheUprightPicture) {
    // Clockwise order matters: adding one to the index is one quarter turn.
    const char* const round[] = {"TL", "TR", "BR", "BL"};
    // `corner` must be one of the four names, because the search has no other end. The remainder
    // of a negative number is negative in C++, so 4 is added before the second % 4. For "BL" and
    // -1 turns: at = 3, the turn becomes 3, and (3 + 3) % 4 = 2 gives "BR".
    const auto turned = [&](const std::string& corner, int turns) {
        int at = 0;
        while (corner != round[at])
            ++at;
        return std::string(round[(at + ((turns % 4) + 4) % 4) % 4]);
    };
    // Where orientation k shows the stored top-left and top-right corners
    // upright (as in the test above).
    const char* const upright[8][2] = {{"TL", "TR"}, {"TR", "TL"}, {"BR", "BL"}, {"BL", "BR"},
                                       {"TL", "BL"}, {"TR", "BR"}, {"BR", "TR"}, {"BL", "TL"}};
    for (int orientation = 1; orientation <= 8; ++orientation) {
        // The range takes in a turn the other way (-1), none, and counts past a full circle (4 and
        // 5), so wrapping is tried with each stored orientation.
        for (int turns = -1; turns <= 5; ++turns) {
            SCOPED_TRACE(std::to_string(orientation) + " turned " + std::to_string(turns));
            PictureGeometry picture = orientation >= 5
                                          ? PictureGeometry{100, 200, 72, 72, orientation}
                                          : PictureGeometry{200, 100, 72, 72, orientation};
            picture.quarterTurns = turns;
            const PagePlacement placement =
                PlacePicture(Layout(Paper::Picture, kPortrait, Fit::Stretch), picture);
            // A bare turns % 2 would be -1 for -1 turn and miss that the page lies on its side.
            const bool onItsSide = ((turns % 2) + 2) % 2 == 1;
            const double width = onItsSide ? 100 : 200;
            const double height = onItsSide ? 200 : 100;
            ASSERT_DOUBLE_EQ(placement.widthPt, width);
            ASSERT_DOUBLE_EQ(placement.heightPt, height);
            const auto place = [&](const std::string& corner) {
                return Point{corner[1] == 'L' ? 0.0 : width, corner[0] == 'B' ? 0.0 : height};
            };
            const Point topLeft = Apply(placement.image, 0, 1);
            const Point topRight = Apply(placement.image, 1, 1);
            // The stored orientation is applied first, then the turns. With orientation 6 and one
            // turn, the stored top left is seen at TR upright and moves on to BR, which on the 100
            // x 200 page is (100, 0).
            const Point wantLeft = place(turned(upright[orientation - 1][0], turns));
            const Point wantRight = place(turned(upright[orientation - 1][1], turns));
            EXPECT_NEAR(topLeft.x, wantLeft.x, 1e-9);
            EXPECT_NEAR(topLeft.y, wantLeft.y, 1e-9);
            EXPECT_NEAR(topRight.x, wantRight.x, 1e-9);
            EXPECT_NEAR(topRight.y, wantRight.y, 1e-9);
        }
    }
    // Four turns are none; the default page keeps its bytes.
    EXPECT_EQ(TurnedOrientation(6, 4), 6);
    PictureGeometry upright4{640, 480};
    upright4.quarterTurns = 4;
    EXPECT_EQ(PlacePicture({}, upright4).image, (PdfMatrix{619, 0, 0, 813, 0, 0}));
    // An automatic page follows the turned picture.
    PictureGeometry wide{640, 480};
    // 640 x 480 turned once is seen as 480 x 640, so the automatic page must be 619 wide rather
    // than 813.
    wide.quarterTurns = 1;
    EXPECT_DOUBLE_EQ(PlacePicture(Layout(Paper::Classic, kAuto, Fit::Stretch), wide).widthPt, 619);
}

TEST(CheckLayout, RefusesSizesAndMarginsThatCannotWork) {
    using Kind = LayoutProblem::Kind;
    struct Refusal {
        const char* name;
        PageLayout layout;
        LayoutProblem says;
    };
    // Fields left out of an expected problem are zero and are compared too. A5 is 420 wide, so a
    // margin of 210 on both sides leaves nothing. Twice 7200 is 14400, the largest side, so that
    // margin is refused without a page size to report.
    const Refusal refusals[] = {
        {"custom too narrow", Custom(2, 300, kPortrait), {Kind::PaperSide, 2, 300, 0}},
        {"custom too long", Custom(300, 14401, kPortrait), {Kind::PaperSide, 300, 14401, 0}},
        {"negative margin", Layout(Paper::A4, kPortrait, Fit::Fit, -1), {Kind::NegativeMargin}},
        {"margin eats the page",
         Layout(Paper::A5, kPortrait, Fit::Fit, 210),
         {Kind::MarginNoRoom, 420, 595, 210}},
        {"margin past the largest page",
         Layout(Paper::Picture, kPortrait, Fit::Fit, 7200),
         {Kind::MarginTooWide, 0, 0, 7200}},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.name);
        const LayoutProblem problem = CheckLayout(r.layout);
        EXPECT_EQ(problem.kind, r.says.kind);
        EXPECT_DOUBLE_EQ(problem.pageWidth, r.says.pageWidth);
        EXPECT_DOUBLE_EQ(problem.pageHeight, r.says.pageHeight);
        EXPECT_DOUBLE_EQ(problem.margin, r.says.margin);
    }
    // Both limits, 3 and 14400, are themselves allowed. Stretch ignores the margin, so the 210
    // refused above for Fit passes, and 209 still leaves 2 pt of width.
    EXPECT_TRUE(CheckLayout(Custom(3, 14400, kPortrait)).ok());
    EXPECT_TRUE(CheckLayout(Layout(Paper::A5, kPortrait, Fit::Stretch, 210)).ok());
    EXPECT_TRUE(CheckLayout(Layout(Paper::A5, kPortrait, Fit::None, 209)).ok());
}

// Figures are told in the unit the user gave, to a sensible precision,
// with a point whatever the locale.
TEST(LengthText, InTheUnitGiven) {
    struct Case {
        double points;
        LengthUnit unit;
        const char* text;
    };
    // 595 pt is 209.903 mm and shows as "209.9", while 842 pt is 297.039 mm and loses its zero
    // decimal to show as "297". A length too small for the precision shows as "0", without a
    // decimal.
    for (const Case& c :
         {Case{850.3937007874017, LengthUnit::Mm, "300"}, Case{595, LengthUnit::Mm, "209.9"},
          Case{842, LengthUnit::Mm, "297"}, Case{612, LengthUnit::In, "8.5"},
          Case{3, LengthUnit::Mm, "1.1"}, Case{14400, LengthUnit::Cm, "508"},
          Case{850.3937, LengthUnit::Pt, "850.4"}, Case{0, LengthUnit::In, "0"},
          Case{0.001, LengthUnit::Pt, "0"}}) {
        EXPECT_EQ(LengthText(c.points, c.unit), c.text) << c.points << " " << UnitWord(c.unit);
    }
}

TEST(LayoutWords, RoundTripsAndRefusals) {
    for (const char* word :
         {"classic", "a3", "a4", "a5", "letter", "legal", "tabloid", "picture"}) {
        PageLayout layout;
        ASSERT_TRUE(ParsePaper(word, layout)) << word;
        EXPECT_EQ(PaperWord(layout), word);
    }
    PageLayout layout;
    LengthUnit unit = LengthUnit::Pt;
    // The unit stands once, at the end, and covers both sides: 210 x 72 / 25.4 = 595.2756. `unit`
    // starts as Pt so that the change to Mm is seen.
    ASSERT_TRUE(ParsePaper("210x297mm", layout, &unit));
    EXPECT_EQ(unit, LengthUnit::Mm);
    EXPECT_EQ(layout.paper, Paper::Custom);
    EXPECT_NEAR(layout.customWidthPt, 595.2756, 1e-4);
    EXPECT_NEAR(layout.customHeightPt, 841.8898, 1e-4);
    PageLayout again;
    // Compared exactly, so the word has to carry enough digits to restore the doubles bit for bit,
    // not just figures fit for display.
    ASSERT_TRUE(ParsePaper(PaperWord(layout), again)) << PaperWord(layout);
    EXPECT_EQ(again, layout) << "the word must give back the very same points";
    ASSERT_TRUE(ParsePaper("8.5X11in", layout, &unit));
    EXPECT_DOUBLE_EQ(layout.customWidthPt, 612);
    EXPECT_DOUBLE_EQ(layout.customHeightPt, 792);
    EXPECT_EQ(unit, LengthUnit::In);
    ASSERT_TRUE(ParsePaper("A4", layout));
    EXPECT_EQ(layout.paper, Paper::A4);

    // A side missing, an unknown name or unit, a unit after the first side and a minus sign are
    // refused. The whole layout is compared, so a half-read size cannot leak into it.
    for (const char* bad : {"", "a6", "210x", "x297", "210x297furlongs", "210mmx297mm", "-2x3"}) {
        SCOPED_TRACE(bad);
        const PageLayout before = layout;
        EXPECT_FALSE(ParsePaper(bad, layout));
        EXPECT_EQ(layout, before);
    }

    struct Length {
        const char* text;
        double points;
    };
    // A bare number counts as points, a leading digit may be missing and capitals are accepted in
    // the unit.
    for (const Length& length :
         {Length{"12", 12}, Length{"12pt", 12}, Length{"0.5in", 36}, Length{"25.4mm", 72},
          Length{"1cm", 720 / 25.4}, Length{".5IN", 36}}) {
        // -1 is no length that parses, so it shows both that success writes and, in the loop
        // further down, that refusal does not.
        double points = -1;
        ASSERT_TRUE(ParseLength(length.text, points)) << length.text;
        EXPECT_NEAR(points, length.points, 1e-9) << length.text;
    }
    double centimetres = 0;
    ASSERT_TRUE(ParseLength("2CM", centimetres, &unit));
    EXPECT_EQ(unit, LengthUnit::Cm);
    for (const char* bad : {"", "mm", "-3mm", "1e3", "3 mm", "3km", "1.2.3"}) {
        double points = -1;
        EXPECT_FALSE(ParseLength(bad, points)) << bad;
        EXPECT_EQ(points, -1);
    }

    for (PageOrientation value : {kPortrait, kLandscape, kAuto}) {
        // Starts from a value other than the expected one; otherwise a parser that returned true
        // without writing could pass.
        PageOrientation parsed = value == kAuto ? kPortrait : kAuto;
        ASSERT_TRUE(ParseOrientation(OrientationWord(value), parsed));
        EXPECT_EQ(parsed, value);
    }
    PageOrientation orientation = kPortrait;
    EXPECT_FALSE(ParseOrientation("sideways", orientation));
    EXPECT_EQ(orientation, kPortrait);

    for (Fit value : {Fit::Stretch, Fit::Fit, Fit::Fill, Fit::None}) {
        Fit parsed = value == Fit::None ? Fit::Fit : Fit::None;
        ASSERT_TRUE(ParseFit(FitWord(value), parsed));
        EXPECT_EQ(parsed, value);
    }
    Fit fit = Fit::Stretch;
    EXPECT_FALSE(ParseFit("zoom", fit));
    EXPECT_EQ(fit, Fit::Stretch);
}

}  // namespace
}  // namespace quirelle
