#pragma once
// libcurl's failures told in the program's language: one Portuguese sentence
// per kind of failure, with libcurl's own English words kept as the detail
// for whoever needs to look further.

#include <QString>

namespace quillet::comm {

struct CurlFailure {
    QString sentence; // Portuguese, for the user
    QString detail;   // libcurl's English text (its error buffer, else curl_easy_strerror)
    // "sentence (detail)"; separator goes between the two.
    QString text(const QString &separator = QStringLiteral(" ")) const;
};

// code is a CURLcode; errorBuffer the handle's CURLOPT_ERRORBUFFER (may be
// null or empty), read only because the call failed.
CurlFailure describeCurlFailure(int code, const char *errorBuffer);

} // namespace quillet::comm
