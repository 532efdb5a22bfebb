#pragma once

#include <QString>
#include <QStringView>

namespace zv {

// Every match of a regular expression, found left to right without overlap,
// replaced by replStr; letter case is ignored and "." matches any code unit but
// CR and LF. The pattern is a Perl-compatible regular expression over UTF-16
// code units (the patterns in use: "<.*?>" and "<a.*?>|</a>"). replStr is
// inserted as it stands. Throws std::invalid_argument for a pattern that does
// not compile and std::runtime_error when the engine gives up on a text.
QString regExReplace(QStringView sSource, QStringView patrn, QStringView replStr);

}  // namespace zv
