#pragma once

#include <QString>
#include <QStringView>

namespace CLI {
class App;
}

// The command line's texts drawn from its option definitions (CLI11 apps):
// the help of each command and the lines of a usage error.
namespace zv::cli {

// The group of the options every command takes; help lists them once, under
// this heading.
inline constexpr char kCommonOptions[] = "每个命令都可用";

// The help of a command: its usage lines, then its part (for the program
// itself, every command's), the options every command takes and the exit
// statuses. The manual page is made from the program's help, so the layout
// is the one tools/MakeManPage.cpp reads: the "用法：" lines first, a line
// "命令：说明" opening each command's part, two spaces or more between an
// item and its description, further lines of a description in its column.
// A description's own line breaks are kept.
QString helpText(const CLI::App& command);

// A usage error as three lines: the error, the command's usage in one line,
// and which help to read.
QString usageErrorText(const CLI::App& command, const QString& error);

// The words that name a command after the program's name ("library import").
QString commandPath(const CLI::App& command);

}  // namespace zv::cli
