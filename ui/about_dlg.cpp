/*
 * Builds the About box from its generated form and fills in what depends on the build: the icon,
 * the version line and the link addresses. A click on a link comes back to the dialog as a signal
 * and goes to the Shell, and a refusal by the Shell becomes a warning through the Prompts. Both
 * are held by reference, so they must outlive the box.
 */
#include "ui/about_dlg.h"

#include <QLabel>
#include <QPushButton>

#include "ui/dialog_units.h"
#include "ui/doc_links.h"
#include "ui/quirelle_dlg.h"
#include "ui_about_dlg.h"

namespace quirelle {

namespace {

void SetLink(QLabel* label, const QString& url, const QString& text) {
    label->setText(QString("<a href=\"%1\">%2</a>").arg(url.toHtmlEscaped(), text.toHtmlEscaped()));
    label->setToolTip(url);
    // With this off the label emits linkActivated instead of opening the address itself; the
    // constructor relies on that signal.
    label->setOpenExternalLinks(false);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    label->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
}

}  // namespace

QString AboutVersionText(const QString& version) {
    QString shown = version;
    // The count of dots protects short versions: "1.0.0" loses its last two characters, while
    // "1.0" has one dot and stays whole instead of becoming "1".
    if (shown.count('.') == 2 && shown.endsWith(".0"))
        shown.chop(2);
    return "Quirelle, Version " + shown;
}

CAboutDlg::CAboutDlg(Shell& shell, Prompts& prompts, QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::AboutDlg>()), m_shell(shell), m_prompts(prompts) {
    // Creates the child widgets, so it comes before every use of a control through m_ui.
    m_ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    ScaleFormToFont(this);
    m_ui->IDC_STATIC_ICON->setPixmap(ProgramIcon().pixmap(32, 32));
    // The build's own version, never a number of the form's.
    m_ui->IDC_STATIC_VERSION->setText(AboutVersionText(QUIRELLE_VERSION));
    m_ui->IDC_STATIC_VERSION->setToolTip("quirelle " QUIRELLE_VERSION);
    SetLink(m_ui->IDC_LINK_WEBSITE, ReadmeUrl(), tr("Quirelle README"));
    SetLink(m_ui->IDC_LINK_LICENCE, kLicenceUrl, "MIT");
    SetLink(m_ui->IDC_LINK_ARTICLE, PdfExplainerUrl(), tr("How a PDF is made from JPEG pictures"));
    for (QLabel* link : {m_ui->IDC_LINK_WEBSITE, m_ui->IDC_LINK_LICENCE, m_ui->IDC_LINK_ARTICLE}) {
        // The box stays open; a link the desktop cannot open is told, as
        // Play tells a PDF it cannot open.
        connect(link, &QLabel::linkActivated, this, [this](const QString& url) {
            if (!m_shell.OpenUrl(url.toStdString()))
                m_prompts.Tell(tr("No program could open the address:\n%1\nInstall a web "
                                  "browser, or open the address in one yourself.")
                                   .arg(url)
                                   .toStdString(),
                               MessageKind::Warning);
        });
    }
    for (QWidget* control : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (!control->isWindow())
            WidenToFit(control);
    connect(m_ui->IDOK, &QPushButton::clicked, this, &QDialog::accept);
    // Comes last, as it freezes whatever size the scaling and widening above have left.
    setFixedSize(size());
}

// Defined here because the header only declares Ui::AboutDlg, and unique_ptr needs the full type
// to delete it.
CAboutDlg::~CAboutDlg() = default;

}  // namespace quirelle
