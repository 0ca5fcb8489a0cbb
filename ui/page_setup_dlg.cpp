/*
 * Builds the Page Setup form and keeps it consistent while the user edits. The constructor creates
 * the widgets, fills them through Show, connects their signals and then calls Changed once. Each
 * later edit of a connected widget runs Changed, which reads the whole form through Settings,
 * checks the layout and updates the greyed-out fields, the reason shown, the OK button and the
 * drawing. Lengths are in millimetres in the widgets and in points in PageSettings, and are
 * converted in Show and Settings.
 */
#include "ui/page_setup_dlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include "platform/message_texts.h"
#include "platform/qt_paths.h"
#include "platform/recognise/ocr_languages.h"
#include "ui/page_drawing.h"

namespace quirelle {

namespace {

// A point is 1/72 inch and an inch 25.4 mm, so 1 mm is about 2.835 points and A4's 210 mm about
// 595.3.
constexpr double kPointsPerMm = 72.0 / 25.4;

struct PaperChoice {
    Paper paper;
    const char* text;
};
// In the order of the combo box; the first entry is also the one Show falls back to.
// QT_TRANSLATE_NOOP only marks the texts for translation, and tr() looks them up when the box is
// filled, so the context given here must stay the class's full name.
constexpr PaperChoice kPapers[] = {
    {Paper::Classic, QT_TRANSLATE_NOOP("quirelle::PageSetupDlg", "Classic (8.6 x 11.3 in)")},
    {Paper::A4, QT_TRANSLATE_NOOP("quirelle::PageSetupDlg", "A4 (210 x 297 mm)")},
    {Paper::A3, QT_TRANSLATE_NOOP("quirelle::PageSetupDlg", "A3 (297 x 420 mm)")},
    {Paper::A5, QT_TRANSLATE_NOOP("quirelle::PageSetupDlg", "A5 (148 x 210 mm)")},
    {Paper::Letter, QT_TRANSLATE_NOOP("quirelle::PageSetupDlg", "Letter (8.5 x 11 in)")},
    {Paper::Legal, QT_TRANSLATE_NOOP("quirelle::PageSetupDlg", "Legal (8.5 x 14 in)")},
    {Paper::Tabloid, QT_TRANSLATE_NOOP("quirelle::PageSetupDlg", "Tabloid (11 x 17 in)")},
    {Paper::Picture, QT_TRANSLATE_NOOP("quirelle::PageSetupDlg", "The picture's own size")},
    {Paper::Custom, QT_TRANSLATE_NOOP("quirelle::PageSetupDlg", "Custom size")},
};

// Makes a length box from 0 to `maximum`, with no parent until a layout takes it in. One decimal
// means a length is rounded to 0.1 mm: 10 points are 3.53 mm, shown as 3.5 and read back as about
// 9.92 points.
QDoubleSpinBox* MillimetreBox(double maximum, const char* name) {
    auto* box = new QDoubleSpinBox;
    box->setObjectName(name);
    box->setDecimals(1);
    box->setRange(0, maximum);
    // A free function has no tr() of its own; the dialog's gives the text the right context.
    box->setSuffix(PageSetupDlg::tr(" mm"));
    return box;
}

}  // namespace

PageSetupDlg::PageSetupDlg(const PageSettings& settings, const PreviewPicture& picture,
                           QWidget* parent)
    : QDialog(parent) {
    setObjectName("IDD_PAGE_SETUP");
    setWindowTitle(tr("Page Setup"));

    // The widgets are made without a parent. They become the dialog's children, and are deleted
    // with it, through the layouts that end up in the one set on `this`.
    m_paper = new QComboBox;
    m_paper->setObjectName("paper");
    for (const auto& choice : kPapers)
        m_paper->addItem(tr(choice.text), int(choice.paper));
    // The limit is kept in points, so it is converted to bound what can be typed in millimetres.
    const double maxSideMm = kMaxPageSidePt / kPointsPerMm;
    m_customWidth = MillimetreBox(maxSideMm, "customWidth");
    m_customHeight = MillimetreBox(maxSideMm, "customHeight");
    auto* custom = new QHBoxLayout;
    custom->addWidget(m_customWidth, 1);
    custom->addWidget(new QLabel("x"));
    custom->addWidget(m_customHeight, 1);

    m_orientation = new QComboBox;
    m_orientation->setObjectName("orientation");
    m_orientation->addItem(tr("Portrait"), int(PageOrientation::Portrait));
    m_orientation->addItem(tr("Landscape"), int(PageOrientation::Landscape));
    m_orientation->addItem(tr("Automatic (as the picture)"), int(PageOrientation::Auto));

    m_fit = new QComboBox;
    m_fit->setObjectName("fit");
    m_fit->addItem(tr("Stretch to the page"), int(Fit::Stretch));
    m_fit->addItem(tr("Fit inside the margins"), int(Fit::Fit));
    m_fit->addItem(tr("Fill the page, cut to the margins"), int(Fit::Fill));
    m_fit->addItem(tr("Actual size, centred"), int(Fit::None));

    // Half the longest side allowed: two facing margins of that width would already use up the
    // largest page. Whether a margin suits the chosen paper is left to CheckLayout.
    m_margin = MillimetreBox(kMaxPageSidePt / kPointsPerMm / 2, "margin");

    m_compression = new QComboBox;
    m_compression->setObjectName("compression");
    m_compression->addItem(tr("Automatic"), int(Compression::Auto));
    m_compression->addItem(tr("JPEG"), int(Compression::Jpeg));
    m_compression->addItem(tr("Lossless"), int(Compression::Lossless));
    m_compression->setToolTip(
        tr("Automatic: two colours in one bit a pixel, drawings and screenshots without loss, "
           "photographs as JPEG. JPEG: every picture as JPEG. Lossless: nothing lost."));
    m_colour = new QComboBox;
    m_colour->setObjectName("colour");
    m_colour->addItem(tr("As the picture"), int(ColourMode::Keep));
    m_colour->addItem(tr("Greyscale"), int(ColourMode::Grey));
    m_colour->addItem(tr("Black and white (text)"), int(ColourMode::BlackAndWhite));
    m_colour->setToolTip(tr("Greyscale and black and white convert JPEG and JPEG 2000 pictures too."));
    m_quality = new QSpinBox;
    m_quality->setObjectName("quality");
    m_quality->setRange(1, 100);
    m_allFrames =
        new QCheckBox(tr("Every page of a multi-page TIFF and every frame of an\n"
                         "animated GIF or WebP becomes its own page"));
    m_allFrames->setObjectName("allFrames");

    m_ocr = new QCheckBox(tr("Make text searchable (OCR)"));
    m_ocr->setObjectName("ocr");
    m_ocrLanguage = new QComboBox;
    m_ocrLanguage->setObjectName("ocrLanguage");
    for (const std::string& language : InstalledLanguages())
        m_ocrLanguage->addItem(QString::fromStdString(language), QString::fromStdString(language));
    // With the box disabled, Show leaves it unticked and Settings reports no OCR, whatever was
    // saved.
    if (m_ocrLanguage->count() == 0) {
        // Nothing to recognise with: say what brings a language.
        m_ocr->setEnabled(false);
        m_ocr->setToolTip(
            tr("No OCR language is installed. Install one with its package, such "
               "as tesseract-ocr-eng or tesseract-ocr-deu."));
    } else {
        m_ocrLanguage->setToolTip(
            tr("Languages come with their packages: tesseract-ocr-eng, "
               "tesseract-ocr-deu, ..."));
    }
    auto* ocrRow = new QHBoxLayout;
    ocrRow->setContentsMargins(0, 0, 0, 0);
    ocrRow->addWidget(m_ocr);
    ocrRow->addWidget(m_ocrLanguage);
    ocrRow->addStretch();

    m_title = new QLineEdit;
    m_title->setObjectName("title");
    m_author = new QLineEdit;
    m_author->setObjectName("author");

    m_problem = new QLabel;
    m_problem->setObjectName("problem");
    m_problem->setWordWrap(true);
    m_problem->setStyleSheet("color: #b00020");
    // Room for a reason of three lines at any font, kept while there is
    // none, so that the dialog neither jumps nor cuts a reason off.
    m_problem->setMinimumHeight(m_problem->fontMetrics().lineSpacing() * 3);
    m_problem->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    auto* form = new QFormLayout;
    form->addRow(tr("&Paper:"), m_paper);
    // A row of two boxes gets no label of Qt's making with a buddy: this
    // one's mnemonic takes the focus to the width.
    auto* customLabel = new QLabel(tr("Custom si&ze:"));
    customLabel->setBuddy(m_customWidth);
    form->addRow(customLabel, custom);
    form->addRow(tr("&Orientation:"), m_orientation);
    form->addRow(tr("&Fit:"), m_fit);
    form->addRow(tr("&Margin:"), m_margin);
    form->addRow(tr("Co&mpression:"), m_compression);
    form->addRow(tr("Co&lours:"), m_colour);
    form->addRow(tr("JPEG &quality:"), m_quality);
    form->addRow(tr("Frames:"), m_allFrames);
    form->addRow(tr("Text:"), ocrRow);
    form->addRow(tr("&Title:"), m_title);
    form->addRow(tr("&Author:"), m_author);
    form->addRow(m_problem);

    m_drawing = new PageDrawing;
    m_drawing->setObjectName("drawing");
    // An explicit minimum takes precedence over the drawing's own minimumSizeHint of 80 x 100.
    m_drawing->setMinimumSize(150, 190);
    // Only the picture is set here; the layout follows from the first Changed at the end of the
    // constructor.
    m_drawing->SetPicture(picture);

    m_buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(m_buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* top = new QHBoxLayout;
    top->addLayout(form, 3);
    top->addWidget(m_drawing, 2);
    auto* all = new QVBoxLayout(this);
    all->addLayout(top);
    all->addWidget(m_buttons);

    // Filled before the signals are connected, or each value set would run Changed on a
    // half-filled form.
    Show(settings);
    // The OCR language, title and author are left unconnected, since nothing Changed updates
    // depends on them. A new field that affects the layout or greys out another must be added to
    // these connections.
    for (QComboBox* box : {m_paper, m_orientation, m_fit, m_compression, m_colour})
        connect(box, &QComboBox::currentIndexChanged, this, &PageSetupDlg::Changed);
    for (QDoubleSpinBox* box : {m_customWidth, m_customHeight, m_margin})
        connect(box, &QDoubleSpinBox::valueChanged, this, &PageSetupDlg::Changed);
    connect(m_quality, &QSpinBox::valueChanged, this, &PageSetupDlg::Changed);
    for (QCheckBox* box : {m_allFrames, m_ocr})
        connect(box, &QCheckBox::toggled, this, &PageSetupDlg::Changed);
    // Brings the greyed-out fields, the OK button and the drawing in line with the values just
    // shown. It has to come after the buttons and the drawing are made, as it uses both.
    Changed();
}

// Puts the settings into the widgets. findData gives -1 for a value a box does not offer, and max
// turns that into the first entry, so a filled box is never left without a choice.
void PageSetupDlg::Show(const PageSettings& settings) {
    const PageLayout& layout = settings.layout;
    m_paper->setCurrentIndex(std::max(0, m_paper->findData(int(layout.paper))));
    m_customWidth->setValue(layout.customWidthPt / kPointsPerMm);
    m_customHeight->setValue(layout.customHeightPt / kPointsPerMm);
    // For a named paper the custom boxes hold A4 instead of the layout's custom size, so that a
    // user who switches to Custom size starts from a usable page.
    if (layout.paper != Paper::Custom) {
        m_customWidth->setValue(210);
        m_customHeight->setValue(297);
    }
    m_orientation->setCurrentIndex(std::max(0, m_orientation->findData(int(layout.orientation))));
    m_fit->setCurrentIndex(std::max(0, m_fit->findData(int(layout.fit))));
    m_margin->setValue(layout.marginPt / kPointsPerMm);
    m_compression->setCurrentIndex(std::max(0, m_compression->findData(int(settings.compression))));
    m_colour->setCurrentIndex(std::max(0, m_colour->findData(int(settings.colour))));
    m_quality->setValue(settings.quality);
    m_allFrames->setChecked(settings.allFrames);
    const int language = m_ocrLanguage->findData(QString::fromStdString(settings.ocrLanguage));
    // A language no longer installed is not offered; the first one is.
    m_ocrLanguage->setCurrentIndex(std::max(0, language));
    // A saved wish for OCR is not ticked when no language is installed, as the user could not
    // untick the disabled box.
    m_ocr->setChecked(settings.ocr && m_ocr->isEnabled());
    m_title->setText(QString::fromStdString(settings.title));
    m_author->setText(QString::fromStdString(settings.author));
}

// Reads the whole form into fresh settings, the reverse of Show. It changes no widget and checks
// nothing, so the layout returned may be one that CheckLayout refuses.
PageSettings PageSetupDlg::Settings() const {
    PageSettings settings;
    PageLayout& layout = settings.layout;
    layout.paper = Paper(m_paper->currentData().toInt());
    // For other papers the custom size keeps its default, so numbers left in the greyed-out boxes
    // do not get into the result.
    if (layout.paper == Paper::Custom) {
        layout.customWidthPt = m_customWidth->value() * kPointsPerMm;
        layout.customHeightPt = m_customHeight->value() * kPointsPerMm;
    }
    layout.orientation = PageOrientation(m_orientation->currentData().toInt());
    layout.fit = Fit(m_fit->currentData().toInt());
    // Read even when Stretch greys the box out, so the margin is still there when another fit is
    // chosen.
    layout.marginPt = m_margin->value() * kPointsPerMm;
    settings.compression = Compression(m_compression->currentData().toInt());
    settings.colour = ColourMode(m_colour->currentData().toInt());
    settings.quality = m_quality->value();
    settings.allFrames = m_allFrames->isChecked();
    settings.ocr = m_ocr->isChecked();
    // An empty box has no current data, and reading it would replace the default language with an
    // empty string.
    if (m_ocrLanguage->count() > 0)
        settings.ocrLanguage = m_ocrLanguage->currentData().toString().toStdString();
    // Spaces around the text are dropped, so a title of spaces alone counts as none.
    settings.title = m_title->text().trimmed().toStdString();
    settings.author = m_author->text().trimmed().toStdString();
    return settings;
}

// Must not set the value of a connected widget, or it would call itself again through that
// widget's signal; it only enables, disables and displays.
void PageSetupDlg::Changed() {
    const PageSettings settings = Settings();
    const bool custom = settings.layout.paper == Paper::Custom;
    m_customWidth->setEnabled(custom);
    m_customHeight->setEnabled(custom);
    // A stretched picture fills the whole page: no margin to keep.
    m_margin->setEnabled(settings.layout.fit != Fit::Stretch);
    // Quality matters only where a JPEG may be written. Automatic with colours kept leaves it
    // enabled, while JPEG with black and white disables it, because the colour choice rules it
    // out.
    m_quality->setEnabled(settings.compression != Compression::Lossless &&
                          settings.colour != ColourMode::BlackAndWhite);
    m_ocrLanguage->setEnabled(settings.ocr);
    // Told in millimetres, as the dialog's lengths are.
    const LayoutProblem problem = CheckLayout(settings.layout);
    // Built on each call, but its text is shown only when there is a problem; otherwise the label
    // is emptied.
    Message refused(MessageId::LayoutRefused, MessageKind::Error);
    refused.reason = LayoutReason(problem, LengthUnit::Mm);
    m_problem->setText(problem.ok() ? QString()
                                    : FromUtf8(LayOutMessage(refused, MessageLayout::Box).text));

    // While the layout is refused OK cannot be pressed, and the label gives the reason.
    m_buttons->button(QDialogButtonBox::Ok)->setEnabled(problem.ok());
    // A refused layout is passed on too: the drawing then shows its notice in place of a page that
    // no longer matches the form.
    m_drawing->SetPageLayout(settings.layout);
}

}  // namespace quirelle
