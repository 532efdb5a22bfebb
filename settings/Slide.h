#pragma once

namespace zv::settings {

// The slide between the article view and the settings view: the source
// editor moves down over the output editor to reveal the settings panel, and
// back up with a small sideways jolt at the end. Positions are the editor's
// Left and Top in twips; the window only draws them.
//
// Each method is the tick of one of the four timers. The state says what the
// window shows and which slide timer runs.
class Slide {
public:
    static constexpr int kHomeLeft = 177;
    static constexpr int kHomeTop = 360;
    static constexpr int kParkedTop = 4200;
    static constexpr int kFirstStep = 166;

    // The tick of the one-shot timer that begins the switch to the article view.
    void beginArticleView();
    // The tick of the one-shot timer that begins the switch to the settings view.
    void beginSettingsView();
    // The tick of the slide-down timer: one step down.
    void slideDownTick();
    // The tick of the slide-up timer: one step up.
    void slideUpTick();

    int left() const { return left_; }
    int top() const { return top_; }
    int step() const { return step_; }
    bool editorVisible() const { return editorVisible_; }
    bool panelVisible() const { return panelVisible_; }
    bool slidingDown() const { return slidingDown_; }  // the slide-down timer runs
    bool slidingUp() const { return slidingUp_; }      // the slide-up timer runs
    // Whether the last tick disabled the save button.
    bool disabledSave() const { return disabledSave_; }

private:
    int left_ = kHomeLeft;
    int top_ = kHomeTop;
    int step_ = 0;
    bool editorVisible_ = true;
    bool panelVisible_ = false;
    bool slidingDown_ = false;
    bool slidingUp_ = false;
    bool disabledSave_ = false;
};

}  // namespace zv::settings
