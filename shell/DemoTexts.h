#pragma once

#include <QString>

namespace zv::shell {

// The article the source editor starts with: three paragraphs and an empty
// last one.
inline QString demoArticle() {
    return QStringLiteral(
        "面对挫折时，用勇气去战胜挫折这是失败的终点，也将会是辉煌的起点。\r\n"
        "无论是个人还是整个民族，告诉他们：\"雨后的彩虹，必然预示着灿烂的明天。\"\r\n"
        "朋友，用微笑去面对挫折吧！ \r\n");
}

// The same article rewritten by the supplied word library, as the output
// editor starts.
inline QString demoOutput() {
    return QStringLiteral(
        "面临困难时，用勇气去打败困难这是失利的起点，也将会是辉煌的出发点。\r\n"
        "不管是小我仍是整个民族，通知他们：\"雨后的彩虹，必定预兆着辉煌的今天。\"\r\n"
        "伴侣，用浅笑去面临困难吧！ \r\n");
}

}  // namespace zv::shell
