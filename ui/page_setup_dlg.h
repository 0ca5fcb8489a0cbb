// Page Setup: the paper, orientation, fit and margin of the pages, how
// converted pictures are stored (automatic, JPEG at a quality, or lossless; their colours) and
// whether every frame of a multi-frame picture gets its page, with a live drawing of how the
// current picture (or a sample) sits on the page. The dialog only edits a copy; the caller takes
// Settings() after OK.
#pragma once

#include <QDialog>

#include "ui/page_settings.h"
#include "ui/thumbnail_loader.h"

class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QSpinBox;

namespace quirelle {

class PageDrawing;

class PageSetupDlg : public QDialog {
    Q_OBJECT

public:
    // `picture`: the current picture for the drawing; without pixels the
    // drawing shows a sample.
    PageSetupDlg(const PageSettings& settings, const PreviewPicture& picture,
                 QWidget* parent = nullptr);

    // What the controls say now.
    PageSettings Settings() const;
    PageDrawing* Drawing() const { return m_drawing; }

private:
    void Show(const PageSettings& settings);
    void Changed();

    QComboBox* m_paper = nullptr;
    QDoubleSpinBox* m_customWidth = nullptr;
    QDoubleSpinBox* m_customHeight = nullptr;
    QComboBox* m_orientation = nullptr;
    QComboBox* m_fit = nullptr;
    QDoubleSpinBox* m_margin = nullptr;
    QComboBox* m_compression = nullptr;
    QComboBox* m_colour = nullptr;
    QSpinBox* m_quality = nullptr;
    QCheckBox* m_allFrames = nullptr;
    QCheckBox* m_ocr = nullptr;
    QComboBox* m_ocrLanguage = nullptr;  // the installed languages only
    QLineEdit* m_title = nullptr;
    QLineEdit* m_author = nullptr;
    QLabel* m_problem = nullptr;
    QDialogButtonBox* m_buttons = nullptr;
    PageDrawing* m_drawing = nullptr;
};

}  // namespace quirelle
