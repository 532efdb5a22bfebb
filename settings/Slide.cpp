/*
 * Moves the source editor's Top between kHomeTop and kParkedTop in steps that shrink near each
 * end. Each tick moves by the current step, then picks the next step from the position reached.
 * Reaching or passing an end clamps the editor to it and ends that slide.
 */
#include "settings/Slide.h"

namespace zv::settings {

namespace {

// The step after reaching p on the way down: the highest threshold passed wins.
int stepDownFrom(int p, int step) {
    // Later checks override earlier ones: p = 3950 passes 2000, 3000, 3700 and 3900 and gets 15;
    // below 2000 the step is kept.
    if (p > 2000)
        step = 77;
    if (p > 3000)
        step = 44;
    if (p > 3700)
        step = 33;
    if (p > 3900)
        step = 15;
    if (p > 4140)
        step = 4;
    if (p > 4190)
        step = 1;
    return step;
}

// The step after reaching p on the way up: the lowest threshold passed wins.
int stepUpFrom(int p, int step) {
    // p = 450 gets 15 and p = 300 gets 1; at or above 2000 the step is kept.
    if (p < 2000)
        step = 77;
    if (p < 1500)
        step = 44;
    if (p < 1000)
        step = 33;
    if (p < 500)
        step = 15;
    if (p < 400)
        step = 4;
    if (p < 370)
        step = 1;
    return step;
}

}  // namespace

void Slide::beginArticleView() {
    editorVisible_ = true;
    slidingUp_ = true;
    slidingDown_ = false;
    step_ = kFirstStep;
    panelVisible_ = false;
    disabledSave_ = true;
}

void Slide::beginSettingsView() {
    slidingDown_ = true;
    slidingUp_ = false;
    step_ = kFirstStep;
    disabledSave_ = false;
}

void Slide::slideDownTick() {
    disabledSave_ = false;
    int p = top_;
    if (p < kParkedTop) {
        top_ = p + step_;
        p = top_;
        step_ = stepDownFrom(p, step_);
    }
    // Clamps an overshoot, such as 4190 + 166; this check also runs when the tick began at or past
    // the parked top.
    if (p >= kParkedTop) {
        top_ = kParkedTop;
        panelVisible_ = true;
        disabledSave_ = true;
        editorVisible_ = false;
        slidingDown_ = false;
    }
}

void Slide::slideUpTick() {
    disabledSave_ = false;
    int p = top_;
    if (p > kHomeTop) {
        top_ = p - step_;
        p = top_;
        step_ = stepUpFrom(p, step_);
        // The sideways positions are set only when a step lands exactly on 367 or 363.
        if (p == 367)
            left_ = 160;
        if (p == 363)
            left_ = 192;
    }
    if (p <= kHomeTop) {
        left_ = kHomeLeft;
        top_ = kHomeTop;
        slidingUp_ = false;
    }
}

}  // namespace zv::settings
