// Writes a manual page in roff at build time from a program's own help text
// and a page of further sections, so that the page says what --help says.
//
//   zv-make-man-page PAGE.txt NAME VERSION DATE OUT.1 --help-from PROGRAM
//   zv-make-man-page PAGE.txt NAME VERSION DATE OUT.1 --help-file HELP.txt
//
// The help text begins with its "用法：" lines (the synopsis); then come
// paragraphs, "命令：说明" lines that open a part of their own, and items of
// a term and its description two spaces or more apart, their continuation
// lines indented further. PAGE.txt holds sections, each opened by a line
// "[标题]", the first of them [名称]; a line "@HELP@" stands for the help text
// after its synopsis. DATE is in the form of a Debian changelog's.
#include "util/Text.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <vector>

namespace {

// The help's continuation lines are indented this far or more; items less.
constexpr qsizetype kContinuationIndent = 8;
// A "命令：说明" line names its part in a few characters, without spaces.
constexpr qsizetype kLongestHeading = 20;

struct Node {
    enum class Kind { Section, Subsection, Paragraph, Item } kind;
    qsizetype level = 0;
    QString term;
    QString text;
};

[[noreturn]] void fail(const QString& message) {
    std::fprintf(stderr, "zv-make-man-page: %s\n", qPrintable(message));
    std::exit(1);
}

QString readText(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        fail(QStringLiteral("cannot read ") + path);
    return QString::fromUtf8(file.readAll());
}

QString helpOf(const QString& program) {
    QProcess process;
    process.start(program, {QStringLiteral("--help")});
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        fail(program + QStringLiteral(" --help did not succeed"));
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Characters set in Chinese type: groff knows no break between them, and
// lines of the help joined across them take no space.
bool isWide(QChar c) {
    return zv::isWideCharacter(c.unicode());
}

// No line may begin with a closing mark, nor end with an opening one.
bool isClosing(QChar c) {
    return QStringView(u"，。、；：！？）」』”’》〉】…,.;:!?)").contains(c);
}
bool isOpening(QChar c) {
    return QStringView(u"（「『“‘《〈【(").contains(c);
}

QString escaped(const QString& text) {
    QString out;
    for (QChar c : text) {
        if (c == u'\\')
            out += QStringLiteral("\\e");
        else if (c == u'-')
            out += QStringLiteral("\\-");
        else
            out += c;
    }
    return out;
}

// A text line of running text: escaped, with a break point wherever Chinese
// text may break, and guarded when it begins like a request.
QString runningText(const QString& text) {
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        out += escaped(text.sliced(i, 1));
        if (i + 1 == text.size())
            break;
        const QChar c = text[i], next = text[i + 1];
        if ((isWide(c) || isWide(next)) && !c.isSpace() && !next.isSpace() && !isOpening(c) &&
            !isClosing(next))
            out += QStringLiteral("\\:");
    }
    return out.startsWith(u'.') || out.startsWith(u'\'') ? u"\\&" + out : out;
}

// Literal words (commands, options, values) in bold; what stands for
// something the user gives (文件, N, 旧词库.db) in italics.
QString termText(const QString& term) {
    QStringList words;
    for (QString word : term.split(u' ', Qt::SkipEmptyParts)) {
        QString after;
        if (word.size() > 1 && word.endsWith(u',')) {
            word.chop(1);
            after = QStringLiteral(",");
        }
        bool literal = false;
        bool allAscii = true;
        for (QChar c : word) {
            allAscii = allAscii && c.unicode() < 0x80;
            literal = literal || c.isLower() || c == u'-' || c == u'/' || c == u'|';
        }
        const char* font = allAscii && literal ? "\\fB" : "\\fI";
        words << QString::fromLatin1(font) + escaped(word) + u"\\fR" + after;
    }
    const QString out = words.join(u' ');
    return out.startsWith(u'.') || out.startsWith(u'\'') ? u"\\&" + out : out;
}

bool isWidePunctuation(QChar c) {
    const char16_t u = c.unicode();
    return (u >= 0x3000 && u <= 0x303F) || (u >= 0xFF00 && u <= 0xFF0F) ||
           (u >= 0xFF1A && u <= 0xFF20) || (u >= 0xFF3B && u <= 0xFF40) ||
           (u >= 0xFF5B && u <= 0xFF65) || (u >= 0x2014 && u <= 0x2026);
}

// A line break of the help between two Chinese characters, or beside Chinese
// punctuation, stands for nothing; between words and Chinese text it stands
// for the space the help puts there within a line.
void append(Node& node, const QString& more) {
    QString& text = node.text;
    const bool noSpace = text.isEmpty() || (isWide(text.back()) && isWide(more.front())) ||
                         isWidePunctuation(text.back()) || isWidePunctuation(more.front());
    text += (noSpace ? QString() : QStringLiteral(" ")) + more;
}

// The lines of a help text or of a page's section as nodes; only a help text
// opens parts of its own with "命令：说明" lines.
std::vector<Node> parseBody(const QStringList& lines, bool helpText) {
    std::vector<Node> nodes;
    bool open = false;  // the last node takes further lines
    // Where the descriptions of the items of each indent begin: a term as
    // long as its column leaves only one space before its description.
    std::map<qsizetype, qsizetype> descriptionColumns;
    for (const QString& line : lines) {
        if (line.trimmed().isEmpty()) {
            open = false;
            continue;
        }
        qsizetype indent = 0;
        while (line[indent] == u' ')
            ++indent;
        const QString text = line.sliced(indent).trimmed();
        if (indent == 0) {
            const qsizetype colon = text.indexOf(u'：');
            if (helpText && colon > 0 && colon <= kLongestHeading &&
                !text.first(colon).contains(u' ')) {
                const QString name = text.first(colon);
                bool ascii = true;
                for (QChar c : name)
                    ascii = ascii && c.unicode() < 0x80;
                nodes.push_back(
                    {ascii ? Node::Kind::Subsection : Node::Kind::Section, 0, {}, name});
                descriptionColumns.clear();
                const QString rest = text.sliced(colon + 1).trimmed();
                if (!rest.isEmpty())
                    nodes.push_back({Node::Kind::Paragraph, 0, {}, rest});
                open = !rest.isEmpty();
                continue;
            }
        }
        qsizetype gap = text.indexOf(QStringLiteral("  "));
        const auto column = descriptionColumns.find(indent);
        if (gap < 0 && column != descriptionColumns.end() && column->second < line.size() &&
            line[column->second - 1] == u' ' && line[column->second] != u' ')
            gap = column->second - 1 - indent;
        if (indent > 0 && indent < kContinuationIndent && gap > 0) {
            qsizetype start = indent + gap;
            while (line[start] == u' ')
                ++start;
            descriptionColumns[indent] = start;
            nodes.push_back(
                {Node::Kind::Item, indent, text.first(gap), text.sliced(gap).trimmed()});
            open = true;
        } else if (open && (indent > 0 || nodes.back().kind == Node::Kind::Paragraph)) {
            append(nodes.back(), text);
        } else {
            nodes.push_back({Node::Kind::Paragraph, 0, {}, text});
            open = true;
        }
    }
    return nodes;
}

QString render(const std::vector<Node>& nodes) {
    QString out;
    std::vector<qsizetype> levels;  // the indents of the items open, outermost first
    const auto closeItems = [&](qsizetype above) {
        while (!levels.empty() && levels.back() > above) {
            levels.pop_back();
            if (!levels.empty())
                out += QStringLiteral(".RE\n");
        }
    };
    for (const Node& node : nodes) {
        switch (node.kind) {
            case Node::Kind::Section:
            case Node::Kind::Subsection:
                closeItems(-1);
                out += (node.kind == Node::Kind::Section ? u".SH " : u".SS ") + escaped(node.text) +
                       u'\n';
                break;
            case Node::Kind::Paragraph:
                closeItems(-1);
                out += u".PP\n" + runningText(node.text) + u'\n';
                break;
            case Node::Kind::Item:
                closeItems(node.level);
                if (levels.empty() || levels.back() < node.level) {
                    if (!levels.empty())
                        out += QStringLiteral(".RS\n");
                    levels.push_back(node.level);
                }
                out += u".TP\n" + termText(node.term) + u'\n' + runningText(node.text) + u'\n';
                break;
        }
    }
    closeItems(-1);
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() != 7 || (args[5] != u"--help-from" && args[5] != u"--help-file")) {
        std::fputs(
            "usage: zv-make-man-page PAGE.txt NAME VERSION DATE OUT.1 "
            "--help-from PROGRAM | --help-file HELP.txt\n",
            stderr);
        return 2;
    }
    const QString& name = args[1];
    const QString& version = args[2];
    const QDateTime date = QDateTime::fromString(args[3], Qt::RFC2822Date);
    if (!date.isValid())
        fail(QStringLiteral("not a date: ") + args[3]);
    const QString help = args[5] == u"--help-from" ? helpOf(args[6]) : readText(args[6]);

    // The synopsis: the first lines of the help, up to the first empty one.
    QStringList helpLines = help.split(u'\n');
    QStringList synopsis;
    const QString usage = QStringLiteral("用法：");
    if (helpLines.isEmpty() || !helpLines.first().startsWith(usage))
        fail(QStringLiteral("the help text does not begin with ") + usage);
    helpLines.first().remove(0, usage.size());
    while (!helpLines.isEmpty() && !helpLines.first().trimmed().isEmpty())
        synopsis << helpLines.takeFirst().trimmed();

    // The page's sections in order, each with its lines.
    std::vector<std::pair<QString, QStringList>> sections;
    for (const QString& line : readText(args[0]).split(u'\n')) {
        if (line.startsWith(u'[') && line.endsWith(u']') && !line.contains(u' '))
            sections.push_back({line.sliced(1, line.size() - 2), {}});
        else if (!sections.empty())
            sections.back().second << line;
        else if (!line.trimmed().isEmpty())
            fail(args[0] + QStringLiteral(": text before the first section"));
    }
    if (sections.empty() || sections.front().first != u"名称")
        fail(args[0] + QStringLiteral(": the first section is not [名称]"));

    QString page = QStringLiteral(".\\\" -*- coding: UTF-8 -*-\n") +
                   QStringLiteral(".\\\" Made at build time by zv-make-man-page; edit ") +
                   escaped(args[0].section(u'/', -1)) +
                   QStringLiteral(" or the program's --help instead.\n.TH ") +
                   escaped(name.toUpper()) + QStringLiteral(" 1 ") +
                   escaped(date.toUTC().date().toString(Qt::ISODate)) +
                   QStringLiteral(" \"ZorvaneSEO伪原创 ") + escaped(version) +
                   QStringLiteral("\" 用户命令\n.nh\n.ad l\n");
    // The name line stays plain text: whatis reads it.
    page += u".SH 名称\n" + escaped(sections.front().second.join(u' ').simplified()) + u'\n';
    page += QStringLiteral(".SH 概要\n");
    for (qsizetype i = 0; i < synopsis.size(); ++i)
        page += (i ? QStringLiteral(".br\n") : QString()) + termText(synopsis[i]) + u'\n';
    bool helpPlaced = false;
    for (std::size_t s = 1; s < sections.size(); ++s) {
        page += u".SH " + escaped(sections[s].first) + u'\n';
        const QStringList& lines = sections[s].second;
        const qsizetype at = lines.indexOf(QStringLiteral("@HELP@"));
        if (at < 0) {
            page += render(parseBody(lines, false));
            continue;
        }
        helpPlaced = true;
        page += render(parseBody(lines.first(at), false)) + render(parseBody(helpLines, true)) +
                render(parseBody(lines.sliced(at + 1), false));
    }
    if (!helpPlaced && !helpLines.join(QString()).trimmed().isEmpty())
        fail(args[0] + QStringLiteral(": no @HELP@ line for the help text after its synopsis"));

    QFile out(args[4]);
    const QByteArray bytes = page.toUtf8();
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(bytes) != bytes.size())
        fail(QStringLiteral("cannot write ") + args[4]);
    return 0;
}
