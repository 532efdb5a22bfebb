#pragma once

#include "rewrite/Random.h"
#include "util/Messages.h"
#include "web/Fetch.h"

#include <QString>
#include <QUrl>
#include <atomic>
#include <functional>
#include <memory>

namespace zv::shell {

// A question for the desktop's file dialog.
struct FileQuestion {
    enum class Kind { Open, OpenMany, Save, Folder };
    Kind kind = Kind::Open;
    QString title;
    QString filter;       // "文本文件 (*.txt);;所有文件 (*)"
    QString suggested;    // a file name or path to start from
    QString folder = {};  // where a suggested name lies; empty: the dialog's own choice
};

// Asks the user for a file or folder; empty when the user cancelled.
using FileChooser = std::function<QString(const FileQuestion&)>;

// What the windows need from outside: where the program lives, how to ask and
// tell the user, where random draws come from, and how to end the program.
struct AppContext {
    QString programFolder = {};
    Messages* messages = nullptr;
    rewrite::RandomSource* random = nullptr;  // the keyword phase's draws
    std::function<void(int exitCode)> quit = nullptr;
    // Makes the HTTP client of one announcement read; setting the flag ends
    // a read in progress. Without it the announcement is never read.
    std::function<std::shared_ptr<web::HttpClient>(std::shared_ptr<std::atomic<bool>> cancelled)>
        makeHttpClient = nullptr;
    // Opens an address in the desktop's web browser.
    std::function<void(const QUrl&)> openUrl = nullptr;
    // Asks the user for a file or folder (for OpenMany, files joined by
    // newlines); empty when the user cancelled. Replacing an existing file is
    // confirmed by the windows themselves.
    FileChooser chooseFile = nullptr;
    // The program folder whose word segmentation dictionaries rewriting by
    // words maps; empty: the program folder.
    QString segmentFolder = {};

    // The folder whose segmentation dictionaries are mapped.
    const QString& segmentationFolder() const {
        return segmentFolder.isEmpty() ? programFolder : segmentFolder;
    }
};

}  // namespace zv::shell
