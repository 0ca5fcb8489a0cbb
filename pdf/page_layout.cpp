#include "pdf/page_layout.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>

namespace quirelle {
namespace {

constexpr double kPointsPerInch = 72.0;
constexpr double kPointsPerMm = 72.0 / 25.4;

// Paper sides in whole points, portrait. The classic page is truncated
// from inches exactly as PdfBuilderCreate truncates it.
struct PaperSize {
    Paper paper;
    const char* word;
    double width;
    double height;
};

const PaperSize kPapers[] = {
    {Paper::Classic, "classic", std::trunc(8.6 * kPointsPerInch),
     std::trunc(11.3 * kPointsPerInch)},
    {Paper::A3, "a3", 842, 1191},
    {Paper::A4, "a4", 595, 842},
    {Paper::A5, "a5", 420, 595},
    {Paper::Letter, "letter", 612, 792},
    {Paper::Legal, "legal", 612, 1008},
    {Paper::Tabloid, "tabloid", 792, 1224},
};

char Lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameWord(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return Lower(x) == Lower(y); });
}

constexpr LengthUnit kUnits[] = {LengthUnit::Pt, LengthUnit::Mm, LengthUnit::Cm, LengthUnit::In};

// The unit a text names; no unit means points.
bool FindUnit(std::string_view text, LengthUnit& unit) {
    if (text.empty()) {
        unit = LengthUnit::Pt;
        return true;
    }
    for (LengthUnit known : kUnits) {
        if (SameWord(text, UnitWord(known))) {
            unit = known;
            return true;
        }
    }
    return false;
}

// A plain decimal number ("12", "0.5", ".5"); no sign, no exponent, so
// that what the user typed is what is meant.
bool ParseNumber(std::string_view text, double& value) {
    if (text.empty() || text.find_first_not_of("0123456789.") != std::string_view::npos ||
        text.find_first_of("0123456789") == std::string_view::npos)
        return false;
    const auto result =
        std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
    return result.ec == std::errc() && result.ptr == text.data() + text.size() &&
           std::isfinite(value);
}

// Splits "12.5mm" into its number and unit and gives points.
bool ParseMeasure(std::string_view text, double& points, LengthUnit& unit) {
    const std::size_t unitAt = text.find_first_not_of("0123456789.");
    const std::string_view number = text.substr(0, unitAt);
    double value = 0;
    if (!FindUnit(unitAt == std::string_view::npos ? "" : text.substr(unitAt), unit) ||
        !ParseNumber(number, value))
        return false;
    points = value * PointsPer(unit);
    return std::isfinite(points);
}

std::string NumberText(double value) {
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, value);
    return result.ec == std::errc() ? std::string(text, result.ptr) : std::string("0");
}

double UsableDpi(double dpi) {
    return (std::isfinite(dpi) && dpi >= 10 && dpi <= 10000) ? dpi : kFallbackDpi;
}

// The picture as it is seen (orientations 5 to 8 lie on their side), in
// points at its own resolution.
struct Upright {
    double width;
    double height;
};

int UsableOrientation(int orientation) {
    return (orientation >= 1 && orientation <= 8) ? orientation : 1;
}

// The orientation the page matrix undoes: the stored one and the turn.
int SeenOrientation(const PictureGeometry& picture) {
    return TurnedOrientation(picture.orientation, picture.quarterTurns);
}

Upright UprightSize(const PictureGeometry& picture) {
    const double width = picture.widthPx * kPointsPerInch / UsableDpi(picture.dpiX);
    const double height = picture.heightPx * kPointsPerInch / UsableDpi(picture.dpiY);
    if (SeenOrientation(picture) >= 5)
        return {height, width};
    return {width, height};
}

struct Box {
    double x, y, width, height;
};

// Maps the stored image's unit square (first row at v = 1) onto `box` so
// that the picture stands upright in it. Orientation k says where the
// stored first row and column are seen; the matrix sends them back.
PdfMatrix OrientedMatrix(int orientation, const Box& box) {
    const double x = box.x, y = box.y, w = box.width, h = box.height;
    switch (UsableOrientation(orientation)) {
        case 2:  // mirrored left to right
            return {-w, 0, 0, h, x + w, y};
        case 3:  // turned half round
            return {-w, 0, 0, -h, x + w, y + h};
        case 4:  // mirrored top to bottom
            return {w, 0, 0, -h, x, y + h};
        case 5:  // first row seen on the left, first column at the top
            return {0, -h, -w, 0, x + w, y + h};
        case 6:  // first row seen on the right: to be turned a quarter clockwise
            return {0, -h, w, 0, x, y + h};
        case 7:  // first row on the right, first column at the bottom
            return {0, h, w, 0, x, y};
        case 8:  // first row on the left: to be turned a quarter anticlockwise
            return {0, h, -w, 0, x + w, y};
        default:
            return {w, 0, 0, h, x, y};
    }
}

const PaperSize* FindPaper(Paper paper) {
    for (const PaperSize& size : kPapers) {
        if (size.paper == paper)
            return &size;
    }
    return nullptr;
}

// The paper's sides as written (portrait for the named papers).
void PaperSides(const PageLayout& layout, double& width, double& height) {
    if (layout.paper == Paper::Custom) {
        width = layout.customWidthPt;
        height = layout.customHeightPt;
        return;
    }
    const PaperSize* size = FindPaper(layout.paper);
    width = size ? size->width : kPapers[0].width;
    height = size ? size->height : kPapers[0].height;
}

// A page the size of the picture plus its margins, scaled down whole when
// a side would pass what viewers take.
PagePlacement PicturePage(const PageLayout& layout, const PictureGeometry& picture) {
    const Upright upright = UprightSize(picture);
    const double margins = 2 * layout.marginPt;
    const double room = kMaxPageSidePt - margins;
    const double longest = std::max(upright.width, upright.height);
    const double scale = longest > room ? room / longest : 1.0;
    const double width = upright.width * scale;
    const double height = upright.height * scale;

    PagePlacement placement;
    placement.widthPt = std::max(width + margins, kMinPageSidePt);
    placement.heightPt = std::max(height + margins, kMinPageSidePt);
    const Box box{(placement.widthPt - width) / 2, (placement.heightPt - height) / 2, width,
                  height};
    placement.image = OrientedMatrix(SeenOrientation(picture), box);
    return placement;
}

}  // namespace

int TurnedOrientation(int orientation, int quarterTurns) {
    // Row: the orientation; column: clockwise quarter turns added. A turn
    // after orientation k is the dihedral element that k's transform
    // followed by the turn makes (2 then a quarter turn: 7, the transverse).
    static constexpr int kTurned[8][4] = {
        {1, 6, 3, 8}, {2, 7, 4, 5}, {3, 8, 1, 6}, {4, 5, 2, 7},
        {5, 2, 7, 4}, {6, 3, 8, 1}, {7, 4, 5, 2}, {8, 1, 6, 3},
    };
    const int turns = ((quarterTurns % 4) + 4) % 4;
    return kTurned[UsableOrientation(orientation) - 1][turns];
}

PagePlacement PlacePicture(const PageLayout& layout, const PictureGeometry& picture) {
    if (layout.paper == Paper::Picture)
        return PicturePage(layout, picture);

    const Upright upright = UprightSize(picture);
    double width = 0, height = 0;
    PaperSides(layout, width, height);
    bool turn = layout.orientation == PageOrientation::Landscape;
    if (layout.orientation == PageOrientation::Auto) {
        // The page's longer side follows the picture's; a square picture
        // keeps the paper as written.
        const bool pictureWide = upright.width > upright.height;
        const bool pictureTall = upright.height > upright.width;
        turn = (pictureWide && width < height) || (pictureTall && width > height);
    }
    if (turn)
        std::swap(width, height);

    PagePlacement placement;
    placement.widthPt = width;
    placement.heightPt = height;
    if (layout.fit == Fit::Stretch) {
        placement.image = OrientedMatrix(SeenOrientation(picture), {0, 0, width, height});
        return placement;
    }

    const double margin = layout.marginPt;
    const Box area{margin, margin, width - 2 * margin, height - 2 * margin};
    double scale = 1.0;
    if (upright.width > 0 && upright.height > 0) {
        const double across = area.width / upright.width;
        const double down = area.height / upright.height;
        if (layout.fit == Fit::Fit)
            scale = std::min(across, down);
        else if (layout.fit == Fit::Fill)
            scale = std::max(across, down);
    }
    const double shownWidth = upright.width * scale;
    const double shownHeight = upright.height * scale;
    const Box shown{area.x + (area.width - shownWidth) / 2,
                    area.y + (area.height - shownHeight) / 2, shownWidth, shownHeight};
    placement.image = OrientedMatrix(SeenOrientation(picture), shown);

    // A hundredth of a point is below what the content text can state.
    constexpr double kSlack = 0.005;
    if (shownWidth > area.width + kSlack || shownHeight > area.height + kSlack) {
        placement.clip = true;
        placement.clipX = area.x;
        placement.clipY = area.y;
        placement.clipWidth = area.width;
        placement.clipHeight = area.height;
    }
    return placement;
}

LayoutProblem CheckLayout(const PageLayout& layout) {
    LayoutProblem problem;
    if (!std::isfinite(layout.marginPt) || layout.marginPt < 0) {
        problem.kind = LayoutProblem::Kind::NegativeMargin;
        return problem;
    }
    problem.margin = layout.marginPt;
    if (layout.paper == Paper::Custom) {
        problem.pageWidth = layout.customWidthPt;
        problem.pageHeight = layout.customHeightPt;
        for (double side : {layout.customWidthPt, layout.customHeightPt}) {
            if (!std::isfinite(side) || side < kMinPageSidePt || side > kMaxPageSidePt) {
                problem.kind = LayoutProblem::Kind::PaperSide;
                return problem;
            }
        }
    }
    if (layout.paper == Paper::Picture) {
        // At least a point of picture must be left between the margins.
        if (2 * layout.marginPt + 1 > kMaxPageSidePt)
            problem.kind = LayoutProblem::Kind::MarginTooWide;
        return problem;
    }
    if (layout.fit != Fit::Stretch) {
        PaperSides(layout, problem.pageWidth, problem.pageHeight);
        if (2 * layout.marginPt + 1 > std::min(problem.pageWidth, problem.pageHeight))
            problem.kind = LayoutProblem::Kind::MarginNoRoom;
    }
    return problem;
}

double PointsPer(LengthUnit unit) {
    switch (unit) {
        case LengthUnit::Mm:
            return kPointsPerMm;
        case LengthUnit::Cm:
            return 10 * kPointsPerMm;
        case LengthUnit::In:
            return kPointsPerInch;
        case LengthUnit::Pt:
            break;
    }
    return 1.0;
}

std::string_view UnitWord(LengthUnit unit) {
    switch (unit) {
        case LengthUnit::Mm:
            return "mm";
        case LengthUnit::Cm:
            return "cm";
        case LengthUnit::In:
            return "in";
        case LengthUnit::Pt:
            break;
    }
    return "pt";
}

std::string LengthText(double points, LengthUnit unit) {
    if (!std::isfinite(points))
        return "?";
    // A tenth of a millimetre or point, a hundredth of a centimetre or inch:
    // finer than anyone measures paper, coarse enough to read.
    const int decimals = unit == LengthUnit::Cm || unit == LengthUnit::In ? 2 : 1;
    char text[64];
    // to_chars, unlike printf, writes a point whatever the locale.
    const auto written = std::to_chars(text, text + sizeof text, points / PointsPer(unit),
                                       std::chars_format::fixed, decimals);
    if (written.ec != std::errc())
        return "?";
    std::string shown(text, written.ptr);
    if (shown.find('.') != std::string::npos) {
        while (shown.back() == '0')
            shown.pop_back();
        if (shown.back() == '.')
            shown.pop_back();
    }
    return shown == "-0" ? "0" : shown;
}

bool ParsePaper(std::string_view text, PageLayout& layout, LengthUnit* unit) {
    for (const PaperSize& size : kPapers) {
        if (SameWord(text, size.word)) {
            layout.paper = size.paper;
            return true;
        }
    }
    if (SameWord(text, "picture")) {
        layout.paper = Paper::Picture;
        return true;
    }
    const std::size_t cross = text.find_first_of("xX");
    if (cross != std::string_view::npos) {
        const std::string_view first = text.substr(0, cross);
        const std::string_view second = text.substr(cross + 1);
        // One unit at the end serves both sides.
        const std::size_t unitAt = second.find_first_not_of("0123456789.");
        LengthUnit given = LengthUnit::Pt;
        double width = 0, height = 0;
        if (FindUnit(unitAt == std::string_view::npos ? "" : second.substr(unitAt), given) &&
            ParseNumber(first, width) && ParseNumber(second.substr(0, unitAt), height)) {
            layout.paper = Paper::Custom;
            layout.customWidthPt = width * PointsPer(given);
            layout.customHeightPt = height * PointsPer(given);
            if (unit)
                *unit = given;
            return true;
        }
    }
    return false;
}

bool ParseLength(std::string_view text, double& points, LengthUnit* unit) {
    double value = 0;
    LengthUnit given = LengthUnit::Pt;
    if (!ParseMeasure(text, value, given))
        return false;
    points = value;
    if (unit)
        *unit = given;
    return true;
}

bool ParseOrientation(std::string_view text, PageOrientation& orientation) {
    for (PageOrientation value :
         {PageOrientation::Portrait, PageOrientation::Landscape, PageOrientation::Auto}) {
        if (SameWord(text, OrientationWord(value))) {
            orientation = value;
            return true;
        }
    }
    return false;
}

bool ParseFit(std::string_view text, Fit& fit) {
    for (Fit value : {Fit::Stretch, Fit::Fit, Fit::Fill, Fit::None}) {
        if (SameWord(text, FitWord(value))) {
            fit = value;
            return true;
        }
    }
    return false;
}

std::string PaperWord(const PageLayout& layout) {
    if (layout.paper == Paper::Picture)
        return "picture";
    if (layout.paper == Paper::Custom)
        return NumberText(layout.customWidthPt) + "x" + NumberText(layout.customHeightPt) + "pt";
    const PaperSize* size = FindPaper(layout.paper);
    return size ? size->word : kPapers[0].word;
}

std::string_view OrientationWord(PageOrientation orientation) {
    switch (orientation) {
        case PageOrientation::Landscape:
            return "landscape";
        case PageOrientation::Auto:
            return "auto";
        default:
            return "portrait";
    }
}

std::string_view FitWord(Fit fit) {
    switch (fit) {
        case Fit::Fit:
            return "fit";
        case Fit::Fill:
            return "fill";
        case Fit::None:
            return "none";
        default:
            return "stretch";
    }
}

}  // namespace quirelle
