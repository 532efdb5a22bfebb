#pragma once

#include "util/Messages.h"

#include <QString>
#include <functional>

namespace zv::platform {

// The console command runner: starts one command line as a child process
// with no terminal, reads its standard output and standard error, joined
// into one pipe, in pieces of at most 256 bytes, hands each piece to the
// listener as it arrives (the last time with empty text), and returns the
// whole text when the child has ended.
//
// The command line is split into arguments by shell-like quoting rules and
// run without a shell, so nothing in it is interpreted: "a b" is one
// argument, and a single quote or $ is just a character. The reading ends
// when everything that holds the pipe's write end has ended, so a command
// that leaves a process behind with its output open keeps the call waiting.
class CommandRunner {
public:
    explicit CommandRunner(Messages& messages) : messages_(messages) {}

    QString commandLine() const { return commandLine_; }
    void setCommandLine(const QString& commandLine) { commandLine_ = commandLine; }
    // Everything the last run that started its child captured.
    QString outputs() const { return outputs_; }

    // Called once per read with the piece read.
    std::function<void(const QString& piece)> onOutput;

    // Runs `commandLine`, or the stored command line when it is empty, and
    // returns what the child wrote. Failures to start are shown as messages
    // titled "错误" and return empty text.
    QString execute(const QString& commandLine = {});
    // Whether the last execute() started its child.
    bool started() const { return started_; }

private:
    void fail(const QString& message);

    Messages& messages_;
    QString commandLine_;
    QString outputs_;
    bool started_ = false;
};

// The command line form of a non-empty argument that CommandRunner reads back as
// exactly that one argument, spaces and quotes included. (An empty argument
// cannot be written: the splitting drops it.)
QString quotedArgument(const QString& argument);

}  // namespace zv::platform
