#include "cli/Options.h"

namespace zv::cli {

const char* const kUsage =
    "用法：zorvaneseo-cli rewrite [选项] [文件...]\n"
    "      zorvaneseo-cli library import 文件 [选项]\n"
    "      zorvaneseo-cli library export 文件 [选项]\n"
    "      zorvaneseo-cli library migrate 旧词库.db [--replace]\n"
    "      zorvaneseo-cli library stats\n"
    "      zorvaneseo-cli protect list | add 词... | remove 词... | import 文件\n"
    "      zorvaneseo-cli --help | --version\n"
    "\n"
    "rewrite：把文章改写成伪原创，与窗口中“生成伪原创”按钮的做法相同。\n"
    "  没有 --output-dir 时，把一个文件（或标准输入）改写到标准输出。\n"
    "  --strip-html, --no-strip-html   先清除 HTML 代码（默认：按保存的设置）\n"
    "  --per-clause, --whole-text      逐句替换（超强替换）或整篇替换（默认：按保存的设置）\n"
    "  --keywords, --no-keywords       随机插入关键词（默认：按保存的设置）；\n"
    "                                  关键词、链接和插入频率用保存的设置\n"
    "  --word-aware, --no-word-aware   按词替换：只替换完整的词，不拆开词语\n"
    "                                  （默认：按窗口中保存的选择）\n"
    "  --view text|html                输出文本或 HTML（默认：text）\n"
    "  --seed N                        固定随机数，结果可以重复；批量时第 i 个文件用 N+i\n"
    "  --encoding auto|utf-8|gbk|big5  输入文件的编码（默认：auto，按文件判断 UTF-8、\n"
    "                                  UTF-16、GBK/GB18030 或 Big5）；输出总是 UTF-8\n"
    "  --output-dir 文件夹             把每个文件按原名改写到这个文件夹，多核并行\n"
    "  --recursive                     文件中的文件夹连同子文件夹一起改写，\n"
    "                                  在输出文件夹中保持原来的相对路径\n"
    "  --max-input-mb N                拒绝大于 N MB 的输入（默认：256）\n"
    "  -j, --jobs N                    批量时同时改写 N 篇（默认：本进程可用的处理器数）\n"
    "  --skip-existing                 批量时跳过输出文件夹中已有的结果，用于继续中断的批量\n"
    "  --report 文件                   把每篇文章的改写报告（替换处数、词条数、改写率、\n"
    "                                  插入的关键词数）写成 JSON；文件为 - 时写到标准输出\n"
    "                                  （只能与 --output-dir 一起用）\n"
    "  --report-spans                  报告中再列出每一处替换和关键词的位置\n"
    "\n"
    "library：词库的导入、导出、旧版词库转换和统计。\n"
    "  import 文件      导入“原词→替换词”等格式的文本文件（文件为 - 时读标准输入）\n"
    "    --separator S      行的格式：arrow（→）、tab、comma（,）、equals（=）或 space；\n"
    "                       默认从文件判断\n"
    "    --encoding E       文件编码：utf-8、gbk、gb18030、big5、utf-16le、utf-16be；\n"
    "                       默认自动判断\n"
    "    --replace-existing 词库已有的原词，改用文件中的替换词（默认：跳过）\n"
    "    --dry-run          只列出将要做的事和无法识别的行，不写入\n"
    "    --skip-bad-lines   跳过无法识别的行（没有这个选项时，有这样的行就不导入）\n"
    "  export 文件      按词库顺序导出全部词条（文件为 - 时写到标准输出）\n"
    "    --format F         arrow（默认）、tab、comma、equals 或 space\n"
    "    --encoding E       utf-8（默认）、gbk 或 gb18030\n"
    "    --crlf             用 CR LF 换行（默认：LF）\n"
    "    --skip-unwritable  跳过无法准确写出的词条并列出它们（默认：有这样的词条就不导出）\n"
    "  migrate 旧词库.db  转换旧版 Windows 程序的词库（Access 文件，只读不改）\n"
    "    --replace          用旧词库的词条替换现有词条（默认：添加，已有的原词跳过）\n"
    "  stats            词条数、不同原词数、重复、空替换词和替换链\n"
    "\n"
    "protect：保护词，文章中出现的保护词不会被替换。\n"
    "  list             按添加的顺序列出保护词\n"
    "  add 词...        添加保护词（已有的跳过）\n"
    "  remove 词...     删除保护词\n"
    "  import 文件      从文本文件导入保护词，每行一个\n"
    "    --encoding E       文件编码：utf-8、gbk、gb18030、big5、utf-16le、utf-16be；\n"
    "                       默认自动判断\n"
    "\n"
    "以上都可用 --db 路径 指定词库（默认：程序文件夹下有 data/LikeWords.db 时用它，\n"
    "否则用您自己的词库 ~/.local/share/zorvaneseo/LikeWords.db，第一次使用时由自带词库生成）。\n"
    "\n"
    "退出状态：0 成功，1 失败，2 用法错误。\n";

namespace {

class Parser {
public:
    explicit Parser(const QStringList& args) : args_(args) {}

    ParsedCommandLine parse() {
        if (args_.isEmpty())
            fail(QStringLiteral("没有给出命令"));
        else if (args_.size() == 1 && args_[0] == u"--help")
            out_.command = Command::Help;
        else if (args_.size() == 1 && args_[0] == u"--version")
            out_.command = Command::Version;
        else if (args_[0] == u"rewrite")
            parseRewrite();
        else if (args_[0] == u"library")
            parseLibrary();
        else if (args_[0] == u"protect")
            parseProtect();
        else
            fail(QStringLiteral("未知的命令 ") + args_[0]);
        return out_;
    }

private:
    bool fail(const QString& message) {
        if (out_.error.isEmpty())
            out_.error = message;
        return false;
    }

    bool value(const QString& option, QString& into) {
        if (at_ + 1 >= args_.size() || args_[at_ + 1].isEmpty())
            return fail(option + QStringLiteral(" 需要一个值"));
        into = args_[++at_];
        return true;
    }

    // The arguments from `first` on: options handed to `option`, the rest
    // (and everything after "--") collected as plain arguments.
    template <typename Option>
    QStringList walk(qsizetype first, Option&& option) {
        QStringList plain;
        bool onlyPlain = false;
        for (at_ = first; at_ < args_.size() && out_.error.isEmpty(); ++at_) {
            const QString& arg = args_[at_];
            if (!onlyPlain && arg == u"--")
                onlyPlain = true;
            else if (!onlyPlain && arg == u"--db")
                value(arg, out_.databasePath);  // every command's
            else if (!onlyPlain && (arg.startsWith(u"--") || arg == u"-j"))
                option(arg);
            else
                plain << arg;
        }
        return plain;
    }

    bool rewriteOption(const QString& arg) {
        auto& o = out_.rewrite;
        static const struct {
            const char16_t* on;
            const char16_t* off;
            std::optional<bool> RewriteOptions::*field;
        } switches[] = {{u"--strip-html", u"--no-strip-html", &RewriteOptions::stripTags},
                        {u"--per-clause", u"--whole-text", &RewriteOptions::perClause},
                        {u"--keywords", u"--no-keywords", &RewriteOptions::insertKeywords},
                        {u"--word-aware", u"--no-word-aware", &RewriteOptions::wordAware}};
        for (const auto& s : switches) {
            if (arg == QStringView(s.on) || arg == QStringView(s.off)) {
                o.*s.field = arg == QStringView(s.on);
                return true;
            }
        }
        QString v;
        if (arg == u"--output-dir")
            return value(arg, o.outputDir);
        if (arg == u"--view") {
            if (!value(arg, v))
                return false;
            if (v != u"text" && v != u"html")
                return fail(QStringLiteral("--view 只能是 text 或 html，不能是 ") + v);
            o.htmlView = v == u"html";
            return true;
        }
        if (arg == u"--encoding") {
            if (!value(arg, v))
                return false;
            const auto encoding = encodingNamed(v);
            if (v.compare(u"auto", Qt::CaseInsensitive) == 0)
                o.encoding.reset();
            else if (encoding == TextEncoding::Utf8)
                o.encoding = TextEncoding::Utf8;
            else if (encoding == TextEncoding::Gbk || encoding == TextEncoding::Gb18030)
                o.encoding = TextEncoding::Gb18030;  // GBK read as the GB18030 that holds it
            else if (encoding == TextEncoding::Big5)
                o.encoding = TextEncoding::Big5;
            else
                return fail(QStringLiteral("--encoding 只能是 auto、utf-8、gbk 或 big5，不能是 ") +
                            v);
            return true;
        }
        if (arg == u"--recursive") {
            o.recursive = true;
            return true;
        }
        if (arg == u"--max-input-mb")
            return wholeNumber(arg, 1, qint64(1) << 30, o.maxInputMegabytes);
        if (arg == u"--jobs" || arg == u"-j")
            return wholeNumber(arg, 1, 1024, o.jobs);
        if (arg == u"--skip-existing") {
            o.skipExisting = true;
            return true;
        }
        if (arg == u"--report")
            return value(arg, o.reportPath);
        if (arg == u"--report-spans") {
            o.reportSpans = true;
            return true;
        }
        if (arg == u"--seed") {
            qint64 seed = 0;
            if (!wholeNumber(arg, 0, std::numeric_limits<qint64>::max(), seed))
                return false;
            o.seed = std::uint64_t(seed);
            return true;
        }
        return fail(QStringLiteral("未知的选项 ") + arg);
    }

    // An encoding by one of the names encodingNamed() knows.
    bool encodingValue(const QString& option, std::optional<TextEncoding>& into) {
        QString v;
        if (!value(option, v))
            return false;
        into = encodingNamed(v);
        return into || fail(QStringLiteral("不认识的编码 ") + v);
    }

    bool wholeNumber(const QString& option, qint64 least, qint64 most, qint64& into) {
        QString v;
        if (!value(option, v))
            return false;
        bool ok = false;
        const qlonglong number = v.toLongLong(&ok);
        if (!ok || number < least || number > most)
            return fail(option + QStringLiteral(" 需要一个整数，不能是 ") + v);
        into = number;
        return true;
    }

    void parseRewrite() {
        out_.command = Command::Rewrite;
        out_.rewrite.files = walk(1, [this](const QString& arg) { rewriteOption(arg); });
        const auto& o = out_.rewrite;
        if (o.outputDir.isEmpty() && o.files.size() > 1)
            fail(QStringLiteral("改写多个文件需要 --output-dir"));
        else if (!o.outputDir.isEmpty() && o.files.isEmpty())
            fail(QStringLiteral("--output-dir 需要至少一个文件"));
        else if (o.reportSpans && o.reportPath.isEmpty())
            fail(QStringLiteral("--report-spans 需要 --report"));
        else if (o.reportPath == u"-" && o.outputDir.isEmpty())
            fail(
                QStringLiteral("--report - 只能与 --output-dir 一起用：没有它时，"
                               "标准输出是改写后的文章"));
    }

    bool protectOption(const QString& arg) {
        auto& o = out_.protect;
        QString v;
        if (o.action == ProtectAction::Import && arg == u"--encoding")
            return encodingValue(arg, o.encoding);
        return fail(QStringLiteral("未知的选项 ") + arg);
    }

    void parseProtect() {
        out_.command = Command::Protect;
        static const struct {
            const char16_t* name;
            ProtectAction action;
        } actions[] = {{u"list", ProtectAction::List},
                       {u"add", ProtectAction::Add},
                       {u"remove", ProtectAction::Remove},
                       {u"import", ProtectAction::Import}};
        const QString name = args_.value(1);
        auto& o = out_.protect;
        for (const auto& a : actions) {
            if (name != QStringView(a.name))
                continue;
            o.action = a.action;
            const QStringList plain = walk(2, [this](const QString& arg) { protectOption(arg); });
            if (a.action == ProtectAction::List && !plain.isEmpty())
                fail(QStringLiteral("protect list 不接受参数"));
            else if (a.action == ProtectAction::Import && plain.size() != 1)
                fail(QStringLiteral("protect import 需要一个文件"));
            else if ((a.action == ProtectAction::Add || a.action == ProtectAction::Remove) &&
                     plain.isEmpty())
                fail(QStringLiteral("protect %1 需要至少一个词").arg(name));
            else if (a.action == ProtectAction::Import)
                o.file = plain.first();
            else
                o.words = plain;
            return;
        }
        fail(name.isEmpty() ? QStringLiteral("protect 需要 list、add、remove 或 import")
                            : QStringLiteral("未知的 protect 命令 ") + name);
    }

    bool libraryOption(const QString& arg) {
        auto& o = out_.library;
        QString v;
        const auto action = o.action;
        if (action == LibraryAction::Import && arg == u"--separator") {
            if (!value(arg, v))
                return false;
            o.import.form = store::pairFormNamed(v);
            return o.import.form || fail(QStringLiteral("不认识的分隔符 ") + v);
        }
        if (action == LibraryAction::Export && arg == u"--format") {
            if (!value(arg, v))
                return false;
            const auto form = store::pairFormNamed(v);
            o.exportForm = form.value_or(store::PairForm::Arrow);
            return form || fail(QStringLiteral("不认识的格式 ") + v);
        }
        if ((action == LibraryAction::Import || action == LibraryAction::Export) &&
            arg == u"--encoding") {
            std::optional<TextEncoding> encoding;
            if (!encodingValue(arg, encoding))
                return false;
            // Big5 is read, never written: a word list goes out in the
            // mainland's encodings.
            if (action == LibraryAction::Export && encoding == TextEncoding::Big5)
                return fail(QStringLiteral("导出只能用 utf-8、gbk 或 gb18030 编码"));
            action == LibraryAction::Import ? void(o.import.encoding = encoding)
                                            : void(o.exportEncoding = *encoding);
            return true;
        }
        const struct {
            LibraryAction action;
            const char16_t* name;
            bool* flag;
        } flags[] = {{LibraryAction::Import, u"--dry-run", &o.dryRun},
                     {LibraryAction::Import, u"--skip-bad-lines", &o.skipBadLines},
                     {LibraryAction::Export, u"--crlf", &o.crlf},
                     {LibraryAction::Export, u"--skip-unwritable", &o.skipUnwritable},
                     {LibraryAction::Migrate, u"--replace", &o.replace}};
        for (const auto& flag : flags) {
            if (flag.action == action && arg == QStringView(flag.name)) {
                *flag.flag = true;
                return true;
            }
        }
        if (action == LibraryAction::Import && arg == u"--replace-existing") {
            o.import.duplicates = store::DuplicatePolicy::Replace;
            return true;
        }
        return fail(QStringLiteral("未知的选项 ") + arg);
    }

    void parseLibrary() {
        out_.command = Command::Library;
        static const struct {
            const char16_t* name;
            LibraryAction action;
            int files;
        } actions[] = {{u"import", LibraryAction::Import, 1},
                       {u"export", LibraryAction::Export, 1},
                       {u"migrate", LibraryAction::Migrate, 1},
                       {u"stats", LibraryAction::Stats, 0}};
        const QString name = args_.value(1);
        for (const auto& a : actions) {
            if (name != QStringView(a.name))
                continue;
            out_.library.action = a.action;
            const QStringList plain = walk(2, [this](const QString& arg) { libraryOption(arg); });
            if (plain.size() != a.files)
                fail(a.files ? QStringLiteral("library %1 需要一个文件").arg(name)
                             : QStringLiteral("library %1 不接受文件").arg(name));
            else if (a.files)
                out_.library.file = plain.first();
            return;
        }
        fail(name.isEmpty() ? QStringLiteral("library 需要 import、export、migrate 或 stats")
                            : QStringLiteral("未知的 library 命令 ") + name);
    }

    const QStringList& args_;
    qsizetype at_ = 0;
    ParsedCommandLine out_;
};

}  // namespace

ParsedCommandLine parseCommandLine(const QStringList& arguments) {
    return Parser(arguments).parse();
}

}  // namespace zv::cli
