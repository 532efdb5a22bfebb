/*
 * Checks at start whether the library file at a path is an old Access database, as
 * store::isJetDatabase judges it, and if so asks the user whether to convert it in place. A
 * refusal or a failed conversion ends in a StoreError, so the caller stops the start. A success is
 * told with the count of pairs carried over and the name the old file was kept under. Any other
 * file returns at once, with nothing asked.
 */
#include "shell/OldLibraryAtStart.h"

#include "store/LegacyLibrary.h"
#include "store/Store.h"
#include "store/StoreError.h"

namespace zv::shell {

namespace {

const QString kKeptAsItWas = QStringLiteral(
    "这是旧版程序的词库（Access 格式），按您的选择保持原样，没有改动；本程序不能直接使用它，"
    "所以这次没有启动。\n\n"
    "以后要转换它，可以：\n"
    "· 再次启动本程序，在询问时选择“是”（旧文件会改名保留在同一个文件夹里）；\n"
    "· 或者先把它移出 data 文件夹（本程序随后使用您自己的词库），再在词库列表的右键菜单中"
    "选择“转换旧版词库…”（Ctrl+Shift+M），或者运行命令 "
    "zorvaneseo-cli library migrate 旧词库文件。");

}  // namespace

void offerToCarryOverOldLibrary(const QString& path, Messages& messages) {
    if (!store::isJetDatabase(path))
        return;
    if (messages.askYesNo(
            kNoticeTitle,
            QStringLiteral("词库文件 %1 是旧版程序的词库（Access 格式），本程序不能直接使用。\n\n"
                           "要把它转换为本程序的词库吗？旧文件会改名保留在同一个文件夹里，"
                           "内容不变。")
                .arg(path)) != Answer::Yes)
        throw store::StoreError(store::StoreError::Kind::OldLibraryKept, path, kKeptAsItWas);
    try {
        const auto replaced = store::Store::replaceLegacyFile(path);
        messages.inform(kNoticeTitle,
                        QStringLiteral("转换完成：旧词库的 %1 个词条和关键词、选项都已转换。"
                                       "旧词库已保留为 %2。")
                            .arg(replaced.pairs)
                            .arg(replaced.kept),
                        MessageIcon::Information);
    } catch (const store::LegacyError& e) {
        // LegacyError is turned into a StoreError of kind Failed, so the start has only one error
        // type to catch.
        throw store::StoreError(store::StoreError::Kind::Failed, path, e.detail());
    }
}

}  // namespace zv::shell
