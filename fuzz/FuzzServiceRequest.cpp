// The local service's reading of request bodies: any bytes as a JSON body,
// as a URL-encoded form in each charset, as a form field, and any text as a
// Content-Type. Nothing may crash; a refusal is a RequestError of the status
// the service documents; what is read is whole UTF-16, and an answer encoded
// in the client's charset reads back, as the service reads that charset, as
// the text it was made from.
#include "FuzzInput.h"
#include "service/RequestBody.h"

#include <QByteArray>
#include <string>

using zv::fuzz::require;
using zv::service::Charset;
using zv::service::RequestError;

namespace {

const char* const kContentTypes[] = {
    "application/x-www-form-urlencoded",
    "application/x-www-form-urlencoded; charset=GBK",
    "application/x-www-form-urlencoded;charset=\"gb18030\"",
    "application/x-www-form-urlencoded; charset=utf-8",
};

// A text the service read, and its answer in the client's charset.
void checkRead(const QString& text, const Charset& charset) {
    require(text.isValidUtf16());
    const auto answer = zv::service::encodeAnswer(text, charset);
    const auto back = zv::service::charsetOf("text/plain; charset=" + answer.charset.toStdString());
    bool same = false;
    try {
        same = zv::service::fieldText(answer.bytes, back) == text;
    } catch (const RequestError&) {
        // Not read back at all: a fault, not a refusal of the input.
    }
    require(same || text.startsWith(QChar(0xFEFF)));  // a leading BOM is read as one
}

template <typename Read>
void refusedWith(std::initializer_list<int> statuses, Read&& read) {
    try {
        read();
    } catch (const RequestError& e) {
        require(!e.message().isEmpty());
        bool known = false;
        for (int status : statuses)
            known = known || e.status() == status;
        require(known);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    // The first byte says how the rest is read.
    const int mode = size ? bytes[0] % 4 : 0;
    const std::string rest(reinterpret_cast<const char*>(bytes) + (size ? 1 : 0),
                           size ? size - 1 : 0);
    const QByteArray body = QByteArray::fromStdString(rest);
    switch (mode) {
        case 0:
            refusedWith({400}, [&] {
                const auto request = zv::service::articleFromJson(body);
                checkRead(request.text, {});
            });
            break;
        case 1:
            for (const char* type : kContentTypes) {
                const Charset charset = zv::service::charsetOf(type);
                require(zv::service::isUrlEncodedForm(type));
                refusedWith({400}, [&] {
                    checkRead(zv::service::articleFromForm(body, charset), charset);
                });
            }
            break;
        case 2:
            for (const char* type : kContentTypes) {
                const Charset charset = zv::service::charsetOf(type);
                refusedWith({400},
                            [&] { checkRead(zv::service::fieldText(body, charset), charset); });
            }
            break;
        default:
            refusedWith({415}, [&] {
                zv::service::charsetOf(rest);
                zv::service::isMultipartForm(rest);
                zv::service::isUrlEncodedForm(rest);
            });
            break;
    }
    return 0;
}
