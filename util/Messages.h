#pragma once

#include <QString>

namespace zv {

enum class MessageIcon { Information, Warning, Critical };
enum class Answer { Ok, Yes, No, Cancel };

// Titles of the program's message boxes.
inline const QString kNoticeTitle = QStringLiteral("提示");
inline const QString kErrorTitle = QStringLiteral("错误");

// Every message box and yes/no question of the program goes through this
// interface: the windows show real boxes, tests queue answers and record
// what was said, so no test ever blocks on a modal box.
class Messages {
public:
    virtual ~Messages() = default;
    // A modal box with a single OK button.
    virtual void inform(const QString& title, const QString& text, MessageIcon icon) = 0;
    // A modal box with Yes and No buttons.
    virtual Answer askYesNo(const QString& title, const QString& text) = 0;
    // A modal box with Yes, No and Cancel buttons; closing it is Cancel.
    virtual Answer askYesNoCancel(const QString& title, const QString& text) = 0;
};

}  // namespace zv
