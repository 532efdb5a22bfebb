#include "cli/HelpText.h"

#include "util/Text.h"

#include <CLI/App.hpp>
#include <QStringList>
#include <algorithm>
#include <vector>

namespace zv::cli {

namespace {

const QString kProgram = QStringLiteral("zorvaneseo-cli");
const QString kUsage = QStringLiteral("用法：");
const QString kExitStatuses = QStringLiteral("退出状态：0 成功，1 失败，2 用法错误。");
// The usage lines after the first begin under its first word.
constexpr qsizetype kUsageIndent = 6;
// A description begins this many spaces after the longest term of its list.
constexpr qsizetype kGap = 2;

// One line of a list: a command or an option, and what it does.
struct Item {
    QString term;
    QString description;  // its lines, each in the description's column
    qsizetype indent;
};

QString text(const std::string& utf8) {
    return QString::fromStdString(utf8);
}

QString invocation(const CLI::App& command) {
    const QString path = commandPath(command);
    return path.isEmpty() ? kProgram : kProgram + u' ' + path;
}

std::vector<const CLI::App*> subcommandsOf(const CLI::App& command) {
    return command.get_subcommands([](const CLI::App*) { return true; });
}

// The command's own options, in the order they were defined: neither its
// arguments, nor help, nor the options every command takes.
std::vector<const CLI::Option*> ownOptions(const CLI::App& command) {
    const CLI::Option* help = command.get_help_ptr();
    return command.get_options([help](const CLI::Option* option) {
        return !option->get_positional() && option != help && option->get_group() != kCommonOptions;
    });
}

// What stands for the command's arguments ("文件", "[文件...]"), or nothing.
QString argumentsText(const CLI::App& command) {
    for (const CLI::Option* option : command.get_options())
        if (option->get_positional())
            return text(option->get_option_text());
    return {};
}

QString optionTerm(const CLI::Option& option) {
    QStringList names;
    for (const std::string& name : option.get_snames())
        names << u'-' + text(name);
    for (const std::string& name : option.get_lnames())
        names << QStringLiteral("--") + text(name);
    const QString value = text(option.get_option_text());
    return names.join(QStringLiteral(", ")) + (value.isEmpty() ? QString() : u' ' + value);
}

QString commandTerm(const CLI::App& command) {
    const QString arguments = argumentsText(command);
    return text(command.get_name()) + (arguments.isEmpty() ? QString() : u' ' + arguments);
}

// Where the descriptions of a list begin: after its longest term.
qsizetype descriptionColumn(const std::vector<Item>& items) {
    qsizetype column = 0;
    for (const Item& item : items)
        column = std::max(column, item.indent + displayWidth(item.term) + kGap);
    return column;
}

QString listText(const std::vector<Item>& items, qsizetype column) {
    QString out;
    for (const Item& item : items) {
        const QStringList lines = item.description.split(u'\n');
        const QString margin(column - item.indent - displayWidth(item.term), u' ');
        out += QString(item.indent, u' ') + item.term + margin + lines.first() + u'\n';
        for (qsizetype i = 1; i < lines.size(); ++i)
            out += QString(column, u' ') + lines[i] + u'\n';
    }
    return out;
}

QString listText(const std::vector<Item>& items) {
    return listText(items, descriptionColumn(items));
}

std::vector<Item> optionItems(const std::vector<const CLI::Option*>& options, qsizetype indent) {
    std::vector<Item> items;
    for (const CLI::Option* option : options)
        items.push_back({optionTerm(*option), text(option->get_description()), indent});
    return items;
}

// A command with commands of its own lists them, each with its options
// below it; their options share one column, as their commands do.
QString subcommandsText(const CLI::App& command) {
    std::vector<Item> commands, options;
    for (const CLI::App* sub : subcommandsOf(command)) {
        commands.push_back({commandTerm(*sub), text(sub->get_description()), 2});
        for (const Item& item : optionItems(ownOptions(*sub), 4))
            options.push_back(item);
    }
    const qsizetype commandColumn = descriptionColumn(commands);
    const qsizetype optionColumn = descriptionColumn(options);
    QString out;
    std::size_t i = 0;
    for (const CLI::App* sub : subcommandsOf(command))
        out += listText({commands[i++]}, commandColumn) +
               listText(optionItems(ownOptions(*sub), 4), optionColumn);
    return out;
}

// The part of a command named right after the program: "名称：说明", its
// notes, then its options or its commands.
QString partText(const CLI::App& command) {
    QString out = text(command.get_name()) + u'：' + text(command.get_description()) + u'\n';
    const QString notes = text(command.get_footer());
    if (!notes.isEmpty())
        for (const QString& line : notes.split(u'\n'))
            out += QStringLiteral("  ") + line + u'\n';
    if (!subcommandsOf(command).empty())
        return out + subcommandsText(command);
    return out + listText(optionItems(ownOptions(command), 2));
}

// The part of a command two words deep: what it does, and its options.
QString leafPartText(const CLI::App& command) {
    return text(command.get_description()) + u'\n' + listText(optionItems(ownOptions(command), 2));
}

const CLI::App& rootOf(const CLI::App& command) {
    const CLI::App* root = &command;
    while (root->get_parent())
        root = root->get_parent();
    return *root;
}

void collectLeaves(const CLI::App& command, std::vector<const CLI::App*>& into) {
    const auto subs = subcommandsOf(command);
    if (subs.empty() && command.get_parent())
        into.push_back(&command);
    for (const CLI::App* sub : subs)
        collectLeaves(*sub, into);
}

QString leafUsage(const CLI::App& leaf) {
    const QString arguments = argumentsText(leaf);
    return invocation(leaf) + QStringLiteral(" [选项]") +
           (arguments.isEmpty() ? QString() : u' ' + arguments);
}

QString usageLines(const CLI::App& command) {
    std::vector<const CLI::App*> leaves;
    collectLeaves(command, leaves);
    QStringList lines;
    for (const CLI::App* leaf : leaves)
        lines << leafUsage(*leaf);
    if (!command.get_parent())
        lines << kProgram + QStringLiteral(" -h | --help | --version");
    return kUsage + lines.join(u'\n' + QString(kUsageIndent, u' ')) + u'\n';
}

// The options every command takes, from the first command that has them,
// and help.
QString commonOptionsText(const CLI::App& command) {
    std::vector<const CLI::App*> leaves;
    collectLeaves(rootOf(command), leaves);
    std::vector<const CLI::Option*> common;
    if (!leaves.empty())
        common = leaves.front()->get_options(
            [](const CLI::Option* option) { return option->get_group() == kCommonOptions; });
    if (command.get_help_ptr())
        common.push_back(command.get_help_ptr());
    return QString::fromUtf8(kCommonOptions) + u'：' + u'\n' + listText(optionItems(common, 2));
}

QString bodyText(const CLI::App& command) {
    if (!command.get_parent()) {
        QStringList parts;
        for (const CLI::App* sub : subcommandsOf(command))
            parts << partText(*sub);
        return parts.join(u'\n');
    }
    return command.get_parent()->get_parent() ? leafPartText(command) : partText(command);
}

}  // namespace

QString commandPath(const CLI::App& command) {
    QStringList names;
    for (const CLI::App* at = &command; at->get_parent(); at = at->get_parent())
        names.prepend(text(at->get_name()));
    return names.join(u' ');
}

QString helpText(const CLI::App& command) {
    return usageLines(command) + u'\n' + bodyText(command) + u'\n' + commonOptionsText(command) +
           u'\n' + kExitStatuses + u'\n';
}

QString usageErrorText(const CLI::App& command, const QString& error) {
    QString usage;
    const auto subs = subcommandsOf(command);
    if (subs.empty() && command.get_parent()) {
        usage = leafUsage(command);
    } else {
        QStringList names;
        for (const CLI::App* sub : subs)
            names << text(sub->get_name());
        usage = invocation(command) + u' ' + names.join(u'|') + QStringLiteral(" [选项] ...");
    }
    return kProgram + QStringLiteral(": ") + error + u'\n' + kUsage + usage + u'\n' +
           QStringLiteral("用 ") + invocation(command) + QStringLiteral(" --help 查看用法") + u'\n';
}

}  // namespace zv::cli
