// One run of Create PDF from the dialog, on a worker thread of its own:
// the job's progress and its end come back to the interface thread as
// signals, and its messages are shown there while the job waits for them.
#pragma once

#include <QObject>
#include <memory>

#include "job/create_pdf.h"
#include "ui/interface_thread_prompts.h"

class QThread;

namespace quirelle {

class CreatePdfRun : public QObject {
    Q_OBJECT

public:
    // `prompts` and `converter` stay owned by the caller and must outlive
    // the run; the request's cancel token is the run's own, and so is
    // `recogniser` (none: no OCR), which becomes the request's.
    CreatePdfRun(CreatePdfRequest request, Prompts& prompts, ImageConverter& converter,
                 std::unique_ptr<TextRecogniser> recogniser = nullptr, QObject* parent = nullptr);
    // Stops the job and waits for it.
    ~CreatePdfRun() override;

    void Start();
    // Asks the job to stop soon, between pictures; Finished still comes.
    void Cancel();
    // Cancels and waits for the worker here, showing the messages it waits
    // for meanwhile, so that neither waits for the other.
    void StopAndWait();

    const CreatePdfRequest& request() const { return m_request; }

signals:
    // On the interface thread, in the order the job made them.
    void Progress(int pass, int position, int range);  // pass: a ProgressPass
    // The job has ended and its thread is gone.
    void Finished(const CreatePdfResult& result);

private:
    CreatePdfRequest m_request;
    std::unique_ptr<TextRecogniser> m_recogniser;
    CancelToken m_cancel;
    InterfaceThreadPrompts m_prompts;
    ImageConverter& m_converter;
    CreatePdfResult m_result;
    QThread* m_thread = nullptr;  // a child of this object
};

}  // namespace quirelle
