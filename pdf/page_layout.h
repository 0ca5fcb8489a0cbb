// Where a picture goes on its page: the paper, its orientation, how the
// picture is fitted and the margin, turned into the page box and the image
// matrix that the document writer prints. Pure arithmetic; nothing here
// touches a file.
//
// With the default layout (classic paper, portrait, stretch, no margin) a
// picture stored upright gets a 619 x 813 pt page and the matrix
// [619 0 0 813 0 0]: the bytes the 256-page builder writes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quirelle {

enum class Paper { Classic, A3, A4, A5, Letter, Legal, Tabloid, Custom, Picture };
enum class PageOrientation { Portrait, Landscape, Auto };
enum class Fit { Stretch, Fit, Fill, None };

// What viewers accept for a page side, in points.
inline constexpr double kMinPageSidePt = 3.0;
inline constexpr double kMaxPageSidePt = 14400.0;
// The resolution of a picture that states none, or an absurd one.
inline constexpr double kFallbackDpi = 96.0;

struct PageLayout {
    Paper paper = Paper::Classic;
    // The paper of Paper::Custom in points, as the user wrote it (width
    // first); orientation may still turn it.
    double customWidthPt = 0;
    double customHeightPt = 0;
    PageOrientation orientation = PageOrientation::Portrait;
    Fit fit = Fit::Stretch;
    // Kept free on every side for Fit, Fill and None; ignored by Stretch.
    double marginPt = 0;

    bool operator==(const PageLayout&) const = default;
};

// The picture as the layout sees it.
struct PictureGeometry {
    std::uint32_t widthPx = 0;  // as stored, before the orientation is applied
    std::uint32_t heightPx = 0;
    double dpiX = 0;  // 0, or outside [10, 10000]: kFallbackDpi
    double dpiY = 0;
    int orientation = 1;  // EXIF 1..8; anything else counts as 1
    // Clockwise quarter turns asked for on top of the orientation (the
    // user's turn of the picture); any whole number, counted modulo 4.
    int quarterTurns = 0;
};

// The EXIF orientation that shows a picture stored with `orientation` as
// that orientation does and then turned `quarterTurns` quarters clockwise
// (a mirrored picture stays mirrored). An orientation outside 1..8 counts
// as 1.
int TurnedOrientation(int orientation, int quarterTurns);

// A PDF transformation matrix [a b c d e f].
struct PdfMatrix {
    double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
    bool operator==(const PdfMatrix&) const = default;
};

struct PagePlacement {
    double widthPt = 0;  // the MediaBox is [0 0 widthPt heightPt]
    double heightPt = 0;
    // Maps the image's unit square onto the page so that the picture shows
    // upright and unflipped (its EXIF orientation undone).
    PdfMatrix image;
    // Fill and None: the picture is clipped to this box (the page less the
    // margins).
    bool clip = false;
    double clipX = 0, clipY = 0, clipWidth = 0, clipHeight = 0;
};

// The placement of one picture. The layout must have passed CheckLayout.
PagePlacement PlacePicture(const PageLayout& layout, const PictureGeometry& picture);

// What is wrong with a layout, with the figures that show it (in points),
// so that a front end can tell it in its own words and units.
struct LayoutProblem {
    enum class Kind {
        None,            // the layout can be used
        NegativeMargin,  // the margin is below 0 (or not a number)
        PaperSide,       // a custom paper side outside kMinPageSidePt..kMaxPageSidePt
        MarginTooWide,   // picture-sized pages: the margins alone pass kMaxPageSidePt
        MarginNoRoom,    // the margins leave no room for the picture on the paper
    };
    Kind kind = Kind::None;
    double pageWidth = 0;  // PaperSide, MarginNoRoom: the paper as written
    double pageHeight = 0;
    double margin = 0;  // MarginTooWide, MarginNoRoom

    bool ok() const { return kind == Kind::None; }
};

LayoutProblem CheckLayout(const PageLayout& layout);

// The units a length may be written in; no unit means points.
enum class LengthUnit { Pt, Mm, Cm, In };
double PointsPer(LengthUnit unit);
std::string_view UnitWord(LengthUnit unit);
// `points` in `unit`, rounded for people to read (0.1 mm, 0.01 in, ...):
// "209.9", "8.5", "3".
std::string LengthText(double points, LengthUnit unit);

// The words of the command line and of the saved settings; false when the
// text is none of them. `unit`, when given, learns the unit the text used.
//   paper:       classic a3 a4 a5 letter legal tabloid picture, or WxH with
//                an optional unit pt, mm, cm or in ("210x297mm"; no unit: pt)
//   length:      a number with an optional unit ("10mm", "0.5in", "12")
//   orientation: portrait landscape auto
//   fit:         stretch fit fill none
bool ParsePaper(std::string_view text, PageLayout& layout, LengthUnit* unit = nullptr);
bool ParseLength(std::string_view text, double& points, LengthUnit* unit = nullptr);
bool ParseOrientation(std::string_view text, PageOrientation& orientation);
bool ParseFit(std::string_view text, Fit& fit);

// The word ParsePaper takes back ("a4", "210x297mm" as points, ...).
std::string PaperWord(const PageLayout& layout);
std::string_view OrientationWord(PageOrientation orientation);
std::string_view FitWord(Fit fit);

}  // namespace quirelle
