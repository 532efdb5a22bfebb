#pragma once

#include "util/Messages.h"

namespace zv::shell {

// The real message boxes, modal over the active window.
class QtMessages : public Messages {
public:
    void inform(const QString& title, const QString& text, MessageIcon icon) override;
    Answer askYesNo(const QString& title, const QString& text) override;
    Answer askYesNoCancel(const QString& title, const QString& text) override;
};

}  // namespace zv::shell
