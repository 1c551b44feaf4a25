/*
 * Runs a popup's opening and closing scale as engine actions, with the caller's callback as the
 * last step of the sequence.
 */
#include "screens/PopupPanel.h"

#include <utility>

#include "vq/action.h"
#include "vq/node.h"

namespace screens {

void scalePanelIn(vq::Node* panel, std::function<void()> done) {
    if (!panel) {
        if (done) done();
        return;
    }
    panel->setScale(0.0f);
    vq::FiniteTimeAction* grow = vq::ScaleTo::create(kPanelScaleSeconds, 1.0f);
    // The callback step is added only when there is something to call; otherwise the scale action
    // runs alone.
    if (done) grow = vq::Sequence::create({grow, vq::CallFunc::create(std::move(done))});
    panel->runAction(grow);
}

void scalePanelOut(vq::Node* panel, std::function<void()> done) {
    if (!panel) {
        if (done) done();
        return;
    }
    panel->runAction(vq::Sequence::create({vq::ScaleTo::create(kPanelScaleSeconds, 0.0f),
                                           vq::CallFunc::create(std::move(done))}));
}

}  // namespace screens
