/*
 * Runs one CreatePdf job on a worker thread and hands its progress and result back through
 * signals. The job writes m_result on the worker, and this side reads it only once
 * QThread::finished has arrived. Prompts raised by the job block until this object's thread serves
 * them, so waiting for the worker has to keep delivering the calls posted here.
 */
#include "ui/create_pdf_run.h"

#include <QCoreApplication>
#include <QThread>

namespace quirelle {

CreatePdfRun::CreatePdfRun(CreatePdfRequest request, Prompts& prompts, ImageConverter& converter,
                           std::unique_ptr<TextRecogniser> recogniser, QObject* parent)
    : QObject(parent),
      m_request(std::move(request)),
      m_recogniser(std::move(recogniser)),
      m_prompts(prompts, this),
      m_converter(converter) {
    // The request now points into this object's members, which therefore have to outlive the job;
    // the destructor waits for the thread before they go.
    m_request.cancel = &m_cancel;
    m_request.recogniser = m_recogniser.get();
}

CreatePdfRun::~CreatePdfRun() {
    StopAndWait();
}

void CreatePdfRun::Start() {
    // m_thread is not reset when the job ends, so a second Start does nothing even then: each
    // object serves one run.
    if (m_thread)
        return;
    m_thread = QThread::create([this] {
        m_result = CreatePdf(m_request, m_prompts, m_converter,
                             [this](ProgressPass pass, int position, int range) {
                                 // Queued: this object lives on the interface thread.
                                 emit Progress(int(pass), position, range);
                             });
    });
    m_thread->setParent(this);
    connect(m_thread, &QThread::finished, this, [this] { emit Finished(m_result); });
    m_thread->start();
}

void CreatePdfRun::Cancel() {
    m_cancel.Cancel();
}

void CreatePdfRun::StopAndWait() {
    if (!m_thread)
        return;
    Cancel();
    // The job may be waiting for a message to be shown on this thread.
    while (!m_thread->wait(10))
        QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
}

}  // namespace quirelle
