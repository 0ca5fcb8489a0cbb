// Where the program's own documents are: installed beside the program
// (../share/doc/quirelle/), or in the source tree when run from a build.
#pragma once

#include <QString>

namespace quirelle {

// A file: URL of the document for a program in `programDir`: the installed
// copy when there is one, else the source tree's.
QString DocumentUrl(const QString& programDir, const QString& installedName,
                    const QString& sourcePath);

inline constexpr const char* kLicenceUrl = "https://opensource.org/license/mit";

QString ReadmeUrl();
QString PdfExplainerUrl();

}  // namespace quirelle
