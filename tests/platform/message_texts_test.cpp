// The one table of texts, laid out as a message box and as a console line.
#include "platform/message_texts.h"

#include <gtest/gtest.h>

namespace quirelle {
namespace {

// Runs over the enums themselves, so an id added before Count without a text fails here. Value 0
// is passed over in both.
TEST(MessageTexts, EveryMessageAndReasonHasItsWords) {
    for (int i = 1; i < int(MessageId::Count); ++i) {
        Message message(MessageId(i), MessageKind::Error);
        message.counts[0] = message.counts[1] = 1;  // sentences that count show only then
        EXPECT_FALSE(LayOutMessage(message, MessageLayout::Box).text.empty()) << "message " << i;
    }
    for (int i = 1; i < int(ReasonId::Count); ++i)
        EXPECT_FALSE(ReasonText(Reason(ReasonId(i))).empty()) << "reason " << i;
}

TEST(MessageTexts, ABoxKeepsTheFixedTextsAndTheConsoleMakesOneLine) {
    Message saved(MessageId::Saved, MessageKind::Information);
    saved.file = "/tmp/a.pdf";
    Message cantCreate(MessageId::CantCreate, MessageKind::Error);
    cantCreate.file = "Quirelle-XXXXXX";
    cantCreate.folder = "/nonexistent";
    // The second argument is an errno value, and the expected texts hold the system's own words
    // for it: ENOENT gives "No such file or directory", ENOSPC "No space left on device".
    cantCreate.reason = Reason(ReasonId::System, ENOENT);
    Message noPictures(MessageId::NoPictures, MessageKind::Error);
    Message outputFailed(MessageId::OutputFailed, MessageKind::Error);
    outputFailed.file = "/media/full/a.pdf";
    outputFailed.reason = Reason(ReasonId::NotWritten, ENOSPC);

    struct Case {
        Message message;
        const char* box;
        const char* line;
    };
    // Both layouts must carry the same words. The line breaks of the box become single spaces on
    // the line, except that the blank line under a heading becomes a colon and a space.
    const Case cases[] = {
        {saved, "PDF Saved in File:\n/tmp/a.pdf", "PDF Saved in File: /tmp/a.pdf"},
        {cantCreate,
         "Can't Create\nQuirelle-XXXXXX\n\nNo working folder could be made in /nonexistent (No "
         "such file or directory).\nCheck that this folder exists and that you may write to it, "
         "then try again.",
         "Can't Create Quirelle-XXXXXX: No working folder could be made in /nonexistent (No such "
         "file or directory). Check that this folder exists and that you may write to it, then "
         "try again."},
        {noPictures,
         "There are no pictures in the list, so no PDF was written.\nAdd pictures to the list, "
         "then create the PDF again.",
         "There are no pictures in the list, so no PDF was written. Add pictures to the list, "
         "then create the PDF again."},
        {outputFailed,
         "The PDF could not be saved in /media/full/a.pdf: the document could not be written (No "
         "space left on device). An existing file there was left as it was.\nChoose another "
         "folder or name, or free some disk space, then try again.",
         "The PDF could not be saved in /media/full/a.pdf: the document could not be written (No "
         "space left on device). An existing file there was left as it was. Choose another "
         "folder or name, or free some disk space, then try again."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LayOutMessage(c.message, MessageLayout::Box).text, c.box);
        EXPECT_EQ(LayOutMessage(c.message, MessageLayout::Line).text, c.line);
    }
    // The caption is a separate field and not part of the text; a message may have none, and then
    // it is empty.
    EXPECT_EQ(LayOutMessage(saved, MessageLayout::Box).caption, "Saved:");
    EXPECT_EQ(LayOutMessage(noPictures, MessageLayout::Box).caption, "");
}

TEST(MessageTexts, CountsChooseTheirFormAndASentenceWithNoneIsLeftOut) {
    Message message(MessageId::LeftOut, MessageKind::Warning);
    struct Case {
        std::uint64_t leftOut, damaged;
        const char* text;
    };
    // The first count is of pictures left out, the second of damaged ones. A count of 1 takes the
    // singular, a larger one the plural, and 0 drops its sentences: with 0 and 2 the remark about
    // page order goes too, as nothing was left out.
    for (const Case& c :
         {Case{1, 0, "1 picture was left out of the PDF. The other pages keep their order."},
          Case{3, 1,
               "3 pictures were left out of the PDF. The other pages keep their order. 1 picture "
               "is damaged: only part of it may show."},
          Case{0, 2, "2 pictures are damaged: only part of each may show."}}) {
        // One message is used for all cases, so both counts are set each time, or a figure from
        // the case before would remain.
        message.counts[0] = c.leftOut;
        message.counts[1] = c.damaged;
        EXPECT_EQ(LayOutMessage(message, MessageLayout::Line).text, c.text);
    }
}

// A line break in a file name would split the console's single line, and an escape character could
// steer the terminal. The box therefore keeps the raw characters, while the line shows them as
// visible text, such as a backslash followed by n.
TEST(MessageTexts, FieldsAreEscapedOnTheConsoleOnly) {
    Message message(MessageId::NoPage, MessageKind::Error);
    message.file = "out\n.pdf";
    message.items = {{"a\x1b.png", ReasonId::Missing},
                     {"b.png", Reason(ReasonId::Unreadable, EACCES)}};
    const MessageText box = LayOutMessage(message, MessageLayout::Box);
    const MessageText line = LayOutMessage(message, MessageLayout::Line);
    EXPECT_NE(box.text.find("written and out\n.pdf was left"), std::string::npos) << box.text;
    EXPECT_NE(line.text.find("written and out\\n.pdf was left"), std::string::npos) << line.text;
    // The items are laid out apart from the text, each as the name followed by its reason. A
    // reason with an errno value shows the system's words instead of a fixed phrase.
    EXPECT_EQ(box.items, (std::vector<std::string>{"a\x1b.png cannot be read: the file is missing",
                                                   "b.png cannot be read: Permission denied"}));
    // Names in the items are escaped as well, not only the fields set into the text.
    EXPECT_EQ(line.items[0], "a\\x1b.png cannot be read: the file is missing");
}

TEST(MessageTexts, ReasonsNameTheirFigures) {
    // 40 000 x 30 000 is 1.2 thousand million pixels, twelve times the limit. The limit is shown
    // in megapixels here, but 1000 is no whole megapixel and is shown in pixels, and exactly one
    // million takes the singular.
    Reason large = Reason(ReasonId::TooLarge);
    large.width = 40'000;
    large.height = 30'000;
    large.limit = 100'000'000;
    EXPECT_EQ(ReasonText(large),
              "is too large: 40000 x 30000 pixels, the limit is 100 megapixels; scale it down and "
              "add it again");
    large.limit = 1000;
    EXPECT_NE(ReasonText(large).find("the limit is 1000 pixels;"), std::string::npos);
    large.limit = 1'000'000;
    EXPECT_NE(ReasonText(large).find("the limit is 1 megapixel;"), std::string::npos);

    Reason link(ReasonId::LinkIntoMissing);
    link.path = "out.pdf";
    link.folder = "/gone";
    EXPECT_EQ(ReasonText(link),
              "out.pdf is a symbolic link into the folder /gone, which does not "
              "exist");
}

// A refused layout is told in the unit it was given in, not in points with
// every digit a double holds.
TEST(MessageTexts, LayoutReasonsInTheUnitGiven) {
    PageLayout layout;
    layout.paper = Paper::A4;
    layout.fit = Fit::Fit;
    // Layouts are kept in points, so 300 mm becomes about 850.39 pt and has to come back as a
    // plain 300. The page's 209.9 mm is the width of 595 pt, as 595 * 25.4 / 72 = 209.90.
    layout.marginPt = 300 * 72 / 25.4;
    EXPECT_EQ(ReasonText(LayoutReason(CheckLayout(layout), LengthUnit::Mm)),
              "the margin 300 mm leaves no room for the picture on a page of 209.9 x 297 mm");
    // The margin of 300 mm is still set, yet the expected reason is about the paper: a page of
    // unusable size is reported ahead of a margin that does not fit.
    layout.paper = Paper::Custom;
    layout.customWidthPt = 1;
    layout.customHeightPt = 1;
    EXPECT_EQ(ReasonText(LayoutReason(CheckLayout(layout), LengthUnit::Pt)),
              "the paper 1 x 1 pt cannot be used: each side must be 3 to 14400 pt");
    // The same refusal in inches, rounded to two decimals: 1 / 72 gives 0.01, 3 / 72 gives 0.04
    // and 14400 / 72 exactly 200.
    EXPECT_EQ(ReasonText(LayoutReason(CheckLayout(layout), LengthUnit::In)),
              "the paper 0.01 x 0.01 in cannot be used: each side must be 0.04 to 200 in");
}

}  // namespace
}  // namespace quirelle
