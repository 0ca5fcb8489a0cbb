/*
 * Decides whether a JPEG 2000 file can go into the PDF unchanged, and builds the declaration of
 * its page. ReadJpeg2000Source reads the header and may ask the converter for a second opinion;
 * AnyKeptJpeg2000 runs it over the request's pictures until one is keepable.
 */
#include "job/jpeg2000_source.h"

namespace quirelle {

Jpeg2000Source ReadJpeg2000Source(SourceFile& file, const std::filesystem::path& path,
                                  ImageConverter* converter) {
    Jpeg2000Source source;
    const FileReadAt read = [&file](std::uint64_t offset, void* buffer, std::size_t count) {
        return file.ReadAt(offset, buffer, count);
    };
    source.status = ReadJpeg2000(read, file.size(), source.image, &source.pieces);
    // The converter can only lower a Keepable status, never raise another one. Without a converter
    // the header alone decides.
    if (source.status == Jpeg2000Status::Keepable && converter) {
        const PictureProbe probe = converter->Probe(path);
        if (!probe.ok && probe.reason.id != ReasonId::TooLarge)
            source.status = Jpeg2000Status::NotKeepable;
    }
    return source;
}

bool KeepsJpeg2000(const CreatePdfRequest& request) {
    return request.compression != Compression::Jpeg && request.colour == ColourMode::Keep;
}

bool AnyKeptJpeg2000(const CreatePdfRequest& request, ImageConverter& converter) {
    if (!KeepsJpeg2000(request))
        return false;
    for (const RequestPicture& picture : request.pictures) {
        // Cancelling gives the same answer as finding none, so a false result does not prove that
        // the whole list was looked at.
        if (request.cancel && request.cancel->IsCancelled())
            return false;
        SourceFile file;
        unsigned char head[12];
        if (!file.Open(picture.path))
            continue;
        const std::int64_t got = file.ReadAt(0, head, sizeof head);
        // A file shorter than 12 bytes is judged by the bytes it has; an empty or unreadable one
        // is passed over.
        if (got <= 0 || !IsJpeg2000Start(head, static_cast<std::size_t>(got)))
            continue;
        if (ReadJpeg2000Source(file, picture.path, &converter).status == Jpeg2000Status::Keepable)
            return true;
    }
    return false;
}

PdfImage Jpeg2000PageImage(const Jpeg2000Image& image, std::uint64_t length) {
    PdfImage declared;
    declared.width = image.width;
    declared.height = image.height;
    declared.filter = PdfImageFilter::Jpx;
    declared.components = image.components;
    declared.bitsPerComponent = image.bitsPerComponent;
    declared.jpxCodestream = image.codestream;
    declared.iccProfile = image.iccProfile;
    // Ghostscript draws a JP2 of enumerated grey lighter than its samples
    // (a middle grey of 121 as 139) unless the page names DeviceGray;
    // MuPDF and poppler draw it the same either way.
    declared.jpxDeviceSpace = image.components == 1 && image.iccProfile.empty();
    declared.length = length;
    return declared;
}

}  // namespace quirelle
