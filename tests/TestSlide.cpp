/*
 * Tests the Slide state machine, which moves the editor one tick at a time between a resting top
 * of 360 and a parked top of 4200. Its step shrinks from 166 through 77, 44, 33, 15 and 4 to 1 as
 * it nears the goal. beginSettingsView and beginArticleView choose the direction and set
 * visibility, and each tick moves top. The panel appears only when the slide down ends, and on the
 * way up left jolts just before the end.
 */
#include "settings/Slide.h"

#include <QTest>

using namespace zv::settings;
using namespace Qt::StringLiterals;

namespace {

// Positions from `from` by `step` up to and including `to`.
void run(std::vector<int>& out, int from, int step, int to) {
    // The loop tests against to in the direction of step, so a negative step counts down.
    for (int p = from; step > 0 ? p <= to : p >= to; p += step)
        out.push_back(p);
}

// Ticks until the slide down ends, recording top after each tick.
std::vector<int> slideDown(Slide& slide) {
    std::vector<int> tops;
    while (slide.slidingDown()) {
        slide.slideDownTick();
        tops.push_back(slide.top());
    }
    return tops;
}

std::vector<int> slideUp(Slide& slide, std::vector<int>* lefts = nullptr) {
    std::vector<int> tops;
    while (slide.slidingUp()) {
        slide.slideUpTick();
        tops.push_back(slide.top());
        if (lefts)
            lefts->push_back(slide.left());
    }
    return tops;
}

}  // namespace

class TestSlide : public QObject {
    Q_OBJECT

private slots:
    void down_takes79Positions_andRevealsThePanelOnTheLast() {
        std::vector<int> expected;
        // Each run begins one new step past the previous end: 2020 + 77 = 2097, 3021 + 44 = 3065
        // and so on; the runs hold 10, 13, 16, 6, 15, 11 and 8 positions, 79 in all.
        run(expected, 526, 166, 2020);
        run(expected, 2097, 77, 3021);
        run(expected, 3065, 44, 3725);
        run(expected, 3758, 33, 3923);
        run(expected, 3938, 15, 4148);
        run(expected, 4152, 4, 4192);
        run(expected, 4193, 1, 4200);
        QCOMPARE(expected.size(), size_t(79));

        Slide slide;
        slide.beginSettingsView();
        QVERIFY(slide.slidingDown());
        std::vector<int> tops;
        while (slide.slidingDown()) {
            QVERIFY(!slide.panelVisible());
            QVERIFY(slide.editorVisible());
            slide.slideDownTick();
            tops.push_back(slide.top());
        }
        QCOMPARE(tops, expected);
        QVERIFY(slide.panelVisible());
        QVERIFY(!slide.editorVisible());
        QVERIFY(slide.disabledSave());
        QCOMPARE(slide.left(), 177);
    }

    void up_takes66Positions_withTheJolt() {
        Slide slide;
        slide.beginSettingsView();
        slideDown(slide);

        std::vector<int> expected;
        // The way up starts at 4200 - 166 = 4034, and its runs hold 14, 5, 12, 15, 5, 6 and 9
        // positions, 66 in all.
        run(expected, 4034, -166, 1876);
        run(expected, 1799, -77, 1491);
        run(expected, 1447, -44, 963);
        run(expected, 930, -33, 468);
        run(expected, 453, -15, 393);
        run(expected, 389, -4, 369);
        run(expected, 368, -1, 360);
        QCOMPARE(expected.size(), size_t(66));

        slide.beginArticleView();
        QVERIFY(slide.editorVisible());
        QVERIFY(!slide.panelVisible());
        QVERIFY(slide.disabledSave());
        std::vector<int> lefts;
        QCOMPARE(slideUp(slide, &lefts), expected);
        for (std::size_t i = 0; i < expected.size(); ++i) {
            const int top = expected[i];
            // Left stays 177 except near the end: it is 160 for tops 364 to 367 and 192 for 361 to
            // 363, then back to 177 at 360.
            const int left = top == 360                  ? 177
                             : (top <= 367 && top > 363) ? 160
                             : top <= 363                ? 192
                                                         : 177;
            QCOMPARE(lefts[i], left);
        }
        QCOMPARE(slide.left(), 177);
        QCOMPARE(slide.top(), 360);
    }

    void reversal_restartsWithStep166FromWhereTheEditorIs() {
        Slide slide;
        slide.beginSettingsView();
        // Eleven ticks reach 2097, the eleventh position of the way down.
        for (int i = 0; i < 11; ++i)
            slide.slideDownTick();
        QCOMPARE(slide.top(), 2097);
        slide.beginArticleView();
        QVERIFY(!slide.slidingDown());
        // Reversing resets step to 166, so the next tick goes 2097 - 166 = 1931.
        QCOMPARE(slide.step(), 166);
        slide.slideUpTick();
        QCOMPARE(slide.top(), 1931);
        const auto rest = slideUp(slide);
        QCOMPARE(rest.back(), 360);
        QCOMPARE(slide.left(), 177);
    }

    void aMovePastTheGoal_isCutBackOnTheSameTick() {
        Slide slide;
        slide.beginSettingsView();
        slideDown(slide);
        slide.beginArticleView();
        for (int i = 0; i < 30; ++i)
            slide.slideUpTick();
        slide.beginSettingsView();  // from near the top, 166 at a time again
        const auto tops = slideDown(slide);
        // Whatever the starting point, a step that would pass 4200 is cut back to it, and tops
        // never decrease.
        QCOMPARE(tops.back(), 4200);
        QVERIFY(std::is_sorted(tops.begin(), tops.end()));
    }

    void clickingTheSameTabAgain_changesNothingAtRest() {
        Slide slide;
        slide.beginArticleView();  // already home: one tick ends it
        slide.slideUpTick();
        QVERIFY(!slide.slidingUp());
        QCOMPARE(slide.top(), 360);
        slide.beginSettingsView();
        slideDown(slide);
        slide.beginSettingsView();  // already parked
        slide.slideDownTick();
        QVERIFY(!slide.slidingDown());
        QCOMPARE(slide.top(), 4200);
        QVERIFY(slide.panelVisible());
    }
};

QTEST_GUILESS_MAIN(TestSlide)
#include "TestSlide.moc"
