/*
 * Builds the text a StoreError shows the user. The constructor composes the whole message once and
 * keeps it as UTF-8 for what(). message() joins a heading chosen by kind, the file's path, the
 * detail and the advice adviceFor picks for that kind. A kind whose advice is empty, as
 * OldLibraryKept's is, gets no advice line at all.
 */
#include "store/StoreError.h"

namespace zv::store {

namespace {

// Several kinds share one advice. Failed breaks out of the switch to the general advice at the
// end, and so would any value that is not one of the enumerators.
QString adviceFor(StoreError::Kind kind) {
    switch (kind) {
        case StoreError::Kind::Missing:
            return QStringLiteral(
                "请把随程序提供的 data/LikeWords.db 放回程序文件夹，然后重新启动。");
        case StoreError::Kind::Unreadable:
            return QStringLiteral("请检查这个文件及其文件夹的读写权限，然后重新启动。");
        case StoreError::Kind::NotDatabase:
        case StoreError::Kind::MissingTable:
        case StoreError::Kind::MissingColumn:
            return QStringLiteral(
                "这个文件不是本程序可用的词库。请用随程序提供的 LikeWords.db 或您的备份替换它，"
                "然后重新启动。");
        case StoreError::Kind::MissingRow:
            return QStringLiteral(
                "没有保存任何设置。请用随程序提供的 LikeWords.db "
                "或您的备份替换这个文件，然后重新启动。");
        case StoreError::Kind::ReadOnly:
            return QStringLiteral("没有做任何修改。请检查这个文件及其文件夹的写入权限，然后再试。");
        case StoreError::Kind::UnfinishedWrite:
            return QStringLiteral(
                "词库本身没有损坏：只要以对这个文件及其文件夹有写入权限的用户运行一次本程序"
                "（窗口或 zorvaneseo-cli 都可以），那次未完成的写入就会被自动撤销，"
                "然后就能正常读取。");
        case StoreError::Kind::LogUnreadable:
            return QStringLiteral(
                "词库本身没有损坏：只要以对这个文件夹有写入权限的用户运行一次本程序"
                "（窗口或 zorvaneseo-cli 都可以），日志就会并回词库文件，之后在这里也能读取；"
                "或者把词库连同它的 -wal 文件一起复制到一个可以写入的文件夹再用。");
        case StoreError::Kind::DiskFull:
            return QStringLiteral("没有做任何修改。请腾出一些磁盘空间，然后再试。");
        case StoreError::Kind::TooNew:
            return QStringLiteral(
                "本程序没有改动这个文件。请用新版本的程序打开它，或者换用随程序提供的 "
                "LikeWords.db 或您的备份。");
        case StoreError::Kind::Busy:
            return QStringLiteral("请关闭正在使用这个文件的其他程序，然后再试。");
        case StoreError::Kind::OldLibraryKept:
            return {};  // the detail says what to do
        case StoreError::Kind::Failed:
            break;
    }
    return QStringLiteral("请检查这个文件，然后再试。");
}

}  // namespace

StoreError::StoreError(Kind kind, QString path, QString detail)
    : kind_(kind), path_(std::move(path)), detail_(std::move(detail)) {
    // what() has to return a char pointer that stays valid as long as the exception does, so the
    // message is converted once here and kept in utf8_; message() builds a new QString on every
    // call.
    utf8_ = message().toStdString();
}

QString StoreError::message() const {
    // Nothing went wrong with a library the user chose to keep as it was.
    const QString heading = kind_ == Kind::OldLibraryKept ? QStringLiteral("没有使用这个词库：\n")
                                                          : QStringLiteral("词库数据库出错：\n");
    const QString advice = adviceFor(kind_);
    // The text is: the heading (which ends in a newline), the path, a blank line, the detail, then
    // a newline and the advice. With empty advice the text ends at the detail.
    return heading + path_ + u"\n\n" + detail_ + (advice.isEmpty() ? QString() : u'\n' + advice);
}

}  // namespace zv::store
