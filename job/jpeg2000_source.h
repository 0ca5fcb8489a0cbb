// Reading a JPEG 2000 file for embedding it as it is, from an open picture
// file, and the look over the list that tells whether the document is to
// hold any such page (and so begin as PDF 1.5).
#pragma once

#include <filesystem>
#include <vector>

#include "job/create_pdf.h"
#include "pdf/jpeg2000_file.h"
#include "pdf/pdf_document_writer.h"
#include "platform/image_converter.h"
#include "platform/output_file.h"

namespace quirelle {

struct Jpeg2000Source {
    Jpeg2000Status status = Jpeg2000Status::NotJpeg2000;
    Jpeg2000Image image;
    // What was read of the header, to compare with the copy.
    std::vector<FilePiece> pieces;
};

// Reads the open file `file`, which is `path`. With a converter, Keepable
// only when the converter's decoder also reads its header (what it cannot
// decode, PDF readers, which decode JPEG 2000 with the same library,
// cannot either); a picture too large for the converter stays keepable,
// as it is not decoded.
Jpeg2000Source ReadJpeg2000Source(SourceFile& file, const std::filesystem::path& path,
                                  ImageConverter* converter);

// Whether a request keeps JPEG 2000 pictures as they are: not when every
// picture is to be a JPEG, nor when their colours are to change.
bool KeepsJpeg2000(const CreatePdfRequest& request);

// Whether any picture of the request goes in as JPEG 2000, looked for
// before the document begins: only the pictures that start as JPEG 2000
// are read further, up to the first keepable one.
bool AnyKeptJpeg2000(const CreatePdfRequest& request, ImageConverter& converter);

// How a page declares the picture of `length` bytes.
PdfImage Jpeg2000PageImage(const Jpeg2000Image& image, std::uint64_t length);

}  // namespace quirelle
