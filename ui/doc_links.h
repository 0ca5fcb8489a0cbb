// Where the program's own documents are: in ../share/doc/quirelle/ beside
// the program's folder, where the package installs them and where the build
// copies them, so no path of the build is compiled in. Without them, the
// project's web copy.
#pragma once

#include <QString>

namespace quirelle {

// A file: URL of the document `name` for a program in `programDir` when
// the file is there, else the web address of `repositoryPath` (its path in
// the project's repository).
QString DocumentUrl(const QString& programDir, const QString& name, const QString& repositoryPath);

inline constexpr const char* kLicenceUrl = "https://opensource.org/license/mit";

QString ReadmeUrl();
QString PdfExplainerUrl();

}  // namespace quirelle
