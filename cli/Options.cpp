#include "cli/Options.h"

namespace zv::cli {

const char* const kUsage =
    "Usage: zorvaneseo-cli rewrite [--db PATH] [--strip-html|--no-strip-html]\n"
    "                      [--per-clause|--whole-text] [--keywords|--no-keywords]\n"
    "                      [--view text|html] [--seed N] [--encoding utf-8|gbk]\n"
    "                      [--output-dir DIR] [--max-input-mb N] [FILE...]\n"
    "       zorvaneseo-cli --help | --version\n"
    "\n"
    "Rewrites articles into pseudo-original ones with the word library, as the\n"
    "generate button of ZorvaneSEO伪原创 does.\n"
    "\n"
    "  --db PATH            the word library (default: data/LikeWords.db in the\n"
    "                       program folder); it is only read\n"
    "  --strip-html, --no-strip-html\n"
    "                       delete HTML tags first (default: the stored switch)\n"
    "  --per-clause, --whole-text\n"
    "                       substitute clause by clause (default: the stored switch)\n"
    "  --keywords, --no-keywords\n"
    "                       insert a keyword at random commas (default: the stored\n"
    "                       switch); keywords, links and frequency are the stored ones\n"
    "  --view text|html     the output view (default: text)\n"
    "  --seed N             repeatable random draws; file number i of a batch uses\n"
    "                       N + i (the first file N)\n"
    "  --encoding utf-8|gbk the input's encoding (default: utf-8); output is UTF-8\n"
    "  --output-dir DIR     rewrite each FILE into DIR under its own name, in parallel\n"
    "  --max-input-mb N     refuse an input larger than N megabytes (default: 256)\n"
    "\n"
    "Without --output-dir the one FILE, or standard input, is rewritten to standard\n"
    "output. Exit status: 0 success, 1 failure, 2 usage error.\n";

namespace {

struct Parser {
    const QStringList& args;
    qsizetype at = 0;
    ParsedCommandLine out;

    bool fail(const QString& message) {
        out.error = message;
        return false;
    }

    bool value(const QString& option, QString& into) {
        if (at + 1 >= args.size() || args[at + 1].isEmpty())
            return fail(option + u" needs a value");
        into = args[++at];
        return true;
    }

    bool option(const QString& arg) {
        auto& o = out.rewrite;
        static const struct {
            const char16_t* on;
            const char16_t* off;
            std::optional<bool> RewriteOptions::*field;
        } switches[] = {{u"--strip-html", u"--no-strip-html", &RewriteOptions::stripTags},
                        {u"--per-clause", u"--whole-text", &RewriteOptions::perClause},
                        {u"--keywords", u"--no-keywords", &RewriteOptions::insertKeywords}};
        for (const auto& s : switches) {
            if (arg == QStringView(s.on) || arg == QStringView(s.off)) {
                o.*s.field = arg == QStringView(s.on);
                return true;
            }
        }
        QString v;
        if (arg == u"--db")
            return value(arg, o.databasePath);
        if (arg == u"--output-dir")
            return value(arg, o.outputDir);
        if (arg == u"--view") {
            if (!value(arg, v))
                return false;
            if (v != u"text" && v != u"html")
                return fail(QStringLiteral("--view takes text or html, not ") + v);
            o.htmlView = v == u"html";
            return true;
        }
        if (arg == u"--encoding") {
            if (!value(arg, v))
                return false;
            const QString lower = v.toLower();
            if (lower == u"utf-8" || lower == u"utf8")
                o.encoding = Encoding::Utf8;
            else if (lower == u"gbk" || lower == u"gb18030" || lower == u"gb2312")
                o.encoding = Encoding::Gbk;
            else
                return fail(QStringLiteral("--encoding takes utf-8 or gbk, not ") + v);
            return true;
        }
        if (arg == u"--max-input-mb") {
            if (!value(arg, v))
                return false;
            bool ok = false;
            const qlonglong megabytes = v.toLongLong(&ok);
            if (!ok || megabytes < 1 || megabytes > (qlonglong(1) << 30))
                return fail(
                    QStringLiteral("--max-input-mb takes a whole number of megabytes, not ") + v);
            o.maxInputMegabytes = megabytes;
            return true;
        }
        if (arg == u"--seed") {
            if (!value(arg, v))
                return false;
            bool ok = false;
            const qulonglong seed = v.toULongLong(&ok);
            if (!ok)
                return fail(QStringLiteral("--seed takes a whole number, not ") + v);
            o.seed = seed;
            return true;
        }
        return fail(QStringLiteral("unknown option ") + arg);
    }

    bool parse() {
        if (args.isEmpty())
            return fail(QStringLiteral("no command given"));
        const QString& first = args[0];
        if (args.size() == 1 && first == u"--help") {
            out.command = Command::Help;
            return true;
        }
        if (args.size() == 1 && first == u"--version") {
            out.command = Command::Version;
            return true;
        }
        if (first != u"rewrite")
            return fail(QStringLiteral("unknown command ") + first);
        out.command = Command::Rewrite;
        bool onlyFiles = false;
        for (at = 1; at < args.size(); ++at) {
            const QString& arg = args[at];
            if (!onlyFiles && arg == u"--") {
                onlyFiles = true;
                continue;
            }
            if (!onlyFiles && arg.startsWith(u"--")) {
                if (!option(arg))
                    return false;
                continue;
            }
            out.rewrite.files << arg;
        }
        const auto& o = out.rewrite;
        if (o.outputDir.isEmpty() && o.files.size() > 1)
            return fail(QStringLiteral("several files need --output-dir"));
        if (!o.outputDir.isEmpty() && o.files.isEmpty())
            return fail(QStringLiteral("--output-dir needs at least one FILE"));
        return true;
    }
};

}  // namespace

ParsedCommandLine parseCommandLine(const QStringList& arguments) {
    Parser parser{arguments, 0, {}};
    parser.parse();
    return parser.out;
}

}  // namespace zv::cli
