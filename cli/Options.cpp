/*
 * Turns the command line into a ParsedCommandLine with CLI11. The Parser's constructor builds the
 * command tree, and each option's callback writes straight into out_ or records an error through
 * fail, which keeps only the first. parse() hands CLI11 the arguments before any "--", gives the
 * rest to the chosen command, reports arguments nothing claimed, then runs the chosen command's
 * own checks. Help, version and usage errors come back as commands carrying their text, and a
 * usage error names the command it belongs to.
 */
#include "cli/Options.h"

#include "cli/HelpText.h"
#include "util/ProgramFolder.h"

#include <CLI/CLI.hpp>
#include <functional>
#include <limits>
#include <map>
#include <vector>

namespace zv::cli {

namespace {

using Take = std::function<void(const QString& value)>;

const QString kCopyright = QStringLiteral("版权所有 © ZorvaneSEO 维护者，保留所有权利。");

// The name messages give an option by: its long one.
QString longName(const char* names) {
    // Returns the first comma-separated name that starts with "--", or the first name when there
    // is none: "-o,--output" gives "--output", "-q" gives "-q", and "--keywords,!--no-keywords"
    // gives "--keywords".
    const QStringList all = QString::fromUtf8(names).split(u',');
    for (const QString& name : all)
        if (name.startsWith(u"--"))
            return name;
    return all.first();
}

// The option an error of CLI11 names at its start ("--db: 1 required TEXT
// missing", "recursive was given a disallowed flag override").
QString optionNamedIn(const QString& what) {
    // Takes the first word, drops a trailing colon, and adds dashes when there are none: "--db:"
    // gives "--db", "recursive" gives "--recursive", and a one-letter "r" gives "-r".
    QString name = what.section(u' ', 0, 0);
    if (name.endsWith(u':'))
        name.chop(1);
    if (!name.startsWith(u'-'))
        name.prepend(name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--"));
    return name;
}

// What CLI11 found wrong, in the user's words. The parser takes every value
// as text and every argument beyond the expected as an extra, so only an
// option without its value, or a switch given one, is left to it.
QString parseErrorText(const CLI::ParseError& e) {
    const QString what = QString::fromStdString(e.what());
    // ArgumentMismatch covers both a value missing and a value given to a switch; the words "flag
    // override" in CLI11's text tell the two apart. Every other ParseError gets the general text.
    if (dynamic_cast<const CLI::ArgumentMismatch*>(&e))
        return what.contains(u"flag override")
                   ? optionNamedIn(what) + QStringLiteral(" 是开关，不接受值")
                   : optionNamedIn(what) + QStringLiteral(" 需要一个值");
    return QStringLiteral("无法读取这些参数");
}

// An argument nothing took, in the words of the command it was given to.
QString extraArgumentText(const CLI::App& command, const QString& argument) {
    // Anything starting with "-" that is longer than "-" itself is an unknown option, named up to
    // any "=" ("--foo=1" gives "--foo"); a lone "-" falls through as a plain argument.
    if (argument.startsWith(u'-') && argument.size() > 1)
        return QStringLiteral("未知的选项 ") + argument.section(u'=', 0, 0);
    if (!command.get_parent())
        return QStringLiteral("未知的命令 ") + argument;
    if (!command.get_subcommands([](const CLI::App*) { return true; }).empty())
        return QStringLiteral("未知的 %1 命令 %2").arg(commandPath(command), argument);
    return QStringLiteral("%1 不接受参数 %2").arg(commandPath(command), argument);
}

class Parser {
public:
    Parser() {
        root_.set_help_flag("-h,--help", "显示命令的用法，如 zorvaneseo-cli library import --help");
        root_.allow_extras();            // named by the command they were given to
        root_.require_subcommand(0, 1);  // a later command's name is an argument
        // With TakeLast, a repeated option keeps its last value, so options given later on a line
        // override earlier ones.
        root_.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
        root_.add_flag("--version", versionAsked_, "显示版本和版权");
        defineRewrite();
        defineLibrary();
        defineProtect();
        defineServe();
    }

    ParsedCommandLine parse(const QStringList& arguments) {
        // With no arguments at all, the usage error is for the top-level command.
        if (arguments.isEmpty())
            return usageError(root_, QStringLiteral("没有给出命令"));
        // Everything after "--" is an argument of the command, whatever it
        // looks like (CLI11 would end the command there).
        const qsizetype end = arguments.indexOf(QStringLiteral("--"));
        // Only the arguments before the first "--" reach CLI11; with no "--", end is -1 and all of
        // them do.
        if (end >= 0)
            extras_ = arguments.sliced(end + 1);
        // A help request or a CLI11 error ends parsing here, before any of the commands' own
        // checks.
        if (auto early = readWithCli11(arguments.first(end < 0 ? arguments.size() : end)))
            return *early;
        const CLI::App& command = chosenCommand();
        takeAfterDoubleDash(command);
        checkExtras();
        // --version counts only when no command was chosen and nothing went wrong; with a command
        // named, it is ignored and that command's checks run.
        if (error_.isEmpty() && versionAsked_ && command.get_parent() == nullptr) {
            out_.command = Command::Version;
            out_.text = QStringLiteral("zorvaneseo-cli ") + kVersion + u'\n' + kCopyright + u'\n';
            return out_;
        }
        if (error_.isEmpty())
            checkCommand(command);
        // errorAt_ is set only by checkExtras, for an extra argument found at a command above the
        // chosen one; every other error is shown with the chosen command's usage.
        return error_.isEmpty() ? out_ : usageError(errorAt_ ? *errorAt_ : command, error_);
    }

private:
    // The arguments through CLI11: the help asked for, or an error it
    // found, or nothing when the commands' own checks come next.
    std::optional<ParsedCommandLine> readWithCli11(const QStringList& arguments) {
        std::vector<std::string> reversed;  // as CLI11 takes them
        for (auto it = arguments.crbegin(); it != arguments.crend(); ++it)
            reversed.push_back(it->toStdString());
        try {
            // When CLI11 throws, chosenCommand is read afterward, so help and errors are for the
            // deepest command it had reached by then.
            root_.parse(reversed);
        } catch (const CLI::CallForHelp&) {
            ParsedCommandLine help;
            help.command = Command::Help;
            help.text = helpText(chosenCommand());
            return help;
        } catch (const CLI::ParseError& e) {
            return usageError(chosenCommand(), parseErrorText(e));
        }
        return std::nullopt;
    }

    ParsedCommandLine usageError(const CLI::App& command, const QString& message) {
        ParsedCommandLine error;
        error.command = Command::UsageError;
        error.text = usageErrorText(command, message);
        return error;
    }

    // Keeps only the first message, so the earliest problem is the one reported; it returns false
    // so a check can end with `return fail(...)`.
    bool fail(const QString& message) {
        if (error_.isEmpty())
            error_ = message;
        return false;
    }

    // The command the arguments chose: the last one named.
    const CLI::App& chosenCommand() const {
        // get_subcommands() lists the subcommands that were used, so following the first at each
        // level ends at the deepest one named, or at the top level when none was.
        const CLI::App* at = &root_;
        while (!at->get_subcommands().empty())
            at = at->get_subcommands().front();
        return *at;
    }

    void takeAfterDoubleDash(const CLI::App& command) {
        // Only commands that declared plain arguments have an entry here. Their arguments after
        // "--" are appended, and extras_ is cleared so checkExtras does not report them; for any
        // other command extras_ stays and is reported as unexpected.
        const auto own = arguments_.find(&command);
        if (own == arguments_.end())
            return;
        for (const QString& argument : extras_)
            own->second.push_back(argument.toStdString());
        extras_.clear();
    }

    void checkExtras() {
        // Walks from the top level down the chosen path. At each level, remaining() holds what
        // CLI11 left unclaimed, and the deepest level also gets any leftover extras_. The first
        // level with something left records the error and its command.
        for (const CLI::App* at = &root_; at;) {
            const auto subs = at->get_subcommands();
            QStringList extras;
            for (const std::string& extra : at->remaining())
                extras << QString::fromStdString(extra);
            if (subs.empty())
                extras += extras_;
            if (!extras.isEmpty() && error_.isEmpty()) {
                fail(extraArgumentText(*at, extras.first()));
                errorAt_ = at;
            }
            at = subs.empty() ? nullptr : subs.front();
        }
    }

    QStringList argumentsOf(const CLI::App& command) {
        QStringList all;
        for (const std::string& argument : arguments_[&command])
            all << QString::fromStdString(argument);
        return all;
    }

    void checkCommand(const CLI::App& command) {
        const QStringList arguments = argumentsOf(command);
        // A command with subcommands, none of them chosen, lists them all; for library this reads
        // "library 需要 import、export、migrate 或 stats", with the last name split off and joined with
        // 或.
        const auto subs = command.get_subcommands([](const CLI::App*) { return true; });
        if (!command.get_parent()) {
            fail(QStringLiteral("没有给出命令"));
        } else if (!subs.empty()) {
            QStringList names;
            for (const CLI::App* sub : subs)
                names << QString::fromStdString(sub->get_name());
            const QString last = names.takeLast();
            fail(QStringLiteral("%1 需要 %2 或 %3")
                     .arg(commandPath(command), names.join(u'、'), last));
        } else if (out_.command == Command::Rewrite) {
            checkRewrite(arguments);
        } else if (out_.command == Command::Library) {
            checkLibrary(command, arguments);
        } else if (out_.command == Command::Serve) {
            // No arguments: the articles come in requests.
        } else {
            // Every command left is one of protect's actions.
            checkProtect(command, arguments);
        }
    }

    CLI::App* addCommand(CLI::App& parent, const char* name, const char* description) {
        return parent.add_subcommand(name, description);
    }

    // The command's plain arguments; `text` stands for them in help.
    void addArguments(CLI::App& command, const char* text) {
        // operator[] creates the command's vector, which CLI11 fills; that entry is what
        // takeAfterDoubleDash looks for.
        command.add_option("arguments", arguments_[&command])->option_text(text);
    }

    void addCommonOptions(CLI::App& command) {
        // Every leaf command (each library and protect action, rewrite and serve) gets --db and
        // -q, listed in help under kCommonOptions.
        addValue(command, "--db", "路径",
                 "词库文件（默认：程序文件夹下有 data/LikeWords.db 时用它，\n"
                 "否则用您自己的词库 ~/.local/share/zorvaneseo/LikeWords.db，\n"
                 "第一次使用时由自带词库生成）",
                 [this](const QString& v) { out_.databasePath = v; })
            ->group(kCommonOptions);
        // disable_flag_override makes "--quiet=false" a CLI11 ArgumentMismatch, which
        // parseErrorText reports as a switch given a value.
        command.add_flag("-q,--quiet", out_.quiet, "不显示进度和提示，只显示错误")
            ->disable_flag_override()
            ->group(kCommonOptions);
    }

    // An option with a value: the last one given, never empty, handed to
    // `take` once the arguments are read.
    CLI::Option* addValue(CLI::App& command, const char* names, const char* valueText,
                          const char* description, Take take) {
        const QString name = longName(names);
        return command
            .add_option_function<std::string>(
                names,
                [this, name, take](const std::string& value) {
                    // An explicitly empty value such as --db="" is an error that names the option
                    // by its long name; `take` never sees an empty string.
                    if (value.empty())
                        fail(name + QStringLiteral(" 需要一个值"));
                    else
                        take(QString::fromStdString(value));
                },
                description)
            ->option_text(valueText);
    }

    // A switch with its opposite ("--keywords,!--no-keywords"): the last one
    // given wins.
    void addSwitch(CLI::App& command, const char* names, const char* description,
                   std::optional<bool>& into) {
        // The flag function gets a positive count for the plain name and a non-positive one for
        // the "!" opposite; with TakeLast, the last one given sets `into`, and `into` stays empty
        // when neither is given.
        command
            .add_flag_function(
                names, [&into](std::int64_t on) { into = on > 0; }, description)
            ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast)
            ->disable_flag_override();
    }

    void addFlag(CLI::App& command, const char* names, const char* description, bool& into) {
        command.add_flag(names, into, description)->disable_flag_override();
    }

    bool wholeNumber(const QString& option, const QString& value, qint64 least, qint64 most,
                     qint64& into) {
        bool ok = false;
        // toLongLong fails on anything that is not a whole number or does not fit, and both bounds
        // are inclusive: "--jobs 0" fails with "--jobs 需要 1 到 1024 之间的整数，不能是 0" and leaves `into`
        // as it was.
        const qlonglong number = value.toLongLong(&ok);
        if (!ok || number < least || number > most)
            return fail(QStringLiteral("%1 需要 %2 到 %3 之间的整数，不能是 %4")
                            .arg(option)
                            .arg(least)
                            .arg(most)
                            .arg(value));
        into = number;
        return true;
    }

    // An encoding by one of the names encodingNamed() knows.
    void addEncoding(CLI::App& command, const char* description,
                     std::function<void(TextEncoding)> take) {
        addValue(command, "--encoding", "E", description, [this, take](const QString& v) {
            // `take` is called only with an encoding that encodingNamed recognized; an unknown
            // name records an error instead.
            const auto encoding = encodingNamed(v);
            if (!encoding)
                fail(QStringLiteral("不认识的编码 ") + v);
            else
                take(*encoding);
        });
    }

    // The options of one article's rewrite that rewrite and serve share.
    void addArticleOptions(CLI::App& c, const char* keywordsDescription) {
        // Rewrite and serve both fill out_.rewrite, so the two commands read these switches from
        // the same fields.
        auto& o = out_.rewrite;
        addSwitch(c, "--strip-html,!--no-strip-html", "先清除 HTML 代码（默认：按保存的设置）",
                  o.stripTags);
        addSwitch(c, "--per-clause,!--whole-text",
                  "逐句替换（超强替换）或整篇替换（默认：按保存的设置）", o.perClause);
        addSwitch(c, "--keywords,!--no-keywords", keywordsDescription, o.insertKeywords);
        addSwitch(c, "--word-aware,!--no-word-aware",
                  "按词替换：只替换完整的词，不拆开词语\n（默认：按窗口中保存的选择）",
                  o.wordAware);
        addValue(c, "--view", "text|html", "输出文本或 HTML（默认：text）",
                 [this](const QString& v) { view(v); });
    }

    void defineRewrite() {
        CLI::App& c = *addCommand(root_, "rewrite",
                                  "把文章改写成伪原创，与窗口中“生成伪原创”按钮的做法相同。");
        c.footer(
            "没有 --output-dir 时，把一个文件（或标准输入：文件为 - 或不给文件）改写到标准输出，\n"
            "或用 -o 写到一个文件。");
        // CLI11 runs the preparse callback when it starts on this command, before its options, so
        // out_.command is set by the time checkCommand reads it.
        c.preparse_callback([this](std::size_t) { out_.command = Command::Rewrite; });
        addArticleOptions(
            c, "随机插入关键词（默认：按保存的设置）；\n关键词、链接和插入频率用保存的设置");
        addValue(c, "--seed", "N", "固定随机数，结果可以重复；批量时第 i 个文件用 N+i",
                 [this](const QString& v) { seed(v); });
        addValue(c, "--encoding", "auto|utf-8|gbk|big5",
                 "输入文件的编码（默认：auto，按文件判断 UTF-8、\n"
                 "UTF-16、GBK/GB18030 或 Big5）；输出总是 UTF-8",
                 [this](const QString& v) { articleEncoding(v); });
        defineRewriteOutput(c);
        addArguments(c, "[文件...]");
        addCommonOptions(c);
    }

    void defineRewriteOutput(CLI::App& c) {
        auto& o = out_.rewrite;
        addValue(c, "-o,--output", "文件",
                 "把一篇文章的结果写到这个文件（默认：标准输出，也可写作 -），\n"
                 "写完整篇才替换原有的文件",
                 [&o](const QString& v) { o.outputFile = v; });
        addValue(c, "-d,--output-dir", "文件夹", "把每个文件按原名改写到这个文件夹，多核并行",
                 [&o](const QString& v) { o.outputDir = v; });
        addFlag(c, "-r,--recursive",
                "文件中的文件夹连同子文件夹一起改写，\n在输出文件夹中保持原来的相对路径",
                o.recursive);
        addValue(c, "--max-input-mb", "N",
                 "拒绝大于 N MB 的输入，--jsonl 时为每一行\n（默认：256）",
                 [this, &o](const QString& v) {
                     // The limit is from 1 MB up to 2^30 MB; out-of-range or non-numeric values
                     // leave the earlier value in place.
                     wholeNumber(QStringLiteral("--max-input-mb"), v, 1, qint64(1) << 30,
                                 o.maxInputMegabytes);
                 });
        addValue(c, "-j,--jobs", "N",
                 "批量或 --jsonl 时同时改写 N 篇\n（默认：本进程可用的处理器数）",
                 [this, &o](const QString& v) {
                     wholeNumber(QStringLiteral("--jobs"), v, 1, 1024, o.jobs);
                 });
        addFlag(c, "--skip-existing", "批量时跳过输出文件夹中已有的结果，用于继续中断的批量",
                o.skipExisting);
        addValue(c, "--report", "文件",
                 "把每篇文章的改写报告（替换处数、词条数、改写率、\n"
                 "插入的关键词数）写成 JSON；文件为 - 时写到标准输出\n"
                 "（文章也写到标准输出时不行）",
                 [&o](const QString& v) { o.reportPath = v; });
        addFlag(c, "--report-spans", "报告中再列出每一处替换和关键词的位置", o.reportSpans);
        addFlag(c, "--jsonl",
                "文件（或标准输入）每行是一篇文章\n"
                "{\"id\": …, \"text\": …}，按原来的顺序每行输出一个\n"
                "JSON 结果：改写后的文本和报告中的数字（加\n"
                "--report-spans 时还有每一处的位置），改写失败的行\n"
                "输出 error；多核并行，每篇的随机数由 --seed 和\n"
                "它的 id 决定",
                o.jsonl);
    }

    void view(const QString& v) {
        // Any other value records an error, and htmlView is left false.
        if (v != u"text" && v != u"html")
            fail(QStringLiteral("--view 只能是 text 或 html，不能是 ") + v);
        out_.rewrite.htmlView = v == u"html";
    }

    void seed(const QString& v) {
        qint64 seed = 0;
        // The seed range is 0 to the largest qint64, so every accepted value fits the unsigned
        // field unchanged.
        if (wholeNumber(QStringLiteral("--seed"), v, 0, std::numeric_limits<qint64>::max(), seed))
            out_.rewrite.seed = std::uint64_t(seed);
    }

    void articleEncoding(const QString& v) {
        auto& o = out_.rewrite;
        const auto encoding = encodingNamed(v);
        // "auto" in any case clears the field so the encoding is detected. GBK and GB18030 both
        // become GB18030, and any other name, known encoding or not, is refused.
        if (v.compare(u"auto", Qt::CaseInsensitive) == 0)
            o.encoding.reset();
        else if (encoding == TextEncoding::Utf8)
            o.encoding = TextEncoding::Utf8;
        else if (encoding == TextEncoding::Gbk || encoding == TextEncoding::Gb18030)
            o.encoding = TextEncoding::Gb18030;  // GBK read as the GB18030 that holds it
        else if (encoding == TextEncoding::Big5)
            o.encoding = TextEncoding::Big5;
        else
            fail(QStringLiteral("--encoding 只能是 auto、utf-8、gbk 或 big5，不能是 ") + v);
    }

    void checkRewrite(const QStringList& files) {
        auto& o = out_.rewrite;
        o.files = files;
        // The article goes to standard output when there is no output folder and -o is absent or
        // "-"; a report to "-" would then share the stream.
        const bool articleOnStandardOutput =
            o.outputDir.isEmpty() && (o.outputFile.isEmpty() || o.outputFile == u"-");
        // Only the first condition that holds is reported. A --jsonl stream skips these checks for
        // its own, so --report-spans needs no --report there.
        if (o.jsonl)
            checkJsonl();
        else if (o.outputDir.isEmpty() && o.files.size() > 1)
            fail(QStringLiteral("改写多个文件需要 --output-dir"));
        else if (!o.outputDir.isEmpty() && o.files.isEmpty())
            fail(QStringLiteral("--output-dir 需要至少一个文件"));
        else if (!o.outputDir.isEmpty() && !o.outputFile.isEmpty())
            fail(QStringLiteral("-o 只用于一篇文章，不能与 --output-dir 一起用"));
        else if (!o.outputDir.isEmpty() && o.files.contains(QStringLiteral("-")))
            fail(QStringLiteral("批量改写的文章都要有文件名，不能读标准输入（-）"));
        else if (o.reportSpans && o.reportPath.isEmpty())
            fail(QStringLiteral("--report-spans 需要 --report"));
        else if (o.reportPath == u"-" && articleOnStandardOutput)
            fail(QStringLiteral(
                "--report - 需要 --output-dir 或 -o 文件：否则标准输出是改写后的文章"));
    }

    // A stream has its records' figures in it, goes to standard output as it
    // is rewritten, and is UTF-8 as JSON is.
    void checkJsonl() {
        const auto& o = out_.rewrite;
        // Options that conflict with --jsonl. Every one given is passed to fail, but only the
        // first in this table's order is reported; "-o -" is allowed, as the stream already goes
        // to standard output.
        const struct {
            bool given;
            const char* option;
        } others[] = {{!o.outputDir.isEmpty(), "--output-dir"},
                      {!o.outputFile.isEmpty() && o.outputFile != u"-", "--output"},
                      {o.recursive, "--recursive"},
                      {o.skipExisting, "--skip-existing"},
                      {!o.reportPath.isEmpty(), "--report"},
                      {o.encoding.has_value(), "--encoding"}};
        for (const auto& other : others)
            if (other.given)
                fail(QStringLiteral("--jsonl 不能与 %1 一起用")
                         .arg(QLatin1StringView(other.option)));
        // No file means standard input, so zero files is allowed as well as one.
        if (o.files.size() > 1)
            fail(QStringLiteral("--jsonl 只读一个文件（或标准输入）"));
    }

    void defineLibrary() {
        CLI::App& c = *addCommand(root_, "library", "词库的导入、导出、旧版词库转换和统计。");
        c.preparse_callback([this](std::size_t) { out_.command = Command::Library; });
        defineImport(c);
        defineExport(c);
        // Migrate reads the legacy library from its one file argument; --replace chooses whether
        // its pairs replace or add to the current ones.
        CLI::App& migrate =
            *addCommand(c, "migrate", "转换旧版 Windows 程序的词库（Access 文件，只读不改）");
        addFlag(migrate, "--replace", "用旧词库的词条替换现有词条（默认：添加，已有的原词跳过）",
                out_.library.replace);
        addLibraryAction(migrate, LibraryAction::Migrate, "旧词库.db");
        CLI::App& stats = *addCommand(c, "stats", "词条数、不同原词数、重复、空替换词和替换链");
        addLibraryAction(stats, LibraryAction::Stats, nullptr);
    }

    void addLibraryAction(CLI::App& command, LibraryAction action, const char* arguments) {
        // The action is set before the command's options are parsed, so checkLibrary and
        // runLibrary see which library command was named.
        command.preparse_callback([this, action](std::size_t) { out_.library.action = action; });
        if (arguments)
            addArguments(command, arguments);
        addCommonOptions(command);
    }

    void defineImport(CLI::App& library) {
        CLI::App& c = *addCommand(library, "import",
                                  "导入“原词→替换词”等格式的文本文件（文件为 - 时读标准输入）");
        auto& o = out_.library;
        addValue(c, "--separator", "S",
                 "行的格式：arrow（→）、tab、comma（,）、equals（=）或 space；\n默认从文件判断",
                 [this, &o](const QString& v) {
                     // An unknown separator records an error; a known one is stored, and without
                     // the option the form stays unset.
                     o.import.form = store::pairFormNamed(v);
                     if (!o.import.form)
                         fail(QStringLiteral("不认识的分隔符 ") + v);
                 });
        addEncoding(c, "文件编码：utf-8、gbk、gb18030、big5、utf-16le、utf-16be；\n默认自动判断",
                    [&o](TextEncoding e) { o.import.encoding = e; });
        // --replace-existing can only switch duplicates to Replace; it has no opposite, and a
        // value given to it is an error.
        c.add_flag_callback(
             "--replace-existing", [&o] { o.import.duplicates = store::DuplicatePolicy::Replace; },
             "词库已有的原词，改用文件中的替换词（默认：跳过）")
            ->disable_flag_override();
        addFlag(c, "--dry-run", "只列出将要做的事和无法识别的行，不写入", o.dryRun);
        addFlag(c, "--skip-bad-lines", "跳过无法识别的行（没有这个选项时，有这样的行就不导入）",
                o.skipBadLines);
        addLibraryAction(c, LibraryAction::Import, "文件");
    }

    void defineExport(CLI::App& library) {
        CLI::App& c =
            *addCommand(library, "export", "按词库顺序导出全部词条（文件为 - 时写到标准输出）");
        auto& o = out_.library;
        addValue(c, "--format", "F", "arrow（默认）、tab、comma、equals 或 space",
                 [this, &o](const QString& v) {
                     const auto form = store::pairFormNamed(v);
                     // An unknown format still leaves exportForm at Arrow, but the recorded error
                     // ends the parse as a usage error.
                     o.exportForm = form.value_or(store::PairForm::Arrow);
                     if (!form)
                         fail(QStringLiteral("不认识的格式 ") + v);
                 });
        // Big5 is read, never written: a word list goes out in the
        // mainland's encodings.
        addEncoding(c, "utf-8（默认）、gbk 或 gb18030", [this, &o](TextEncoding e) {
            // Big5 is refused here even though addEncoding accepts its name.
            if (e == TextEncoding::Big5)
                fail(QStringLiteral("导出只能用 utf-8、gbk 或 gb18030 编码"));
            else
                o.exportEncoding = e;
        });
        addFlag(c, "--crlf", "用 CR LF 换行（默认：LF）", o.crlf);
        addFlag(c, "--skip-unwritable",
                "跳过无法准确写出的词条并列出它们（默认：有这样的词条就不导出）", o.skipUnwritable);
        addLibraryAction(c, LibraryAction::Export, "文件");
    }

    void checkLibrary(const CLI::App& command, const QStringList& files) {
        auto& o = out_.library;
        // Stats takes no file and every other library action exactly one; `wanted` doubles as a
        // boolean in the message and in the last branch.
        const int wanted = o.action == LibraryAction::Stats ? 0 : 1;
        if (files.size() != wanted)
            fail(wanted ? QStringLiteral("%1 需要一个文件").arg(commandPath(command))
                        : QStringLiteral("%1 不接受文件").arg(commandPath(command)));
        else if (o.action == LibraryAction::Migrate && files.first() == u"-")
            fail(QStringLiteral("旧词库要从文件读取，不能从标准输入（-）读取"));
        else if (wanted)
            o.file = files.first();
    }

    void defineProtect() {
        CLI::App& c = *addCommand(root_, "protect", "保护词，文章中出现的保护词不会被替换。");
        c.preparse_callback([this](std::size_t) { out_.command = Command::Protect; });
        addProtectAction(*addCommand(c, "list", "按添加的顺序列出保护词"), ProtectAction::List,
                         nullptr);
        addProtectAction(*addCommand(c, "add", "添加保护词（已有的跳过）"), ProtectAction::Add,
                         "词...");
        addProtectAction(*addCommand(c, "remove", "删除保护词"), ProtectAction::Remove, "词...");
        CLI::App& import =
            *addCommand(c, "import", "从文本文件导入保护词，每行一个（文件为 - 时读标准输入）");
        addEncoding(import,
                    "文件编码：utf-8、gbk、gb18030、big5、utf-16le、utf-16be；\n默认自动判断",
                    [this](TextEncoding e) { out_.protect.encoding = e; });
        addProtectAction(import, ProtectAction::Import, "文件");
    }

    void defineServe() {
        CLI::App& c = *addCommand(root_, "serve",
                                  "本地接口服务：别的程序（采集器、脚本）用 HTTP 请求改写文章。");
        c.footer(
            "POST /rewrite 收 JSON {\"text\": 文章, ...} 或表单（字段 text 或 content），\n"
            "结果与 rewrite 改写一篇文章相同；GET /health 报告状态。\n"
            "请求中没有写的改写选项用这里给的，再用保存的设置。按 Ctrl+C 停止。");
        // The 16 MB default is set before serve's options are parsed, so a --max-input-mb given on
        // the line overwrites it.
        c.preparse_callback([this](std::size_t) {
            out_.command = Command::Serve;
            out_.rewrite.maxInputMegabytes = 16;  // a request, not a file: a smaller default
        });
        auto& o = out_.rewrite;
        // The listen address is stored as given; its form is not checked here.
        addValue(c, "--listen", "地址:端口",
                 "监听的地址和端口（默认：127.0.0.1:8765，只有本机能访问）",
                 [this](const QString& v) { out_.serve.listen = v; });
        addValue(c, "--token-file", "文件",
                 "令牌文件：请求须带 Authorization: Bearer 令牌；\n"
                 "在 127.0.0.1 以外的地址上监听时必须有",
                 [this](const QString& v) { out_.serve.tokenFile = v; });
        addArticleOptions(c, "随机插入关键词（默认：按保存的设置）");
        addValue(c, "--seed", "N", "固定随机数，同一篇文章的结果可以重复",
                 [this](const QString& v) { seed(v); });
        addValue(c, "--max-input-mb", "N", "拒绝大于 N MB 的请求体（默认：16）",
                 [this, &o](const QString& v) {
                     wholeNumber(QStringLiteral("--max-input-mb"), v, 1, qint64(1) << 30,
                                 o.maxInputMegabytes);
                 });
        addCommonOptions(c);
    }

    void addProtectAction(CLI::App& command, ProtectAction action, const char* arguments) {
        // The action is set before parsing so checkProtect knows which protect command is being
        // checked.
        command.preparse_callback([this, action](std::size_t) { out_.protect.action = action; });
        if (arguments)
            addArguments(command, arguments);
        addCommonOptions(command);
    }

    void checkProtect(const CLI::App& command, const QStringList& plain) {
        auto& o = out_.protect;
        const QString name = commandPath(command);
        // List takes no arguments, import exactly one file, and add or remove at least one word;
        // for add or remove the words are stored as given.
        if (o.action == ProtectAction::List && !plain.isEmpty())
            fail(QStringLiteral("protect list 不接受参数"));
        else if (o.action == ProtectAction::Import && plain.size() != 1)
            fail(QStringLiteral("protect import 需要一个文件"));
        else if (plain.isEmpty() && o.action != ProtectAction::List &&
                 o.action != ProtectAction::Import)
            fail(QStringLiteral("%1 需要至少一个词").arg(name));
        else if (o.action == ProtectAction::Import)
            o.file = plain.first();
        else
            o.words = plain;
    }

    CLI::App root_{"", "zorvaneseo-cli"};
    bool versionAsked_ = false;
    ParsedCommandLine out_;
    QString error_;
    // Set only by checkExtras, and read by parse when it builds the usage error.
    const CLI::App* errorAt_ = nullptr;  // the command an error names, when not the one chosen
    // Each command's plain arguments, keyed by its CLI11 node; entries are made by addArguments,
    // and argumentsOf adds an empty one for any other command it reads.
    std::map<const CLI::App*, std::vector<std::string>> arguments_;
    // Filled from the arguments after the first "--", then either given to the chosen command or
    // reported as extras.
    QStringList extras_;  // after "--", for the command chosen
};

}  // namespace

ParsedCommandLine parseCommandLine(const QStringList& arguments) {
    // Option callbacks capture this Parser and write into its members, so each call builds a fresh
    // one.
    Parser parser;
    return parser.parse(arguments);
}

}  // namespace zv::cli
