#pragma once

#include <QString>
#include <stdexcept>

namespace zv::rewrite {

// A compiled library whose numbers do not hold together: a word, string,
// row or state number beyond its table, a run outside its section, a link
// that would walk in circles. The checksum only guards against accidents, so
// each number is checked where it is taken from the image; one that fails
// ends the rewrite with this error rather than a read out of bounds, an
// endless loop or a wrong result.
class DamagedImageError : public std::runtime_error {
public:
    // `what` names the check that failed, for the developers.
    explicit DamagedImageError(const char* what, QString file = {}, bool gone = false)
        : std::runtime_error(what), file_(std::move(file)), gone_(gone) {}

    // The compiled file the image was read from; empty for one compiled in
    // this process.
    const QString& file() const { return file_; }
    // Whether that file is gone (removed, or replaced since), so that the
    // next preparation compiles afresh.
    bool fileGone() const { return gone_; }

private:
    QString file_;
    bool gone_;
};

// Throws DamagedImageError. Kept out of line, so that the checks on the
// engine's paths stay a compare and a branch.
[[noreturn, gnu::cold, gnu::noinline]] void throwDamaged(const char* what);

// Runs `attempt`, and once more when the compiled library it used proves
// damaged: that library is set aside by then, so an attempt that takes its
// library afresh each time gets one prepared again from the database. The
// substitution fails before any keyword is drawn, so both attempts draw
// alike. A second failure goes to the caller.
template <typename Attempt>
auto retriedIfDamaged(Attempt&& attempt) -> decltype(attempt()) {
    try {
        return attempt();
    } catch (const DamagedImageError&) {
    }
    return attempt();
}

}  // namespace zv::rewrite
