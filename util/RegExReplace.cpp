#include "util/RegExReplace.h"

#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

#include <memory>
#include <stdexcept>

namespace zv {

namespace {

struct CodeDeleter {
    void operator()(pcre2_code* code) const { pcre2_code_free(code); }
};
struct MatchDataDeleter {
    void operator()(pcre2_match_data* data) const { pcre2_match_data_free(data); }
};
struct CompileContextDeleter {
    void operator()(pcre2_compile_context* context) const { pcre2_compile_context_free(context); }
};

PCRE2_SPTR16 units(QStringView text) {
    return reinterpret_cast<PCRE2_SPTR16>(text.utf16());
}

std::unique_ptr<pcre2_code, CodeDeleter> compile(QStringView pattern) {
    // Line breaks are CR, LF and CR LF, so "." stops at each of them. Without
    // UTF mode the pattern works on code units and no text is ever invalid.
    std::unique_ptr<pcre2_compile_context, CompileContextDeleter> context(
        pcre2_compile_context_create(nullptr));
    pcre2_set_newline(context.get(), PCRE2_NEWLINE_ANYCRLF);
    int error = 0;
    PCRE2_SIZE offset = 0;
    std::unique_ptr<pcre2_code, CodeDeleter> code(
        pcre2_compile(units(pattern), static_cast<PCRE2_SIZE>(pattern.size()), PCRE2_CASELESS,
                      &error, &offset, context.get()));
    if (!code)
        throw std::invalid_argument("regular expression does not compile");
    pcre2_jit_compile(code.get(), PCRE2_JIT_COMPLETE);  // falls back to the interpreter
    return code;
}

}  // namespace

QString regExReplace(QStringView sSource, QStringView patrn, QStringView replStr) {
    const auto code = compile(patrn);
    std::unique_ptr<pcre2_match_data, MatchDataDeleter> match(
        pcre2_match_data_create_from_pattern(code.get(), nullptr));

    QString out;
    out.reserve(sSource.size());
    const auto length = static_cast<PCRE2_SIZE>(sSource.size());
    PCRE2_SIZE from = 0;
    PCRE2_SIZE copied = 0;
    while (from <= length) {
        const int rc =
            pcre2_match(code.get(), units(sSource), length, from, 0, match.get(), nullptr);
        if (rc == PCRE2_ERROR_NOMATCH)
            break;
        if (rc < 0)  // a limit or memory ran out: no silent half result
            throw std::runtime_error("the regular expression engine gave up on the text");
        const PCRE2_SIZE* span = pcre2_get_ovector_pointer(match.get());
        out += sSource.mid(qsizetype(copied), qsizetype(span[0] - copied));
        out += replStr;
        copied = span[1];
        // An empty match moves on by one code unit, as every engine does.
        from = span[1] > span[0] ? span[1] : span[1] + 1;
        if (span[1] == span[0] && span[0] < length) {
            out += sSource[qsizetype(span[0])];
            copied = span[0] + 1;
        }
    }
    out += sSource.mid(qsizetype(copied));
    return out;
}

}  // namespace zv
